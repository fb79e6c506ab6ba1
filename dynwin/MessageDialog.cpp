// The message dialog.
#include "dynwin/MessageDialog.h"

#include <memory>
#include <new>

#include "core/DebugLog.h"
#include "dynwin/DWLayout.h"
#include "dynwin/DynamicWindow.h"

namespace {

// Used as the label's maximum width only when the caller passes width 0 and the message has no
// carriage return.
constexpr int kDefaultMessageWidth = 400;
// The character code that Pos looks for; a message containing it is taken as pre-broken into lines
// and gets no default width.
constexpr unsigned short kCarriageReturn = 13;

// One button of a set: lngID is both the layout id and the answer MessageDialog returns;
// bolDefault and bolCancel go to AddButton as its default and cancel flags.
struct stcMsgButton {
  long lngID;
  const char* pszCaption;
  bool bolDefault;
  bool bolCancel;
};

// The bottom row of a button set: the buttons left to right, and before which of
// them the flexible space stands.
struct stcMsgButtonSet {
  // Only the first intCount entries are used; entries past it are value-initialized and never
  // read.
  stcMsgButton udtButtons[3];
  int intCount;
  // Index of the button before which AddFill is inserted. With 0 the fill comes first and pushes
  // all buttons right; with 2 in a three-button set the row reads Yes, No, fill, Cancel.
  int intFillBefore;
};

// Variants of each button that differ only in their default and cancel flags. In the No/Yes sets,
// No carries the cancel flag because those sets have no Cancel button.
constexpr stcMsgButton kOK = {kMsgDlgOK, "OK", true, false};
constexpr stcMsgButton kOKPlain = {kMsgDlgOK, "OK", false, false};
constexpr stcMsgButton kCancelDefault = {kMsgDlgCancel, "Cancel", true, true};
constexpr stcMsgButton kCancel = {kMsgDlgCancel, "Cancel", false, true};
constexpr stcMsgButton kYes = {kMsgDlgYes, "Yes", true, false};
constexpr stcMsgButton kYesPlain = {kMsgDlgYes, "Yes", false, false};
constexpr stcMsgButton kNoCancel = {kMsgDlgNo, "No", false, true};
constexpr stcMsgButton kNoDefaultCancel = {kMsgDlgNo, "No", true, true};
constexpr stcMsgButton kNo = {kMsgDlgNo, "No", false, false};
constexpr stcMsgButton kNoDefault = {kMsgDlgNo, "No", true, false};

// Indexed by enumMsgDlgType.
constexpr stcMsgButtonSet kButtonSets[] = {
    {{kOK}, 1, 0},                             // 0
    {{kCancelDefault}, 1, 0},                  // 1
    {{kCancel, kOK}, 2, 0},                    // 2
    {{kCancelDefault, kOKPlain}, 2, 0},        // 3
    {{kNoCancel, kYes}, 2, 0},                 // 4
    {{kNoDefaultCancel, kYesPlain}, 2, 0},     // 5
    {{kYes, kNo, kCancel}, 3, 2},              // 6
    {{kYesPlain, kNoDefault, kCancel}, 3, 2},  // 7
};

}  // namespace

// Each click overwrites the answer, so the id of the button that closed the window is what
// remains; close is left alone because every dialog button is added with its closes-the-window
// flag set.
void clsMsgInpDlgHelper::ButtonClick(long id, bool* close) {
  (void)close;
  m_lngAnswer = id;
}

