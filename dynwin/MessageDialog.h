// The message dialog: the system's one modal message box.
//
// A message, a window title, one of eight button sets and, on request, a check box
// ("Do not show this dialog again." unless another text is given). It blocks until
// a button closed the window and answers that button's id.
#pragma once

#include "core/UniString.h"
#include "dynwin/DWEvents.h"

// The button sets, left to right as shown (the default button in brackets).
enum enumMsgDlgType : int {
  MsgDlg_OK = 0,                     // [OK]
  MsgDlg_Cancel = 1,                 // [Cancel]
  MsgDlg_CancelOK = 2,               // Cancel, [OK]
  MsgDlg_CancelOKCancelDefault = 3,  // [Cancel], OK
  MsgDlg_NoYes = 4,                  // No, [Yes]
  MsgDlg_NoYesNoDefault = 5,         // [No], Yes
  MsgDlg_YesNoCancel = 6,            // [Yes], No, Cancel
  MsgDlg_YesNoCancelNoDefault = 7    // Yes, [No], Cancel
};

// Button ids, which are also the answers. 0: no button closed the window, or the
// window could not be made.
constexpr int kMsgDlgOK = 1;
constexpr int kMsgDlgCancel = 2;
constexpr int kMsgDlgYes = 3;
constexpr int kMsgDlgNo = 4;

// Layout ids of the dialog's window.
constexpr long kMsgDlgRootID = 100;
constexpr long kMsgDlgLabelID = 101;
constexpr long kMsgDlgButtonRowID = 102;
constexpr long kMsgDlgFillID = 103;
constexpr long kMsgDlgSecondFillID = 104;
constexpr long kMsgDlgCheckBoxID = 90;

// The events object of the message dialog: the id of the clicked button becomes
// the answer; the button's own closes-the-window feature closes the window.
class clsMsgInpDlgHelper : public clsDWEvents {
 public:
  void ButtonClick(long id, bool* close) override;
  long GetAnswer() const { return m_lngAnswer; }

 private:
  long m_lngAnswer = 0;
};

// Shows the dialog and answers the id of the button that closed it.
// doNotShowAgain null: no check box; otherwise the box is shown unchecked and its
// final state is stored there (left unchanged when no window could be made).
// width: the message's maximum width in pixels; 0 means 400 for a message without
// a carriage return and no limit for one with.
int MessageDialog(const UniString& message, enumMsgDlgType type, const UniString& title, bool* doNotShowAgain,
                  const UniString& checkBoxText, int width);

// MessageDialog with an empty title and no check box.
int SimpleMessageDialog(const UniString& message, int width, enumMsgDlgType type);
