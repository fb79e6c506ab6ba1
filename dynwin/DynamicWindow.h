// clsDynamicWindow: the window of one dialog.
//
// A dialog constructs the window, sets its type and events object, builds it from
// its layout (BuildWindow), shows it (MyShow; a modal window returns from MyShow
// when it has closed), reads and changes its controls by layout id while it is
// open, and reads its results from the window's own copy of the layout once it has
// closed. The dialog's own layout is never written to.
//
// This class is the same on every platform: it keeps the copy of the layout, the
// life cycle, the object side of every control operation with its clamps, the
// reading back of the controls' values when the window closes, and the row model
// of list boxes. The native window comes from the chosen back end (DWBackEnd.h)
// and is driven through the primitives of DWNativeWindow.h.
//
// Every operation on a control first finds the control's layout object in the
// window's copy of the layout; an id that names no object, or an object of a kind
// the operation does not serve, makes it do nothing and answer its empty result
// (0, -1 where stated, an empty text, false). A missing native control ends the
// operation where the control is needed; what was stored before stays stored.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/UniString.h"
#include "core/UniStringList.h"
#include "dynwin/DWEvents.h"
#include "dynwin/DWLayout.h"
#include "dynwin/DWLayoutObject.h"
#include "dynwin/DWNativeWindow.h"

// Window types.
constexpr int kDWModelessWindow = 0;
constexpr int kDWModalWindow = 1;
constexpr int kDWFloatingWindow = 2;

class clsDynamicWindow : public XDWControlPositioner, public XDWNativeEvents {
 public:
  clsDynamicWindow();
  virtual ~clsDynamicWindow();
  clsDynamicWindow(const clsDynamicWindow&) = delete;
  clsDynamicWindow& operator=(const clsDynamicWindow&) = delete;

  // --- Life cycle --------------------------------------------------------------------
  // Sets the window type (0 modeless, 1 modal, 2 floating); ignored while the window
  // is shown. Answers the window itself.
  clsDynamicWindow* SetWindowType(int type);
  int GetWindowType() const { return m_intWindowType; }
  // The dialog's events object; not owned, may be null.
  void SetEventsObject(clsDWEvents* events) { m_pEvents = events; }
  clsDWEvents* GetEventsObject() const { return m_pEvents; }
  // True when the bitwise and of the bits and the window features is above 0.
  bool HasFeature(int bits) const { return (bits & m_intWindowFeatures) > 0; }

  // Builds the hidden window from a copy of `layout`. A window built before is
  // destroyed first. With x and y both 0 the window keeps its default place,
  // otherwise its frame goes to (x, y), -1 centring on that axis; width and height
  // are a wished outer size, 0 keeping the natural size. False when no window could
  // be made.
  bool BuildWindow(const clsDWLayout& layout, int x, int y, int width, int height);
  // Shows the window: types 0 and 2 return at once; type 1 returns when the window
  // has closed, its values saved into the layout copy.
  void MyShow();
  // Closes the shown window: types 0 and 2 are hidden and their values saved (they
  // may be shown again); type 1 ends the modal loop of MyShow.
  void MyClose();
  // Moves the window's frame to (x, y), -1 centring on that axis, kept inside the
  // usable area of its display.
  void PositionWindow(int x, int y);
  // Moves one native control to its object's bounds (the layout engine calls it
  // when the window is resized).
  void PositionControl(clsDWLayoutObject& object) override;
  // Gives the content area a new size, or (relative) changes it by width x
  // height; a resizable window then fits its layout to it.
  void SetWindowSize(int width, int height, bool relative) override;
  // An HBox or VBox is laid out as if absent from its parent, its controls
  // hidden (a group box's own control, or every control of a plain box), and
  // the window shrinks by the room it took; ExpandBox undoes it. Nothing happens
  // for another kind, an unknown id, a box already so, or a group box that has
  // no control.
  void CollapseBox(long id);
  void ExpandBox(long id);
  // Lays the window out anew for the texts it shows now (a text set while it is
  // open may need more room than it had) and resizes it by the difference.
  void RefitLayout();
  // Disposes of the native window, its controls and its menus.
  void DestroyWindow();

