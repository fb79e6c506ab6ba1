// Contextual menus of the Win32 back end: a neutral menu (XDWNativeMenu, made by
// the menu model of DWMenu.h) shown as a Win32 pop-up menu, and the standard
// edit commands its fixed entries carry.
//
// Every entry's text is shown literally: each "&" is doubled on screen, so that
// it marks no accelerator. An entry that opens a submenu shows it as a cascade;
// a separator is a separator line; the Redo entry is shown disabled (a Win32
// edit has a single level of undo).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "dynwin/DWMenu.h"

// Answers a pop-up menu instead of the user (tests, the scripted user of
// dialogs): whether something was chosen and, when so, the native ID of the
// menu that holds the chosen entry and the entry's 1-based position, as the
// user's choice would be answered. owner, x and y are those given to
// DWWinPopUpMenu.
using DWWinMenuHandler = std::function<bool(HWND owner, const XDWNativeMenu& menu, int x, int y,
                                            int& chosenMenuID, unsigned int& chosenPosition)>;

// Installs a handler (an empty one puts the user back) and answers the handler
// set before, so that a caller can put it back when done.
DWWinMenuHandler DWWinSetMenuHandler(DWWinMenuHandler handler);

// Shows the menu at (x, y) in the owner's client coordinates and waits for the
// user (TrackPopupMenu with TPM_RETURNCMD), or asks the handler when one is
// installed. The answer contract of XDWNativeWindow::PopUpMenu: kDWDone with the
// native ID of the menu that holds the chosen entry and the entry's 1-based
// position; kDWFailed when nothing was chosen or the menu cannot be shown
// (then the outputs are untouched); kDWNoControl without an owner window.
//
// Only the choice is answered: a chosen entry that carries a standard command
// (stcDWNativeMenuEntry::intCommand) is carried out by the caller, on the edit
// that held the keyboard focus when the menu opened (DWWinEditCommand).
int DWWinPopUpMenu(HWND owner, const XDWNativeMenu& menu, int x, int y, int& chosenMenuID,
                   unsigned int& chosenPosition);

// Carries out a standard command on an edit control: DWCMD_Undo (WM_UNDO),
// DWCMD_Cut (WM_CUT), DWCMD_Copy (WM_COPY), DWCMD_Paste (WM_PASTE), DWCMD_Clear
// (WM_CLEAR), DWCMD_SelectAll (EM_SETSEL 0, -1). False, doing nothing, for
// another command (DWCMD_Redo included), a null handle or a window that is not
// an edit control.
bool DWWinEditCommand(HWND edit, int command);

// --- The native menu (exposed for tests) -----------------------------------------------

// One command ID of a built menu: the entry it stands for.
struct stcDWWinMenuCommand {
  int intMenuID = 0;              // native ID of the neutral menu that holds the entry
  unsigned int uintPosition = 0;  // the entry's 1-based position there
  int intCommand = DWCMD_None;    // the standard command it carries
};

// Builds the Win32 pop-up menu of a neutral menu and its submenus (submenus
// nested deeper than 16 levels, or that lead back to a menu already open, show
// as plain entries). commands[i] describes command ID i + 1. The caller
// destroys the menu (DestroyMenu, which also destroys its submenus); null when
// it cannot be made.
HMENU DWWinBuildMenu(const XDWNativeMenu& menu, std::vector<stcDWWinMenuCommand>& commands);

// The text a menu entry shows: every "&" doubled.
std::wstring DWWinMenuCaption(const UniString& text);
