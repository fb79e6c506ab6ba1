// Saving a file whole: the new contents are written into a temporary file
// beside the target, which then takes the target's place in one step. A save
// that fails on the way leaves the old file as it was.
#pragma once

#include <string>

#include "core/UniString.h"
#include "files/XFileSpec.h"

class XSiblingTempFile {
 public:
  XSiblingTempFile() = default;
  // Removes the temporary file unless it took the target's place.
  ~XSiblingTempFile();
  XSiblingTempFile(const XSiblingTempFile&) = delete;
  XSiblingTempFile& operator=(const XSiblingTempFile&) = delete;

  // Makes a new, empty, hidden file in the target's folder, with the target's
  // permissions when the target exists. A target that is a symbolic link is
  // followed when followLink is set (the file it names is the one replaced,
  // in that file's folder); otherwise the link itself is the entry replaced,
  // as a new file. False with the reason in *error.
  bool Create(XFileSpec& target, UniString* error, bool followLink = true);
  // The temporary file, to be written.
  XFileSpec& File() { return m_udtFile; }
  // Puts the temporary file in the target's place, replacing the target.
  // False with the reason in *error; the target is then unchanged.
  bool Commit(UniString* error);

 private:
  XFileSpec m_udtFile;
  std::string m_strTempPath;    // native path of the temporary file
  std::string m_strTargetPath;  // native path of the file it replaces
  bool m_bolPending = false;    // the temporary file exists and is ours to remove
  bool m_bolReplaceEntry = false;  // Windows: the target is a link replaced as an entry
};
