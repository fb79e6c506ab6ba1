// The headless dialog back end.
#include "dynwin/mem/DWMemBackEnd.h"

#include <algorithm>
#include <new>

#include "dynwin/DWMetrics.h"
#include "dynwin/DynamicWindow.h"

namespace {

// ASCII control codes of the keys PressKey treats specially; any other unit it receives is
// inserted as text.
constexpr unsigned short kKeyBackspace = 8;
constexpr unsigned short kKeyTab = 9;
constexpr unsigned short kKeyLineFeed = 10;
constexpr unsigned short kKeyReturn = 13;
constexpr unsigned short kKeyEscape = 27;

// High is tested before low, so when low exceeds high the result is low: Clamp(5, 10, 3) first
// becomes 3, then 10.
int Clamp(int value, int low, int high) {
  if (value > high) value = high;
  if (value < low) value = low;
  return value;
}

// A chosen item: its index when it names one of `count` items, else -1.
int Choice(int value, std::size_t count) {
  // Negative values and values at or past count give -1, so every value gives -1 for an empty
  // list; Choice(3, 3) is -1, Choice(2, 3) is 2.
  return value >= 0 && static_cast<std::size_t>(value) < count ? value : -1;
}

}  // namespace

// --- The back end --------------------------------------------------------------------------

XDWMemBackEnd::XDWMemBackEnd() {
  // One display of 1920 by 1080 whose usable area starts 25 down and ends at the bottom edge;
  // GetDisplay falls back to the first entry, so this list must not be emptied.
  stcDWDisplay main;
  main.udtBounds = {0, 0, 1920, 1080};
  main.udtUsable = {0, 25, 1920, 1055};
  m_vecDisplays.push_back(main);
}

// Windows may outlive the back end: clearing their back pointer makes their destructors skip
// Unregister and makes every failure check and handler lookup act as if no back end existed.
XDWMemBackEnd::~XDWMemBackEnd() {
  for (XDWMemWindow* window : m_vecWindows) window->m_pBackEnd = nullptr;
}

// A set bolNewWindow flag makes creation fail with a null result, for testing how callers handle
// that.
std::unique_ptr<XDWNativeWindow> XDWMemBackEnd::NewWindow(XDWNativeEvents& events) {
  if (m_udtFailures.bolNewWindow) return nullptr;
  return std::make_unique<XDWMemWindow>(*this, events);
}

// The previous handler is handed back so a caller that installs one for a nested dialog can
// restore it afterwards.
XDWMemBackEnd::ModalHandler XDWMemBackEnd::SetModalHandler(ModalHandler handler) {
  ModalHandler previous = std::move(m_fnModal);
  m_fnModal = std::move(handler);
  return previous;
}

XDWMemBackEnd::MenuHandler XDWMemBackEnd::SetMenuHandler(MenuHandler handler) {
  MenuHandler previous = std::move(m_fnMenu);
  m_fnMenu = std::move(handler);
  return previous;
}

// The front window is the most recently registered one that is shown; showing an older window does
// not bring it forward.
XDWMemWindow* XDWMemBackEnd::FrontWindow() const {
  for (auto it = m_vecWindows.rbegin(); it != m_vecWindows.rend(); ++it) {
    if ((*it)->IsShown()) return *it;
  }
  return nullptr;
}

void XDWMemBackEnd::Register(XDWMemWindow* window) { m_vecWindows.push_back(window); }

// Removes every entry equal to the pointer; an unknown pointer leaves the list unchanged.
void XDWMemBackEnd::Unregister(XDWMemWindow* window) {
  m_vecWindows.erase(std::remove(m_vecWindows.begin(), m_vecWindows.end(), window), m_vecWindows.end());
}

// --- The window ------------------------------------------------------------------------------

XDWMemWindow::XDWMemWindow(XDWMemBackEnd& backEnd, XDWNativeEvents& events)
    : m_pBackEnd(&backEnd), m_udtEvents(events) {
  // Paired with Unregister in the destructor, this keeps the back end's list equal to the set of
  // live windows.
  backEnd.Register(this);
}

XDWMemWindow::~XDWMemWindow() {
  if (m_pBackEnd) m_pBackEnd->Unregister(this);
}

// Null when the dialog's native window is of another back end's type.
XDWMemWindow* XDWMemWindow::Of(const clsDynamicWindow& window) {
  return dynamic_cast<XDWMemWindow*>(window.GetNativeWindow());
}

// Null when no control with that id was created since the last DestroyWindow.
stcDWMemControl* XDWMemWindow::Find(long id) {
  auto it = m_mapControls.find(id);
  return it == m_mapControls.end() ? nullptr : &it->second;
}

