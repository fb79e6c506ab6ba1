// Texts between the dialog framework (UTF-16 in UniString, lines ended by CR)
// and the Win32 controls (wide strings; a multi-line edit holds CR LF).
#pragma once

#include <string>

#include "core/UniString.h"

// The units of a text as a wide string, and back.
std::wstring DWWinWide(const UniString& text);
UniString DWWinFromWide(const wchar_t* text, int length = -1);
// The window text of a control.
UniString DWWinWindowText(void* hwnd);

// A multi-line edit's text: every line end (CR, LF or CR LF) becomes CR LF on
// the way in, and CR on the way out.
std::wstring DWWinToEditLines(const UniString& text);
UniString DWWinFromEditLines(const std::wstring& text);
// Offsets in a multi-line edit's text (CR LF counts 2) against offsets in the
// same text as the framework sees it (a line end counts 1).
int DWWinOffsetFromNative(const std::wstring& native, int offset);
int DWWinOffsetToNative(const std::wstring& native, int offset);

// A caption for a control that takes "&" as the mark of a keyboard shortcut:
// every "&" doubled, so that it shows as itself.
std::wstring DWWinLiteralCaption(const UniString& text);
