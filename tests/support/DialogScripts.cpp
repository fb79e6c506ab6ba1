// The dialog scripts of every native back end (DialogScripts.h): the message
// dialog, a two-level modal flow, the progress window and a resizable dialog,
// played by the dialog driver on the back end of the program's binding.
// Screenshots go to the build folder.
#include "tests/support/DialogScripts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/NamedValues.h"
#include "dynwin/DWMetrics.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/MessageDialog.h"
#include "dynwin/StatusWindow.h"
#include "files/OSServices.h"
#include "tests/support/DWDialogTest.h"
#include "tests/support/SaveChangesEditor.h"
#include "tests/support/SampleDialog.h"

namespace {

// Each test gets a fresh binding and a driver made from it; a failing ASSERT in SetUp keeps the
// test body from running, so a missing display is reported with the reason Ready gives.
class DWDialogScripts : public testing::Test {
 protected:
  void SetUp() override {
    binding = DWMakeScriptBinding();
    ASSERT_NE(binding, nullptr);
    std::string why;
    ASSERT_TRUE(binding->Ready(why)) << why;
    driver = binding->MakeDriver();
    ASSERT_NE(driver, nullptr);
    DWReportToGTest(*driver);
  }
  void TearDown() override {
    // The driver is finished and destroyed before the binding, whose destructor disposes of
    // windows left open and puts the previous back end back; driver is still null when SetUp
    // failed before making it.
    if (driver) driver->Finish();
    driver.reset();
    binding.reset();
  }

  // A script step that saves the window as it stands.
  std::function<void(XDWScriptContext&)> Screenshot(const std::string& name) {
    // The lambda keeps a plain pointer that is valid only while this fixture's binding lives, so
    // the step must be played within the test.
    XDWScriptBinding* shooter = binding.get();
    return [shooter, name](XDWScriptContext& c) {
      ASSERT_NE(c.Window(), nullptr);
      shooter->Settle(100);
      EXPECT_TRUE(shooter->SaveScreenshot(*c.Window(), name)) << name;
    };
  }

  // A script step that presses a key in the window.
  std::function<void(XDWScriptContext&)> Press(unsigned short key) {
    XDWScriptBinding* keyboard = binding.get();
    return [keyboard, key](XDWScriptContext& c) {
      ASSERT_NE(c.Window(), nullptr);
      EXPECT_TRUE(keyboard->PressKey(*c.Window(), key)) << key;
    };
  }

