// The workers of the file and folder functions: copy, move, rename, delete and
// measure a file, test that it exists; create, delete and test a folder; name
// a well-known folder; let the user choose a file or a folder.
//
// Each takes the named values that the file functions' callback gathered from
// the arguments (a missing value counts as empty) and answers one value for
// the host: a text, a number, or an error text "ERROR: " + function + ": " +
// reason. The checks run in the order each worker lists and the first that
// fails decides the answer; no file operation follows a failed check. Every
// path and name passes FileArguments before it is parsed.
//
// Links: what changes or removes an entry (delete, rename, move) acts on a
// symbolic link itself, whatever it points to; what reads (copy, size, the
// existence tests) reads through it as any program would, and a copy never
// writes through one.
//
// Paths in answers are full paths in the platform's native style.
#pragma once

#include "core/NamedValues.h"

// "Source", "Destination": "Copied " / "Moved " + source + " to " + destination.
clsSingleVar DoFileCopy(clsMultiVar* values);
clsSingleVar DoFileMove(clsMultiVar* values);
// "File", "NewName": "Renamed " + the file's path + " to " + the new name.
clsSingleVar DoFileRename(clsMultiVar* values);
// "File" / "Folder": path + " Deleted.".
clsSingleVar DoFileDelete(clsMultiVar* values);
clsSingleVar DoFileDeleteFolder(clsMultiVar* values);
// "Folder": path + " Created.", or "Folder already exists." (not an error).
clsSingleVar DoFileCreateFolder(clsMultiVar* values);
// "File" / "Folder": the number 1; a missing entry is an error, never 0.
clsSingleVar DoFileExists(clsMultiVar* values);
clsSingleVar DoFileFolderExists(clsMultiVar* values);
// "File": the size in bytes; above 2,147,483,647 as a float number (exact up
// to 2^53), so that no size wraps.
clsSingleVar DoFileSize(clsMultiVar* values);
// "Type": the path of a well-known folder, or the boot volume's name.
clsSingleVar DoFileGetPath(clsMultiVar* values);
// "StartPath", "Prompt": the chosen file's path (a cancel is an error), or the
// chosen folder's path with a trailing delimiter (a cancel answers empty).
// Not on a server or the web publishing engine.
clsSingleVar DoFileSelectFileWithDialog(clsMultiVar* values);
clsSingleVar DoFileSelectFolderWithDialog(clsMultiVar* values);
