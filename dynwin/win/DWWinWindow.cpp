// The Win32 window of a dynamic window: the window, its geometry, its modal
// loop, its messages and its menus. The controls are in DWWinControls.cpp.
#include "dynwin/win/DWWinWindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "core/win/ThisModule.h"
#include "dynwin/DWMenu.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/win/DWWinBackEnd.h"
#include "dynwin/win/DWWinGuard.h"
#include "dynwin/win/DWWinMenus.h"
#include "dynwin/win/DWWinMetrics.h"
#include "dynwin/win/DWWinText.h"


namespace {

// Window styles by window type. A modal dialog has exactly a caption and a
// sizing border, a system menu (with its close box) only when it has a close
// box; the other types keep a dialog frame and get a sizing border when
// resizable.
constexpr DWORD kModalStyle = WS_POPUP | WS_CAPTION | WS_THICKFRAME;
constexpr DWORD kModalExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;  // 0x101

// Either direction is enough: a window resizable in one direction only still gets the sizing
// border and the grip.
bool Resizable(const stcDWWindowSpec& spec) { return spec.bolResizableH || spec.bolResizableV; }

DWORD StyleOf(const stcDWWindowSpec& spec) {
  DWORD style;
  // Type 1 takes kModalStyle; every other type takes the dialog frame, with a sizing border only
  // when resizable.
  if (spec.intType == 1) {
    style = kModalStyle;
  } else {
    style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    if (Resizable(spec)) style |= WS_THICKFRAME;
  }
  if (spec.bolCloseBox) style |= WS_SYSMENU;
  return style;
}

DWORD ExStyleOf(const stcDWWindowSpec& spec) {
  (void)spec;
  // Every type gets the same extended style; WS_EX_CONTROLPARENT lets the dialog manager's Tab
  // navigation step into child containers.
  return kModalExStyle | WS_EX_CONTROLPARENT;
}

// The timer of the layout outlines.
constexpr UINT_PTR kOutlineTimer = 1;

// Outlines a box (HBox green, VBox fuchsia, Fill navy, tab control olive) with
// its layout id at its top left corner, then its children; other kinds are
// neither drawn nor descended into. (originX, originY) is where the box's
// native container begins on the screen: the children of a group box or a
// tab control are placed relative to it.
void OutlineBoxes(HDC dc, const clsDWLayoutObject& object, int originX, int originY) {
  COLORREF colour;
  switch (object.GetType()) {
    case DWLO_HBox: colour = RGB(0, 128, 0); break;
    case DWLO_VBox: colour = RGB(255, 0, 255); break;
    case DWLO_Fill: colour = RGB(0, 0, 128); break;
    case DWLO_TabControl: colour = RGB(128, 128, 0); break;
    default: return;
  }
  // The box in screen coordinates: its layout offset plus where its native container begins.
  const int left = originX + object.intLeft;
  const int top = originY + object.intTop;
  HPEN pen = CreatePen(PS_SOLID, 2, colour);
  HGDIOBJ previous = SelectObject(dc, pen);
  Rectangle(dc, left, top, left + object.intWidth, top + object.intHeight);
  SetTextColor(dc, colour);
  const std::wstring id = std::to_wstring(object.GetID());
  TextOutW(dc, left + 1, top + 1, id.c_str(), static_cast<int>(id.size()));
  SelectObject(dc, previous);
  DeleteObject(pen);
  // A tab control or group box is a native container, so its children start at its corner; other
  // boxes pass their own origin on. A VBox at 10,10 under origin 100,100 passes 100,100; a group
  // box there passes 110,110.
  const bool container = object.GetType() == DWLO_TabControl || object.IsGroupBox();
  for (const clsDWLayoutObject& child : object.Children())
    OutlineBoxes(dc, child, container ? left : originX, container ? top : originY);
}

}  // namespace

XDWWinWindow::XDWWinWindow(XDWWinBackEnd& backEnd, XDWNativeEvents& events)
    : m_pBackEnd(&backEnd), m_udtEvents(events) {
  // Registered with the back end for the object's whole life; the destructor destroys the window
  // first and then unregisters.
  backEnd.Register(this);
}

