#include "filefuncs/ContainerPlatform.h"

#include "files/XFileSpec.h"

const char* const kContainerFileProtocol = "filemac";

UniString ContainerReferenceFolder(const UniString& hostFormFolder) {
  static const UniString kVolumes("/VOLUMES");
  UniString folder = hostFormFolder;
  // Only the whole folder name counts: "/VolumesX" is a folder of its own.
  if (folder.Left(kVolumes.Length()).UpperCase() == kVolumes &&
      (folder.Length() == kVolumes.Length() || folder.GetBytes()[kVolumes.Length()] == '/'))
    folder = folder.SubString(kVolumes.Length() + 1, -1);
  return XFileSpec::AddEndingPathDelim(folder, psHost);
}

// Files people read end their lines with LF on this build.
enumLineEndingType ContainerTextLineEnding() { return leLF; }