const stcDWMemControl* XDWMemWindow::Find(long id) const {
  auto it = m_mapControls.find(id);
  return it == m_mapControls.end() ? nullptr : &it->second;
}

const stcDWMemControl* XDWMemWindow::Control(long id) const { return Find(id); }

// The content area is the frame minus the title bar strip at its top.
stcDWRect XDWMemWindow::Content() const {
  stcDWRect content = m_udtFrame;
  content.intTop += XDWMemBackEnd::kTitleBarHeight;
  content.intHeight -= XDWMemBackEnd::kTitleBarHeight;
  return content;
}

// Failures are set up per control id on the back end; a window without a back end never fails
// reads or writes.
bool XDWMemWindow::ReadFails(long id) const {
  return m_pBackEnd && m_pBackEnd->m_udtFailures.setFailRead.count(id) > 0;
}

bool XDWMemWindow::WriteFails(long id) const {
  return m_pBackEnd && m_pBackEnd->m_udtFailures.setFailWrite.count(id) > 0;
}

// Text controls are edits and editable combo boxes; only these have a caret, a selection, and
// typing or pasting.
bool XDWMemWindow::IsTextControl(const stcDWMemControl& control) {
  return control.udtType == DWLO_Edit || control.IsEditableCombo();
}

// Labels, progress bars and any other type not listed never take the focus, either by SetFocus or
// by AdvanceFocus.
bool XDWMemWindow::TakesFocus(const stcDWMemControl& control) const {
  switch (control.udtType) {
    case DWLO_Edit:
    case DWLO_ComboBox:
    case DWLO_ListBox:
    case DWLO_Button:
    case DWLO_SmallButton:
    case DWLO_CheckBox:
    case DWLO_RadioButton:
    case DWLO_RadioGroup:
    case DWLO_Slider:
    case DWLO_TabControl:
      return true;
    default:
      return false;
  }
}

// Only text controls report losing the focus through OnFocusLeft.
bool XDWMemWindow::ReportsFocusLoss(const stcDWMemControl& control) const { return IsTextControl(control); }

// The walk ends at the first control marked as placed directly in the window. A container that
// cannot be found makes the control unreachable. A page counts only at the index its tab control
// holds: with pages {40, 41} and value 1, control 41 passes and 40 fails.
bool XDWMemWindow::IsReachable(long id) const {
  if (!m_bolShown) return false;
  const stcDWMemControl* control = Find(id);
  if (!control || !control->bolEnabled || !control->bolVisible) return false;
  // Every container up to the content area must be enabled and visible, and a tab
  // page must be the one its tab control shows.
  while (!control->bolInWindow) {
    const stcDWMemControl* container = Find(control->lngContainerID);
    if (!container || !container->bolEnabled || !container->bolVisible) return false;
    if (container->udtType == DWLO_TabControl) {
      const auto& pages = container->vecPages;
      const auto page = std::find(pages.begin(), pages.end(), control->lngID);
      if (page == pages.end() || page - pages.begin() != container->intValue) return false;
    }
    control = container;
  }
  return true;
}

// The new focus is stored before OnFocusLeft fires, so the handler already sees it. No event fires
// when nothing had the focus, or when the old control is gone or is not a text control. Moving to
// the control that already has the focus does nothing.
void XDWMemWindow::MoveFocus(bool hasNew, long newID) {
  const bool hadFocus = m_bolHasFocus;
  const long oldID = m_lngFocus;
  if (hadFocus && hasNew && oldID == newID) return;
  m_bolHasFocus = hasNew;
  m_lngFocus = hasNew ? newID : 0;
  if (!hadFocus) return;
  const stcDWMemControl* old = Find(oldID);
  if (old && ReportsFocusLoss(*old)) m_udtEvents.OnFocusLeft(oldID);
}

// The selection is clamped to the text, with its end kept at or after its start, and is replaced
// by the given text. For example, "abcd" with selection 1 to 3 and text "X" gives "aXd", with the
// caret at 2.
void XDWMemWindow::InsertText(stcDWMemControl& control, const UniString& text) {
  const int length = control.ustrText.Length();
  const int start = Clamp(control.intSelStart, 0, length);
  const int end = Clamp(control.intSelEnd, start, length);
  control.ustrText = control.ustrText.SubString(1, start) + text + control.ustrText.SubString(end + 1, length);
  control.intSelStart = control.intSelEnd = start + text.Length();
}

// Keeps the title bar below the top of the usable area of the window's display.
void XDWMemWindow::Constrain() {
  // The display is the one holding the frame's top left corner, or the first display; only the top
  // edge is adjusted, so MoveFrame(50, 10) on the default display ends at top 25.
  stcDWDisplay display;
  if (GetDisplay(m_udtFrame.intLeft, m_udtFrame.intTop, display) != kDWDone) return;
  if (m_udtFrame.intTop < display.udtUsable.intTop) m_udtFrame.intTop = display.udtUsable.intTop;
}

