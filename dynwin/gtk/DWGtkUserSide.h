// The user's side of a GTK window, for the dialog test driver: each action
// works the real widgets the way a user's input does (keys go through GTK's
// key handling, clicks through the widgets' own signals, the focus moves as a
// click or Tab moves it), so that the facts reach the dynamic window along the
// same roads as in use.
//
// Each action answers false, doing nothing, when it cannot be played: the window
// is not shown, or the control is missing, disabled, hidden, on a page not shown
// or of a kind the action does not fit.
#pragma once

#include <vector>

#include "core/UniString.h"

class XDWGtkWindow;
class clsDynamicWindow;

class XDWGtkUser {
 public:
  explicit XDWGtkUser(XDWGtkWindow& window) : m_udtWindow(window) {}

  UniString Title() const;
  bool HasControl(long id) const;

  // A click on a button, small button, hyperlink label, check box or radio button.
  bool Click(long id);
  bool ChooseRadio(long id, int index);
  // Chooses an item of a combo box's list.
  bool ChooseComboItem(long id, int index);
  bool Focus(long id);
  // Types into an edit or an editable combo box, one key per UTF-16 unit (a
  // surrogate pair is one key), with the modifiers held (1 Shift, 2 Alt,
  // 4 Control, 8 Super); Tab, Return, Escape and Backspace are those keys.
  bool Type(long id, const UniString& text, int modifiers);
  // Replaces the selection with text, as a paste does (no keys).
  bool Paste(long id, const UniString& text);
  bool SelectText(long id, int start, int end);
  // Sets the selected rows of a list box in one step.
  bool SelectRows(long id, const std::vector<int>& rows);
  bool DoubleClickRow(long id, int row);
  bool SwitchTab(long id, int page);
  bool MoveSlider(long id, int value);
  // A right click on the control at (x, y) in content coordinates.
  bool ContextClick(long id, int x, int y);
  // The window system asks the window to close (the close box).
  bool RequestClose();
  // Resizes the window's content area (within its limits) and waits until the
  // controls have followed.
  bool ResizeContent(int width, int height);
  // Moves the window's frame and waits until the window system has moved it.
  bool DragTo(int x, int y);

  XDWGtkWindow& Native() const { return m_udtWindow; }

 private:
  bool Reachable(long id) const;
  bool PressKey(unsigned short unit, unsigned short low, int modifiers);

  XDWGtkWindow& m_udtWindow;
};
