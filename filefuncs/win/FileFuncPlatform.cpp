#include "filefuncs/FileFuncPlatform.h"

enumPathStyle FileFuncPathStyle() { return psWindows; }

// Help comments break lines with CR LF on Windows.
const char* FileFuncHelpLineEnd() { return "\r\n"; }