// A window is created once; DestroyWindow must run before another CreateWindow succeeds.
int XDWMemWindow::CreateWindow(const stcDWWindowSpec& spec) {
  if (m_bolCreated) return kDWFailed;
  if (m_pBackEnd && m_pBackEnd->m_udtFailures.bolCreateWindow) return kDWFailed;
  m_udtSpec = spec;
  m_udtFrame.intWidth = spec.intContentWidth;
  m_udtFrame.intHeight = spec.intContentHeight + XDWMemBackEnd::kTitleBarHeight;
  // Alerts sit centred across the main usable area and a third of the way down it, never above its
  // top. Content 400 wide gives left (1920 - 400) / 2 = 760 on the default display.
  if (spec.udtPlacement == DWPLACE_Alert) {
    stcDWDisplay main;
    GetDisplay(0, 0, main);
    const stcDWRect& usable = main.udtUsable;
    m_udtFrame.intLeft = usable.intLeft + (usable.intWidth - m_udtFrame.intWidth) / 2;
    m_udtFrame.intTop = std::max(usable.intTop, usable.intTop + (usable.intHeight - m_udtFrame.intHeight) / 3);
  } else {
    // Other placements put the content area's top left at 100, 100, with the title bar just above
    // it.
    m_udtFrame.intLeft = 100;
    m_udtFrame.intTop = 100 - XDWMemBackEnd::kTitleBarHeight;
  }
  m_bolCreated = true;
  return kDWDone;
}

// Fails without a created window or a layout object, for an id already used, or for an id listed
// in setNoControl. m_vecOrder keeps creation order, which is the order AdvanceFocus and
// PressButtonWithFeature search in.
int XDWMemWindow::CreateControl(const stcDWControlSpec& spec) {
  if (!m_bolCreated || !spec.pObject) return kDWFailed;
  const clsDWLayoutObject& object = *spec.pObject;
  if (m_mapControls.count(object.lngID)) return kDWFailed;
  if (m_pBackEnd && m_pBackEnd->m_udtFailures.setNoControl.count(object.lngID)) return kDWFailed;
  stcDWMemControl control;
  control.TakeSpec(spec);
  control.ustrText = spec.ustrText;
  control.vecItems = spec.vecItems;
  control.ustrHint = spec.ustrHint;
  switch (control.udtType) {
    case DWLO_CheckBox:
    case DWLO_RadioButton:
      // Any positive value counts as checked.
      control.intValue = spec.intValue > 0 ? 1 : 0;
      break;
    case DWLO_RadioGroup:
    case DWLO_ComboBox:
      // An index outside the items becomes -1, meaning no choice.
      control.intValue = Choice(spec.intValue, control.vecItems.size());
      break;
    case DWLO_ProgressBar:
      // Negative values become -1 and values above 100 are capped: 150 gives 100, -5 gives -1.
      control.intValue = spec.intValue < 0 ? -1 : std::min(spec.intValue, 100);
      break;
    case DWLO_Slider:
      control.intValue = Clamp(spec.intValue, control.intMinimum, control.intMaximum);
      break;
    case DWLO_TabControl:
      // Stored as given; SetValue and SwitchTab are the calls that check a page number against the
      // pages.
      control.intValue = spec.intValue;
      break;
    default:
      control.intValue = spec.intValue;
      break;
  }
  // A page joins its tab control's page list in creation order, and its position there is its page
  // number. The tab control must already exist; if it does not, the call fails before the new
  // control is stored.
  if (spec.pContainer && spec.pContainer->udtType == DWLO_TabControl) {
    stcDWMemControl* tab = Find(spec.pContainer->lngID);
    if (!tab) return kDWFailed;
    tab->vecPages.push_back(control.lngID);
  }
  m_mapControls.emplace(control.lngID, std::move(control));
  m_vecOrder.push_back(object.lngID);
  return kDWDone;
}

int XDWMemWindow::ShowWindow() {
  // A window that was never created reports kDWNoControl, not kDWFailed.
  if (!m_bolCreated) return kDWNoControl;
  m_bolShown = true;
  return kDWDone;
}

int XDWMemWindow::HideWindow() {
  if (!m_bolCreated) return kDWNoControl;
  m_bolShown = false;
  return kDWDone;
}

