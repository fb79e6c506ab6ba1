// The module that holds the Win32 back end's code: the plug-in's DLL (or the
// program that links it), never the host's executable.
#pragma once

#include <windows.h>

// The module's handle (null when the system cannot say). The back end's
// window classes are registered under it and its windows made with it, so
// that a class lives with the code its window procedure points into: a DLL
// unloaded and loaded again elsewhere (the plug-in turned off and on) then
// registers its own classes instead of finding a class whose procedure
// points into the module that is gone. Its picture resources are found in
// it too.
HINSTANCE DWWinThisModule();
