// The native side of a dynamic window: what a back end must do and what it reports.
//
// clsDynamicWindow (DynamicWindow.h) holds everything that is the same on every
// platform: its copy of the layout, the life cycle, the object side of every
// control operation with its clamps, the reading back of the controls' values and
// the row model of list boxes. It reaches the platform only through the narrow
// interface below, whose primitives address every control by its layout id. A back
// end keeps its native controls in a map keyed by that id; nothing is derived from
// the id by arithmetic.
//
// The other direction: a back end reports facts about the user's actions to the
// window (XDWNativeEvents), after it has brought its own native state up to date
// (a check box is already toggled, a list's selection already changed). Changes
// made through the primitives report no facts, except that moving the keyboard
// focus away from an edit reports its focus loss, as a user's move would.
//
// Values cross this interface 0-based, with -1 for "none": a radio group's or a
// combo box's chosen item, a tab control's shown page, the rows of a list. A
// progress bar's value -1 means an indeterminate bar. Check boxes and radio buttons
// hold 1 (on) or 0 (off).
#pragma once

#include <vector>

#include "core/UniString.h"
#include "dynwin/DWLayoutObject.h"

class XDWNativeMenu;

// Outcome of a primitive: kDWDone, kDWNoControl when the window has no control of
// that id (or no window exists), kDWFailed or any other non-zero platform code when
// the platform refused.
constexpr int kDWDone = 0;
constexpr int kDWNoControl = -1;
constexpr int kDWFailed = -2;

struct stcDWRect {
  int intLeft = 0;
  int intTop = 0;
  int intWidth = 0;
  int intHeight = 0;
  int Right() const { return intLeft + intWidth; }
  int Bottom() const { return intTop + intHeight; }
  bool Contains(int x, int y) const { return x >= intLeft && x < Right() && y >= intTop && y < Bottom(); }
  bool operator==(const stcDWRect& o) const {
    return intLeft == o.intLeft && intTop == o.intTop && intWidth == o.intWidth && intHeight == o.intHeight;
  }
};

// Where a new window goes before the dialog positions it.
enum enumDWPlacement : int {
  DWPLACE_Default = 0,  // content area at (100, 100) in global coordinates
  DWPLACE_Alert = 1     // the alert position of the main display: centred across, a third down
};

// The window to create, from the laid-out copy of the layout.
struct stcDWWindowSpec {
  int intType = 0;  // 0 modeless, 1 modal, 2 floating; other values are made like 1
  bool bolCloseBox = true;
  UniString ustrTitle;
  int intContentWidth = 0;  // the natural content size computed by the layout engine
  int intContentHeight = 0;
  bool bolResizableH = false;
  bool bolResizableV = false;
  bool bolLiveResize = false;
  // Content size limits for the user's resizing (only when resizable).
  int intMinWidth = 0;
  int intMinHeight = 0;
  int intMaxWidth = 0;
  int intMaxHeight = 0;
  enumDWPlacement udtPlacement = DWPLACE_Default;
  // The window's own layout when it asks for its boxes to be outlined (a
  // debugging aid; the back ends that can draw outlines do); valid while the
  // window lives. Null otherwise.
  const clsDWLayoutObject* pOutlineRoot = nullptr;
};

// One native control to create. The layout object tells its kind, id, features,
// minimum and maximum; everything the control starts with that the window core has
// worked out is given here. The pointers are valid during the call only.
//
// Containers and coordinates: bounds are relative to the native container.
//   - null: the window's content area;
//   - a group box (a box with the group-box feature): the group box's frame;
//   - a tab control (for its pages): the tab control's frame; a page's bounds are
//     the page area as the layout engine computed it, and the back end puts its
//     page pane where its own tab control shows pages;
//   - a tab page (for the page's children): the page's pane, whose origin is the
//     tab control's left edge at the bottom of its tabs.
//
// What a kind starts with (text, items, value):
//   Button, SmallButton, CheckBox, RadioButton, group box, tab page: text = caption;
//   Label: text; Edit: text (multi-line: the lines joined with CR);
//   CheckBox, RadioButton: value 1 or 0;
//   RadioGroup: text = frame title, items, value = chosen item;
//   ComboBox: text = the editable box's text, items, value = chosen item (-1 for an
//   editable box); ListBox: items = the rows in display order, nothing selected;
//   ProgressBar: value 0..100; Slider: value (minimum and maximum from the object);
//   Picture: text = resource name, value = source kind; WebView: text = URL,
//   items = HTML lines; TabControl: value = the page shown first, which the window
//   sets again with SetValue once the pages exist.
struct stcDWControlSpec {
  const clsDWLayoutObject* pObject = nullptr;
  const clsDWLayoutObject* pContainer = nullptr;
  stcDWRect udtBounds;
  UniString ustrText;
  std::vector<UniString> vecItems;
  int intValue = -1;
  bool bolEnabled = true;
  bool bolVisible = true;
  UniString ustrHint;  // empty: no help tag
};

