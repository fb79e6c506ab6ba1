/*
 * Shared steps of the folder listings: checking the location before reading it, and writing the
 * closing trace line.
 */
#include "files/Listing.h"

namespace Listing {

bool CheckFolder(XFileSpec* spec, UniString* errorText) {
  bool isFolder = false, isFile = false;
  if (!spec->IsValid(&isFolder, &isFile, false)) {
    *errorText = UniString("Path is Invalid: ") + spec->GetPath(psInternal, true);
    return false;
  }
  // A path that exists as a file is reported before the missing-folder case, so it gets its own
  // message.
  if (isFile) {
    *errorText = UniString("Folder is not a Folder (it's a File): ") + spec->GetFileName(psInternal);
    return false;
  }
  if (!isFolder) {
    *errorText = UniString("Folder does not exist: ") + spec->GetDirName(psInternal);
    return false;
  }
  return true;
}

void TraceEnd(clsFuncDebug& trace, const UniString& error, unsigned long count, bool items) {
  // A non-empty error replaces the count line entirely.
  if (error.IsNotEmpty())
    trace.Output(dlError, error);
  else
    trace.Output(dlResult, UniString("Found ") + UniString(static_cast<long>(count)) +
                               (items ? " Files (in the first directory)." : " Files."));
}

}  // namespace Listing
