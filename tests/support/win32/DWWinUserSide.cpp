// The user's side of a Win32 window: actions on the real controls.
#include "tests/support/win32/DWWinUserSide.h"

#include <commctrl.h>

#include <algorithm>

#include "dynwin/DynamicWindow.h"
#include "dynwin/win/DWWinText.h"

namespace {

// An edit always takes typed and pasted text; a combo box takes it only when it has the Editable
// feature.
bool IsEditable(const stcDWWinControl& control) {
  return control.udtType == DWLO_Edit ||
         (control.udtType == DWLO_ComboBox && control.HasFeature(DWFeature::Editable));
}

// For a combo box, GetComboBoxInfo gives its edit child in hwndItem; when the call fails or there
// is no such child, and for every other kind, the control's own window holds the text.
HWND TextWindow(const stcDWWinControl& control) {
  if (control.udtType == DWLO_ComboBox) {
    COMBOBOXINFO info;
    // GetComboBoxInfo needs cbSize filled in before the call.
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(control.hwnd, &info) && info.hwndItem) return info.hwndItem;
  }
  return control.hwnd;
}

// Holds the modifier keys in the thread's keyboard state while it lives, as
// GetKeyState reads them; the state before comes back afterwards.
class XHeldKeys {
 public:
  // Bit 1 of modifiers is Shift, 2 Alt and 4 Control, and each bit sets both the generic and the
  // left-hand key, so a check of either sees it. For example, 5 holds Shift and Control down with
  // Alt up. 0x80 is the high bit that marks a key as down.
  explicit XHeldKeys(int modifiers) {
    // The whole table is kept, so the destructor puts back all 256 keys and not only the six
    // changed here.
    GetKeyboardState(m_abytBefore);
    BYTE state[256];
    std::copy(m_abytBefore, m_abytBefore + 256, state);
    const auto set = [&state](int key, bool down) { state[key] = down ? 0x80 : 0; };
    set(VK_SHIFT, modifiers & 1);
    set(VK_LSHIFT, modifiers & 1);
    set(VK_MENU, modifiers & 2);
    set(VK_LMENU, modifiers & 2);
    set(VK_CONTROL, modifiers & 4);
    set(VK_LCONTROL, modifiers & 4);
    SetKeyboardState(state);
  }
  ~XHeldKeys() { SetKeyboardState(m_abytBefore); }
  // Copying is deleted so that a single object owns the snapshot and puts it back once.
  XHeldKeys(const XHeldKeys&) = delete;
  XHeldKeys& operator=(const XHeldKeys&) = delete;

 private:
  BYTE m_abytBefore[256];
};

// MAKELPARAM puts x in the low word and y in the high word; mouse messages read this as client
// coordinates of the receiving control.
LPARAM ClientPoint(int x, int y) { return MAKELPARAM(x, y); }

}  // namespace

UniString XDWWinUserSide::Title() const {
  // A window with no handle yet gives an empty title.
  return m_udtWindow.Handle() ? DWWinWindowText(m_udtWindow.Handle()) : UniString();
}

bool XDWWinUserSide::HasControl(long id) const { return m_udtWindow.Control(id) != nullptr; }

clsDynamicWindow* XDWWinUserSide::Window() const {
  // Null when the window's events object is not a clsDynamicWindow.
  return dynamic_cast<clsDynamicWindow*>(&m_udtWindow.Events());
}

// Each action on a control asks this before it reads Control(id).
bool XDWWinUserSide::Reachable(long id) const { return m_udtWindow.IsReachable(id); }

bool XDWWinUserSide::Click(long id) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  switch (c.udtType) {
    case DWLO_Button:
    case DWLO_SmallButton:
    case DWLO_CheckBox:
    case DWLO_RadioButton:
      // The button's own click: it takes the focus, then reports the click.
      SendMessageW(c.hwnd, BM_CLICK, 0, 0);
      break;
    // Of the labels, only a hyperlink responds; a press and release at client point (1, 1) stands
    // for the click. Both are sent, so the label handles them before Settle runs.
    case DWLO_Label:
      if (!c.HasFeature(DWFeature::Hyperlink)) return false;
      SendMessageW(c.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(1, 1));
      SendMessageW(c.hwnd, WM_LBUTTONUP, 0, ClientPoint(1, 1));
      break;
    default:
      return false;
  }
  // Settle handles the messages the click left waiting before true is returned.
  XDWWinWindow::Settle();
  return true;
}

bool XDWWinUserSide::ChooseRadio(long id, int index) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  // index follows the order of vecRadios; any index outside it answers false.
  if (c.udtType != DWLO_RadioGroup || index < 0 || static_cast<std::size_t>(index) >= c.vecRadios.size())
    return false;
  SendMessageW(c.vecRadios[static_cast<std::size_t>(index)], BM_CLICK, 0, 0);
  XDWWinWindow::Settle();
  return true;
}

