// The Win32 dialog back end: the window maker, its classes, metrics and seams.
#include "dynwin/win/DWWinBackEnd.h"

#include <commctrl.h>

#include <algorithm>

#include "core/win/ThisModule.h"
#include "dynwin/win/DWWinMetrics.h"
#include "dynwin/win/DWWinPump.h"
#include "dynwin/win/DWWinWindow.h"

const wchar_t kDWWinWindowClass[] = L"ZQVDynamicWindow";
const wchar_t kDWWinContainerClass[] = L"ZQVDWContainer";

namespace {

// The window classes whose procedures are in this module.
struct stcDWWinClass {
  const wchar_t* name;
  WNDPROC procedure;
};

const stcDWWinClass kDWWinClasses[] = {
    {kDWWinWindowClass, XDWWinWindow::WindowProc},
    {kDWWinContainerClass, XDWWinWindow::ContainerProc},
};

// Registers our window classes under this module (and the common controls
// once per process); false when the classes cannot be had. A class of ours
// already registered under the module with another procedure was left by an
// earlier copy of the module loaded at the same address (of another build, or
// one that went without its shutdown): it is replaced, since its procedure
// points into code that is gone.
bool EnsureClasses() {
  static bool controlsReady = false;
  if (!controlsReady) {
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS |
                     ICC_BAR_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    controlsReady = true;
  }
  const HINSTANCE instance = WinThisModule();
  for (const stcDWWinClass& ours : kDWWinClasses) {
    WNDCLASSEXW windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.cbSize = sizeof(windowClass);
    if (GetClassInfoExW(instance, ours.name, &windowClass)) {
      if (windowClass.lpfnWndProc == ours.procedure) continue;
      // Fails while a window of the stale class lives; no window of ours can be made then.
      if (!UnregisterClassW(ours.name, instance)) return false;
    }
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = ours.procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = ours.name;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  }
  return true;
}

}  // namespace

XDWWinBackEnd::XDWWinBackEnd() = default;

XDWWinBackEnd::~XDWWinBackEnd() {
  if (m_bolActive) Deactivate();
  for (XDWWinWindow* window : m_vecWindows) window->m_pBackEnd = nullptr;
}

std::unique_ptr<XDWNativeWindow> XDWWinBackEnd::NewWindow(XDWNativeEvents& events) {
  if (!EnsureClasses()) return nullptr;
  return std::make_unique<XDWWinWindow>(*this, events);
}

void XDWWinBackEnd::Activate() {
  if (m_bolActive) return;
  m_pPreviousMetrics = DWInstallMetricsProvider(&DWWinMetrics());
  DWWinInstallSeams();
  m_bolActive = true;
}

void XDWWinBackEnd::Deactivate() {
  if (!m_bolActive) return;
  DWWinRemoveSeams();
  // Put the provider back only when ours is still the one installed.
  if (&DWMetricsProvider() == &DWWinMetrics()) DWInstallMetricsProvider(m_pPreviousMetrics);
  m_pPreviousMetrics = nullptr;
  m_bolActive = false;
}

void XDWWinBackEnd::DestroyAllWindows() {
  const std::vector<XDWWinWindow*> windows = m_vecWindows;
  for (XDWWinWindow* window : windows) window->DestroyWindow();
}

XDWWinWindow* XDWWinBackEnd::FrontWindow() const {
  for (auto it = m_vecWindows.rbegin(); it != m_vecWindows.rend(); ++it) {
    if ((*it)->IsShown()) return *it;
  }
  return nullptr;
}

XDWWinWindow* XDWWinBackEnd::WindowOf(HWND hwnd) const {
  if (!hwnd) return nullptr;
  HWND top = GetAncestor(hwnd, GA_ROOT);
  for (XDWWinWindow* window : m_vecWindows) {
    if (window->Handle() && (window->Handle() == hwnd || window->Handle() == top)) return window;
  }
  return nullptr;
}

XDWWinBackEnd::ModalHandler XDWWinBackEnd::SetModalHandler(ModalHandler handler) {
  ModalHandler previous = std::move(m_fnModal);
  m_fnModal = std::move(handler);
  return previous;
}

void XDWWinBackEnd::Register(XDWWinWindow* window) { m_vecWindows.push_back(window); }

void XDWWinBackEnd::Unregister(XDWWinWindow* window) {
  m_vecWindows.erase(std::remove(m_vecWindows.begin(), m_vecWindows.end(), window), m_vecWindows.end());
}

void XDWWinBackEnd::ApplyDragSetting(BOOL wanted) {
  BOOL current = TRUE;
  SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &current, 0);
  // Not written to the user's profile: it lasts while our windows do.
  if ((current != FALSE) != (wanted != FALSE)) SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, wanted, nullptr, 0);
}

void XDWWinBackEnd::HoldDragSetting(const XDWWinWindow* window, bool liveResize) {
  // Whether window contents follow a drag is system-wide: the first resizable
  // window notes the user's setting; while any lives, the newest one's live
  // resizing holds; the last one gone puts the user's setting back.
  if (m_vecDragHolders.empty()) {
    BOOL current = TRUE;
    if (SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &current, 0)) m_bolSavedDragFull = current;
  }
  m_vecDragHolders.emplace_back(window, liveResize);
  ApplyDragSetting(liveResize ? TRUE : FALSE);
}

void XDWWinBackEnd::ReleaseDragSetting(const XDWWinWindow* window) {
  const auto held = std::find_if(m_vecDragHolders.begin(), m_vecDragHolders.end(),
                                 [window](const std::pair<const XDWWinWindow*, bool>& h) { return h.first == window; });
  if (held == m_vecDragHolders.end()) return;
  m_vecDragHolders.erase(held);
  ApplyDragSetting(m_vecDragHolders.empty() ? m_bolSavedDragFull : (m_vecDragHolders.back().second ? TRUE : FALSE));
}

XDWWinBackEnd& DWWinBackEnd() {
  static XDWWinBackEnd backEnd;
  return backEnd;
}

void DWWinShutdown() {
  XDWWinBackEnd& backEnd = DWWinBackEnd();
  backEnd.DestroyAllWindows();
  if (DWCurrentBackEnd() == &backEnd) DWSelectBackEnd(nullptr);
  DWWinReleaseClasses();
}

bool DWWinReleaseClasses() noexcept {
  const HINSTANCE instance = WinThisModule();
  bool released = true;
  for (const stcDWWinClass& ours : kDWWinClasses) {
    // The system refuses while a window of the class lives.
    if (!UnregisterClassW(ours.name, instance) && GetLastError() != ERROR_CLASS_DOES_NOT_EXIST) released = false;
  }
  return released;
}
