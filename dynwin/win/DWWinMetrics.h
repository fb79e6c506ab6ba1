// The control metrics of the Win32 back end: the fixed Windows tables of the
// layout engine (g_udtDWWindowsMetricsTables), texts measured with DrawTextW in
// the font the controls draw them with (the system's menu font) and the
// pictures of the module's resources (DWWinPictures.h).
//
// The figures are screen pixels and are never scaled. A measured kind gets the
// extent of its text, plus its table margin, plus 20; then its table minimum:
// a button whose caption measures 40 pixels is 75 wide (10 + 40 + 20 = 70,
// raised to the minimum 75).
#pragma once

#include <windows.h>
// The window-creating macro of windows.h would rename the native interface's
// CreateWindow.
#undef CreateWindow

#include "core/UniString.h"
#include "dynwin/DWMetrics.h"

// The provider the Win32 back end installs (made on first use, lives until the
// module is unloaded). Measuring takes and releases the screen's device context
// every time; nothing is cached.
XDWMetricsProvider& DWWinMetrics();

// A new font the dialogs draw their texts in: the system's menu font
// (underlined for hyperlinks); null when the system's metrics cannot be read,
// and the dialogs then draw in DEFAULT_GUI_FONT. The caller deletes it.
HFONT DWWinNewDialogFont(bool underlined);

// The extent of a text in the dialogs' font as DrawTextW computes it
// (DT_CALCRECT, DT_NOCLIP, DT_EXPANDTABS), wrapped at word boundaries to
// wrapWidth when that is not 0. Both outputs are 0 when the screen's device
// context cannot be had.
void DWWinMeasureText(const UniString& text, int wrapWidth, int& width, int& height);