  std::unique_ptr<XDWScriptBinding> binding;
  std::unique_ptr<XDWDialogDriver> driver;
};

// --- The message dialog ----------------------------------------------------------------------

struct stcButtonSet {
  enumMsgDlgType udtType;
  std::vector<long> vecButtons;  // left to right
  long lngDefault;               // the button Return presses
};

// One entry per message dialog type, with the button IDs left to right and the one Return presses;
// MsgDlg_YesNoCancel, for example, shows 3, 4 and 2, and Return gives 3.
const stcButtonSet kSets[] = {
    {MsgDlg_OK, {1}, 1},
    {MsgDlg_Cancel, {2}, 2},
    {MsgDlg_CancelOK, {2, 1}, 1},
    {MsgDlg_CancelOKCancelDefault, {2, 1}, 2},
    {MsgDlg_NoYes, {4, 3}, 3},
    {MsgDlg_NoYesNoDefault, {4, 3}, 4},
    {MsgDlg_YesNoCancel, {3, 4, 2}, 3},
    {MsgDlg_YesNoCancelNoDefault, {3, 4, 2}, 4},
};

// The buttons stand left to right in one row, inside the window and apart.
void CheckButtonRow(XDWScriptContext& c, const stcButtonSet& set) {
  clsDynamicWindow& window = *c.Window();
  // Starting at -1 means the first button's left edge only has to be 0 or more, and a rowTop of -1
  // means no row top is known yet.
  int lastRight = -1;
  int rowTop = -1;
  stcDWWindowGeometry geometry;
  ASSERT_EQ(window.GetNativeWindow()->GetGeometry(geometry), kDWDone);
  for (long id : set.vecButtons) {
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(window.GetControlBounds(id, &left, &top, &width, &height, false)) << id;
    // Each left edge must pass the previous right edge: a button at 10 with width 80 sets
    // lastRight to 90, so the next must start at 91 or beyond.
    EXPECT_GT(left, lastRight) << id;
    if (rowTop >= 0) {
      EXPECT_EQ(top, rowTop) << id;
    }
    rowTop = top;
    lastRight = left + width;
    EXPECT_LE(left + width, geometry.udtContent.intWidth) << id;
    EXPECT_LE(top + height, geometry.udtContent.intHeight) << id;
  }
}

TEST_F(DWDialogScripts, EveryMessageDialogAnswersEachOfItsButtons) {
  // Plays one dialog per button, type and check box state: 16 buttons over the eight sets, each
  // played twice, 32 dialogs in all.
  for (const stcButtonSet& set : kSets) {
    for (bool checkBox : {false, true}) {
      for (long pressed : set.vecButtons) {
        SCOPED_TRACE(testing::Message() << "type " << set.udtType << ", check box " << checkBox << ", button "
                                        << pressed);
        // The script is queued before MessageDialog opens because the driver plays it inside that
        // dialog's modal loop; capturing set by reference holds because the dialog ends before the
        // loop moves on.
        driver->Expect(XDWScript("message")
                           .ExpectTitle(UniString("Title"))
                           .Do([&set](XDWScriptContext& c) { CheckButtonRow(c, set); }, "check the button row")
                           .Click(pressed));
        // Starting at true makes a write visible: with the check box shown, the unclicked box
        // turns it false, and with nullptr passed it must stay true.
        bool doNotShow = true;
        const int answer = MessageDialog(UniString("Message"), set.udtType, UniString("Title"),
                                         checkBox ? &doNotShow : nullptr, UniString(), 0);
        EXPECT_EQ(answer, pressed);
        EXPECT_EQ(doNotShow, !checkBox);
      }
    }
  }
}

TEST_F(DWDialogScripts, KeysAndTheCloseBoxAnswerTheMessageDialog) {
  // Escape presses the cancel button; a close request presses Cancel where
  // there is one.
  struct stcCase {
    enumMsgDlgType udtType;
    const char* pszHow;
    int intAnswer;
  } cases[] = {
      {MsgDlg_CancelOK, "close box", 2},
      {MsgDlg_NoYes, "close box", 4},
      {MsgDlg_CancelOK, "escape", 2},
      {MsgDlg_YesNoCancelNoDefault, "escape", 2},
  };
  // Each case queues a one-step script, a close request or Escape; the expected answers are Cancel
  // (2) for both CancelOK cases and for YesNoCancelNoDefault, and No (4) for NoYes, which has no
  // Cancel.
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.pszHow);
    XDWScript script(c.pszHow);
    if (std::string(c.pszHow) == "close box") {
      script.CloseBox();
    } else {
      // Escape typed into the window: the check box holds the focus, no edit.
      script.Do(Press(kDWKeyEscape), "escape");
    }
    driver->Expect(std::move(script));
    bool doNotShow = false;
    EXPECT_EQ(MessageDialog(UniString("Close me"), c.udtType, UniString(), &doNotShow, UniString(), 0), c.intAnswer);
  }
  // Return, while the check box holds the focus, presses the default button
  // of every set (a button that holds the focus takes Return itself).
  for (const stcButtonSet& set : kSets) {
    // Return must give the set's lngDefault, such as 4 for MsgDlg_NoYesNoDefault, and leave the
    // unclicked check box off.
    SCOPED_TRACE(testing::Message() << "return, type " << set.udtType);
    driver->Expect(XDWScript("return").Do(Press(kDWKeyReturn), "return"));
    bool doNotShow = false;
    EXPECT_EQ(MessageDialog(UniString("Press Return"), set.udtType, UniString(), &doNotShow, UniString(), 0),
              set.lngDefault);
    EXPECT_FALSE(doNotShow);
  }
}