// The call does not loop: it returns at once when done is already set, else it runs the installed
// modal handler once, synchronously. The handler acts as the user, and its events are expected to
// set done. If done is still clear when the handler returns, the dialog is counted as abandoned on
// the back end captured before the handler ran. m_intModalDepth is raised only while the handler
// runs.
void XDWMemWindow::RunModalLoop(const bool& done) {
  if (done || !m_pBackEnd) return;
  // A copy: the script may install the handler of a nested dialog.
  XDWMemBackEnd::ModalHandler handler = m_pBackEnd->m_fnModal;
  XDWMemBackEnd* backEnd = m_pBackEnd;
  ++m_intModalDepth;
  if (handler) handler(*this);
  --m_intModalDepth;
  if (!done) ++backEnd->m_intAbandoned;
}

// There is nothing to stop, since RunModalLoop returns when its handler does; only the done flag
// it watches matters.
void XDWMemWindow::QuitModalLoop() {}

// Controls, order and focus are dropped without an OnFocusLeft event. The frame and the spec stay
// until the next CreateWindow replaces them.
void XDWMemWindow::DestroyWindow() {
  m_mapControls.clear();
  m_vecOrder.clear();
  m_bolHasFocus = false;
  m_lngFocus = 0;
  m_bolShown = false;
  m_bolCreated = false;
}

int XDWMemWindow::GetGeometry(stcDWWindowGeometry& geometry) {
  if (!m_bolCreated) return kDWNoControl;
  geometry.udtFrame = m_udtFrame;
  geometry.udtContent = Content();
  return kDWDone;
}

// The first display whose bounds hold the point wins; a point outside all of them gets the first
// display, so the call fails only without a back end or without displays.
int XDWMemWindow::GetDisplay(int x, int y, stcDWDisplay& display) {
  if (!m_pBackEnd || m_pBackEnd->m_vecDisplays.empty()) return kDWFailed;
  for (const stcDWDisplay& candidate : m_pBackEnd->m_vecDisplays) {
    if (candidate.udtBounds.Contains(x, y)) {
      display = candidate;
      return kDWDone;
    }
  }
  display = m_pBackEnd->m_vecDisplays.front();
  return kDWDone;
}

// The position is taken as given and then Constrain pulls the top down into the usable area.
int XDWMemWindow::MoveFrame(int x, int y) {
  if (!m_bolCreated) return kDWNoControl;
  m_udtFrame.intLeft = x;
  m_udtFrame.intTop = y;
  Constrain();
  return kDWDone;
}

int XDWMemWindow::SetFrameSize(int width, int height) {
  if (!m_bolCreated) return kDWNoControl;
  // The height must exceed the title bar so the content keeps a positive height; unlike MoveFrame,
  // no display constraint is applied.
  if (width <= 0 || height <= XDWMemBackEnd::kTitleBarHeight) return kDWFailed;
  m_udtFrame.intWidth = width;
  m_udtFrame.intHeight = height;
  return kDWDone;
}

// The menu handler stands in for the user; the chosen menu and position are written out only when
// the handler reports a choice, else the call fails and the outputs keep their values.
int XDWMemWindow::PopUpMenu(const XDWNativeMenu& menu, int x, int y, int& chosenMenuID,
                            unsigned int& chosenPosition) {
  if (!m_bolCreated) return kDWNoControl;
  if (!m_pBackEnd || !m_pBackEnd->m_fnMenu) return kDWFailed;
  // Copied before the call so the handler can install another menu handler while it runs.
  XDWMemBackEnd::MenuHandler handler = m_pBackEnd->m_fnMenu;
  int menuID = 0;
  unsigned int position = 0;
  if (!handler(*this, menu, x, y, menuID, position)) return kDWFailed;
  chosenMenuID = menuID;
  chosenPosition = position;
  return kDWDone;
}

bool XDWMemWindow::HasControl(long id) { return Find(id) != nullptr; }

// An unknown id is reported before any injected read failure.
int XDWMemWindow::GetText(long id, UniString& text) {
  const stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  if (ReadFails(id)) return kDWFailed;
  text = control->ustrText;
  return kDWDone;
}

// Any control type takes text here; the selection collapses to a caret after the last character.
int XDWMemWindow::SetText(long id, const UniString& text) {
  stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  if (WriteFails(id)) return kDWFailed;
  control->ustrText = text;
  control->intSelStart = control->intSelEnd = text.Length();  // the caret at the end
  return kDWDone;
}

// Only the listed types carry a value; edits, labels, buttons and list boxes fail.
int XDWMemWindow::GetValue(long id, int& value) {
  const stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  if (ReadFails(id)) return kDWFailed;
  switch (control->udtType) {
    case DWLO_CheckBox:
    case DWLO_RadioButton:
    case DWLO_RadioGroup:
    case DWLO_ComboBox:
    case DWLO_ProgressBar:
    case DWLO_Slider:
    case DWLO_TabControl:
      value = control->intValue;
      return kDWDone;
    default:
      return kDWFailed;
  }
}