// What every back end keeps of one native control as its creation gave it: the
// layout object's id, kind, features and range, the control's place and its own
// states. A back end's control record adds its native handles to this.
struct stcDWNativeControl {
  long lngID = 0;
  enumDWLOType udtType = DWLO_None;
  int intFeatures = 0;
  bool bolInWindow = true;  // its container is the content area
  long lngContainerID = 0;  // otherwise the container's layout id
  stcDWRect udtBounds;      // as given, relative to the container
  int intMinimum = 0;       // slider range
  int intMaximum = 100;
  bool bolEnabled = true;  // its own state; its containers may still disable it
  bool bolVisible = true;

  // Takes what the creation of the control gives.
  void TakeSpec(const stcDWControlSpec& spec) {
    lngID = spec.pObject->lngID;
    udtType = spec.pObject->udtType;
    intFeatures = spec.pObject->intFeatures;
    bolInWindow = spec.pContainer == nullptr;
    lngContainerID = spec.pContainer ? spec.pContainer->lngID : 0;
    udtBounds = spec.udtBounds;
    intMinimum = spec.pObject->intMinimum;
    intMaximum = spec.pObject->intMaximum;
    bolEnabled = spec.bolEnabled;
    bolVisible = spec.bolVisible;
  }

  bool HasFeature(int bits) const { return (intFeatures & bits) > 0; }
  bool IsBox() const { return udtType == DWLO_HBox || udtType == DWLO_VBox; }
  bool IsTabPage() const { return IsBox() && HasFeature(DWFeature::TabPage); }
  bool IsMultiLine() const { return udtType == DWLO_Edit && HasFeature(DWFeature::MultiLine); }
  bool IsEditableCombo() const { return udtType == DWLO_ComboBox && HasFeature(DWFeature::Editable); }
};

// The outer frame and the content area of a window, both in global coordinates.
struct stcDWWindowGeometry {
  stcDWRect udtFrame;
  stcDWRect udtContent;
};

// A display: its bounds and the part of it where windows may go (without the
// menu bar, the dock or panels), both in global coordinates.
struct stcDWDisplay {
  stcDWRect udtBounds;
  stcDWRect udtUsable;
};

// Facts a back end reports about the user's actions. The window's event dispatch
// turns them into the operations of the dialog's clsDWEvents object.
class XDWNativeEvents {
 public:
  // A button, small button or hyperlink label was clicked; a check box, radio
  // button or radio group was clicked (its native value already changed); a tab
  // of a tab control was chosen (its page already shown).
  virtual void OnControlActivated(long id) { (void)id; }
  // The keyboard focus left an edit or an editable combo box.
  virtual void OnFocusLeft(long id) { (void)id; }
  // A key is about to be typed into an edit: its first UTF-16 unit and the
  // modifiers (1 Shift, 2 Option or Alt, 4 Control, 8 Command). Answers whether
  // the edit takes the key; a refused key is dropped.
  virtual bool OnKeyTyped(long id, unsigned short character, int modifiers) {
    (void)id;
    (void)character;
    (void)modifiers;
    return true;
  }
  // The close box was clicked, or the window system asked the window to close.
  virtual void OnCloseRequested() {}
  // The window's content area got a new size.
  virtual void OnContentResized(int width, int height) {
    (void)width;
    (void)height;
  }
  // An item of a combo box's list was chosen (its native value already changed).
  virtual void OnComboChosen(long id) { (void)id; }
  // The selection of a list box changed.
  virtual void OnListSelectionChanged(long id) { (void)id; }
  // A row of a list box was double-clicked (-1: no row).
  virtual void OnListDoubleClick(long id, int row) {
    (void)id;
    (void)row;
  }
  // A slider was moved by the user (its native value already changed).
  virtual void OnSliderMoved(long id) { (void)id; }
  // The user asked for the contextual menu of a control, at (x, y) in content
  // coordinates.
  virtual void OnContextMenuRequested(long id, int x, int y) {
    (void)id;
    (void)x;
    (void)y;
  }

 protected:
  ~XDWNativeEvents() = default;
};

// One native window with its controls. Every primitive answers kDWDone or the
// reason it did nothing; getters fill their outputs only when they answer kDWDone.
class XDWNativeWindow {
 public:
  virtual ~XDWNativeWindow() = default;