TEST_F(DWDialogScripts, MessageDialogScreenshots) {
  struct stcShot {
    const char* pszName;
    const char* pszMessage;
    enumMsgDlgType udtType;
    bool bolCheckBox;
    long lngPress;
  } shots[] = {
      {"message-ok", "The audit log of this file has been repaired.", MsgDlg_OK, false, kMsgDlgOK},
      {"message-save-changes",
       "Do you want to save the changes you made to the audited fields of the table \"Invoices\" before closing?",
       MsgDlg_YesNoCancel, true, kMsgDlgCancel},
      {"message-no-yes", "Remove the custom field \"Modified By\" from the audit log?", MsgDlg_NoYes, true, kMsgDlgNo},
  };
  for (const stcShot& shot : shots) {
    // Each shot's script saves the screenshot and then clicks the listed button so the dialog
    // ends; the answer is not checked.
    driver->Expect(XDWScript(shot.pszName).Do(Screenshot(shot.pszName), "screenshot").Click(shot.lngPress));
    bool doNotShow = false;
    MessageDialog(UniString(shot.pszMessage), shot.udtType, UniString("ZQV Audit"),
                  shot.bolCheckBox ? &doNotShow : nullptr, UniString(), 0);
  }
}

// --- A two-level modal flow ----------------------------------------------------------------

TEST_F(DWDialogScripts, ADialogAndItsSaveChangesQuestionPlayInOrder) {
  XSaveChangesEditor editor;
  // Three scripts are queued in the order their windows open: SelectText(10, 0, 0) puts the caret
  // before "draft", so typing "final " gives "final draft" and marks the editor dirty, and each
  // Click(1) opens a question that plays the next queued script.
  driver->Expect(XDWScript("editor")
                     .ExpectTitle(UniString("Editor"))
                     .SelectText(10, 0, 0)
                     .Type(10, UniString("final "))
                     .Click(1)  // asks, the user cancels: the editor stays
                     .Do([](XDWScriptContext& c) { EXPECT_FALSE(c.Window()->IsModalLoopDone()); })
                     .Click(1));  // asks again, the user saves
  driver->Expect(XDWScript("cancel the question").ExpectTitle(UniString("Save Changes?")).Click(kMsgDlgCancel));
  driver->Expect(XDWScript("save").ExpectTitle(UniString("Save Changes?")).Click(kMsgDlgYes));
  editor.Run();
  // The first question answered Cancel and kept the editor open; the second answered Yes and saved
  // the edit's text.
  EXPECT_EQ(editor.vecAnswers, (std::vector<int>{kMsgDlgCancel, kMsgDlgYes}));
  EXPECT_EQ(editor.ustrSaved, UniString("final draft"));
  EXPECT_EQ(driver->ScriptsPlayed(), 3);
}

// --- The progress window -------------------------------------------------------------------

class DWDialogScriptsStatus : public DWDialogScripts {
 protected:
  void TearDown() override {
    // Hides the progress window before the driver finishes and the binding disposes of whatever is
    // left.
    status.Hide();
    DWDialogScripts::TearDown();
  }
  // Packs the text and progress as the named values Text and Progress for UpdateStatus; a progress
  // of -1 is used below for the indeterminate bar.
  void Update(const char* text, int progress) {
    clsMultiVar values;
    values.AddStringVar(UniString("Text"), UniString(text), false);
    values.AddIntegerVar(UniString("Progress"), progress, false);
    status.UpdateStatus(&values);
  }
  clsDynamicWindow& Window() { return *status.GetWindow(); }
  XDWNativeWindow& Native() { return *status.GetWindow()->GetNativeWindow(); }
  // Lets the window system work until the condition holds, for at most 3 s.
  bool SettleUntil(const std::function<bool()>& condition) {
    // The condition is tested before each 5 ms settle, so a condition that already holds costs no
    // wait; otherwise 600 settles pass before waited reaches 3000 and false is returned.
    for (int waited = 0; !condition(); waited += 5) {
      if (waited >= 3000) return false;
      binding->Settle(5);
    }
    return true;
  }
  clsStatusWindow status;
};

