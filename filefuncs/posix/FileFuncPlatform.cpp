#include "filefuncs/FileFuncPlatform.h"

enumPathStyle FileFuncPathStyle() { return psPosix; }

// Texts exchanged with the host break lines with a carriage return.
const char* FileFuncHelpLineEnd() { return "\r"; }