XDWWinWindow::~XDWWinWindow() {
  DestroyWindow();
  if (m_pBackEnd) m_pBackEnd->Unregister(this);
}

XDWWinWindow* XDWWinWindow::Of(const clsDynamicWindow& window) {
  // Null when the dynamic window has no native window, or one of another kind.
  return dynamic_cast<XDWWinWindow*>(window.GetNativeWindow());
}

stcDWWinControl* XDWWinWindow::Find(long id) {
  auto it = m_mapControls.find(id);
  return it == m_mapControls.end() ? nullptr : it->second.get();
}

const stcDWWinControl* XDWWinWindow::Find(long id) const {
  auto it = m_mapControls.find(id);
  return it == m_mapControls.end() ? nullptr : it->second.get();
}

const stcDWWinControl* XDWWinWindow::Control(long id) const { return Find(id); }

bool XDWWinWindow::HasControl(long id) { return Find(id) != nullptr; }

long XDWWinWindow::ControlOfHandle(HWND hwnd) const {
  // Walks up the parents until the window itself, so that a child of a registered control, such as
  // the edit inside a combo box, still maps to the control; 0 when no ancestor is registered.
  for (HWND h = hwnd; h && h != m_hwnd; h = GetParent(h)) {
    auto it = m_mapHandles.find(h);
    if (it != m_mapHandles.end()) return it->second;
  }
  return 0;
}

stcDWWinControl* XDWWinWindow::FindByHandle(HWND hwnd) {
  auto it = m_mapHandles.find(hwnd);
  return it == m_mapHandles.end() ? nullptr : Find(it->second);
}

bool XDWWinWindow::IsReachable(long id) const {
  // Reachable means the window is shown, the control is visible and enabled, every container up to
  // the window is visible, and each tab control on the way shows the page that holds it.
  if (!m_bolShown) return false;
  const stcDWWinControl* control = Find(id);
  if (!control || !control->bolVisible || !EffectivelyEnabled(*control)) return false;
  while (!control->bolInWindow) {
    const stcDWWinControl* container = Find(control->lngContainerID);
    if (!container || !container->bolVisible) return false;
    if (container->udtType == DWLO_TabControl) {
      const auto& pages = container->vecPages;
      const auto page = std::find(pages.begin(), pages.end(), control->lngID);
      // TCM_GETCURSEL gives the selected tab's index, -1 with none; with pages {7, 9, 12}, page 12
      // counts only while tab 2 is selected.
      const int shown = static_cast<int>(SendMessageW(container->hwnd, TCM_GETCURSEL, 0, 0));
      if (page == pages.end() || page - pages.begin() != shown) return false;
    }
    control = container;
  }
  return true;
}

void XDWWinWindow::Settle(int turns) {
  MSG message;
  // At most turns messages, and only those already waiting, so it never blocks.
  for (int i = 0; i < turns && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    // Posted again so that the host's own loop still sees the quit and ends.
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DWWinDispatch(message);
  }
}

