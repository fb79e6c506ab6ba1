// The operating-system seams that the GTK back end fills: the event pump behind
// OSX_ProcessMessages and the keyboard state behind GetKeys.
#pragma once

#include "files/OSServices.h"

// Handles the window-system events that are waiting. With nothing waiting it
// returns at once for a short wait (below 10 ms, which callers pass between the
// steps of a long job) and otherwise waits at most `seconds` for the next event.
// Nothing happens before GTK has been started. The filter is not looked at.
void DWGtkProcessMessages(EventTypeSpec const* filter, double seconds);

// The held modifier keys in the key map: Command (Super) 0x37, Shift 0x38,
// Option (Alt) 0x3A, Control 0x3B. All clear before GTK has been started.
void DWGtkReadKeys(KeyMap keys);

// Installs both seams; the previous ones are kept and put back by
// DWGtkRemoveSeams.
void DWGtkInstallSeams();
void DWGtkRemoveSeams();
