// The user's side of a GTK window for the dialog test driver (DWDialogDriver.h),
// and the driver's binding to the GTK back end. Each action
// works the real widgets the way a user's input does (keys go through GTK's
// key handling, clicks through the widgets' own signals, the focus moves as a
// click or Tab moves it), so that the facts reach the dynamic window along the
// same roads as in use.
//
// Each action answers false, doing nothing, when it cannot be played: the window
// is not shown, or the control is missing, disabled, hidden, on a page not shown
// or of a kind the action does not fit.
#pragma once

#include <memory>
#include <vector>

#include "core/UniString.h"
#include "dynwin/gtk/DWGtkBackEnd.h"
#include "tests/support/DWDialogDriver.h"

class XDWGtkWindow;
class clsDynamicWindow;

class XDWGtkUserSide : public XDWUserSide {
 public:
  explicit XDWGtkUserSide(XDWGtkWindow& window) : m_udtWindow(window) {}

  UniString Title() const override;
  bool HasControl(long id) const override;
  clsDynamicWindow* Window() const override;

  // A click on a button, small button, hyperlink label, check box or radio button.
  bool Click(long id) override;
  bool ChooseRadio(long id, int index) override;
  // Chooses an item of a combo box's list.
  bool ChooseComboItem(long id, int index) override;
  bool Focus(long id) override;
  // Types into an edit or an editable combo box, one key per UTF-16 unit (a
  // surrogate pair is one key), with the modifiers held (1 Shift, 2 Alt,
  // 4 Control, 8 Super); Tab, Return, Escape and Backspace are those keys.
  bool Type(long id, const UniString& text, int modifiers) override;
  // Replaces the selection with text, as a paste does (no keys).
  bool Paste(long id, const UniString& text) override;
  bool SelectText(long id, int start, int end) override;
  // Sets the selected rows of a list box in one step.
  bool SelectRows(long id, const std::vector<int>& rows) override;
  bool DoubleClickRow(long id, int row) override;
  bool SwitchTab(long id, int page) override;
  bool MoveSlider(long id, int value) override;
  // A right click on the control at (x, y) in content coordinates.
  bool ContextClick(long id, int x, int y) override;
  // The window system asks the window to close (the close box).
  bool RequestClose() override;
  // Resizes the window's content area (within its limits) and waits until the
  // controls have followed.
  bool ResizeContent(int width, int height) override;
  // Moves the window's frame and waits until the window system has moved it.
  bool DragTo(int x, int y) override;

  XDWGtkWindow& Native() const { return m_udtWindow; }

 private:
  bool Reachable(long id) const;
  bool PressKey(unsigned short unit, unsigned short low, int modifiers);

  XDWGtkWindow& m_udtWindow;
};

// The scripted dialog driver on the GTK back end: plays its scripts inside the
// modal loops of the GTK windows (once they are on the screen) and answers their
// pop-up menus.
class XDWGtkDriver : public XDWDialogDriver {
 public:
  // Takes over the back end's modal and menu handlers for its lifetime.
  explicit XDWGtkDriver(XDWGtkBackEnd& backEnd);
  ~XDWGtkDriver() override;

 protected:
  std::unique_ptr<XDWUserSide> FindShownWindow(const XDWScript& script) override;

 private:
  XDWGtkBackEnd& m_udtBackEnd;
  XDWGtkBackEnd::ModalHandler m_fnPreviousModal;
  XDWGtkBackEnd::MenuHandler m_fnPreviousMenu;
};
