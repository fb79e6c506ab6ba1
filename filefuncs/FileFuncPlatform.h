// What the file functions do differently by platform. Each platform's half
// supplies the bodies (posix/ on this build, which answers as the Mac OS X
// plug-in does).
#pragma once

#include "files/XFileSpec.h"

// The path style of every path the file functions answer: the platform's own.
enumPathStyle FileFuncPathStyle();

// The line break inside the help comments of the file functions' prototypes.
const char* FileFuncHelpLineEnd();
