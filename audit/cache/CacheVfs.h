// The cache's file layer: the system's own SQLite file layer (its default
// VFS) with one change. SQLite appends a commit to the write-ahead log as a
// header and a page per changed page, each a write call of its own; this
// layer holds the writes that follow one another in the log and hands them
// to the system as one write, at the latest when SQLite syncs the log (the
// cache syncs at every commit), reads it, or publishes the commit to other
// connections. A capture then costs the system one write and one sync
// instead of a dozen writes and a sync; what is on the disk when a capture
// answers is unchanged.
#pragma once

#include <cstdint>

// The layer's name for sqlite3_open_v2, registered on the first call; null
// when SQLite refused it, and the cache then opens with the default layer.
const char* CacheVfsName();

// For tests: a fault answered in place of the system's. Before the layer
// opens or reads a file it asks `fault` (null: none) with the call and the
// file's path; a code other than 0 (SQLITE_OK) is answered instead.
enum enumCacheFileCall { cfcOpen = 0, cfcRead = 1 };
void SetCacheFileFault(int (*fault)(enumCacheFileCall call, const char* path));

// The bytes the layer has read from the system and handed to it to write,
// over every file it opened (the caches' databases, their logs and
// journals), since the process loaded it. A benchmark counts what an
// operation costs the disk from the difference of two looks.
struct stcCacheFileBytes {
  std::uint64_t read = 0;
  std::uint64_t written = 0;
};
stcCacheFileBytes CacheFileBytes();