void DWWinDispatch(MSG& message) {
  if (message.hwnd) {
    HWND top = GetAncestor(message.hwnd, GA_ROOT);
    XDWWinWindow* window = top ? DWWinBackEnd().WindowOf(top) : nullptr;
    // The window's shortcut and then the dialog manager (Tab, arrows, the default button) take the
    // message first; what either handles is neither translated nor dispatched.
    if (window && (window->HandleShortcut(message) || IsDialogMessageW(top, &message))) return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// --- The window ----------------------------------------------------------------------------

RECT XDWWinWindow::FrameFor(int contentWidth, int contentHeight) const {
  RECT frame = {0, 0, contentWidth, contentHeight};
  // Before the window exists the styles come from the spec, afterwards from the window itself.
  DWORD style = m_hwnd ? static_cast<DWORD>(GetWindowLongPtrW(m_hwnd, GWL_STYLE)) : StyleOf(m_udtSpec);
  DWORD exStyle = m_hwnd ? static_cast<DWORD>(GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE)) : ExStyleOf(m_udtSpec);
  // Turns a content size into a frame size: the rectangle grows by the borders and caption, its
  // left and top going negative.
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  return frame;
}

int XDWWinWindow::CreateWindow(const stcDWWindowSpec& spec) {
  // A second creation, or a window without a back end, fails.
  if (m_hwnd || !m_pBackEnd) return kDWFailed;
  m_udtSpec = spec;
  // Content sizes below 1 are raised to 1.
  m_intContentWidth = std::max(1, spec.intContentWidth);
  m_intContentHeight = std::max(1, spec.intContentHeight);
  // The reported size starts at the created size, so a first WM_SIZE for that size raises no
  // OnContentResized.
  m_intReportedWidth = m_intContentWidth;
  m_intReportedHeight = m_intContentHeight;

  // Owned by the host's active window (a dialog's question by the dialog).
  m_hwndOwner = GetActiveWindow();
  const RECT frame = FrameFor(m_intContentWidth, m_intContentHeight);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  int x = 100;
  int y = 100;
  // Types 1 and 2 open centred on the primary display, all others at 100,100; a frame wider than
  // the screen gets a negative x.
  if (spec.intType == 1 || spec.intType == 2) {
    // The centre of the main display.
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  const std::wstring title = DWWinWide(spec.ustrTitle);
  // this goes in as the creation parameter, which WindowProc stores on WM_NCCREATE; until m_hwnd
  // is set below, WindowProc gives every message default handling.
  HWND hwnd = CreateWindowExW(ExStyleOf(spec), kDWWinWindowClass, title.c_str(), StyleOf(spec), x, y, width, height,
                              m_hwndOwner, nullptr, WinThisModule(), this);
  if (!hwnd) return kDWFailed;
  m_hwnd = hwnd;

  m_hFont = DWWinNewDialogFont(false);
  // Only a font made here is deleted in DestroyWindow; the stock font is not.
  m_bolOwnFont = m_hFont != nullptr;
  if (!m_hFont) m_hFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  m_hLinkFont = DWWinNewDialogFont(true);
  // The tooltip window is owned by this window and destroyed before it in DestroyWindow.
  m_hwndTooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr,
                                  WinThisModule(), nullptr);
  if (Resizable(spec)) {
    // A resizable window holds the back end's drag setting until DestroyWindow releases it.
    m_pBackEnd->HoldDragSetting(this, spec.bolLiveResize);
    m_bolHoldsDragSetting = true;
  }
  UpdateGrip();
  return kDWDone;
}

int XDWWinWindow::ShowWindow() {
  if (!m_hwnd) return kDWNoControl;
  ::ShowWindow(m_hwnd, m_udtSpec.intType == 2 ? SW_SHOWNA : SW_SHOW);
  m_bolShown = true;
  if (m_udtSpec.intType != 2) {
    SetForegroundWindow(m_hwnd);
    // The first control that takes the keyboard focus gets it, as in a dialog.
    HWND focus = ::GetFocus();
    // On the first show, or when the focus is outside this window, the first tab stop takes it
    // (the window itself when there is none); a later show keeps a focus already inside.
    if (!m_bolEverShown || !focus || (focus != m_hwnd && !IsChild(m_hwnd, focus))) {
      HWND first = GetNextDlgTabItem(m_hwnd, nullptr, FALSE);
      ::SetFocus(first ? first : m_hwnd);
    }
  }
  m_bolEverShown = true;
  return kDWDone;
}

int XDWWinWindow::HideWindow() {
  if (!m_hwnd) return kDWNoControl;
  // The owner takes the activation back before this window goes from view.
  if (m_hwndOwner && IsWindow(m_hwndOwner) && GetActiveWindow() == m_hwnd) SetActiveWindow(m_hwndOwner);
  ::ShowWindow(m_hwnd, SW_HIDE);
  m_bolShown = false;
  return kDWDone;
}

void XDWWinWindow::RunModalLoop(const bool& done) {
  // A loop whose flag is already set, or a window without a handle, does not start.
  if (done || !m_hwnd) return;
  ++m_intModalDepth;
  // The owner takes no input while the dialog is open.
  HWND owner = m_hwndOwner && IsWindow(m_hwndOwner) && IsWindowEnabled(m_hwndOwner) ? m_hwndOwner : nullptr;
  if (owner) EnableWindow(owner, FALSE);
  XDWWinBackEnd* backEnd = m_pBackEnd;
  // A modal handler set on the back end replaces the message loop; when it returns before done is
  // set, the back end counts an abandoned loop.
  if (backEnd && backEnd->m_fnModal) {
    // A copy: the handler may install the handler of a nested dialog.
    XDWWinBackEnd::ModalHandler handler = backEnd->m_fnModal;
    handler(*this);
    if (!done) ++backEnd->m_intAbandoned;
  } else {
    MSG message;
    // Ends when done is set or the window is destroyed; QuitModalLoop and DestroyWindow post
    // WM_NULL so that GetMessageW returns and the condition is checked again.
    while (!done && m_hwnd) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        // The application is ending: the quit goes on to the outer loop.
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      // -1 is GetMessageW's error, and the loop ends rather than spin.
      if (got == -1) break;
      DWWinDispatch(message);
    }
  }
  // Enabled again only if it still exists.
  if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  --m_intModalDepth;
}