int XDWMemWindow::SetValue(long id, int value) {
  stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  switch (control->udtType) {
    case DWLO_CheckBox:
    case DWLO_RadioButton:
      control->intValue = value > 0 ? 1 : 0;
      return kDWDone;
    case DWLO_RadioGroup:
      control->intValue = Choice(value, control->vecItems.size());
      return kDWDone;
    case DWLO_ComboBox:
      // A choice outside the items clears it to -1 and leaves the edit text as it was.
      control->intValue = Choice(value, control->vecItems.size());
      // The edit field of an editable box shows the item chosen.
      if (control->IsEditableCombo() && control->intValue >= 0) {
        control->ustrText = control->vecItems[static_cast<std::size_t>(control->intValue)];
        control->intSelStart = control->intSelEnd = control->ustrText.Length();
      }
      return kDWDone;
    case DWLO_ProgressBar:
      control->intValue = value < 0 ? -1 : std::min(value, 100);
      return kDWDone;
    case DWLO_Slider:
      control->intValue = Clamp(value, control->intMinimum, control->intMaximum);
      return kDWDone;
    case DWLO_TabControl:
      // A page number out of range shows the first page.
      control->intValue = Choice(value, control->vecPages.size()) < 0 ? 0 : value;
      return kDWDone;
    default:
      return kDWFailed;
  }
}

int XDWMemWindow::GetTextSelection(long id, int& start, int& end) {
  const stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  // Non-text controls fail, and so do controls whose reads are set to fail.
  if (!IsTextControl(*control) || ReadFails(id)) return kDWFailed;
  start = control->intSelStart;
  end = control->intSelEnd;
  return kDWDone;
}

int XDWMemWindow::SetTextSelection(long id, int start, int end) {
  stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  if (!IsTextControl(*control)) return kDWFailed;
  const int length = control->ustrText.Length();
  // The ends are swapped into order and clamped to the text: (7, 2) on a five-character text gives
  // 2 to 5.
  control->intSelStart = Clamp(std::min(start, end), 0, length);
  control->intSelEnd = Clamp(std::max(start, end), 0, length);
  return kDWDone;
}

int XDWMemWindow::SetEnabled(long id, bool enabled) {
  stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  control->bolEnabled = enabled;
  // Disabling the focused control drops the focus and, for a text control, fires OnFocusLeft.
  if (!enabled && m_bolHasFocus && m_lngFocus == id) MoveFocus(false, 0);
  return kDWDone;
}

int XDWMemWindow::SetVisible(long id, bool visible) {
  stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  control->bolVisible = visible;
  // Hiding the focused control drops the focus in the same way as disabling it.
  if (!visible && m_bolHasFocus && m_lngFocus == id) MoveFocus(false, 0);
  return kDWDone;
}

int XDWMemWindow::SetFocus(long id) {
  const stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  // Checks only the type and the enabled flag, not visibility, containers or whether the window is
  // shown; the user-side Focus checks all of these.
  if (!TakesFocus(*control) || !control->bolEnabled) return kDWFailed;
  MoveFocus(true, id);
  return kDWDone;
}

int XDWMemWindow::ClearFocus() {
  if (!m_bolCreated) return kDWNoControl;
  MoveFocus(false, 0);
  return kDWDone;
}

// The chain is every reachable control that can take the focus, in creation order, and the
// movement wraps around. With chain {3, 5, 8}, forwards from 8 gives 3 and backwards from 3 gives
// 8. With no focus, or a focus outside the chain, forwards starts at the first control and
// backwards at the last.
int XDWMemWindow::AdvanceFocus(bool backwards) {
  std::vector<long> chain;
  for (long id : m_vecOrder) {
    const stcDWMemControl* control = Find(id);
    if (control && TakesFocus(*control) && IsReachable(id)) chain.push_back(id);
  }
  if (chain.empty()) return kDWFailed;
  auto current = m_bolHasFocus ? std::find(chain.begin(), chain.end(), m_lngFocus) : chain.end();
  long next;
  if (current == chain.end())
    next = backwards ? chain.back() : chain.front();
  else if (backwards)
    next = current == chain.begin() ? chain.back() : *(current - 1);
  else
    next = current + 1 == chain.end() ? chain.front() : *(current + 1);
  MoveFocus(true, next);
  return kDWDone;
}

int XDWMemWindow::GetFocus(long& id) {
  if (!m_bolHasFocus) return kDWNoControl;
  id = m_lngFocus;
  return kDWDone;
}

