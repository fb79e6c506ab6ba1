// A run of the plug-in: one state object's life in one process, from the
// first opening of the cache until the object is deleted or the process ends.
//
// Several processes may share one cache (two copies of the host open at once
// for the same user). What one run leaves half done in the cache, a claim of
// an entry it is moving or a change whose write into its record may still be
// on its way, is a crash leftover only once that run has ended; while it
// lives, it finishes the work itself. So every run has an ID, which its
// claims and captures carry, and a small file of its own, "<ID>.run" in the
// folder "Runs" beside the cache, on which it holds an operating-system lock
// for its whole life: the system releases the lock when the process dies,
// however it dies.
//
// Whether another run has ended:
// - its file holds a lock: it lives;
// - its file is missing: it has ended (it removed its file at its end, or
//   another run found it ended and removed the file);
// - its file is there without a lock (a volume without locks): it lives while
//   the file has been touched within kRunSilenceSeconds (a live run touches
//   it at most once a minute), and counts as ended after that; the file is
//   then removed by whoever finds it so. A live run that stalled that long
//   and finds its file removed makes it again before its next claim, and
//   checks each claim before it adds a record for it (the other run may have
//   taken the claim over meanwhile);
// - a run that could not make its file at all ("Runs" cannot be made or
//   written, the disk is full) carries a mark in its ID ("nofile-" before the
//   32 digits), so that others do not take it for a run whose file was
//   removed; it keeps a sign of life in the cache itself instead, a row of
//   "ZQV Runs" renewed as the file would be touched, and others treat it as
//   a run without locks: alive while the sign is fresh, ended once it has
//   been silent kRunSilenceSeconds (its row is then removed). That table is
//   the cache's, declared and made with its other tables
//   (audit/cache/CacheSchema.h), which hands the run the statements on it.
// A run removes its own file (or its sign) at its end, locked or not.
//
// Whether a run has ended tells nothing of the host process it ran in: a
// host may turn its plug-in off and on with its files open and their
// records not yet written out (audit/structure/HostProcess.h). So a run
// also asks, once at its beginning, whether it is the first run of the
// plug-in in its host process, and leaves a record of that process,
// "<ID>.host" beside the run files, which its end leaves in place: a later
// run tells from it whether the process of a run that kept rows still
// lives, and whether any other host process that ran the plug-in (and may
// hold a file open with its plug-in turned off) still lives; it removes a
// record once its process is gone. The record is left at the plug-in's
// start, before any file or the cache is opened (LeaveHostRecord), so that
// a host that turns its plug-in off before it opens a file is seen too: the
// run's ID is chosen then, and the record follows it where Start gives it
// the mark of a run without its file. A record's text never changes: a run
// reads each at most once, and looks at each process the records name at
// most once per judgement.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "audit/structure/HostProcess.h"
#include "core/UniString.h"

inline constexpr unsigned long kRunSilenceSeconds = 10 * 60;

// Whether a run seen at `seen` (its file touched, its sign written; seconds
// since 1970) counts as seen within kRunSilenceSeconds of `now`, either way:
// a sign from further in the future than that is no sign of life either.
bool RunSignFresh(std::int64_t now, std::int64_t seen);

