// The repeat check's places in a file of their own beside the cache
// (kCacheNewestFileName, holding the one table "ZQV Newest Logged",
// CacheSchema.h).
//
// A place is only where a look-up of a key's history starts, and the look-up
// checks it against the log (CacheMoveDecisions.cpp): a place that is lost,
// stale or wrong costs that key one whole read of its history, never a wrong
// decision. So the places are kept apart from the cache's entries: the
// cache's opening never opens their file, the cache's integrity check and its
// vacuum never walk it, and the mover writes them in a transaction of their
// own after each commit of its decisions. The file is opened on a connection
// of its own by the mover's first look-up of a place in a run.
//
// Its journal: where the cache keeps the write-ahead log, the places keep one
// too, with synchronous=NORMAL (a power cut may take the last commits back,
// and never leaves the file damaged); where the cache keeps the rollback
// journal (its folder lies on another machine), so do the places, with a
// full sync at every commit. A lock of another process is waited for
// briefly only (kNewestBusyMilliseconds): the places are then passed over
// until the next call. A file that SQLite answers as damaged, that refuses
// writing or cannot be opened is removed with the files SQLite keeps beside
// it and made anew, with a Warning in the debug log; when that fails too, the
// run goes without places.
#pragma once

#include <sqlite3.h>

class clsPluginVars;

// How long a statement on the places waits for another process's lock.
inline constexpr int kNewestBusyMilliseconds = 50;

// The places' connection, opened (and the file made) when it is not open yet
// and the cache is; null when it cannot be had now: the file is locked by
// another process (tried again at the next call), or the run has given the
// places up.
sqlite3* OpenNewestPlaces(clsPluginVars& vars);

// A statement on the places' connection failed with `code`. A lock of
// another process leaves the connection as it is. A damaged file, or one that
// refuses writing, is closed and removed (made anew at the next opening);
// after any other failure (a file that another process removed or replaced
// under the connection, a table gone, a full disk, an I/O error) the
// connection is closed, and the next call opens the file again. Every
// statement on the connection is finalised by the caller first.
void NewestPlacesFailed(clsPluginVars& vars, int code);