// Builds a vertical box holding the label, an optional check box and the button row, then runs it
// in a modal window. After the window closes, it reads the check box state back from the window's
// layout and returns the helper's answer.
int MessageDialog(const UniString& message, enumMsgDlgType type, const UniString& title, bool* doNotShowAgain,
                  const UniString& checkBoxText, int width) {
  DebugOutput(dlInfo, UniString("Message Dialog: ") + message);
  // A value outside the eight sets gets the OK button alone.
  const int setIndex = type >= MsgDlg_OK && type <= MsgDlg_YesNoCancelNoDefault ? type : MsgDlg_OK;
  const stcMsgButtonSet& set = kButtonSets[setIndex];
  // Only a three-button row puts the check box on its own line above the buttons; otherwise the
  // box sits at the left end of the button row.
  const bool checkBoxOwnLine = set.intCount == 3;

  clsDWLayoutObject root;
  root.MakeMeAVBox(kMsgDlgRootID, UniString());
  int maxWidth = width;
  // For example, width 0 with "Saved." gives 400, and width 0 with a message holding a carriage
  // return passes 0 on. Any non-zero width is passed through unchanged.
  if (width == 0 && message.Pos(kCarriageReturn) == 0) maxWidth = kDefaultMessageWidth;
  root.AddLabel(kMsgDlgLabelID, message, 0, 0, maxWidth, 0);

  const UniString boxText = checkBoxText.IsEmpty() ? UniString("Do not show this dialog again.") : checkBoxText;
  if (doNotShowAgain && checkBoxOwnLine) root.AddCheckBox(kMsgDlgCheckBoxID, boxText, 0, 0, false);
  clsDWLayoutObject* row = root.AddHBox(kMsgDlgButtonRowID, UniString());
  if (doNotShowAgain && !checkBoxOwnLine) row->AddCheckBox(kMsgDlgCheckBoxID, boxText, 0, 0, false);
  for (int i = 0; i < set.intCount; ++i) {
    // For one- and two-button sets intFillBefore is 0, so the fill sits between the check box, if
    // any, and the buttons.
    if (i == set.intFillBefore) row->AddFill(kMsgDlgFillID);
    const stcMsgButton& button = set.udtButtons[i];
    // The final true makes each button close the window; this is what ends the modal loop.
    row->AddButton(button.lngID, UniString(button.pszCaption), 0, 0, button.bolDefault, button.bolCancel, true);
  }
  // A single button without a check box stands centred between two fills.
  if (set.intCount == 1 && !doNotShowAgain) row->AddFill(kMsgDlgSecondFillID);

  clsDWLayout layout;
  layout.SetLayout(root);
  layout.SetTitle(title);

  std::unique_ptr<clsDynamicWindow> window;
  try {
    // An allocation failure answers 0, and doNotShowAgain stays untouched.
    window = std::make_unique<clsDynamicWindow>();
  } catch (const std::bad_alloc&) {
    DebugOutput(dlError, "Could not create Message Dialog!");
    return 0;
  }
  // Lives on the stack: the window must be destroyed before this function returns, which both exit
  // paths below do.
  clsMsgInpDlgHelper helper;
  window->SetWindowType(kDWModalWindow);
  window->SetEventsObject(&helper);
  // On failure the half-built window is destroyed and 0 is answered; doNotShowAgain is not
  // written.
  if (!window->BuildWindow(layout, 0, 0, 0, 0)) {
    DebugOutput(dlError, "Could not build Message Dialog!");
    window->DestroyWindow();
    return 0;
  }
  // The window is modal, so this returns only after a button has closed it; the check box state
  // read below is therefore final.
  window->MyShow();

  if (doNotShowAgain) {
    bool found = false;
    // The layout keeps the control values after the window is closed, so the box's state is read
    // here, before DestroyWindow.
    const clsDWLayoutObject* box = window->GetLayout().FindControlWithID(kMsgDlgCheckBoxID, found);
    // Checked is a positive value; an unchecked box may hold 0 or -1.
    if (found) *doNotShowAgain = box->intValue > 0;
  }
  window->DestroyWindow();
  // The answer stays 0 when the window closed without a button click.
  return static_cast<int>(helper.GetAnswer());
}

int SimpleMessageDialog(const UniString& message, int width, enumMsgDlgType type) {
  return MessageDialog(message, type, UniString(), nullptr, UniString(), width);
}
