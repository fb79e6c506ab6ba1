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

#include <sqlite3.h>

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

// ---- A cache file moved aside ----
// Another copy of the plug-in that salvages a damaged cache moves the file
// aside while this copy may still have it open; on POSIX systems the open
// connection goes on reading and writing the moved file, and SQLite does not
// tell (with the write-ahead log it never asks). A connection of the cache
// is watched once it is opened: CacheFileMoved asks the system whether the
// file at its path is still the one it has open (SQLITE_FCNTL_HAS_MOVED: one
// file-status call on POSIX systems), and the answer "moved" is remembered
// by the connection's file. On Windows a file that another process holds
// open cannot be moved, and the system's layer does not answer the question:
// the answer is always no there.

// Marks the connection's database file as the cache, whose moves are looked
// for; other files (the repeat check's places) are never asked about.
void WatchCacheFileMoves(sqlite3* db);
// Whether the watched connection's file is no longer the file at its path
// (moved aside, or removed): asked of the system unless found so before. A
// connection opened through another layer than this one is always asked.
bool CacheFileMoved(sqlite3* db);
// Whether an earlier CacheFileMoved found the connection's file moved;
// asks the system nothing (a connection opened through another layer is
// asked again).
bool CacheFileFoundMoved(sqlite3* db);
// For benchmarks: the question left out (off) or asked (on, the default),
// to measure what it costs a transaction.
void SetCacheMoveCheck(bool on);
