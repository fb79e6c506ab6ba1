// The message dialog on the headless back end, played by the dialog driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dynwin/DWLayout.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/MessageDialog.h"
#include "tests/dynwin/DialogTestUtil.h"
#include "tests/support/DWDialogTest.h"
#include "tests/support/SaveChangesEditor.h"

using dialogtest::LogCapture;
using zqvtest::Utf8;

namespace {

// The ids of a box's children, in order.
std::vector<long> ChildIDs(const clsDWLayoutObject& box) {
  std::vector<long> ids;
  // Only the box's direct children are collected, so a nested box shows up as its own id and its
  // contents are not flattened.
  for (const clsDWLayoutObject& child : box.Children()) ids.push_back(child.lngID);
  return ids;
}

const clsDWLayoutObject& Find(clsDynamicWindow& window, long id) {
  bool found = false;
  // The lookup searches the window's layout, so ids can be found at any depth and not just among
  // the root's children.
  const clsDWLayoutObject* object = window.GetLayout().FindControlWithID(id, found);
  // The id goes into the failure message, so a missing control is named in the test output.
  EXPECT_TRUE(found) << id;
  return *object;
}

// One row per dialog type gives the button ids in layout order, the single id expected to carry
// the default feature, the single id expected to carry the cancel feature, and the captions
// matched to vecButtons by index.
struct stcButtonSet {
  enumMsgDlgType udtType;
  std::vector<long> vecButtons;  // left to right
  long lngDefault;
  long lngCancel;  // 0: none
  std::vector<const char*> vecCaptions;
};

// From the captions, id 1 is OK, 2 is Cancel, 3 is Yes and 4 is No. Each "...Default" type keeps
// its plain sibling's buttons and moves only lngDefault: MsgDlg_CancelOKCancelDefault has the
// default on 2 instead of 1. MsgDlg_NoYes makes No (4) its cancel button, and MsgDlg_OK has no
// cancel button.
const stcButtonSet kSets[] = {
    {MsgDlg_OK, {1}, 1, 0, {"OK"}},
    {MsgDlg_Cancel, {2}, 2, 2, {"Cancel"}},
    {MsgDlg_CancelOK, {2, 1}, 1, 2, {"Cancel", "OK"}},
    {MsgDlg_CancelOKCancelDefault, {2, 1}, 2, 2, {"Cancel", "OK"}},
    {MsgDlg_NoYes, {4, 3}, 3, 4, {"No", "Yes"}},
    {MsgDlg_NoYesNoDefault, {4, 3}, 4, 4, {"No", "Yes"}},
    {MsgDlg_YesNoCancel, {3, 4, 2}, 3, 2, {"Yes", "No", "Cancel"}},
    {MsgDlg_YesNoCancelNoDefault, {3, 4, 2}, 4, 2, {"Yes", "No", "Cancel"}},
};

// The rows the layout table gives: the message, the check box on its own line for
// three buttons, and the button row.
void CheckTree(clsDynamicWindow& window, const stcButtonSet& set, bool checkBox) {
  const clsDWLayoutObject& root = window.GetLayout().udtRoot;
  // Only the three-button sets put the check box on a row of its own between the message (101) and
  // the button row (102). For example, YesNoCancel with a box expects {101, 90, 102}, and CancelOK
  // with a box expects {101, 102}.
  const bool ownLine = set.vecButtons.size() == 3;
  std::vector<long> rows = {101};
  if (checkBox && ownLine) rows.push_back(90);
  rows.push_back(102);
  EXPECT_EQ(ChildIDs(root), rows);

  // The expected button row, traced: CancelOK with a box gives {90, 103, 2, 1}, and YesNoCancel
  // gives {3, 4, 103, 2}, so 103 sits before the last button there. OK without a box gives {103,
  // 1, 104}, and OK with a box gives {90, 103, 1}.
  std::vector<long> row;
  if (checkBox && !ownLine) row.push_back(90);
  if (!ownLine) row.push_back(103);
  for (std::size_t i = 0; i < set.vecButtons.size(); ++i) {
    if (ownLine && i == 2) row.push_back(103);
    row.push_back(set.vecButtons[i]);
  }
  // Id 104 is expected only for a single button with no check box.
  if (set.vecButtons.size() == 1 && !checkBox) row.push_back(104);
  EXPECT_EQ(ChildIDs(Find(window, 102)), row);

  for (std::size_t i = 0; i < set.vecButtons.size(); ++i) {
    const clsDWLayoutObject& button = Find(window, set.vecButtons[i]);
    EXPECT_EQ(Utf8(button.ustrCaption), set.vecCaptions[i]);
    // Comparing the feature with the id test, in both directions, checks that exactly the listed
    // button carries each feature and that no other button does.
    EXPECT_EQ(button.HasFeature(DWFeature::DefaultButton), button.lngID == set.lngDefault) << button.lngID;
    EXPECT_EQ(button.HasFeature(DWFeature::CancelButton), button.lngID == set.lngCancel) << button.lngID;
    // Every button, cancel or not, is expected to close the window.
    EXPECT_TRUE(button.HasFeature(DWFeature::ClosesWindow));
  }
  if (checkBox) {
    const clsDWLayoutObject& box = Find(window, 90);
    EXPECT_EQ(box.udtType, DWLO_CheckBox);
    EXPECT_LE(box.intValue, 0);  // unchecked, whatever the caller's flag held
  }
}

class MessageDialogTest : public DWDialogTest {};

// The loops cover 16 set and button pairs, each with and without the check box, so the dialog is
// played 32 times.
TEST_F(MessageDialogTest, EveryButtonSetAnswersEachOfItsButtons) {
  for (const stcButtonSet& set : kSets) {
    for (bool checkBox : {false, true}) {
      for (long pressed : set.vecButtons) {
        SCOPED_TRACE(testing::Message() << "type " << set.udtType << ", check box " << checkBox << ", button "
                                        << pressed);
        // The script is queued before the blocking MessageDialog call. The driver plays it while
        // the dialog is up: it checks the title and the layout tree, then clicks the button.
        driver.Expect(
            XDWScript("message")
                .ExpectTitle(UniString("Title"))
                .Do([&set, checkBox](XDWScriptContext& c) { CheckTree(*c.Window(), set, checkBox); }, "check the tree")
                .Click(pressed));
        // The flag starts as true, so an untouched box shows up as a change to false.
        bool doNotShow = true;
        const int answer = MessageDialog(UniString("Message"), set.udtType, UniString("Title"),
                                         checkBox ? &doNotShow : nullptr, UniString(), 0);
        // The answer is the id of the clicked button.
        EXPECT_EQ(answer, pressed);
        // An untouched box reads unchecked afterwards; without a box the flag stays.
        EXPECT_EQ(doNotShow, !checkBox);
      }
    }
  }
}

// An empty caption gets the default text, and a given text is shown as it is. The flag starts
// opposite to the expected answer, so the result must come from the box: one click from false
// gives true, and two clicks from true give false.
TEST_F(MessageDialogTest, TheCheckBoxAnswersItsState) {
  struct stcCase {
    UniString ustrText;
    const char* pszShown;
    int intClicks;
    bool bolAnswer;
  } cases[] = {
      {UniString(), "Do not show this dialog again.", 1, true},
      {UniString("Do not show this dialog again for this file."), "Do not show this dialog again for this file.", 2,
       false},
  };
  for (const stcCase& c : cases) {
    XDWScript script("check box");
    script.Do([&c](XDWScriptContext& ctx) { EXPECT_EQ(Utf8(Find(*ctx.Window(), 90).ustrCaption), c.pszShown); });
    for (int i = 0; i < c.intClicks; ++i) script.Click(90);
    // The clicks on the box come first, then the click on 1 (OK) closes the dialog.
    driver.Expect(std::move(script.Click(1)));
    bool doNotShow = !c.bolAnswer;
    EXPECT_EQ(MessageDialog(UniString("Message"), MsgDlg_CancelOK, UniString(), &doNotShow, c.ustrText, 0), 1);
    EXPECT_EQ(doNotShow, c.bolAnswer);
  }
}

// Traced cases: with a width of 0, a one-line message gets a maximum width of 400, while a message
// that holds "\r" gets 0. A nonzero width is used as it is in both cases. The maximum height stays
// 0 throughout.
TEST_F(MessageDialogTest, TheMessageWrapsAtTheGivenWidth) {
  struct stcCase {
    const char* pszMessage;
    int intWidth;
    int intMaxWidth;
  } cases[] = {
      {"One line", 0, 400},
      {"One line", 250, 250},
      {"Two\rlines", 0, 0},
      {"Two\rlines", 300, 300},
  };
  for (const stcCase& c : cases) {
    driver.Expect(XDWScript("width")
                      .Do([&c](XDWScriptContext& ctx) {
                        const clsDWLayoutObject& label = Find(*ctx.Window(), 101);
                        EXPECT_EQ(Utf8(label.ustrCaption), c.pszMessage);
                        EXPECT_EQ(label.intMaxWidth, c.intMaxWidth) << c.pszMessage << " " << c.intWidth;
                        EXPECT_EQ(label.intMaxHeight, 0);
                      })
                      .Click(1));
    // SimpleMessageDialog takes the message, the width and the type, and it is played with an
    // empty title in the modal test.
    EXPECT_EQ(SimpleMessageDialog(UniString(c.pszMessage), c.intWidth, MsgDlg_OK), 1);
  }
}

TEST_F(MessageDialogTest, IsAModalWindowWithoutCloseBoxThatLogsItsMessage) {
  // The capture collects the log lines written while it exists, so the logged message line can be
  // checked after the dialog returns.
  LogCapture log;
  driver.Expect(XDWScript("modal")
                    .ExpectTitle(UniString())
                    .Do([](XDWScriptContext& c) {
                      EXPECT_EQ(c.Window()->GetWindowType(), kDWModalWindow);
                      EXPECT_FALSE(c.Window()->HasCloseBox());
                    })
                    .Click(3));
  EXPECT_EQ(SimpleMessageDialog(UniString("Proceed?"), 400, MsgDlg_NoYes), 3);
  EXPECT_TRUE(log.Has("Info: Message Dialog: Proceed?"));
}

TEST_F(MessageDialogTest, AWindowManagerCloseRequestPressesCancelOrNothing) {
  // Sets with a cancel button answer it; the OK-only box ignores the request and
  // waits for its button.
  struct stcCase {
    enumMsgDlgType udtType;
    int intAnswer;
  } cases[] = {{MsgDlg_Cancel, 2}, {MsgDlg_CancelOK, 2}, {MsgDlg_NoYes, 4}, {MsgDlg_YesNoCancelNoDefault, 2}};
  for (const stcCase& c : cases) {
    driver.Expect(XDWScript("close request").CloseBox());
    EXPECT_EQ(SimpleMessageDialog(UniString("Close me"), 400, c.udtType), c.intAnswer) << c.udtType;
  }
  driver.Expect(XDWScript("close request ignored")
                    .CloseBox()
                    .Do([](XDWScriptContext& c) { EXPECT_FALSE(c.Window()->IsModalLoopDone()); })
                    .Click(1));
  EXPECT_EQ(SimpleMessageDialog(UniString("Only OK"), 400, MsgDlg_OK), 1);
}

TEST_F(MessageDialogTest, AWindowThatCannotBeBuiltAnswersZero) {
  LogCapture log;
  // The back end is told to fail window creation, so no dialog ever appears.
  backEnd.Failures().bolNewWindow = true;
  bool doNotShow = true;
  // A dialog that cannot be built answers 0 and leaves the caller's flag as it was, here still
  // true.
  EXPECT_EQ(MessageDialog(UniString("Lost"), MsgDlg_YesNoCancel, UniString(), &doNotShow, UniString(), 0), 0);
  EXPECT_TRUE(doNotShow);
  EXPECT_TRUE(log.Has("Err : Could not build Message Dialog!"));
  // With no window, the driver has nothing to play its scripts on.
  EXPECT_EQ(driver.ScriptsPlayed(), 0);
}

// --- A two-level modal flow ----------------------------------------------------------------

TEST_F(MessageDialogTest, ADialogAndItsSaveChangesQuestionPlayInOrder) {
  // The three scripts play in the order they are queued. Each Click(1) in the editor opens the
  // nested Save Changes question, which takes the next queued script. After the question returns,
  // the editor's own script carries on.
  XSaveChangesEditor editor;
  driver.Expect(XDWScript("editor")
                    .ExpectTitle(UniString("Editor"))
                    .SelectText(10, 0, 0)
                    .Paste(10, UniString("final "))
                    .Click(1)  // asks, the user cancels: the editor stays
                    .Do([](XDWScriptContext& c) { EXPECT_FALSE(c.Window()->IsModalLoopDone()); })
                    .Click(1));  // asks again, the user saves
  driver.Expect(XDWScript("cancel the question").ExpectTitle(UniString("Save Changes?")).Click(kMsgDlgCancel));
  driver.Expect(XDWScript("save").ExpectTitle(UniString("Save Changes?")).Click(kMsgDlgYes));
  editor.Run();
  // The editor records each question's answer in order: first the cancel, then the yes.
  EXPECT_EQ(editor.vecAnswers, (std::vector<int>{kMsgDlgCancel, kMsgDlgYes}));
  EXPECT_EQ(Utf8(editor.ustrSaved), "final draft");
  EXPECT_EQ(driver.ScriptsPlayed(), 3);
}

}  // namespace
