// The headless dialog back end: windows and controls kept in memory.
//
// It is a complete back end without a display: every primitive of
// XDWNativeWindow acts on the state of the window and its controls, and the
// user's side is a set of actions (click, type, choose, select, resize, close)
// that change that state the way a toolkit would and report the same facts a
// toolkit's events would. Every dialog test of the project runs on it; a test
// script plays the user inside the modal loop of a window (SetModalHandler).
//
// Its virtual screen holds displays (one of 1920 x 1080 by default, with a 25
// pixel menu bar); a window's frame is its content area plus a 22 pixel title
// bar. The control metrics are the default ones of the layout engine.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/UniString.h"
#include "dynwin/DWBackEnd.h"
#include "dynwin/DWNativeWindow.h"

class clsDynamicWindow;
class XDWMemBackEnd;

// The state of one control.
struct stcDWMemControl : stcDWNativeControl {
  UniString ustrText;
  std::vector<UniString> vecItems;  // radio group and combo items; list rows
  int intValue = -1;
  std::vector<int> vecSelectedRows;  // list box, ascending
  int intRevealedRow = -1;           // the row last scrolled into view
  int intSelStart = 0;               // edit selection, UTF-16 units
  int intSelEnd = 0;
  UniString ustrHint;
  std::vector<long> vecPages;  // tab control: its pages in order
};

class XDWMemWindow : public XDWNativeWindow {
 public:
  XDWMemWindow(XDWMemBackEnd& backEnd, XDWNativeEvents& events);
  ~XDWMemWindow() override;

  // The headless window of a dynamic window; null when it has none or another
  // back end made it.
  static XDWMemWindow* Of(const clsDynamicWindow& window);

  // --- XDWNativeWindow -------------------------------------------------------------
  int CreateWindow(const stcDWWindowSpec& spec) override;
  int CreateControl(const stcDWControlSpec& spec) override;
  int ShowWindow() override;
  int HideWindow() override;
  void RunModalLoop(const bool& done) override;
  void QuitModalLoop() override;
  void DestroyWindow() override;
  int GetGeometry(stcDWWindowGeometry& geometry) override;
  int GetDisplay(int x, int y, stcDWDisplay& display) override;
  int MoveFrame(int x, int y) override;
  int SetFrameSize(int width, int height) override;
  int PopUpMenu(const XDWNativeMenu& menu, int x, int y, int& chosenMenuID, unsigned int& chosenPosition) override;
  bool HasControl(long id) override;
  int GetText(long id, UniString& text) override;
  int SetText(long id, const UniString& text) override;
  int GetValue(long id, int& value) override;
  int SetValue(long id, int value) override;
  int GetTextSelection(long id, int& start, int& end) override;
  int SetTextSelection(long id, int start, int end) override;
  int SetEnabled(long id, bool enabled) override;
  int SetVisible(long id, bool visible) override;
  int SetFocus(long id) override;
  int ClearFocus() override;
  int AdvanceFocus(bool backwards) override;
  int GetFocus(long& id) override;
  int GetControlBounds(long id, stcDWRect& bounds) override;
  int PlaceControl(long id, const stcDWRect& bounds) override;
  int SetListRows(long id, const std::vector<UniString>& rows, const std::vector<int>& selectedRows) override;
  int GetListSelection(long id, std::vector<int>& rows) override;
  int RevealListRow(long id, int row) override;
  int SetComboItems(long id, const std::vector<UniString>& items, int chosen) override;

  // --- The user's side ----------------------------------------------------------------
  // Each answers false, doing nothing, when the window is not shown or the control
  // is missing, disabled, hidden, on a page that is not shown, or of a kind the
  // action does not fit. Facts go to the window's events while the action runs.

  // A click on a button, small button, hyperlink label, check box (which toggles)
  // or radio button (which the window checks itself).
  bool Click(long id);
  // Chooses the item of a radio group.
  bool ChooseRadio(long id, int index);
  // Chooses the item of a combo box's list (an editable box takes its text).
  bool ChooseComboItem(long id, int index);
  // Puts the keyboard focus into a control; an edit that held it reports its loss.
  bool Focus(long id);
  // Types text into an edit or an editable combo box, one UTF-16 unit a key, with
  // the modifiers held. Each key into an edit is offered to the window first; an
  // accepted key does what a toolkit does with it: Tab moves the focus (inserts a
  // tab in a multi-line edit), Return presses the default button (a line break in
  // a multi-line edit), Escape the cancel button, Backspace deletes.
  bool Type(long id, const UniString& text, int modifiers = 0);
  // Replaces the selection of an edit or editable combo box with text (a paste:
  // no keys are offered).
  bool Paste(long id, const UniString& text);
  bool SelectText(long id, int start, int end);
  // Sets the selected rows of a list box (one at most unless it allows several).
  bool SelectRows(long id, const std::vector<int>& rows);
  // Selects the row and double-clicks it.
  bool DoubleClickRow(long id, int row);
  // Shows a page of a tab control (0-based).
  bool SwitchTab(long id, int page);
  bool MoveSlider(long id, int value);
  // Asks for a control's contextual menu at (x, y) in content coordinates.
  bool ContextClick(long id, int x, int y);
  // The close box, or the window system asking the window to close.
  bool RequestClose();
  // Drags the window's border to a new content size, within the window's limits.
  bool ResizeContent(int width, int height);
  // Drags the window to a new frame position.
  bool DragTo(int x, int y);