  // --- The window ------------------------------------------------------------------
  // Creates the hidden window (no controls yet).
  virtual int CreateWindow(const stcDWWindowSpec& spec) = 0;
  // Creates one control, hidden when its stcDWControlSpec asks for it. A control that cannot be
  // made is simply missing; later primitives on its id answer kDWNoControl.
  virtual int CreateControl(const stcDWControlSpec& spec) = 0;
  virtual int ShowWindow() = 0;
  virtual int HideWindow() = 0;
  // Whether showing a modeless or floating window raises WindowShow too, as a
  // modal one always does (Win32 forms announce every show; the other
  // platforms' windows only their modal ones).
  virtual bool AnnouncesEveryShow() const { return false; }
  // How far below a button its contextual menu opens (Win32 menus open right
  // at the button's bottom edge; the other platforms leave a gap).
  virtual int ButtonMenuGap() const { return 6; }
  // Dispatches the user's actions until `done` is true (the window's close sets it
  // and calls QuitModalLoop). A back end that can get no more input (the headless
  // one without a script) returns early.
  virtual void RunModalLoop(const bool& done) = 0;
  virtual void QuitModalLoop() = 0;
  // Disposes of the window and every control; the object may then be deleted.
  virtual void DestroyWindow() = 0;
  virtual int GetGeometry(stcDWWindowGeometry& geometry) = 0;
  // The display that contains the point (x, y) in global coordinates, or else the
  // main display.
  virtual int GetDisplay(int x, int y, stcDWDisplay& display) = 0;
  // Moves the frame's top-left corner to (x, y), then keeps the window on the
  // screen.
  virtual int MoveFrame(int x, int y) = 0;
  // Gives the frame a new outer size; left and top stay.
  virtual int SetFrameSize(int width, int height) = 0;
  // Shows a menu at (x, y) in content coordinates and waits for the user: on a
  // choice, the native ID of the menu that holds the chosen entry and the entry's
  // 1-based position; kDWFailed when nothing was chosen.
  virtual int PopUpMenu(const XDWNativeMenu& menu, int x, int y, int& chosenMenuID, unsigned int& chosenPosition) = 0;

  // --- Controls --------------------------------------------------------------------
  virtual bool HasControl(long id) = 0;
  // The text of an edit (a password edit's real text; a multi-line edit's whole
  // text) or of an editable combo box; sets those and the titles of buttons, check
  // boxes and labels. A text set is read back unchanged.
  virtual int GetText(long id, UniString& text) = 0;
  virtual int SetText(long id, const UniString& text) = 0;
  // The value of check boxes, radio buttons, radio groups, combo boxes, progress
  // bars, sliders and tab controls (the shown page), as described above.
  virtual int GetValue(long id, int& value) = 0;
  virtual int SetValue(long id, int value) = 0;
  // The selection of an edit in UTF-16 units of its text: start <= end; equal
  // for a caret. Setting it also scrolls it into view.
  virtual int GetTextSelection(long id, int& start, int& end) = 0;
  virtual int SetTextSelection(long id, int start, int end) = 0;
  virtual int SetEnabled(long id, bool enabled) = 0;
  // Shows or hides a control (a box's or a tab control's with everything in it).
  virtual int SetVisible(long id, bool visible) = 0;
  // Focus changes are real moves of the keyboard focus: the edit that held it
  // reports its focus loss before each of these returns.
  // Gives the keyboard focus to a control.
  virtual int SetFocus(long id) = 0;
  // Takes the keyboard focus away.
  virtual int ClearFocus() = 0;
  // Moves the keyboard focus to the next (or previous) control that takes it.
  virtual int AdvanceFocus(bool backwards) = 0;
  // The control that holds the keyboard focus; kDWNoControl when none does.
  virtual int GetFocus(long& id) = 0;
  // A control's bounds in content coordinates.
  virtual int GetControlBounds(long id, stcDWRect& bounds) = 0;
  // Moves a control (a group box, a tab control, a tab page) to new bounds,
  // relative to its container as in stcDWControlSpec.
  virtual int PlaceControl(long id, const stcDWRect& bounds) = 0;
  // Replaces a list box's rows (texts in display order) and selects the given
  // rows.
  virtual int SetListRows(long id, const std::vector<UniString>& rows, const std::vector<int>& selectedRows) = 0;
  // The selected rows of a list box, ascending.
  virtual int GetListSelection(long id, std::vector<int>& rows) = 0;
  // Scrolls a row of a list box into view; the selection stays.
  virtual int RevealListRow(long id, int row) = 0;
  // Replaces the items of a combo box's list and chooses one (-1: none).
  virtual int SetComboItems(long id, const std::vector<UniString>& items, int chosen) = 0;
};

// A back end's control in content coordinates: up through the containers, a
// group box and a tab control add their place and a tab page's coordinates
// count from the top inset of its tab control (`tabTop`). `find(id)` answers
// a control or null.
template <class Control, class Find>
stcDWRect DWContentBounds(const Control& control, int tabTop, Find find) {
  stcDWRect result = control.udtBounds;
  const Control* inner = &control;
  while (!inner->bolInWindow) {
    const Control* container = find(inner->lngContainerID);
    if (!container) break;
    if (container->IsTabPage()) {
      result.intTop += tabTop;
    } else {
      result.intLeft += container->udtBounds.intLeft;
      result.intTop += container->udtBounds.intTop;
    }
    inner = container;
  }
  return result;
}
