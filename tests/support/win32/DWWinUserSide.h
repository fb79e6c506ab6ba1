// The user's side of a Win32 window for the dialog test driver
// (DWDialogDriver.h), and the driver's binding to the Win32 back end. Each
// action works the real controls the way a user's input does: keys are queued
// to the control that holds the focus and go through the dialog manager (Tab,
// Return and Escape act as in use), clicks are the controls' own clicks, the
// focus moves as a click or Tab moves it; then the messages waiting are
// handled as the modal loop handles them.
//
// Each action answers false, doing nothing, when it cannot be played: the window
// is not shown, or the control is missing, disabled, hidden, on a page not shown
// or of a kind the action does not fit.
#pragma once

#include "dynwin/win/DWWinBackEnd.h"
#include "dynwin/win/DWWinWindow.h"
#include "dynwin/win/DWWinMenus.h"

#include <memory>
#include <vector>

#include "core/UniString.h"
#include "tests/support/DWDialogDriver.h"

class clsDynamicWindow;

class XDWWinUserSide : public XDWUserSide {
 public:
  explicit XDWWinUserSide(XDWWinWindow& window) : m_udtWindow(window) {}

  UniString Title() const override;
  bool HasControl(long id) const override;
  clsDynamicWindow* Window() const override;

  // A click on a button, small button, hyperlink label, check box or radio button.
  bool Click(long id) override;
  bool ChooseRadio(long id, int index) override;
  // Chooses an item of a combo box's list, as a click in its dropped list does.
  bool ChooseComboItem(long id, int index) override;
  bool Focus(long id) override;
  // Types into an edit or an editable combo box, one key per UTF-16 unit, with
  // the modifiers held (1 Shift, 2 Alt, 4 Control); Tab, Return, Escape and
  // Backspace are those keys.
  bool Type(long id, const UniString& text, int modifiers) override;
  // Replaces the selection with text, as a paste does (no keys).
  bool Paste(long id, const UniString& text) override;
  bool SelectText(long id, int start, int end) override;
  // Sets the selected rows of a list box in one step.
  bool SelectRows(long id, const std::vector<int>& rows) override;
  // A double click of the mouse on a row; -1 below the last row.
  bool DoubleClickRow(long id, int row) override;
  // A click on the tab of a page.
  bool SwitchTab(long id, int page) override;
  bool MoveSlider(long id, int value) override;
  // Asks for the control's contextual menu as a right click at (x, y) in content
  // coordinates does.
  bool ContextClick(long id, int x, int y) override;
  // The close box (the system's close command).
  bool RequestClose() override;
  // Resizes the window's content area (within its limits) as a drag of the
  // border does.
  bool ResizeContent(int width, int height) override;
  bool DragTo(int x, int y) override;

  XDWWinWindow& Native() const { return m_udtWindow; }

 private:
  bool Reachable(long id) const;
  bool PressKey(unsigned short unit, int modifiers);

  XDWWinWindow& m_udtWindow;
};

// The scripted dialog driver on the Win32 back end: plays its scripts inside the
// modal loops of the Win32 windows and answers their pop-up menus.
class XDWWinDriver : public XDWDialogDriver {
 public:
  // Takes over the back end's modal and menu handlers for its lifetime.
  explicit XDWWinDriver(XDWWinBackEnd& backEnd);
  ~XDWWinDriver() override;

 protected:
  std::unique_ptr<XDWUserSide> FindShownWindow(const XDWScript& script) override;

 private:
  XDWWinBackEnd& m_udtBackEnd;
  XDWWinBackEnd::ModalHandler m_fnPreviousModal;
  DWWinMenuHandler m_fnPreviousMenu;
};
