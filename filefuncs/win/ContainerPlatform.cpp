#include "filefuncs/ContainerPlatform.h"

#include "files/XFileSpec.h"

const char* const kContainerFileProtocol = "filewin";

// The host form of a folder on Windows begins with its drive ("/C:/..."):
// nothing is removed, only the closing "/" is added.
UniString ContainerReferenceFolder(const UniString& hostFormFolder) {
  return XFileSpec::AddEndingPathDelim(hostFormFolder, psHost);
}

// Files people read end their lines with CR LF on Windows.
enumLineEndingType ContainerTextLineEnding() { return leCRLF; }