bool XDWWinUserSide::ChooseComboItem(long id, int index) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_ComboBox) return false;
  // The index is checked against the count the live control reports.
  const int count = static_cast<int>(SendMessageW(c.hwnd, CB_GETCOUNT, 0, 0));
  if (index < 0 || index >= count) return false;
  // A click in the dropped list: the box takes the focus, the item is chosen
  // and the box tells its parent.
  ::SetFocus(c.hwnd);
  // CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent by hand: control ID in the
  // low word, code in the high word, and the box's handle in lParam.
  SendMessageW(c.hwnd, CB_SETCURSEL, index, 0);
  SendMessageW(GetParent(c.hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c.hwnd), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(c.hwnd));
  XDWWinWindow::Settle();
  return true;
}

bool XDWWinUserSide::Focus(long id) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  // A control with no focus window is refused, except a radio group, which is passed on to
  // SetFocus.
  if (!c.hwndFocus && c.udtType != DWLO_RadioGroup) return false;
  const bool done = m_udtWindow.SetFocus(id) == kDWDone;
  // Settle runs whether or not the focus moved, so any messages the attempt queued are handled.
  XDWWinWindow::Settle();
  return done;
}

bool XDWWinUserSide::PressKey(unsigned short unit, int modifiers) {
  HWND target = GetFocus();
  // Keys go to the focused window only if it lies inside this window; otherwise they go to the
  // window itself.
  if (!target || !m_udtWindow.Handle() || !IsChild(m_udtWindow.Handle(), target)) target = m_udtWindow.Handle();
  XHeldKeys held(modifiers);
  UINT key = 0;
  // Only units 8, 9, 10, 13 and 27 become keys, and 10 and 13 both press Return; every other unit
  // is posted as a character.
  switch (unit) {
    case 8:
      key = VK_BACK;
      break;
    case 9:
      key = VK_TAB;
      break;
    case 10:
    case 13:
      key = VK_RETURN;
      break;
    case 27:
      key = VK_ESCAPE;
      break;
    default:
      break;
  }
  if (key) {
    // The key itself: the dialog manager sees it first, and the loop makes its
    // character when the key goes on to the control.
    const UINT scan = MapVirtualKeyW(key, 0);
    // lParam holds a repeat count of 1 and the scan code from bit 16; the key-up also sets bit 30
    // (was down) and bit 31 (going up). Both are posted, so `held` keeps the modifiers down until
    // after Settle has run them.
    PostMessageW(target, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
  } else {
    // A plain character has no key: WM_CHAR with a repeat count of 1 and no scan code.
    PostMessageW(target, WM_CHAR, unit, 1);
  }
  XDWWinWindow::Settle();
  return true;
}

bool XDWWinUserSide::Type(long id, const UniString& text, int modifiers) {
  if (!Reachable(id) || !IsEditable(*m_udtWindow.Control(id))) return false;
  long focused = 0;
  // The focus is moved only when the control does not already hold it, so typing into a focused
  // edit does not re-focus it.
  if (m_udtWindow.GetFocus(focused) != kDWDone || focused != id) {
    if (m_udtWindow.SetFocus(id) != kDWDone) return false;
  }
  const unsigned short* units = text.GetBytes();
  // A string with no unit buffer types nothing and answers true.
  const int length = units ? text.Length() : 0;
  for (int i = 0; i < length; ++i) {
    // Each key goes where the focus is now: Tab moves it on.
    if (!m_udtWindow.IsShown()) break;
    if (!PressKey(units[i], modifiers)) return false;
  }
  return true;
}

bool XDWWinUserSide::Paste(long id, const UniString& text) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  if (!IsEditable(c)) return false;
  if (c.udtType == DWLO_Edit && c.HasFeature(DWFeature::ReadOnly)) return false;
  if (m_udtWindow.SetFocus(id) != kDWDone) return false;
  // A multi-line edit gets its text through DWWinToEditLines, every other target through
  // DWWinWide. EM_REPLACESEL with TRUE lets the paste be undone.
  const bool memo = c.udtType == DWLO_Edit && c.HasFeature(DWFeature::MultiLine);
  const std::wstring wide = memo ? DWWinToEditLines(text) : DWWinWide(text);
  SendMessageW(TextWindow(c), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
  XDWWinWindow::Settle();
  return true;
}

bool XDWWinUserSide::SelectText(long id, int start, int end) {
  if (!Reachable(id) || !IsEditable(*m_udtWindow.Control(id))) return false;
  // The window's own SetTextSelection does the work, with no messages to settle.
  return m_udtWindow.SetTextSelection(id, start, end) == kDWDone;
}

bool XDWWinUserSide::SelectRows(long id, const std::vector<int>& rows) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_ListBox) return false;
  const int count = static_cast<int>(c.vecRows.size());
  std::vector<int> selection;
  for (int row : rows) {
    // Every row is checked before anything changes. Duplicates are then removed, so {3, 1, 3}
    // becomes {1, 3}, and more than one distinct row needs MultipleSelection.
    if (row < 0 || row >= count) return false;
    selection.push_back(row);
  }
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  if (selection.size() > 1 && !c.HasFeature(DWFeature::MultipleSelection)) return false;
  ::SetFocus(c.hwnd);
  // The states change as a click or a shift-click changes them; the list
  // reports them as one change of its selection.
  LVITEMW item;
  // The control is driven with list-view messages. Because stateMask is only LVIS_SELECTED, the
  // other state bits of each row are left unchanged.
  ZeroMemory(&item, sizeof(item));
  item.stateMask = LVIS_SELECTED;
  item.state = 0;
  // Rows are cleared before any is set, so a single-selection list never holds two selected rows
  // at once.
  for (int row = 0; row < count; ++row) {
    if (!std::binary_search(selection.begin(), selection.end(), row))
      SendMessageW(c.hwnd, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }
  item.state = LVIS_SELECTED;
  for (int row : selection) SendMessageW(c.hwnd, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  XDWWinWindow::Settle();
  return true;
}

bool XDWWinUserSide::DoubleClickRow(long id, int row) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_ListBox) return false;
  const int count = static_cast<int>(c.vecRows.size());
  // Row -1 means the empty space below the rows; every other value must be a real row.
  if (row < -1 || row >= count) return false;
  // The point is 4 pixels in from the left. For a row, its y is the middle of that row's label
  // rectangle.
  POINT at = {4, 0};
  if (row >= 0) {
    RECT rect;
    // LVM_GETITEMRECT reads which part to measure from rect.left before filling the rectangle in.
    rect.left = LVIR_LABEL;
    if (!SendMessageW(c.hwnd, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect))) return false;
    at.y = (rect.top + rect.bottom) / 2;
  } else {
    // Below the last row.
    RECT client;
    GetClientRect(c.hwnd, &client);
    // Two pixels above the client bottom. If the last row reaches that line, the point would land
    // on a row, so the call is refused. For example, bottom 200 and last.bottom 198 gives 198 >=
    // 198, which answers false.
    at.y = client.bottom - 2;
    if (count > 0) {
      RECT last;
      last.left = LVIR_BOUNDS;
      SendMessageW(c.hwnd, LVM_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&last));
      if (last.bottom >= client.bottom - 2) return false;
    }
  }
  const LPARAM point = MAKELPARAM(at.x, at.y);
  HWND list = c.hwnd;
  // Down, up, double-click, up is the order a real double click arrives in; the messages are
  // posted, so Settle's loop delivers them.
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostMessageW(list, WM_LBUTTONUP, 0, point);
  PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
  PostMessageW(list, WM_LBUTTONUP, 0, point);
  XDWWinWindow::Settle();
  return true;
}

