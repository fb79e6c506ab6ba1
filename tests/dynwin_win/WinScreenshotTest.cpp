// Screenshots of Win32 windows: the window's own rectangle as a PNG file.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dynwin/DWMetrics.h"
#include "tests/support/win32/WinScreenshot.h"

namespace {

std::string TempFolder() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(MAX_PATH, buffer);
  return std::string(buffer, length);
}

TEST(WinScreenshot, ShootsTheWindowsRectangleIntoAPng) {
  HWND window = CreateWindowExW(0, L"STATIC", L"Shot", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 50, 230, 120, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  UpdateWindow(window);
  RECT frame = {};
  GetWindowRect(window, &frame);
  // Into a folder that does not exist yet.
  const std::string path = TempFolder() + "shots\\nested\\window.png";
  ASSERT_TRUE(DWWinSaveScreenshot(window, path));
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int width = 0;
  int height = 0;
  ASSERT_TRUE(DWReadPngSize(bytes.data(), bytes.size(), width, height));
  EXPECT_EQ(width, frame.right - frame.left);
  EXPECT_EQ(height, frame.bottom - frame.top);

  // A hidden window, a gone one and no window are not shot.
  ShowWindow(window, SW_HIDE);
  EXPECT_FALSE(DWWinSaveScreenshot(window, TempFolder() + "hidden.png"));
  DestroyWindow(window);
  EXPECT_FALSE(DWWinSaveScreenshot(window, TempFolder() + "gone.png"));
  EXPECT_FALSE(DWWinSaveScreenshot(nullptr, TempFolder() + "none.png"));
  EXPECT_EQ(GetFileAttributesA((TempFolder() + "hidden.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
