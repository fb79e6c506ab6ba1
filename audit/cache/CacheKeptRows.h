// Kept rows: entries that waited in the cache stay there, marked, once their
// records are in the log, until a later opening of their file finds those
// records there.
//
// The host writes a log record into its file as it writes everything else:
// it reaches the disk at the host's next checkpoint, not when the mover's
// commit does. An entry captured in the host's current opening of its file
// shares the fate of the user's edit it logs: a power cut that takes its
// record takes the edit too. An entry that waited does not: its edit was
// saved long ago (in an earlier run, or before the file's last close), or
// the entry was passed over while its edit reached the disk. Such an entry,
// once its record is added, is not removed: its row is kept, "Move Kept"
// naming the opening that keeps it ("<run>#<opening>"), "Move ID" its
// record's audit ID, "Move Run" the run (NULL once the run settles its
// entries at ShutdownFile). That opening never reads, writes, counts or
// removes it again: its reading starts past the kept rows at the head of
// each kind (stcQueueMemory::intKeptBelow), and every count, answer and
// progress leaves them out. Another copy of the host that lives passes over
// the rows it keeps, neither waiting for them nor telling of them.
//
// A later opening (after the host closed or lost the file) finds a kept row
// as a claim of a run that has ended, as an older version of the plug-in
// does too: it looks the record up in the log by the claimed ID, removes the
// row when the record is there, and otherwise adds it under that ID and keeps
// the row again. The count of entries logged without a refused custom log
// field is made once, by the commit that first keeps the row.
#pragma once

#include <cstdint>
#include <string>

#include "audit/cache/CacheSchema.h"

struct sqlite3;

// Keeps a row whose record was added: "Move Kept" gets the opening's token
// (?3) where the row still holds its claim (?1 its "ID", ?2 its "Move ID").
std::string CacheKeepSQL(enumCacheTable table);

// The highest row ID a queue table has given (0: none); on failure the
// highest there is, so that every row is kept rather than none.
std::int64_t CacheHighestRow(sqlite3* db, enumCacheTable table);

// Whether the queues hold no row but kept ones, as far as the newest and the
// oldest rows of each tell (the vacuum's empty cache; a look of fixed cost).
bool CacheHoldsOnlyKeptRows(sqlite3* db);
