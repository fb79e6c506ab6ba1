// The two system-level steps of copy, move and rename on this build. Neither
// ever replaces an existing entry, also when one appears between the caller's
// check and the call: that race ends in EEXIST.
#pragma once

#include <string>

namespace FileTransfer {

// Gives the entry `from` the path `to` (renameat2 with RENAME_NOREPLACE; where
// the file system has no such rename, a hard link followed by removing the old
// name). Answers 0 or the errno: EEXIST when `to` is taken, EXDEV when the two
// lie on different file systems (or the file system keeps no hard links), so
// that a move copies instead.
int RenameNoReplace(const std::string& from, const std::string& to);

// The step of a copy that failed.
enum enumCopyStage {
  csNone = 0,
  csPreflight,  // the source could not be opened, or is no regular file
  csCatInfo,    // the source's status could not be read
  csCopy,       // creating, writing or closing the copy
};

// Copies the regular file `from` to the new entry `to`: its contents, its
// permission bits (with the owner where the caller may set it) and its access
// and modification times. The copy is created exclusively and is complete when
// this answers 0; on failure nothing is left at `to`. Answers 0 or the errno,
// with the failing step in *stage.
int CopyFile(const std::string& from, const std::string& to, enumCopyStage* stage);

// Makes the new entry `to` a symbolic link holding what the link `from`
// holds (never over an existing entry). Answers 0 or the errno.
int CopyLink(const std::string& from, const std::string& to);

}  // namespace FileTransfer