int XDWMemWindow::GetControlBounds(long id, stcDWRect& bounds) {
  const stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  int tabLeft = 0;
  int tabTop = 0;
  // The result of GetControlSpacing is not checked; both insets start at 0 in case it leaves them
  // untouched. Only the top inset is passed on.
  GetControlSpacing(DWSPACE_TabInsetLeftTop, tabLeft, tabTop);
  // The lambda lets DWContentBounds look up each container by id through this window's controls.
  bounds = DWContentBounds(*control, tabTop, [this](long container) { return Find(container); });
  return kDWDone;
}

int XDWMemWindow::PlaceControl(long id, const stcDWRect& bounds) {
  stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  // Bounds are stored exactly as given, without clamping to the window.
  control->udtBounds = bounds;
  return kDWDone;
}

// Selected rows outside the new rows are dropped, and the rest are sorted and made unique. Without
// MultipleSelection only the lowest stays. With four rows, {3, 1, 1, 9} gives {1, 3}, or {1}. No
// selection event fires, and any revealed row is cleared.
int XDWMemWindow::SetListRows(long id, const std::vector<UniString>& rows, const std::vector<int>& selectedRows) {
  stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  if (control->udtType != DWLO_ListBox || WriteFails(id)) return kDWFailed;
  control->vecItems = rows;
  control->vecSelectedRows.clear();
  for (int row : selectedRows) {
    if (Choice(row, rows.size()) >= 0) control->vecSelectedRows.push_back(row);
  }
  std::sort(control->vecSelectedRows.begin(), control->vecSelectedRows.end());
  control->vecSelectedRows.erase(std::unique(control->vecSelectedRows.begin(), control->vecSelectedRows.end()),
                                 control->vecSelectedRows.end());
  if (!control->HasFeature(DWFeature::MultipleSelection) && control->vecSelectedRows.size() > 1)
    control->vecSelectedRows.resize(1);
  control->intRevealedRow = -1;
  return kDWDone;
}

int XDWMemWindow::GetListSelection(long id, std::vector<int>& rows) {
  const stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  if (control->udtType != DWLO_ListBox || ReadFails(id)) return kDWFailed;
  rows = control->vecSelectedRows;
  return kDWDone;
}

int XDWMemWindow::RevealListRow(long id, int row) {
  stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  // The row must name one of the current items.
  if (control->udtType != DWLO_ListBox || Choice(row, control->vecItems.size()) < 0) return kDWFailed;
  control->intRevealedRow = row;
  return kDWDone;
}

int XDWMemWindow::SetComboItems(long id, const std::vector<UniString>& items, int chosen) {
  stcDWMemControl* control = Find(id);
  if (!control) return kDWNoControl;
  // The choice becomes -1 when chosen falls outside the new items; an editable combo's text is
  // left unchanged.
  if (control->udtType != DWLO_ComboBox || WriteFails(id)) return kDWFailed;
  control->vecItems = items;
  control->intValue = Choice(chosen, items.size());
  return kDWDone;
}

// --- The user's side -------------------------------------------------------------------------

bool XDWMemWindow::Click(long id) {
  // Each user-side action returns false and changes nothing when the control cannot be reached by
  // the user or does not accept the action. Otherwise it updates the state and then fires the
  // event a real click or keystroke would.
  if (!IsReachable(id)) return false;
  stcDWMemControl& control = *Find(id);
  switch (control.udtType) {
    case DWLO_Button:
    case DWLO_SmallButton:
    case DWLO_RadioButton:
      break;
    case DWLO_Label:
      if (!control.HasFeature(DWFeature::Hyperlink)) return false;
      break;
    case DWLO_CheckBox:
      // The check box toggles before OnControlActivated, so the handler reads the new value; a
      // radio button's value is left for the handler to change.
      control.intValue = control.intValue > 0 ? 0 : 1;
      break;
    default:
      return false;
  }
  m_udtEvents.OnControlActivated(id);
  return true;
}

bool XDWMemWindow::ChooseRadio(long id, int index) {
  if (!IsReachable(id)) return false;
  stcDWMemControl& control = *Find(id);
  // The event fires even when the index is already the chosen one.
  if (control.udtType != DWLO_RadioGroup || Choice(index, control.vecItems.size()) < 0) return false;
  control.intValue = index;
  m_udtEvents.OnControlActivated(id);
  return true;
}

// Like SetValue, choosing an item copies it into an editable combo's text, but this path also
// fires OnComboChosen.
bool XDWMemWindow::ChooseComboItem(long id, int index) {
  if (!IsReachable(id)) return false;
  stcDWMemControl& control = *Find(id);
  if (control.udtType != DWLO_ComboBox || Choice(index, control.vecItems.size()) < 0) return false;
  control.intValue = index;
  if (control.IsEditableCombo()) {
    control.ustrText = control.vecItems[static_cast<std::size_t>(index)];
    control.intSelStart = control.intSelEnd = control.ustrText.Length();
  }
  m_udtEvents.OnComboChosen(id);
  return true;
}