TEST_F(DWDialogScriptsStatus, CancelIsPressedBetweenStepsAndPolled) {
  status.Show();
  Update("Moving the audit cache into \"Invoices\"...", 42);
  status.EnableCancelButton();
  ASSERT_NE(status.GetWindow(), nullptr);
  ASSERT_TRUE(binding->WaitUntilShown(Window()));
  EXPECT_EQ(Window().GetWindowType(), kDWFloatingWindow);
  EXPECT_FALSE(binding->HasCloseBox(Window()));
  EXPECT_TRUE(binding->SaveScreenshot(Window(), "progress-window"));
  // The press is scheduled for the third pump, so the polling loop must see the cancel after
  // exactly three OSX_ProcessMessages calls; the bound of 10 stops the loop if it never comes.
  driver->AfterPumps(3, XDWScript("press Cancel").ExpectTitle(UniString("ZQV Audit")).Click(kStatusCancelID));
  int steps = 0;
  while (!status.HasBeenCancelled() && steps < 10) {
    ++steps;
    OSX_ProcessMessages(nullptr, 0.001);
  }
  EXPECT_EQ(steps, 3);
  // After Cancel the window stays open and shown, with its button relabelled and disabled.
  EXPECT_TRUE(status.IsOpen());
  EXPECT_TRUE(binding->IsShown(Window()));
  UniString caption;
  ASSERT_EQ(Native().GetText(kStatusCancelID, caption), kDWDone);
  EXPECT_EQ(caption, UniString("Cancelling..."));
  EXPECT_FALSE(binding->IsControlEnabled(Window(), kStatusCancelID));
  // The window system cannot close it either.
  driver->AfterPumps(1, XDWScript("close request").CloseBox());
  OSX_ProcessMessages(nullptr, 0.001);
  EXPECT_TRUE(binding->IsShown(Window()));
}

TEST_F(DWDialogScriptsStatus, AnIndeterminateBarShowsNoPercent) {
  status.Show();
  // A progress of -1 asks for the indeterminate bar and an empty percent label; 10 switches the
  // bar back to determinate.
  Update("Counting the records...", -1);
  ASSERT_NE(status.GetWindow(), nullptr);
  ASSERT_TRUE(binding->WaitUntilShown(Window()));
  EXPECT_TRUE(binding->ShowsIndeterminateBar(Window(), kStatusBarID));
  UniString percent;
  ASSERT_EQ(Native().GetText(kStatusPercentID, percent), kDWDone);
  EXPECT_TRUE(percent.IsEmpty());
  Update("Counting the records...", 10);
  EXPECT_FALSE(binding->ShowsIndeterminateBar(Window(), kStatusBarID));
}

TEST_F(DWDialogScriptsStatus, MoveKeepsTheWindowOnTheDisplayAndGetCoordsReadsItBack) {
  status.Show();
  ASSERT_NE(status.GetWindow(), nullptr);
  ASSERT_TRUE(binding->WaitUntilShown(Window()));
  stcDWWindowGeometry geometry;
  Native().GetGeometry(geometry);
  const int w = geometry.udtFrame.intWidth;
  const int h = geometry.udtFrame.intHeight;
  // The Xvfb screen of the test command: 1280 x 1024, all of it usable.
  struct stcCase {
    int intLeft;
    int intTop;
    int intWantLeft;
    int intWantTop;
  } cases[] = {
      {-1, -1, 640 - w / 2, 512 - h / 2},
      {300, 200, 300, 200},
      {5000, 5000, 1280 - w, 1024 - h},
      {-50, -20, 0, 0},
      {-1, 400, 640 - w / 2, 400},
  };
  // -1 centers the window on that axis and values past an edge are pulled back: with w = 400, a
  // left of -1 gives 640 - 200 = 440 and a left of 5000 gives 1280 - 400 = 880, while negative
  // values end at 0.
  for (const stcCase& c : cases) {
    status.Move(c.intLeft, c.intTop);
    // Starting at -5 means a value that GetCoords did not write cannot pass.
    int left = -5, top = -5;
    status.GetCoords(&left, &top);
    // GetCoords answers the clamped position at once, before the window system has moved the
    // frame.
    EXPECT_EQ(left, c.intWantLeft) << c.intLeft << ", " << c.intTop;
    EXPECT_EQ(top, c.intWantTop) << c.intLeft << ", " << c.intTop;
    // And the window system agrees once it has moved the window.
    EXPECT_TRUE(SettleUntil([this, &c] {
      int x = 0, y = 0;
      return binding->FramePosition(Window(), x, y) && x == c.intWantLeft && y == c.intWantTop;
    })) << c.intLeft << ", " << c.intTop;
  }
  // Where the user leaves it is read back.
  std::unique_ptr<XDWUserSide> side = binding->UserSide(Window());
  ASSERT_NE(side, nullptr);
  // A drag by the user outside any script must be read back through GetCoords; the user side is
  // dropped before Hide.
  ASSERT_TRUE(side->DragTo(420, 310));
  int left = 0, top = 0;
  status.GetCoords(&left, &top);
  EXPECT_EQ(left, 420);
  EXPECT_EQ(top, 310);
  side.reset();
  status.Hide();
  status.GetCoords(&left, &top);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
}