bool XDWWinUserSide::SwitchTab(long id, int page) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_TabControl || page < 0 || static_cast<std::size_t>(page) >= c.vecPages.size()) return false;
  RECT tab;
  if (!SendMessageW(c.hwnd, TCM_GETITEMRECT, page, reinterpret_cast<LPARAM>(&tab))) return false;
  // The click lands in the centre of the page's tab rectangle.
  const LPARAM point = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  SendMessageW(c.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(c.hwnd, WM_LBUTTONUP, 0, point);
  XDWWinWindow::Settle();
  // True only when the control's current selection afterwards is that page.
  return SendMessageW(c.hwnd, TCM_GETCURSEL, 0, 0) == page;
}

bool XDWWinUserSide::MoveSlider(long id, int value) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_Slider) return false;
  ::SetFocus(c.hwnd);
  // The value is clamped to the slider's range; with 0 and 100 as limits, 150 becomes 100 and -5
  // becomes 0. TRUE in TBM_SETPOS redraws the slider.
  const int position = std::max(c.intMinimum, std::min(value, c.intMaximum));
  SendMessageW(c.hwnd, TBM_SETPOS, TRUE, position);
  const bool vertical = c.HasFeature(DWFeature::Vertical);
  // The parent gets the end-of-drag scroll message a real drag sends, vertical or horizontal by
  // the slider's feature.
  SendMessageW(GetParent(c.hwnd), vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
               reinterpret_cast<LPARAM>(c.hwnd));
  XDWWinWindow::Settle();
  return true;
}

