// On Windows the plug-in's dialogs are Win32 windows in the host's process:
// the configuration dialog opens as a window of the plug-in's own class, and
// the user's click on its Cancel button ends it; the classes go with the
// plug-in's shutdown.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/e2e/PluginHost.h"

namespace {

// A user at the screen, on a thread of its own: waits for a shown window of
// this process that bears the title and clicks the button with the given text
// inside it.
class XWindowUser {
 public:
  XWindowUser(std::wstring title, std::wstring button)
      : m_title(std::move(title)), m_button(std::move(button)), m_thread([this] { Run(); }) {}
  ~XWindowUser() { Finish(); }
  XWindowUser(const XWindowUser&) = delete;
  XWindowUser& operator=(const XWindowUser&) = delete;

  // Waits for the user to be done; answers the window it clicked in (null
  // when it found none).
  HWND Finish() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    return m_clickedIn;
  }

 private:
  struct stcSearch {
    const std::wstring* text;
    HWND found;
  };

  static std::wstring TextOf(HWND hwnd) {
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
  }

  static BOOL CALLBACK ShownWindowOfProcess(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<stcSearch*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(hwnd) || TextOf(hwnd) != *search->text) return TRUE;
    search->found = hwnd;
    return FALSE;
  }

  static BOOL CALLBACK ButtonInside(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<stcSearch*>(lParam);
    wchar_t className[32] = {};
    GetClassNameW(hwnd, className, 32);
    if (lstrcmpiW(className, L"Button") != 0 || TextOf(hwnd) != *search->text) return TRUE;
    search->found = hwnd;
    return FALSE;
  }

  void Run() {
    // Up to a minute: the first window of a process takes its time under wine.
    for (int turn = 0; turn < 3000 && !m_stop; ++turn) {
      stcSearch window = {&m_title, nullptr};
      EnumWindows(ShownWindowOfProcess, reinterpret_cast<LPARAM>(&window));
      stcSearch button = {&m_button, nullptr};
      if (window.found) EnumChildWindows(window.found, ButtonInside, reinterpret_cast<LPARAM>(&button));
      if (button.found) {
        m_clickedIn = window.found;
        PostMessageW(button.found, BM_CLICK, 0, 0);
        return;
      }
      Sleep(20);
    }
  }

  std::wstring m_title, m_button;
  std::atomic<bool> m_stop{false};
  HWND m_clickedIn = nullptr;
  std::thread m_thread;
};

class WindowsDialogs : public e2e::PluginHost {
 protected:
  // The module of the plug-in loaded now (null when none is).
  HMODULE PluginModule() const {
    HMODULE module = nullptr;
    const auto entry = driver.Loader().EntryPoint();
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!entry || !GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(entry), &module)) return nullptr;
    return module;
  }

  // The plug-in's window classes registered under `module`.
  static int ClassesOf(HMODULE module) {
    int registered = 0;
    for (const wchar_t* name : {L"ZQVDynamicWindow", L"ZQVDWContainer"}) {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof windowClass;
      if (GetClassInfoExW(module, name, &windowClass)) ++registered;
    }
    return registered;
  }

  // Opens the configuration dialog and plays the user who cancels it; answers
  // whether it was shown.
  bool ConfigureAndCancel() {
    XWindowUser user(kTitle, L"Cancel");
    EXPECT_EQ(Eval("ZQVAudit_Configure"), "Configuration Dialog Shown.");
    return user.Finish() != nullptr;
  }

  static constexpr const wchar_t* kTitle = L"ZQV Audit - A FileMaker Pro Plug-in";
};

TEST_F(WindowsDialogs, TheConfigurationDialogIsAWindowOfThePluginThatTheUserCloses) {
  AllowWindows();
  settings.privilegeSet = "[Full Access]";
  ASSERT_EQ(LoadAndInit(), 52);
  XWindowUser user(L"ZQV Audit - A FileMaker Pro Plug-in", L"Cancel");
  EXPECT_EQ(Eval("ZQVAudit_Configure"), "Configuration Dialog Shown.");
  HWND dialog = user.Finish();
  ASSERT_NE(dialog, nullptr) << "the configuration dialog was not shown";
  EXPECT_FALSE(IsWindow(dialog));
  // Its window class lives with the plug-in's module, not with the host's
  // program: a plug-in unloaded and loaded again at another address (turned
  // off and on) would otherwise find the class still registered, its
  // procedure pointing into the module that is gone.
  WNDCLASSEXW registered{};
  registered.cbSize = sizeof registered;
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), L"ZQVDynamicWindow", &registered));
  // Version's "about" shows it again.
  XWindowUser again(L"ZQV Audit - A FileMaker Pro Plug-in", L"Cancel");
  EXPECT_EQ(Eval("ZQVAudit_Version( \"about\" )"), "Configuration Dialog Shown.");
  EXPECT_NE(again.Finish(), nullptr);
}

// The plug-in's window classes go with it: once it has shut down none is
// registered under its module, so that a plug-in loaded again where it was, of
// whatever build, registers its own instead of finding a class whose procedure
// points into the module that is gone.
TEST_F(WindowsDialogs, NoWindowClassOfThePluginOutlivesItsShutdown) {
  AllowWindows();
  settings.privilegeSet = "[Full Access]";
  ASSERT_EQ(LoadAndInit(), 52);
  ASSERT_TRUE(ConfigureAndCancel());
  const HMODULE first = PluginModule();
  ASSERT_EQ(ClassesOf(first), 2);

  // Turned off and on: the same copy unloaded and loaded again, where it was
  // or elsewhere; it registers its classes at its first window.
  ASSERT_EQ(ReloadPlugin(), 52);
  EXPECT_EQ(ClassesOf(first), 0);
  EXPECT_TRUE(ConfigureAndCancel());
  const HMODULE second = PluginModule();
  EXPECT_EQ(ClassesOf(second), 2);
  EXPECT_EQ(driver.Shutdown(), "");
  EXPECT_EQ(ClassesOf(second), 0);
}

}  // namespace