// ---- Platform seam (audit/structure/posix/, win/) ----
enum enumRunLock {
  rlTaken,        // the lock is this process's now
  rlBusy,         // another process holds it
  rlMissing,      // no file at that path (only when not asked to make one)
  rlUnsupported,  // the file is there (made when asked), but the volume has no such locks
  rlRefused,      // the file cannot be opened, or made
};
// Why the run's folder or file could not be had.
enum enumRunFault {
  rfNone,
  rfInTheWay,     // something that is no folder bears the folder's name
  rfNotWritable,  // the folder cannot be written
  rfFull,         // the disk, or the user's quota, is full
  rfOther,        // another error of the system (its code kept)
};
struct stcRunFault {
  enumRunFault kind = rfNone;
  long code = 0;  // the system's error number
};
// Opens the file (made when `create` says so and it is missing) and takes
// its exclusive lock without waiting; *handle receives the open file when
// the lock was taken. The lock is checked to be on the file that bears the
// path now (not on one removed meanwhile). *fault says why on rlRefused.
enumRunLock TakeRunLock(const std::string& path, bool create, std::intptr_t* handle, stcRunFault* fault) noexcept;
// Releases the lock and closes the file (a handle of -1: none); removes the
// file first when asked.
void ReleaseRunLock(std::intptr_t handle, const std::string& path, bool remove) noexcept;
// Seconds since 1970 of the file's last change; false when it cannot be read.
bool RunFileTouched(const std::string& path, std::int64_t* seconds) noexcept;
// Sets the file's last change to now, making the file when it is missing;
// false when it cannot be made.
bool TouchRunFile(const std::string& path) noexcept;
// The names of the files in the folder that end with `suffix` (".run",
// ".host").
void ListRunFiles(const std::string& folder, const char* suffix, std::map<std::string, bool>* names) noexcept;
// The small files beside the run files (the records of host processes):
// Writes a small file whole, in place of any file of that name, so that a
// reader finds the old text or the new one, never a part (written beside it
// under a name with ".new" added, then renamed); false when it cannot be.
bool WriteSmallFile(const std::string& path, const std::string& text) noexcept;
// Reads a small file whole (at most 4 KiB) without waiting: false when it
// cannot be read, is larger, or is anything but a regular file (a fifo, a
// device, a folder, a link).
bool ReadSmallFile(const std::string& path, std::string* text) noexcept;
// Removes a small file; true when it is gone (or was never there).
bool RemoveSmallFile(const std::string& path) noexcept;
// Gives a small file another name, in place of any file of that name (no
// room on the disk is needed); false when it cannot be.
bool RenameSmallFile(const std::string& from, const std::string& to) noexcept;
// The folder "Runs" in the cache's folder, made when it is missing: *folder
// receives its path with a separator at its end in every case; false (and
// *fault why) when it cannot be had.
bool MakeRunFolder(const std::string& cacheFolder, std::string* folder, stcRunFault* fault) noexcept;
// For a test build: the volume's faults from now on, in this process. Locks
// that always fail as on a volume without them (ENOLCK; on Windows
// ERROR_NOT_SUPPORTED), or run files that cannot be made for a full disk
// (ENOSPC; ERROR_DISK_FULL).
enum enumRunLockFault { rlfNone, rlfNoLocks, rlfNoSpace };
void SetRunLockFault(enumRunLockFault fault) noexcept;

// What is known of a run.
enum enumRunState {
  rsEnded,       // it has ended
  rsLives,       // it holds its lock, or it is this run
  rsSeenLately,  // no lock tells: it was seen within kRunSilenceSeconds (it may have ended since)
};

// The statements with which a run keeps its sign of life in the cache, each
// with a run's ID at ?1: `write` (the second at ?2), `read` (answers the
// second the sign was written), `drop`; and `list`, every sign's run.
struct stcRunSignSQL {
  std::string write, read, drop;
  std::string list;  // every run's ID that keeps a sign (no ?1)
};

class XPluginRun {
 public:
  XPluginRun() = default;
  ~XPluginRun() { End(); }
  XPluginRun(const XPluginRun&) = delete;
  XPluginRun& operator=(const XPluginRun&) = delete;

  // Asks whether this is the first run of the plug-in in its host process
  // (MarkHostProcess), at the run's beginning: once, before anything else of
  // the run; the answer is kept for the run's life.
  void AskHostProcess();
  // The run is known to be the first of the plug-in in its host process.
  bool FirstInHostProcess() const { return m_enuHostRun == hrFirst; }
  // Whether the host process of the run of that ID may still live, as its
  // record tells: false where it left none or one that cannot be read (the
  // run is judged by what else is known of it), true while the process
  // lives or the system will not answer for it. A record of a process found
  // gone is removed.
  bool HostProcessMayLive(const std::string& id);
  // A judgement of every record in "Runs": whether a host process other
  // than this one, which started the plug-in, may still live (its plug-in
  // may have been turned off while it holds a file open, or before it
  // opened one). True also where the records cannot be looked at (no
  // folder, a listing without this run's own record). Records of this
  // process are passed over without asking the system; records of
  // processes found gone are removed.
  bool OtherHostsMayLive();
  // Where the run finds the cache's connection (null while it is closed) and
  // the time (seconds since 1970); without them no sign is kept and the
  // system's clock is read.
  void Bind(std::function<sqlite3*()> cache, std::function<std::int64_t()> seconds);
  // At the plug-in's start, before any file or the cache is opened, once:
  // chooses the run's ID (`randomID`, 32 hexadecimal digits of random bits)
  // and leaves the record of its host process under it in the folder
  // "Runs" of the cache's folder (the platform's path style, UTF-8; "Runs"
  // made where missing). Nothing else in "Runs" is looked at. Where the
  // folder or the record cannot be had now, Start writes the record.
  void LeaveHostRecord(const std::string& cacheFolder, const std::string& randomID);
  // Starts the run in the cache's folder once: its ID (the one
  // LeaveHostRecord chose, else `randomID`), its file and its lock, or,
  // without a file, its mark and its sign (kept with `signs`); and the
  // record of its host process under the ID as the run keeps it: the one
  // left at the plug-in's start renamed where the ID took the mark, else
  // written now. Files of runs that have ended, and records of processes
  // that are gone, are removed on the way.
  void Start(const std::string& cacheFolder, const std::string& randomID, const stcRunSignSQL& signs);
  // Releases the lock and removes the run's file, or its sign; the record
  // of its host process stays.
  void End();
  bool Started() const { return !m_strID.empty(); }
  // The run's ID (UTF-8; empty before Start and after End).
  const std::string& ID() const { return m_strID; }
  // The run could not make its file, and keeps its sign in the cache.
  bool WithoutFile() const { return Started() && !m_bolHasFile; }
  // Keeps the run's sign of life fresh for those that cannot see its lock:
  // its file's time, or its sign in the cache; at most once a minute.
  void Touch();
  // Before a claim: a run without a lock whose file was removed (another run
  // took it for ended while it stalled) makes it again, and its sign is
  // renewed.
  void Renew();
  // What is known of the run of that ID (see above); the own run lives. An
  // empty ID (a claim of a version that named no run, or one settled by its
  // run) counts as ended. A run found ended loses its file or its sign.
  enumRunState StateOf(const std::string& id);
  // Whether any other run of the plug-in may live now, as the runs' files
  // and signs tell: one holds its lock, or was seen within
  // kRunSilenceSeconds, or the runs cannot be looked at (no folder, a
  // listing that fails, no cache for the signs). Runs found ended lose
  // their files or signs on the way.
  bool OtherRunsMayLive();
  // The line that tells the user this run has no file (what it could not
  // make, where, why, and what waits because of it); empty when it has one.
  UniString DescribeMissingFile() const;

