// The Windows operating-system services: the pump never waits, the version
// text is the system's, and only addresses with a scheme reach the shell.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "files/OSServices.h"

namespace {

std::vector<std::string> g_opened;

bool RecordingOpener(char const* url) {
  g_opened.push_back(url);
  return true;
}

TEST(OSServicesWin, PumpEmptiesTheQueueWithoutWaiting) {
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0));
  const ULONGLONG before = GetTickCount64();
  OSX_ProcessMessages(nullptr, 30.0);  // a long wait asked for is not made
  EXPECT_LT(GetTickCount64() - before, 10000u);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST(OSServicesWin, VersionTextIsWindows) {
  int major = -1;
  const AnsiString text = GetMacOSVersion(&major, nullptr, nullptr);
  EXPECT_NE(std::string(text.c_str()).find("Windows"), std::string::npos) << text.c_str();
  EXPECT_GT(major, 0);
}

TEST(OSServicesWin, OnlyAddressesWithASchemeAreOpened) {
  const OSURLOpener previous = SetOSURLOpener(&RecordingOpener);
  g_opened.clear();
  for (const char* refused : {"", "-h", "C:\\Windows\\notepad.exe", "notepad.exe", "x:y", "www.example.com"})
    EXPECT_FALSE(SendURLToBrowser(UniString(refused))) << refused;
  EXPECT_TRUE(g_opened.empty());
  for (const char* accepted : {"https://example.com/a?b=c", "mailto:someone@example.com", "ftp://host/"})
    EXPECT_TRUE(SendURLToBrowser(UniString(accepted))) << accepted;
  EXPECT_EQ(g_opened.size(), 3u);
  SetOSURLOpener(previous);
}

}  // namespace
