// The shell's platform half on Windows: start-up installs the system's file
// dialogs unless a back end is installed already; help lines end in CR LF.
#include <gtest/gtest.h>

#include <cstring>

#include "files/FileDialogBackEnd.h"
#include "files/win/WinFileDialogs.h"
#include "shell/ShellPlatform.h"

namespace {

class XFakeFileDialogs : public XFileDialogBackEnd {
 public:
  void Run(const stcFileDialogRequest&, stcFileDialogReply*) override {}
};

TEST(ShellPlatformWin, StartInstallsTheSystemFileDialogsUnlessOneIsThere) {
  XFileDialogBackEnd* const previous = SetFileDialogBackEnd(nullptr);
  StartPlatformDialogs();
  EXPECT_EQ(GetFileDialogBackEnd(), &WinFileDialogBackEnd());

  XFakeFileDialogs fake;
  SetFileDialogBackEnd(&fake);
  StartPlatformDialogs();
  EXPECT_EQ(GetFileDialogBackEnd(), &fake);
  SetFileDialogBackEnd(previous);

  EXPECT_STREQ(HelpLineEnd(), "\r\n");
}

}  // namespace