// --- A resizable dialog ----------------------------------------------------------------------

TEST_F(DWDialogScripts, AResizableDialogIsFilledInResizedAndClosed) {
  clsDWLayout layout = SampleDialog();
  clsDynamicWindow window;
  window.SetWindowType(kDWModalWindow);
  // Filled in by the first script step; the ASSERT_GT after MyShow proves the script really ran.
  int naturalWidth = 0;
  // The window's right and bottom margins of the back end's metrics.
  int marginRight = 0;
  int marginBottom = 0;
  GetControlSpacing(DWSPACE_WindowMarginRightBottom, marginRight, marginBottom);
  // SelectText(kSampleName, 0, 5) selects all of "admin" so typing replaces it; list row 3,
  // counting from 0, is "Products", and the combo moves from 1 to 2.
  driver->Expect(XDWScript("sample")
                     .ExpectTitle(UniString("Sample Dialog"))
                     .Do([&naturalWidth](XDWScriptContext& c) {
                       stcDWWindowGeometry geometry;
                       c.Window()->GetNativeWindow()->GetGeometry(geometry);
                       naturalWidth = geometry.udtContent.intWidth;
                     })
                     .SelectText(kSampleName, 0, 5)
                     .Type(kSampleName, UniString("auditor"))
                     .Type(kSamplePassword, UniString("s3cret"))
                     .Click(kSampleCheck)
                     .ChooseCombo(kSampleCombo, 2)
                     .Type(kSampleEditableCombo, UniString("!"))
                     .SelectRows(kSampleList, {3})
                     .SwitchTab(kSampleTabs, 1)
                     .Do(Screenshot("sample-dialog-filled"), "screenshot")
                     .Resize(500, 640)
                     .Do(Screenshot("sample-dialog-resized"), "screenshot")
                     .Do([marginRight, marginBottom](XDWScriptContext& c) {
                       // Every control follows the window: the OK button stays in the corner.
                       // Spare room shared among the columns or rows may leave a
                       // remainder of a pixel that goes to no control.
                       int left = 0, top = 0, width = 0, height = 0;
                       c.Window()->GetControlBounds(kSampleOK, &left, &top, &width, &height, false);
                       // With a margin of 12, the right edge must be 487 or 488, which allows one
                       // pixel of slack for the shared spare room.
                       EXPECT_GE(left + width, 500 - marginRight - 1);
                       EXPECT_LE(left + width, 500 - marginRight);
                       EXPECT_GE(top + height, 640 - marginBottom - 1);
                       EXPECT_LE(top + height, 640 - marginBottom);
                     })
                     .Click(kSampleOK));
  // MyShow returns once the modal loop ends, when the script clicks OK; the script is played
  // inside that loop.
  ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
  window.MyShow();
  ASSERT_GT(naturalWidth, 0);
  // The saved layout holds the values the user left; found is not checked, and the expected
  // "Custom!" shows that the typed "!" lands after "Custom".
  clsDWLayout& saved = window.GetLayout();
  bool found = false;
  EXPECT_EQ(saved.FindControlWithID(kSampleName, found)->ustrCaption, UniString("auditor"));
  EXPECT_EQ(saved.FindControlWithID(kSamplePassword, found)->ustrCaption, UniString("s3cret"));
  EXPECT_EQ(saved.FindControlWithID(kSampleCheck, found)->intValue, 0);
  EXPECT_EQ(saved.FindControlWithID(kSampleCombo, found)->intValue, 2);
  EXPECT_EQ(saved.FindControlWithID(kSampleEditableCombo, found)->ustrCaption, UniString("Custom!"));
  EXPECT_EQ(saved.FindControlWithID(kSampleList, found)->intValue, 3);
}

}  // namespace
