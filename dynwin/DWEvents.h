// The event interface of dynamic windows.
//
// A dialog derives its event object from clsDWEvents and overrides what it needs.
// The back end first stores the new value or text in the control's layout object,
// then raises the operation. The operations with an in-out argument let the dialog
// veto or change what the window does next.
#pragma once

#include "core/UniString.h"

class clsDWEvents {
 public:
  // The modal window has just been shown.
  virtual void WindowShow() {}
  // The close box was clicked; close arrives true, false keeps the window open.
  virtual void WindowCloseBoxClick(bool* close) { (void)close; }
  // An item of a control's contextual menu was chosen: its text and its value as
  // split by the menu item syntax.
  virtual void ContextualMenuClick(long id, const UniString& itemText, const UniString& itemValue) {
    (void)id;
    (void)itemText;
    (void)itemValue;
  }
  // A radio button changed the value of its radio controller.
  virtual void RadioControllerChange(long controllerID) { (void)controllerID; }
  // A button was clicked; close arrives true for a button that closes the window,
  // and the window closes when it is still true afterwards.
  virtual void ButtonClick(long id, bool* close) {
    (void)id;
    (void)close;
  }
  // A hyperlink label was clicked; url arrives as the label's text and may be
  // changed or emptied; a non-empty url is then opened in the browser.
  virtual void HyperlinkClick(long id, UniString* url) {
    (void)id;
    (void)url;
  }
  // An edit's text changed (reported when the edit loses the focus).
  virtual void EditChange(long id) { (void)id; }
  // A key is about to be typed into an edit; modifiers: 1 Shift, 2 Option,
  // 4 Control, 8 Command; clearing accept drops the key.
  virtual void EditKeyPress(long id, unsigned short character, int modifiers, bool* accept) {
    (void)id;
    (void)character;
    (void)modifiers;
    (void)accept;
  }
  virtual void CheckBoxChange(long id) { (void)id; }
  virtual void RadioGroupChange(long id) { (void)id; }
  virtual void ComboBoxChange(long id) { (void)id; }
  // The selection of a list box changed: the first selected item (0-based, -1
  // none), and whether more than one item is selected.
  virtual void ListBoxChange(long id, int index, bool several) {
    (void)id;
    (void)index;
    (void)several;
  }
  virtual void ListBoxDoubleClick(long id, int index, bool several) {
    (void)id;
    (void)index;
    (void)several;
  }
  virtual ~clsDWEvents() = default;
};
