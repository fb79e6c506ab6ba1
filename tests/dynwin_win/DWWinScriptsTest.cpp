// The dialog scripts (tests/support/DialogScripts.h) played on Win32: the
// Win32 binding. Screenshots go to build-win/screenshots/.
#include "tests/dynwin_win/WinTestUtil.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "tests/support/DialogScripts.h"
#include "tests/support/win32/DWWinUserSide.h"
#include "tests/support/win32/WinScreenshot.h"

#ifndef ZQV_SCREENSHOT_DIR
// With no directory given by the build, screenshots go to the current directory.
#define ZQV_SCREENSHOT_DIR "."
#endif

namespace {

// Construction selects the Win32 back end and keeps the one before it. Destruction destroys every
// Win32 window first and then restores that back end, so no window of a script outlives the
// binding.
class XDWWinScriptBinding : public XDWScriptBinding {
 public:
  XDWWinScriptBinding() : m_pPrevious(DWSelectBackEnd(&DWWinBackEnd())) {}
  ~XDWWinScriptBinding() override {
    DWWinBackEnd().DestroyAllWindows();
    DWSelectBackEnd(m_pPrevious);
  }

  bool Ready(std::string& why) override {
    (void)why;
    return true;
  }
  std::unique_ptr<XDWDialogDriver> MakeDriver() override { return std::make_unique<XDWWinDriver>(DWWinBackEnd()); }
  // Null when the dialog has no Win32 window, for instance when it was never built.
  std::unique_ptr<XDWUserSide> UserSide(clsDynamicWindow& window) override {
    XDWWinWindow* native = XDWWinWindow::Of(window);
    if (!native) return nullptr;
    return std::make_unique<XDWWinUserSide>(*native);
  }

  void Settle(int milliseconds) override { Pump(milliseconds); }
  // Pumps messages once for 10 ms and then checks, with no retry.
  bool WaitUntilShown(clsDynamicWindow& window) override {
    Pump(10);
    return IsShown(window);
  }
  // Both the back end's own shown flag and Win32 visibility must hold.
  bool IsShown(clsDynamicWindow& window) override {
    XDWWinWindow* native = XDWWinWindow::Of(window);
    return native && native->IsShown() && IsWindowVisible(native->Handle());
  }
  // SWP_NOACTIVATE raises the window without taking the focus. RDW_UPDATENOW paints before
  // RedrawWindow returns, and the 50 ms pump lets the remaining messages run. The file is
  // ZQV_SCREENSHOT_DIR/name.png.
  bool SaveScreenshot(clsDynamicWindow& window, const std::string& name) override {
    XDWWinWindow* native = XDWWinWindow::Of(window);
    if (!native) return false;
    // Painted and in front before the screen is copied.
    SetWindowPos(native->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(native->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(50);
    return DWWinSaveScreenshot(native->Handle(), std::string(ZQV_SCREENSHOT_DIR) + "/" + name + ".png");
  }
  // Only Return and Escape are sent; any other key returns false and posts nothing.
  bool PressKey(clsDynamicWindow& window, unsigned short key) override {
    XDWWinWindow* native = XDWWinWindow::Of(window);
    if (!native || !native->Handle() || (key != kDWKeyReturn && key != kDWKeyEscape)) return false;
    // The key goes to the control that holds the focus, and through the
    // dialog manager as the keyboard's keys do.
    HWND target = GetFocus();
    // When the focus lies outside this window or nowhere, the key goes to the window itself.
    if (!target || (target != native->Handle() && !IsChild(native->Handle(), target))) target = native->Handle();
    const UINT virtualKey = key == kDWKeyReturn ? VK_RETURN : VK_ESCAPE;
    const UINT scan = MapVirtualKeyW(virtualKey, 0);
    // lParam holds a repeat count of 1 and the scan code from bit 16. The key-up adds bit 30 (key
    // was down) and bit 31 (being released).
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | (1u << 30) | (1u << 31));
    // Dispatches the posted keys so their effect is visible before this returns.
    XDWWinWindow::Settle();
    return true;
  }

  // The close box is taken to be the WS_SYSMENU style.
  bool HasCloseBox(clsDynamicWindow& window) override {
    XDWWinWindow* native = XDWWinWindow::Of(window);
    return native && native->Handle() && (GetWindowLongPtrW(native->Handle(), GWL_STYLE) & WS_SYSMENU);
  }
  bool IsControlEnabled(clsDynamicWindow& window, long id) override {
    XDWWinWindow* native = XDWWinWindow::Of(window);
    const stcDWWinControl* control = native ? native->Control(id) : nullptr;
    return control && control->hwnd && IsWindowEnabled(control->hwnd);
  }
  // Any control that is not a progress bar gives false, whatever its style bits.
  bool ShowsIndeterminateBar(clsDynamicWindow& window, long id) override {
    XDWWinWindow* native = XDWWinWindow::Of(window);
    const stcDWWinControl* control = native ? native->Control(id) : nullptr;
    return control && control->udtType == DWLO_ProgressBar &&
           (GetWindowLongPtrW(control->hwnd, GWL_STYLE) & PBS_MARQUEE) != 0;
  }
  // Screen coordinates of the outer frame, title bar included. left and top are left untouched on
  // failure.
  bool FramePosition(clsDynamicWindow& window, int& left, int& top) override {
    XDWWinWindow* native = XDWWinWindow::Of(window);
    if (!native || !native->Handle()) return false;
    RECT frame;
    if (!GetWindowRect(native->Handle(), &frame)) return false;
    left = frame.left;
    top = frame.top;
    return true;
  }

 private:
  XDWBackEnd* m_pPrevious;
};

}  // namespace

// Each call makes a new binding, so the Win32 back end stays selected until that binding is
// destroyed.
std::unique_ptr<XDWScriptBinding> DWMakeScriptBinding() { return std::make_unique<XDWWinScriptBinding>(); }