  bool IsBuilt() const { return m_udtNative != nullptr; }
  bool IsShown() const { return m_bolShown; }
  bool IsBuilding() const { return m_bolBuilding; }
  // The window's own copy of the layout: the dialog's results after closing.
  clsDWLayout& GetLayout() { return m_udtLayout; }
  const clsDWLayout& GetLayout() const { return m_udtLayout; }
  // The native window; null when the window is not built.
  XDWNativeWindow* GetNativeWindow() const { return m_udtNative.get(); }

  // --- Saving control values ---------------------------------------------------------
  // Reads every control's state back into the layout copy (run once per closing).
  void SaveValues();
  // Reads back the descendants of `parent`.
  void DoSaveValues(clsDWLayoutObject& parent);

  // --- Control state -----------------------------------------------------------------
  void EnableControl(long id);
  void DisableControl(long id);
  void UpdateFocus(long id);
  // The control's bounds in content coordinates, or in global coordinates with
  // screen true. Each output given receives its value; false, writing nothing, when
  // there is no such control.
  bool GetControlBounds(long id, int* left, int* top, int* width, int* height, bool screen);
  void UpdateButtonText(long id, const UniString& text);
  void UpdateLabel(long id, const UniString& text);

  // --- Values ------------------------------------------------------------------------
  int GetControlValue(long id);
  void UpdateControlValue(long id, int value);
  // Checks the radio button that the controller's value chooses and clears the
  // others of its items. A value outside the items chooses none.
  void SetRadioButtons(clsDWLayoutObject& controller);

  // --- Combo box text ----------------------------------------------------------------
  UniString GetComboBoxText(long id);
  void UpdateComboBoxText(long id, const UniString& text);

  // --- Edit text ---------------------------------------------------------------------
  // A multi-line edit keeps its text as lines in its item list; lines go to the
  // native control joined with carriage returns.
  UniString GetEditText(long id);
  void UpdateEditText(long id, const UniString& text);
  // Replaces the selection of the edit with text; the caret follows the insertion.
  void InsertEditText(long id, const UniString& text);
  void GetMultiLineEditText(long id, UniStringList* lines);
  void UpdateMultiLineEditText(long id, UniStringList* lines);
  void ClearMultiLineEdit(long id);

  // --- List boxes --------------------------------------------------------------------
  // Positions are 0-based item positions in the list box's item list, whatever the
  // display order of a sorted list box (sorted by UTF-16 unit order).
  // Answers the new item's position; -1 when there is no list box or no row could
  // be added (the item list is then as before).
  int AddListBoxItem(long id, const UniString& text);
  void AddListBoxItems(long id, UniStringList* lines);
  void RemoveListBoxItem(long id, unsigned int index);
  // all: every selected item; otherwise the first selected one.
  void RemoveListBoxSelectedItem(long id, bool all);
  void ClearListBox(long id);
  // The number of items, or with selected true the number of selected rows.
  int GetListBoxItemCount(long id, bool selected);
  UniString GetListBoxItemText(long id, unsigned int index);
  UniString GetListBoxSelectedItemText(long id);
  void UpdateListBoxSelectedItemText(long id, const UniString& text);
  // Walks the selection: -1 answers the first selected item, a selected item the
  // one selected after it; -1 when there is none.
  int GetListBoxSelection(long id, int after);
  // Empties lines, then fills it with every item (answering their number) or with
  // the texts of the selected rows (answering 0).
  int GetListBoxItems(long id, UniStringList* lines, bool selected);

  // The list-box handlers: raise ListBoxChange and ListBoxDoubleClick on the events
  // object with the first selected item and whether several are selected.
  void ListBoxChange(long id);
  void ListBoxDoubleClick(long id, int index);

  // While a slider is dragged: an edit named by the slider's associate id shows the
  // slider's value.
  void SliderControlAction(long id);

