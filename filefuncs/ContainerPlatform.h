// What container references and exports hold that differs by platform. Each
// platform's half supplies the bodies (posix/ on this build, which writes
// references as the Mac OS X plug-in does).
#pragma once

#include "core/UniString.h"

// The protocol written into the file reference of an imported file.
extern const char* const kContainerFileProtocol;

// The folder path recorded in the file reference of an imported file, made
// from the host form of its folder (XFileSpec::GetPath with style 4): a
// leading "/Volumes" folder is removed, since the host form of a volume
// begins with the volume's name, and a trailing "/" is added.
UniString ContainerReferenceFolder(const UniString& hostFormFolder);

// The line end of the text files that File_Export writes.
enumLineEndingType ContainerTextLineEnding();
