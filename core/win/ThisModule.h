// The module that holds the plug-in's code: its DLL (or the program that
// links these libraries), never the host's executable.
#pragma once

#include <windows.h>

// The module's handle (null when the system cannot say). Resources compiled
// into the module are found in it, and window classes are registered under
// it, so that a class lives with the code its window procedure points into:
// a DLL unloaded and loaded again elsewhere (the plug-in turned off and on)
// then registers its own classes instead of finding one whose procedure
// points into the module that is gone.
HMODULE WinThisModule();