  // --- Event dispatch (DWEventDispatch.cpp) -----------------------------------------
  // The window's handlers. Each brings the control's object up to date, raises the
  // matching operation of the events object (skipped when none is bound) and acts on
  // its answer. An id that names no object, or an object of another kind than the
  // handler serves, makes it do nothing.
  // Raises ButtonClick with close = the button's closes-the-window feature; closes
  // the window when close is still true.
  void ButtonClick(long id);
  // Raises WindowCloseBoxClick with close = true; closes the window when it stays true.
  void WindowCloseBoxClick();
  // A hyperlink label: raises HyperlinkClick with its text and opens the answered
  // address, when not empty, in the browser.
  void HyperlinkClick(long id);
  void CheckBoxClick(long id);
  void RadioGroupClick(long id);
  // Chooses the button in its radio controller and raises RadioControllerChange
  // when the controller's choice changed.
  void RadioButtonClick(long id);
  void ComboBoxClick(long id);
  // The focus left an edit: stores its text (or lines) and raises EditChange, only
  // when they changed.
  void EditExit(long id);
  // A key for an edit (modifiers 1 Shift, 2 Option, 4 Control, 8 Command): raises
  // EditKeyPress and applies the Tab rules; accept false drops the key.
  void EditKeyPress(long id, unsigned short character, int modifiers, bool* accept);
  // Shows the contextual menu of an edit, button or small button at (x, y) in
  // content coordinates and raises ContextualMenuClick for a chosen item.
  void ShowContextualMenu(long id, int x, int y);
  // The window has a close box: types 1 and 2 only with window feature 1, type 0
  // only without it.
  bool HasCloseBox() const;
  // MyClose was asked for while the modal window is shown: its loop is ending.
  bool IsModalLoopDone() const { return m_bolModalLoopDone; }

  // --- Facts from the back end -------------------------------------------------------
  void OnControlActivated(long id) override;
  void OnFocusLeft(long id) override;
  bool OnKeyTyped(long id, unsigned short character, int modifiers) override;
  void OnCloseRequested() override;
  void OnContentResized(int width, int height) override;
  void OnComboChosen(long id) override;
  void OnContextMenuRequested(long id, int x, int y) override;
  void OnListSelectionChanged(long id) override;
  void OnListDoubleClick(long id, int row) override;
  void OnSliderMoved(long id) override;

 private:
  clsDWLayoutObject* FindObject(long id);
  // Shows or hides the native controls of a box: a group box's own, or those of
  // a plain box's children (through the plain boxes inside it). A control whose
  // object is hidden stays hidden.
  void ShowBoxControls(clsDWLayoutObject& box, bool shown);
  clsDWLayoutObject* FindObject(long id, enumDWLOType kind);
  // The object's item list, made when missing; null when it cannot be made.
  static UniStringList* EnsureItems(clsDWLayoutObject& object);
  static stcDWRect BoundsOf(const clsDWLayoutObject& object);

  void CreateControls(clsDWLayoutObject& object, const clsDWLayoutObject* container);
  bool CreateOneControl(clsDWLayoutObject& object, const clsDWLayoutObject* container);
  void MakeSpec(const clsDWLayoutObject& object, const clsDWLayoutObject* container, stcDWControlSpec& spec);
  void SaveOne(clsDWLayoutObject& object);
  void SetEditLines(clsDWLayoutObject& object, const UniString& text);
  void WriteMultiLineText(clsDWLayoutObject& object, const UniString& text, const char* failure);

  // List-box row model: row r of a list box shows item m_mapListRows[id][r].
  static std::vector<unsigned int> RowOrder(const clsDWLayoutObject& list);
  int ShowListRows(clsDWLayoutObject& list, const std::vector<int>& selectedItems);
  // The items of the selected rows in row order; kDWDone or the reason.
  int SelectedItems(const clsDWLayoutObject& list, std::vector<int>& items);
  int ItemOfRow(long id, int row) const;
  int RowOfItem(long id, int item) const;

  clsDWEvents* m_pEvents = nullptr;
  int m_intWindowType = kDWModelessWindow;
  bool m_bolShown = false;
  int m_intWindowFeatures = 0;  // bit 1 toggles the close box; no dialog sets it
  bool m_bolModalLoopDone = false;
  clsDWLayout m_udtLayout;
  bool m_bolBuilding = false;
  std::unique_ptr<XDWNativeWindow> m_udtNative;
  bool m_bolInModalLoop = false;     // MyShow runs the native modal loop
  bool m_bolDestroyPending = false;  // DestroyWindow was asked for during that loop
  std::map<long, std::vector<unsigned int>> m_mapListRows;
};
