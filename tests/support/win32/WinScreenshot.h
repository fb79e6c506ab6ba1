// Screenshots of Win32 windows for the tests: what the screen shows over the
// window's own rectangle (frame included), saved as a PNG file.
#pragma once

#include <windows.h>

#include <string>

// Copies the screen over the window's rectangle (BitBlt of the screen's device
// context, so whatever lies on top is in the picture too: a window is shot
// while it is in front) and writes it as PNG to pngPath (UTF-8; missing
// folders are made). False when the window is not shown or the file cannot be
// written.
bool DWWinSaveScreenshot(HWND window, const std::string& pngPath);
