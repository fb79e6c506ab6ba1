// Platform seam of the audit cache (posix/ or win/).
#pragma once

#include <string>

#include "files/XFileSpec.h"

// The platform's own path style: the cache database and the files beside it
// are opened by their paths in this style.
enumPathStyle CachePathStyle() noexcept;

// True when the folder at this path (the platform's own style, UTF-8) lies
// on another machine's disk, reached over the network. The write-ahead log
// keeps its index in memory shared between the processes of one machine,
// which is not shared between machines, so such a cache keeps the rollback
// journal. A folder whose kind cannot be told counts as local.
bool CacheFolderIsRemote(const std::string& folder) noexcept;

// Writes the folder's own entries (the names of what was made, renamed or
// removed in it) to the disk, so that a power cut cannot take them back;
// what the file system offers for that (posix/: fsync of the folder; win/:
// FlushFileBuffers of the folder, see the architecture map). False when the
// folder could not be synced; nothing else changes.
bool SyncCacheFolder(const std::string& folder) noexcept;

// Puts the file at `from` at the path `to`, in the same folder, only when no
// entry of that name is there: never over one, in one step that another
// process cannot come between.
enum enumCachePlacing {
  cpPlaced = 0,  // the file bears the new name now
  cpTaken = 1,   // an entry of that name was there: nothing changed
  cpFailed = 2,  // the system refused; nothing changed
};
enumCachePlacing PlaceCacheFile(const std::string& from, const std::string& to) noexcept;

// Whether a file is at the path (the platform's style, UTF-8): something is
// there (fpFound); nothing is, and its folder exists and can be read (fpGone);
// or that cannot be told: the folder is missing, cannot be read, or the path
// cannot be looked at (fpUnknown). A volume that is not mounted, or a share
// that cannot be reached, is fpUnknown, unless the folder it is mounted on
// stays behind, empty: then the path reads fpGone.
enum enumFilePresence { fpFound = 0, fpGone = 1, fpUnknown = 2 };
enumFilePresence CacheFilePresence(const std::string& path, const std::string& folder) noexcept;

// Whether a file that another connection or process holds open can be
// moved to another name (posix/: yes, and whoever holds it goes on with the
// moved file; win/: no, SQLite opens its files without FILE_SHARE_DELETE, so
// the move fails while anyone holds the file open).
bool CacheFileMovesWhileOpen() noexcept;