  // --- Inspection ---------------------------------------------------------------------
  bool IsCreated() const { return m_bolCreated; }
  bool IsShown() const { return m_bolShown; }
  bool InModalLoop() const { return m_intModalDepth > 0; }
  const stcDWWindowSpec& Spec() const { return m_udtSpec; }
  stcDWRect Frame() const { return m_udtFrame; }
  stcDWRect Content() const;
  // The control, or null.
  const stcDWMemControl* Control(long id) const;
  // The ids of the controls in creation order.
  const std::vector<long>& ControlOrder() const { return m_vecOrder; }
  // The control that holds the focus; 0 with none.
  long FocusedID() const { return m_bolHasFocus ? m_lngFocus : 0; }
  bool HasFocus() const { return m_bolHasFocus; }
  XDWNativeEvents& Events() const { return m_udtEvents; }
  // The control can take the user's actions now (see above).
  bool IsReachable(long id) const;

 private:
  friend class XDWMemBackEnd;
  stcDWMemControl* Find(long id);
  const stcDWMemControl* Find(long id) const;
  bool TakesFocus(const stcDWMemControl& control) const;
  bool ReportsFocusLoss(const stcDWMemControl& control) const;
  void MoveFocus(bool hasNew, long newID);
  static void InsertText(stcDWMemControl& control, const UniString& text);
  static bool IsTextControl(const stcDWMemControl& control);
  bool ReadFails(long id) const;
  bool WriteFails(long id) const;
  bool PressKey(long id, unsigned short unit, int modifiers);
  bool PressButtonWithFeature(int feature);
  void Constrain();

  XDWMemBackEnd* m_pBackEnd;  // null once the back end is gone
  XDWNativeEvents& m_udtEvents;
  bool m_bolCreated = false;
  bool m_bolShown = false;
  int m_intModalDepth = 0;
  stcDWWindowSpec m_udtSpec;
  stcDWRect m_udtFrame;
  std::map<long, stcDWMemControl> m_mapControls;
  std::vector<long> m_vecOrder;
  bool m_bolHasFocus = false;
  long m_lngFocus = 0;
};

// What the headless back end should fail, so that tests can walk the paths a
// platform failure takes.
struct stcDWMemFailures {
  bool bolNewWindow = false;       // NewWindow answers null
  bool bolCreateWindow = false;    // CreateWindow fails
  std::set<long> setNoControl;     // CreateControl fails for these ids
  std::set<long> setFailRead;      // text, value and selection reads fail
  std::set<long> setFailWrite;     // text writes, list rows and combo items fail
};

class XDWMemBackEnd : public XDWBackEnd {
 public:
  // Plays the user inside a modal loop; it returns when it has done its part.
  using ModalHandler = std::function<void(XDWMemWindow& window)>;
  // Chooses from a popped-up menu: answers whether something was chosen, and what.
  using MenuHandler = std::function<bool(XDWMemWindow& window, const XDWNativeMenu& menu, int x, int y,
                                         int& chosenMenuID, unsigned int& chosenPosition)>;

  XDWMemBackEnd();
  ~XDWMemBackEnd() override;

  const char* Name() const override { return "headless"; }
  std::unique_ptr<XDWNativeWindow> NewWindow(XDWNativeEvents& events) override;

  // The handler played in every modal loop; without one a modal loop returns at
  // once. Answers the handler set before.
  ModalHandler SetModalHandler(ModalHandler handler);
  MenuHandler SetMenuHandler(MenuHandler handler);
  // Modal loops that returned without their window closing.
  int AbandonedModalLoops() const { return m_intAbandoned; }
  void ResetAbandonedModalLoops() { m_intAbandoned = 0; }

  // The virtual screen; the first display is the main one.
  void SetDisplays(const std::vector<stcDWDisplay>& displays) { m_vecDisplays = displays; }
  const std::vector<stcDWDisplay>& Displays() const { return m_vecDisplays; }
  stcDWMemFailures& Failures() { return m_udtFailures; }

  // The live windows, oldest first.
  const std::vector<XDWMemWindow*>& Windows() const { return m_vecWindows; }
  // The newest shown window; null when none is shown.
  XDWMemWindow* FrontWindow() const;

  static constexpr int kTitleBarHeight = 22;

 private:
  friend class XDWMemWindow;
  void Register(XDWMemWindow* window);
  void Unregister(XDWMemWindow* window);

  ModalHandler m_fnModal;
  MenuHandler m_fnMenu;
  int m_intAbandoned = 0;
  std::vector<stcDWDisplay> m_vecDisplays;
  stcDWMemFailures m_udtFailures;
  std::vector<XDWMemWindow*> m_vecWindows;
};