bool XDWMemWindow::Focus(long id) {
  if (!IsReachable(id) || !TakesFocus(*Find(id))) return false;
  MoveFocus(true, id);
  return true;
}

// Searches in creation order for the first reachable plain Button (not SmallButton) with the
// feature and clicks it; false when none is found.
bool XDWMemWindow::PressButtonWithFeature(int feature) {
  for (long id : m_vecOrder) {
    const stcDWMemControl* control = Find(id);
    if (control && control->udtType == DWLO_Button && control->HasFeature(feature) && IsReachable(id))
      return Click(id);
  }
  return false;
}

// Reachability is not checked here; Type does that before each key. Edits first offer the key to
// OnKeyTyped, and a false answer consumes the key without editing but still counts as handled.
bool XDWMemWindow::PressKey(long id, unsigned short unit, int modifiers) {
  stcDWMemControl* control = Find(id);
  if (!control) return false;
  if (control->udtType == DWLO_Edit) {
    const bool accept = m_udtEvents.OnKeyTyped(id, unit, modifiers);
    // Fetched again because the key handler may have removed the control or destroyed the window's
    // controls.
    control = Find(id);  // the window may have changed while the key was offered
    if (!control) return false;
    if (!accept) return true;
  }
  // Only edits can be read-only here; an editable combo always takes typed text.
  const bool multiLine = control->IsMultiLine();
  const bool readOnly = control->udtType == DWLO_Edit && control->HasFeature(DWFeature::ReadOnly);
  switch (unit) {
    case kKeyTab:
      if (multiLine) {
        if (!readOnly) InsertText(*control, UniString(kKeyTab));
      } else {
        // Bit 0 of the modifiers sends a single-line Tab backwards through the focus chain.
        AdvanceFocus((modifiers & 1) != 0);
      }
      return true;
    case kKeyReturn:
      if (multiLine) {
        if (!readOnly) InsertText(*control, UniString(kKeyLineFeed));
      } else {
        // Return and Escape press the default or cancel button even when no such button exists;
        // the key still counts as handled.
        PressButtonWithFeature(DWFeature::DefaultButton);
      }
      return true;
    case kKeyEscape:
      PressButtonWithFeature(DWFeature::CancelButton);
      return true;
    case kKeyBackspace:
      if (readOnly) return true;
      // With a bare caret, Backspace first widens the selection one character to the left and then
      // deletes it; at position 0 nothing changes.
      if (control->intSelStart == control->intSelEnd && control->intSelStart > 0) --control->intSelStart;
      InsertText(*control, UniString());
      break;
    default:
      if (readOnly) return true;
      InsertText(*control, UniString(unit));
      break;
  }
  // Tab, Return and Escape have already returned, so only edits to the text reach this matching.
  if (control->IsEditableCombo()) {
    // The list's choice follows the text: the item it spells, or none.
    control->intValue = -1;
    // Matching is exact and picks the first equal item; text that matches no item leaves no
    // choice.
    for (std::size_t i = 0; i < control->vecItems.size(); ++i) {
      if (control->vecItems[i] == control->ustrText) {
        control->intValue = static_cast<int>(i);
        break;
      }
    }
  }
  return true;
}

// Feeding stops early, with a true result, once the focus is gone, unreachable or on a non-text
// control, or once PressKey fails. Keys may reach several controls: "ab", then Tab, then "c" typed
// into a single-line edit puts "ab" there and "c" in the next control in the chain, if that
// control is a text control.
bool XDWMemWindow::Type(long id, const UniString& text, int modifiers) {
  if (!IsReachable(id)) return false;
  if (!IsTextControl(*Find(id))) return false;
  MoveFocus(true, id);
  for (int i = 0; i < text.Length(); ++i) {
    // Each key goes to the control that holds the focus now: Tab moves it on.
    if (!m_bolHasFocus || !IsReachable(m_lngFocus) || !IsTextControl(*Find(m_lngFocus))) break;
    if (!PressKey(m_lngFocus, text.GetBytes()[i], modifiers)) break;
  }
  return true;
}

// Pasting replaces the selection in one step, with no OnKeyTyped calls and no combo matching.
// Read-only edits refuse it.
bool XDWMemWindow::Paste(long id, const UniString& text) {
  if (!IsReachable(id)) return false;
  stcDWMemControl& control = *Find(id);
  if (!IsTextControl(control)) return false;
  if (control.udtType == DWLO_Edit && control.HasFeature(DWFeature::ReadOnly)) return false;
  MoveFocus(true, id);
  // Fetched again because moving the focus can fire OnFocusLeft on the previous control, whose
  // handler may change this window.
  stcDWMemControl* pasted = Find(id);
  if (!pasted) return false;
  InsertText(*pasted, text);
  return true;
}