bool XDWWinUserSide::ContextClick(long id, int x, int y) {
  if (!Reachable(id)) return false;
  const stcDWWinControl& c = *m_udtWindow.Control(id);
  POINT point = {x, y};
  // (x, y) is relative to the window's client area; WM_CONTEXTMENU takes screen coordinates.
  ClientToScreen(m_udtWindow.Handle(), &point);
  const int before = m_udtWindow.ContextRequests();
  // Editable controls get the request on their text window, where a right click would land.
  HWND target = IsEditable(c) ? TextWindow(c) : c.hwnd;
  SendMessageW(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(point.x, point.y));
  XDWWinWindow::Settle();
  // True only when the window counted a new context request, so a control that asks for no menu
  // answers false.
  return m_udtWindow.ContextRequests() != before;
}

bool XDWWinUserSide::RequestClose() {
  if (!m_udtWindow.IsShown()) return false;
  // The close is posted as the system command the close box sends; true means only that it was
  // sent, since the window can still refuse it.
  PostMessageW(m_udtWindow.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  XDWWinWindow::Settle();
  return true;
}

bool XDWWinUserSide::ResizeContent(int width, int height) {
  if (!m_udtWindow.IsShown()) return false;
  const stcDWWindowSpec& spec = m_udtWindow.Spec();
  stcDWWindowGeometry geometry;
  m_udtWindow.GetGeometry(geometry);
  const stcDWRect now = geometry.udtContent;
  // Each axis is clamped to its limits when resizable and otherwise kept as it is; for example,
  // limits 200 to 800 turn 1000 into 800. A request that changes nothing answers false.
  width = spec.bolResizableH ? std::max(spec.intMinWidth, std::min(width, spec.intMaxWidth)) : now.intWidth;
  height = spec.bolResizableV ? std::max(spec.intMinHeight, std::min(height, spec.intMaxHeight)) : now.intHeight;
  if (width == now.intWidth && height == now.intHeight) return false;
  HWND hwnd = m_udtWindow.Handle();
  RECT frame = {0, 0, width, height};
  // The content size is grown into a frame size for the window's current styles, with no menu bar.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
  SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  XDWWinWindow::Settle();
  stcDWWindowGeometry after;
  // Success is judged from the geometry read back after Settle, not from the request.
  return m_udtWindow.GetGeometry(after) == kDWDone && after.udtContent.intWidth == width &&
         after.udtContent.intHeight == height;
}

bool XDWWinUserSide::DragTo(int x, int y) {
  if (!m_udtWindow.IsShown()) return false;
  SetWindowPos(m_udtWindow.Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  XDWWinWindow::Settle();
  stcDWWindowGeometry after;
  // x and y are the frame's top-left corner, checked against the geometry read back.
  return m_udtWindow.GetGeometry(after) == kDWDone && after.udtFrame.intLeft == x && after.udtFrame.intTop == y;
}

// --- The driver's binding ------------------------------------------------------------------

XDWWinDriver::XDWWinDriver(XDWWinBackEnd& backEnd) : m_udtBackEnd(backEnd) {
  // Each modal loop first handles its waiting messages, then plays the script against a user side
  // of that window. The handler it replaces is kept for the destructor.
  m_fnPreviousModal = backEnd.SetModalHandler([this](XDWWinWindow& window) {
    XDWWinWindow::Settle();
    XDWWinUserSide side(window);
    PlayModal(side);
  });
  // Every pop-up menu is answered by ChooseFromMenu; the owner window and the position arguments
  // are not used.
  m_fnPreviousMenu = DWWinSetMenuHandler(
      [this](HWND, const XDWNativeMenu& menu, int, int, int& chosenMenuID, unsigned int& chosenPosition) {
        return ChooseFromMenu(menu, chosenMenuID, chosenPosition);
      });
}

XDWWinDriver::~XDWWinDriver() {
  // Both handlers taken over in the constructor are put back.
  DWWinSetMenuHandler(std::move(m_fnPreviousMenu));
  m_udtBackEnd.SetModalHandler(std::move(m_fnPreviousModal));
}

std::unique_ptr<XDWUserSide> XDWWinDriver::FindShownWindow(const XDWScript& script) {
  const std::vector<XDWWinWindow*>& windows = m_udtBackEnd.Windows();
  // The search runs from the last window in the back end's list to the first, skipping hidden
  // ones, so a later window wins when several fit the script; null when none fits.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!(*it)->IsShown()) continue;
    auto side = std::make_unique<XDWWinUserSide>(**it);
    if (script.Fits(*side, nullptr)) return side;
  }
  return nullptr;
}