bool XDWWinWindow::HandleShortcut(const MSG& message) {
  // Only a type 1 window with a close box answers Ctrl+W.
  if (message.message != WM_KEYDOWN || m_udtSpec.intType != 1 || !m_udtSpec.bolCloseBox) return false;
  // The key that types "w" without Shift on the current keyboard layout.
  const SHORT w = VkKeyScanA('w');
  // VkKeyScanA gives the virtual key in the low byte and the shift state in the high byte; only
  // when no shift state is needed does the whole value equal a key code in wParam. -1 means no key
  // types "w".
  if (w == -1 || message.wParam != static_cast<WPARAM>(static_cast<unsigned short>(w))) return false;
  // GetKeyState is negative while the key is down, so a value of 0 or more means Control is not
  // held.
  if (GetKeyState(VK_CONTROL) >= 0) return false;
  // Closing goes through WM_CLOSE, and so through OnCloseRequested, as with the close box.
  SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
  return true;
}

void XDWWinWindow::DrawOutlines() {
  if (!m_hwnd || !m_udtSpec.pOutlineRoot) return;
  // A display DC draws in screen coordinates, over whatever is shown there.
  HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return;
  // The null brush makes Rectangle draw only the border, and the transparent mode keeps the id
  // text from painting a background.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SetBkMode(dc, TRANSPARENT);
  POINT origin = {0, 0};
  ClientToScreen(m_hwnd, &origin);
  OutlineBoxes(dc, *m_udtSpec.pOutlineRoot, origin.x, origin.y);
  DeleteDC(dc);
}

void XDWWinWindow::QuitModalLoop() {
  // Wakes GetMessageW; the loop then sees its flag.
  if (m_hwnd) {
    // WM_NULL does nothing itself; it only makes GetMessageW return. Without a window it goes to
    // the thread's queue.
    PostMessageW(m_hwnd, WM_NULL, 0, 0);
  } else {
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  }
}