bool XDWMemWindow::SelectText(long id, int start, int end) {
  if (!IsReachable(id) || !IsTextControl(*Find(id))) return false;
  // Unlike a user's selection of list rows, selecting text fires no event.
  return SetTextSelection(id, start, end) == kDWDone;
}

// One bad row rejects the whole request, duplicates merge, and an empty list clears the selection.
// More than one row needs MultipleSelection. OnListSelectionChanged fires only when the sorted
// selection actually changes.
bool XDWMemWindow::SelectRows(long id, const std::vector<int>& rows) {
  if (!IsReachable(id)) return false;
  stcDWMemControl& control = *Find(id);
  if (control.udtType != DWLO_ListBox) return false;
  std::vector<int> selection;
  for (int row : rows) {
    if (Choice(row, control.vecItems.size()) < 0) return false;
    selection.push_back(row);
  }
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  if (selection.size() > 1 && !control.HasFeature(DWFeature::MultipleSelection)) return false;
  if (selection == control.vecSelectedRows) return true;
  control.vecSelectedRows = selection;
  m_udtEvents.OnListSelectionChanged(id);
  return true;
}

bool XDWMemWindow::DoubleClickRow(long id, int row) {
  if (!IsReachable(id)) return false;
  const stcDWMemControl& control = *Find(id);
  if (control.udtType != DWLO_ListBox) return false;
  // A real row is selected first, which may fire a selection event; any negative row is reported
  // as -1.
  if (row >= 0 && !SelectRows(id, {row})) return false;
  if (row < 0) row = -1;
  // The selection handler may have removed the list, in which case no double-click event fires.
  if (Find(id)) m_udtEvents.OnListDoubleClick(id, row);
  return true;
}

bool XDWMemWindow::SwitchTab(long id, int page) {
  if (!IsReachable(id)) return false;
  stcDWMemControl& control = *Find(id);
  // The event fires even when the page is already shown.
  if (control.udtType != DWLO_TabControl || Choice(page, control.vecPages.size()) < 0) return false;
  control.intValue = page;
  m_udtEvents.OnControlActivated(id);
  return true;
}

bool XDWMemWindow::MoveSlider(long id, int value) {
  if (!IsReachable(id)) return false;
  stcDWMemControl& control = *Find(id);
  if (control.udtType != DWLO_Slider) return false;
  // Out-of-range values are clamped, and OnSliderMoved fires even when the value stays the same.
  control.intValue = Clamp(value, control.intMinimum, control.intMaximum);
  m_udtEvents.OnSliderMoved(id);
  return true;
}

bool XDWMemWindow::ContextClick(long id, int x, int y) {
  // Any reachable control accepts a context click; the coordinates are passed through unchanged.
  if (!IsReachable(id)) return false;
  m_udtEvents.OnContextMenuRequested(id, x, y);
  return true;
}

bool XDWMemWindow::RequestClose() {
  if (!m_bolShown) return false;
  // The window is only asked to close; it stays shown unless the handler hides or destroys it.
  m_udtEvents.OnCloseRequested();
  return true;
}

// A fixed axis keeps its current size, and a resizable axis is clamped to the spec's limits. With
// width limits 200 to 800, a fixed height and content 400 by 250, asking for 1000 by 300 gives 800
// by 250. When the size stays the same, the call returns false and fires no event.
bool XDWMemWindow::ResizeContent(int width, int height) {
  if (!m_bolShown) return false;
  const stcDWRect content = Content();
  if (m_udtSpec.bolResizableH)
    width = Clamp(width, m_udtSpec.intMinWidth, m_udtSpec.intMaxWidth);
  else
    width = content.intWidth;
  if (m_udtSpec.bolResizableV)
    height = Clamp(height, m_udtSpec.intMinHeight, m_udtSpec.intMaxHeight);
  else
    height = content.intHeight;
  if (width == content.intWidth && height == content.intHeight) return false;
  m_udtFrame.intWidth = width;
  m_udtFrame.intHeight = height + XDWMemBackEnd::kTitleBarHeight;
  m_udtEvents.OnContentResized(width, height);
  return true;
}

bool XDWMemWindow::DragTo(int x, int y) {
  if (!m_bolShown) return false;
  // Dragging goes through MoveFrame, so the title bar is kept inside the usable area.
  return MoveFrame(x, y) == kDWDone;
}
