// Kept rows: entries that waited stay in the cache, marked, once their
// records are in the log, until a run that may confirm them finds those
// records there.
//
// The host writes a log record into its file as it writes everything else:
// it reaches the disk once the host writes its file out (at a checkpoint,
// at the last close of the file by any copy of the host), not when the
// mover's commit does. An entry captured in the host's current opening of
// its file shares the fate of the user's edit it logs: a power cut that
// takes its record takes the edit too. An entry that waited does not: its
// edit was saved long ago (in an earlier run, or before the file's last
// close), or the entry was passed over while its edit reached the disk.
// Such an entry, once its record is added, is not removed: its row is kept.
// Where that is decided: clsCacheMover::ReadBatch marks a batch entry to
// keep (stcBatchEntry::keep: a row captured before the opening began, at or
// below stcFileOpening::intKeepUpTo, one the opening passed over
// (clsCacheMover::PassedOver raises intKeepUpTo), an ended run's claim
// taken over), and ReadKeptBatch every kept row confirmed;
// clsCacheMover::Remove keeps what it marks (KeepSQL, CacheMover.cpp,
// beside the removal) rather than remove it. "Move Kept" then names the opening
// that keeps the row ("<run>#<opening>"), "Move ID" its record's audit ID,
// "Move Run" the run; none of them is written again by that run.
//
// A kept row waits for nothing: no count, answer, progress or vacuum's
// look takes it, whoever keeps it (kCacheWaits, CacheSchema.h). The
// roll-back of a record's deletion, which makes the record from the log,
// waits for the record's kept rows whose records the log lacks: it has
// them added again first where the run may confirm them, and refuses where
// it may not (CacheRecordKeptRows.cpp). Only the mover confirms kept rows:
// it looks the record up in the log by the claimed ID, removes the row when
// the record is there, and otherwise adds it under that ID and keeps the
// row again, under its own opening. A run may confirm a kept row only where
// every check of clsPluginVars::NoteConfirmableRows holds, made in this
// order at the run's first opening of the file (stcKeptConfirmation, in
// RunMemory.h):
// - the run is the first of the plug-in in its host process;
// - no other run of the plug-in may live, which may have the file open
//   (its host may not have written the file out yet);
// - no other host process that started the plug-in may live, as its record
//   in "Runs" tells (audit/structure/HostProcess.h): it may hold the file
//   open with its plug-in turned off;
// - per opening the file's kept rows name: its keeper is not this run, and,
//   for rows taken over from the file's old name or place (where the first
//   opening passed the checks above, and the records, judged again, name no
//   other live host), has ended (with the second check, the run's first
//   opening of the file thus began after the keeping run had ended);
// - the keeper's host process, where its record tells, no longer lives.
// The openings that pass are noted; those are the rows the run confirms,
// for its whole life. Every other kept row, its own among them (a file
// closed and opened again within one run is not known to be written out),
// it never reads. A record found missing is added again without a repeat
// check (it was written once), unless the row's capture is judged never to
// have reached its record (the cut took the edit too); the rows are
// confirmed in the order their entries were captured (row order), across
// every opening and run that kept them, so that the log takes them in that
// order whatever the order of their keepers. Until a row's record is in the
// log again, every run's repeat check counts the row in the history of its
// field (CacheKeptHistory.h), so that no change is dropped as a repeat of a
// value the cut took. The count of entries logged without a
// refused custom log field is made once, by the commit that first keeps
// the row.
//
// Where each step is:
// - clsPluginVars::NoteConfirmableRows (CacheKeptRows.cpp) notes the
//   openings, at the run's first opening of the file, and again for rows
//   StartupFile takes over from the file's old name or place
//   (clsPluginVars::TakeEntriesOfMovedFile, CacheWaiting.cpp);
// - clsCacheMover::CountTarget (CacheMoveTarget.cpp) lists them per kind
//   in the queue's memory (stcQueueMemory::mapToConfirm) when the queue is
//   counted;
// - clsCacheMover::ConfirmKeptRows (CacheMover.cpp), a step of
//   clsCacheMover::Run, confirms them before the rows that wait move, kind
//   by kind, with a reader of their own, XKeptReader (CacheKeptReader.h:
//   one position per opening, through the index by file name, merged by
//   row ID), whose rows clsCacheMover::ReadKeptBatch judges as the rows
//   that wait are judged; the reader keeps where it stopped and at whose
//   row, and why each opening went quiet (stcQueueMemory::stcToConfirm),
//   and the confirmation answers in one result (clsCacheMover::stcConfirmed:
//   per kind what it left, enumKeptLeft), from which
//   clsCacheMover::WaitBehindKeptRows keeps a kind's rows that wait from
//   moving in a call that has not read all of the kind's;
// - clsCacheMover::CommitDecisions keeps this run's own claim of an entry
//   that waited once its record is found in the log, and removes a kept
//   row confirmed; clsCacheMover::Remove keeps what it marks.
//
// The functions of a file's openings are defined in CacheKeptRows.cpp:
// clsPluginVars::EnsureFileOpening (begins an opening at a first use and
// notes what the run may confirm), BeginFileOpening (StartupFile),
// NotePassedOver and EndFileOpening (ShutdownFile).
#pragma once

#include <cstdint>
#include <string>

#include "audit/cache/CacheSchema.h"

struct sqlite3;
struct sqlite3_stmt;
struct stcKeptToken;

// The highest row ID a queue table has given (0: none); on failure the
// highest there is, so that every row is kept rather than none.
std::int64_t CacheHighestRow(sqlite3* db, enumCacheTable table);

// Whether the queues hold no row that waits, as far as the newest and the
// oldest rows of each tell (the vacuum's empty cache; a look of fixed cost).
bool CacheHoldsOnlyKeptRows(sqlite3* db);

// Binds an opening's token as "Move Kept" holds it (a text, or a blob).
int CacheBindKeptToken(sqlite3_stmt* statement, int position, const stcKeptToken& token);