void XDWWinWindow::DestroyWindow() {
  if (!m_hwnd) return;
  // While set, WM_CLOSE, slider, context menu and size messages sent during destruction raise no
  // events.
  m_bolDestroying = true;
  HWND hwnd = m_hwnd;
  // Enabled again before the activation moves back to it, since a disabled window cannot be
  // activated.
  if (m_hwndOwner && IsWindow(m_hwndOwner) && m_intModalDepth > 0) EnableWindow(m_hwndOwner, TRUE);
  if (m_hwndOwner && IsWindow(m_hwndOwner) && GetActiveWindow() == hwnd) SetActiveWindow(m_hwndOwner);
  for (auto& entry : m_mapControls) {
    // A browser leaves its place before the windows go.
    entry.second->pBrowser.reset();
    // Each control's bitmap belongs to this window and is deleted here.
    if (entry.second->hBitmap) {
      DeleteObject(entry.second->hBitmap);
      entry.second->hBitmap = nullptr;
    }
  }
  if (m_hwndTooltip) ::DestroyWindow(m_hwndTooltip);
  m_hwndTooltip = nullptr;
  ::DestroyWindow(hwnd);
  // Cleared only after the destroy call, so the messages sent while destroying still reach
  // HandleMessage.
  m_hwnd = nullptr;
  if (m_bolOwnFont && m_hFont) DeleteObject(m_hFont);
  if (m_hLinkFont) DeleteObject(m_hLinkFont);
  m_hFont = nullptr;
  m_hLinkFont = nullptr;
  m_bolOwnFont = false;
  // The control records go only after the native windows are gone.
  m_mapControls.clear();
  m_vecOrder.clear();
  m_mapHandles.clear();
  m_bolShown = false;
  m_hwndLastFocus = nullptr;
  if (m_bolHoldsDragSetting && m_pBackEnd) m_pBackEnd->ReleaseDragSetting(this);
  m_bolHoldsDragSetting = false;
  m_bolDestroying = false;
  // A modal loop of this window waiting for messages ends now.
  if (m_intModalDepth > 0) PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

// --- Geometry ------------------------------------------------------------------------------

void XDWWinWindow::UpdateGrip() {
  if (!m_hwnd) return;
  RECT client;
  GetClientRect(m_hwnd, &client);
  m_udtGrip = client;
  // The grip is the bottom-right corner of the client area, one scroll bar wide and one high.
  m_udtGrip.left = client.right - GetSystemMetrics(SM_CXVSCROLL);
  m_udtGrip.top = client.bottom - GetSystemMetrics(SM_CYHSCROLL);
}

int XDWWinWindow::GetGeometry(stcDWWindowGeometry& geometry) {
  if (!m_hwnd) return kDWNoControl;
  RECT frame;
  GetWindowRect(m_hwnd, &frame);
  RECT client;
  GetClientRect(m_hwnd, &client);
  POINT origin = {0, 0};
  ClientToScreen(m_hwnd, &origin);
  geometry.udtFrame = {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
  // Both as left, top, width, height; the content's origin is the client area's top left on the
  // screen.
  geometry.udtContent = {origin.x, origin.y, client.right - client.left, client.bottom - client.top};
  return kDWDone;
}

int XDWWinWindow::GetDisplay(int x, int y, stcDWDisplay& display) {
  POINT point = {x, y};
  // A point on no display falls back to the primary one.
  HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info;
  info.cbSize = sizeof(info);
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return kDWFailed;
  const RECT& b = info.rcMonitor;
  const RECT& w = info.rcWork;
  display.udtBounds = {b.left, b.top, b.right - b.left, b.bottom - b.top};
  display.udtUsable = {w.left, w.top, w.right - w.left, w.bottom - w.top};
  return kDWDone;
}

int XDWWinWindow::MoveFrame(int x, int y) {
  if (!m_hwnd) return kDWNoControl;
  RECT frame;
  GetWindowRect(m_hwnd, &frame);
  const int w = frame.right - frame.left;
  const int h = frame.bottom - frame.top;
  // A place on a display that is gone (a position saved on another set-up) is
  // brought onto the nearest one that is there, inside its usable area, so that
  // every part of the window, its buttons among them, can be reached.
  POINT corner = {x, y};
  HMONITOR monitor = MonitorFromPoint(corner, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info;
  info.cbSize = sizeof(info);
  if (monitor && GetMonitorInfoW(monitor, &info)) {
    const RECT& a = info.rcWork;
    // Clamped into the work area: with work area 0..1920 and width 800, x 1500 becomes 1120 and x
    // -50 becomes 0; a window wider than the area goes to its left edge.
    x = std::max(std::min(x, static_cast<int>(a.right) - w), static_cast<int>(a.left));
    y = std::max(std::min(y, static_cast<int>(a.bottom) - h), static_cast<int>(a.top));
  }
  // And never outside the virtual screen, on any side.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // The same clamp against the virtual screen, which spans every display.
  x = std::max(std::min(x, right - w), left);
  y = std::max(std::min(y, bottom - h), top);
  XDWWinQuiet quiet(*this);
  SetWindowPos(m_hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return kDWDone;
}

int XDWWinWindow::SetFrameSize(int width, int height) {
  if (!m_hwnd) return kDWNoControl;
  // FrameFor(0, 0) is the frame alone: if the borders and caption add 16 across and 39 down, a
  // frame of 316×239 holds 300×200 of content.
  const RECT zero = FrameFor(0, 0);
  const int contentWidth = width - (zero.right - zero.left);
  const int contentHeight = height - (zero.bottom - zero.top);
  // A frame too small to hold any content fails and changes nothing.
  if (contentWidth <= 0 || contentHeight <= 0) return kDWFailed;
  // The limits follow a size set by the program.
  m_intContentWidth = contentWidth;
  m_intContentHeight = contentHeight;
  m_intReportedWidth = contentWidth;
  m_intReportedHeight = contentHeight;
  if (Resizable(m_udtSpec)) {
    // The limits widen to take in the new size, so WM_GETMINMAXINFO does not force the window
    // back.
    m_udtSpec.intMinWidth = std::min(m_udtSpec.intMinWidth, contentWidth);
    m_udtSpec.intMinHeight = std::min(m_udtSpec.intMinHeight, contentHeight);
    m_udtSpec.intMaxWidth = std::max(m_udtSpec.intMaxWidth, contentWidth);
    m_udtSpec.intMaxHeight = std::max(m_udtSpec.intMaxHeight, contentHeight);
  }
  XDWWinQuiet quiet(*this);
  SetWindowPos(m_hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateGrip();
  return kDWDone;
}

// --- Menus ---------------------------------------------------------------------------------

int XDWWinWindow::PopUpMenu(const XDWNativeMenu& menu, int x, int y, int& chosenMenuID,
                            unsigned int& chosenPosition) {
  if (!m_hwnd) return kDWNoControl;
  // The edit commands act on the edit that holds the focus when the menu opens.
  HWND target = ::GetFocus();
  // A focus outside this window gets no edit command.
  if (target && !IsChild(m_hwnd, target)) target = nullptr;
  int menuID = 0;
  unsigned int position = 0;
  const int status = DWWinPopUpMenu(m_hwnd, menu, x, y, menuID, position);
  if (status != kDWDone) return status;
  // A standard command is carried out here; the dialog's own items are
  // answered to the window.
  const XDWNativeMenu* chosen = DWGetNativeMenu(menuID);
  // Positions count from 1 and are checked against the chosen menu's count.
  if (chosen && position >= 1 && position <= chosen->Count()) {
    const int command = chosen->Entry(position).intCommand;
    // Without a command or a target only the choice is answered.
    if (command != DWCMD_None && target) DWWinEditCommand(target, command);
  }
  chosenMenuID = menuID;
  chosenPosition = position;
  return kDWDone;
}

// --- Messages ------------------------------------------------------------------------------

LRESULT CALLBACK XDWWinWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DWWinGuardedCall(
      "dynamic window procedure", message,
      [&]() -> LRESULT {
        // WM_NCCREATE arrives before CreateWindowExW returns, so the object pointer is stored
        // here; messages before it get default handling.
        if (message == WM_NCCREATE) {
          const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
          SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
          return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        XDWWinWindow* window = reinterpret_cast<XDWWinWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Before CreateWindow sets m_hwnd, and after DestroyWindow clears it, messages get default
        // handling.
        if (!window || window->m_hwnd != hwnd) return DefWindowProcW(hwnd, message, wParam, lParam);
        return window->HandleMessage(message, wParam, lParam);
      },
      [&]() -> LRESULT {
        // A close that failed closes nothing.
        if (message == WM_CLOSE) return 0;
        return DefWindowProcW(hwnd, message, wParam, lParam);
      });
}

LRESULT CALLBACK XDWWinWindow::ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DWWinGuardedCall(
      "dynamic window container procedure", message,
      [&]() -> LRESULT {
        switch (message) {
          case WM_COMMAND:
          case WM_NOTIFY:
          case WM_HSCROLL:
          case WM_VSCROLL:
          case WM_CTLCOLORSTATIC:
          case WM_CTLCOLORBTN:
          case WM_CTLCOLOREDIT:
          case WM_CTLCOLORLISTBOX: {
            // The notifications of the controls inside go to the window.
            HWND top = GetAncestor(hwnd, GA_ROOT);
            // A button inside a group box sends WM_COMMAND to the container, which forwards it to
            // the top-level window; that window's answer, such as a brush for the colour messages,
            // comes back as it is.
            if (top && top != hwnd) return SendMessageW(top, message, wParam, lParam);
            break;
          }
          default:
            break;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
      },
      [&]() -> LRESULT { return DefWindowProcW(hwnd, message, wParam, lParam); });
}

LRESULT XDWWinWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = m_hwnd;
  switch (message) {
    case WM_CLOSE:
      // Never destroyed by the system: the window's own handling decides.
      if (!m_bolDestroying) m_udtEvents.OnCloseRequested();
      return 0;
    case WM_COMMAND:
      return HandleCommand(wParam, lParam);
    case WM_NOTIFY:
      return HandleNotify(lParam);
    case DM_GETDEFID: {
      const long id = DefaultButton();
      const stcDWWinControl* button = id ? Find(id) : nullptr;
      // The native id of the first reachable default button with DC_HASDEFID, so the dialog
      // manager presses it on Enter; 0 when there is none.
      return button ? MAKELRESULT(button->intNativeID, DC_HASDEFID) : 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      stcDWWinControl* slider = FindByHandle(reinterpret_cast<HWND>(lParam));
      // The trackbar sends TB_ENDTRACK after the positions of a drag; it is skipped, so the move
      // is not reported once more.
      if (slider && slider->udtType == DWLO_Slider && m_intQuiet == 0 && !m_bolDestroying &&
          LOWORD(wParam) != TB_ENDTRACK)
        m_udtEvents.OnSliderMoved(slider->lngID);
      return 0;
    }
    case WM_CONTEXTMENU: {
      // From a control that does not take it itself (a button).
      const long id = ControlOfHandle(reinterpret_cast<HWND>(wParam));
      if (!id || m_bolDestroying) return 0;
      int x = GET_X_LPARAM(lParam);
      int y = GET_Y_LPARAM(lParam);
      // -1, -1 comes from the keyboard: the menu is placed at the bottom left of the control's
      // bounds; a mouse position is turned from screen into client coordinates.
      if (x == -1 && y == -1) {
        stcDWRect bounds;
        GetControlBounds(id, bounds);
        x = bounds.intLeft;
        y = bounds.Bottom();
      } else {
        POINT point = {x, y};
        ScreenToClient(hwnd, &point);
        x = point.x;
        y = point.y;
      }
      ++m_intContextRequests;
      m_udtEvents.OnContextMenuRequested(id, x, y);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      stcDWWinControl* control = FindByHandle(reinterpret_cast<HWND>(lParam));
      if (control && control->udtType == DWLO_Label && control->HasFeature(DWFeature::Hyperlink)) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkMode(dc, TRANSPARENT);
        // A hyperlink label draws in blue over the button-face brush; a system colour brush is not
        // deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // A resizable window keeps between its limits plus the frame; any other
      // stays at its laid-out size, so that no control can be cut off.
      int minWidth = m_intContentWidth;
      int minHeight = m_intContentHeight;
      int maxWidth = m_intContentWidth;
      int maxHeight = m_intContentHeight;
      if (Resizable(m_udtSpec)) {
        minWidth = m_udtSpec.intMinWidth;
        minHeight = m_udtSpec.intMinHeight;
        maxWidth = m_udtSpec.bolResizableH ? m_udtSpec.intMaxWidth : m_intContentWidth;
        maxHeight = m_udtSpec.bolResizableV ? m_udtSpec.intMaxHeight : m_intContentHeight;
      }
      // The content is at least 1×1 and the maximum never below the minimum: a minimum of 400 with
      // a maximum of 300 gives 400.
      const RECT low = FrameFor(std::max(1, minWidth), std::max(1, minHeight));
      const RECT high = FrameFor(std::max(minWidth, maxWidth), std::max(minHeight, maxHeight));
      info->ptMinTrackSize.x = low.right - low.left;
      info->ptMinTrackSize.y = low.bottom - low.top;
      info->ptMaxTrackSize.x = high.right - high.left;
      info->ptMaxTrackSize.y = high.bottom - high.top;
      // Maximising gives the largest track size at the display's top left.
      info->ptMaxSize = info->ptMaxTrackSize;
      info->ptMaxPosition.x = 0;
      info->ptMaxPosition.y = 0;
      return 0;
    }
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(hwnd, message, wParam, lParam);
      if (hit == HTCLIENT && Resizable(m_udtSpec)) {
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &point);
        // The grip's corner acts as the bottom-right sizing border, so dragging it resizes the
        // window.
        if (PtInRect(&m_udtGrip, point)) return HTBOTTOMRIGHT;
      }
      return hit;
    }
    case WM_SIZE: {
      UpdateGrip();
      InvalidateRect(hwnd, nullptr, TRUE);
      // A minimised window keeps its sizes, and restoring it to the same size reports nothing.
      if (wParam == SIZE_MINIMIZED) return 0;
      const int width = LOWORD(lParam);
      const int height = HIWORD(lParam);
      m_intContentWidth = width;
      m_intContentHeight = height;
      // Sizes set by the program, during destruction or while hidden are stored as reported with
      // no event, so only a user's resize raises OnContentResized, and only when the size differs
      // from the last one reported.
      if (m_intQuiet > 0 || m_bolDestroying || !m_bolShown) {
        m_intReportedWidth = width;
        m_intReportedHeight = height;
        return 0;
      }
      if (width == m_intReportedWidth && height == m_intReportedHeight) return 0;
      m_intReportedWidth = width;
      m_intReportedHeight = height;
      m_udtEvents.OnContentResized(width, height);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      // The grip is drawn only on a resizable window.
      if (dc && Resizable(m_udtSpec)) DrawFrameControl(dc, &m_udtGrip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
      EndPaint(hwnd, &paint);
      // Every repaint puts the outlines off until the window is quiet again.
      if (m_udtSpec.pOutlineRoot) SetTimer(hwnd, kOutlineTimer, 500, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wParam != kOutlineTimer) return DefWindowProcW(hwnd, message, wParam, lParam);
      // Killed at once, so the outlines are drawn once per quiet spell.
      KillTimer(hwnd, kOutlineTimer);
      DrawOutlines();
      return 0;
    case WM_ACTIVATE:
      // The control that held the focus gets it back when the window is
      // activated again, as in a dialog.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        // Only a focus inside this window is remembered.
        if (focus && IsChild(hwnd, focus)) m_hwndLastFocus = focus;
        return 0;
      }
      if (m_hwndLastFocus && IsWindow(m_hwndLastFocus) && IsChild(hwnd, m_hwndLastFocus)) {
        ::SetFocus(m_hwndLastFocus);
        return 0;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case kDWWinListChanged:
      // wParam carries the list's id.
      CheckListSelection(static_cast<long>(wParam));
      return 0;
    case kDWWinKeepSelection: {
      stcDWWinControl* combo = Find(static_cast<long>(wParam));
      if (combo && combo->udtType == DWLO_ComboBox) {
        XDWWinQuiet quiet(*this);
        // Puts the combo box's saved edit selection back.
        SendMessageW(combo->hwnd, CB_SETEDITSEL, 0, MAKELPARAM(combo->intSavedSelStart, combo->intSavedSelEnd));
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

long XDWWinWindow::DefaultButton() const {
  // The first in m_vecOrder wins.
  for (long id : m_vecOrder) {
    const stcDWWinControl* control = Find(id);
    if (control && control->udtType == DWLO_Button && control->HasFeature(DWFeature::DefaultButton) &&
        IsReachable(id))
      return id;
  }
  return 0;
}

void XDWWinWindow::PressButtonWithFeature(int feature) {
  for (long id : m_vecOrder) {
    const stcDWWinControl* control = Find(id);
    if (control && control->udtType == DWLO_Button && control->HasFeature(feature) && IsReachable(id)) {
      // The first reachable button with the feature in m_vecOrder is activated as if pressed; with
      // none, nothing happens.
      m_udtEvents.OnControlActivated(id);
      return;
    }
  }
}
