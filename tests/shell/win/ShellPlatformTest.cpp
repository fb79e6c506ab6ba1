// The shell's platform half on Windows: start-up chooses the Win32 dialog
// windows and the system's file dialogs, each unless one is chosen already;
// shutdown disposes of the Win32 windows left open and gives that back end
// up; help lines end in CR LF.
#include <float.h>

#include <gtest/gtest.h>

#include "dynwin/DWBackEnd.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/mem/DWMemBackEnd.h"
#include "dynwin/win/DWWinBackEnd.h"
#include "dynwin/win/DWWinWindow.h"
#include "files/FileDialogBackEnd.h"
#include "files/win/WinFileDialogs.h"
#include "shell/Lifecycle.h"
#include "shell/ShellPlatform.h"

namespace {

class XFakeFileDialogs : public XFileDialogBackEnd {
 public:
  void Run(const stcFileDialogRequest&, stcFileDialogReply*) override {}
};

class ShellPlatformWin : public ::testing::Test {
 protected:
  ShellPlatformWin() : m_previousWindows(DWCurrentBackEnd()), m_previousFiles(SetFileDialogBackEnd(nullptr)) {
    DWSelectBackEnd(nullptr);
  }
  ~ShellPlatformWin() override {
    DWSelectBackEnd(m_previousWindows);
    SetFileDialogBackEnd(m_previousFiles);
  }

 private:
  XDWBackEnd* m_previousWindows;
  XFileDialogBackEnd* m_previousFiles;
};

TEST_F(ShellPlatformWin, StartChoosesTheSystemsDialogsAndShutdownDisposesOfTheWindowsLeft) {
  StartPlatformDialogs();
  EXPECT_EQ(DWCurrentBackEnd(), &DWWinBackEnd());
  EXPECT_EQ(GetFileDialogBackEnd(), &WinFileDialogBackEnd());

  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  layout.udtRoot.AddButton(1, UniString("OK"), 0, 0, true, false, true);
  layout.SetTitle(UniString("Left open"));
  clsDynamicWindow window;
  ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
  HWND hwnd = XDWWinWindow::Of(window)->Handle();
  ASSERT_TRUE(IsWindow(hwnd));

  ShutdownPlatformDialogs();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(DWCurrentBackEnd(), nullptr);
  window.MyClose();  // what the dialog still does with its window does no harm

  EXPECT_STREQ(HelpLineEnd(), "\r\n");
}

TEST_F(ShellPlatformWin, BackEndsChosenBeforeAreKeptThroughStartAndShutdown) {
  XDWMemBackEnd windows;
  XFakeFileDialogs files;
  DWSelectBackEnd(&windows);
  SetFileDialogBackEnd(&files);
  StartPlatformDialogs();
  EXPECT_EQ(DWCurrentBackEnd(), &windows);
  EXPECT_EQ(GetFileDialogBackEnd(), &files);
  ShutdownPlatformDialogs();
  EXPECT_EQ(DWCurrentBackEnd(), &windows);
}

// The host may unmask floating-point exceptions after the module is loaded;
// start-up masks them again before anything runs, also when it refuses.
TEST(ShellPlatformWinStart, StartUpMasksTheFloatingPointExceptions) {
  const unsigned int saved = _controlfp(0, 0);
  for (const fmx::int16 apiVersion : {fmx::int16(49), fmx::int16(53)}) {
    SCOPED_TRACE(apiVersion);
    _controlfp(_MCW_EM & ~(_EM_ZERODIVIDE | _EM_INVALID | _EM_OVERFLOW), _MCW_EM);
    // A server host is refused after the version test: nothing is set up.
    PluginInit(apiVersion, 3, nullptr);
    EXPECT_EQ(unsigned(_MCW_EM), _controlfp(0, 0) & _MCW_EM);
  }
  _controlfp(saved, _MCW_EM);
}

}  // namespace
