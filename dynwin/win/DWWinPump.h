// The operating-system seams that the Win32 back end fills: the event pump
// behind OSX_ProcessMessages and the keyboard state behind GetKeys.
#pragma once

#include "files/OSServices.h"

// Handles the messages that are waiting (keys of our windows through the dialog
// manager). With nothing waiting it returns at once for a short wait (below
// 10 ms) and otherwise waits at most `seconds` for the next message. The filter
// is not looked at.
void DWWinProcessMessages(EventTypeSpec const* filter, double seconds);

// The held modifier keys in the key map: Shift 0x38, Control 0x3B.
void DWWinReadKeys(KeyMap keys);

// Installs both seams; the previous ones are kept and put back by
// DWWinRemoveSeams.
void DWWinInstallSeams();
void DWWinRemoveSeams();