 private:
  std::string FileOf(const std::string& id) const;
  std::string HostRecordOf(const std::string& id) const;
  // The files of "Runs" that end with `suffix` (".run", ".host"): the ID of
  // each run that has one, but `own`, handed to `judge` until it answers
  // true. True then, and where the folder cannot be listed: no folder, or
  // a listing without `own`'s file though `ownThere` says it is there.
  template <class Judge>
  bool AnyOtherRunFile(const char* suffix, const std::string& own, bool ownThere, Judge judge);
  // The same files, each run's ID but `own` handed to `visit` (none where
  // the folder cannot be listed).
  template <class Visit>
  void ForEachOtherRunFile(const char* suffix, const std::string& own, Visit visit);
  // The record of the run's host process under the run's ID (Start).
  void PlaceHostRecord();
  // This process as its records name it, read at the run's first need of it
  // (null: it cannot be read).
  const stcHostProcess* Self();
  // The host record of the run of that ID judged, within the judgement the
  // looks belong to (m_mapLooked): read once a run, its process looked at
  // once; removed when its process is gone. hlUnreadable where there is
  // none, or it cannot be read (tried again at the next judgement).
  enumHostLife JudgeHostRecordOf(const std::string& id);
  std::int64_t Seconds() const;
  // The run's own sign written; a run's sign read (false: it has none, or
  // it cannot be read), removed.
  bool WriteSign(sqlite3* db, std::int64_t seconds) const;
  bool ReadSign(sqlite3* db, const std::string& id, std::int64_t* seen) const;
  void DropSign(sqlite3* db, const std::string& id) const;

  std::function<sqlite3*()> m_fncCache;
  std::function<std::int64_t()> m_fncSeconds;
  stcRunSignSQL m_udtSigns;
  std::string m_strFolder;  // ".../ZQV Audit/Runs/"
  std::string m_strID;
  std::intptr_t m_intHandle = -1;
  bool m_bolHasFile = false;
  bool m_bolLocked = false;
  bool m_bolFolderFailed = false;  // the fault is the folder's, not the file's
  stcRunFault m_udtFault;
  std::int64_t m_lngTouched = 0;  // seconds since 1970
  bool m_bolTouched = false;
  sqlite3* m_udtSignedIn = nullptr;  // the connection the last sign went through
  enumHostRun m_enuHostRun = hrUnknown;
  bool m_bolHostAsked = false;
  stcHostProcess m_udtSelf;
  bool m_bolSelfRead = false;
  bool m_bolSelfKnown = false;
  // The run's ID as LeaveHostRecord chose it (empty: none yet), and the
  // path of the record of its host process where one was written (empty:
  // none).
  std::string m_strChosenID;
  std::string m_strRecord;
  // The host records read whole, by run ID (a record is written once, under
  // its run's ID, and never changed).
  std::map<std::string, std::string> m_mapHostRecords;
  // What the system said of each process ID in the current judgement: what
  // it saw, and the start time it gave.
  std::map<std::int64_t, std::pair<enumProcessSeen, std::int64_t>> m_mapLooked;
};

// The mark an ID of a run without its file begins with.
inline constexpr char kRunWithoutFileMark[] = "nofile-";
