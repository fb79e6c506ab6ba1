// The format of the audit cache "cache.db": one type of entry, its columns,
// the three tables that hold entries of the three kinds (the queues), the
// tables beside them that are no queues, and the statements made from them
// (the mover's claim and removal of a row are made from the read columns in
// CacheMover.cpp). Every table of the cache is declared here and nowhere
// else, and made by SetupCacheDB (CacheSetup.cpp).
//
// "ZQV Audit Log" holds one row per captured field value, "ZQV Access Log"
// one row per logged action, "ZQV Delete Log" one row per pending deletion of
// a record. "ID" is SQLite's row id, given with AUTOINCREMENT: an ID is never
// given twice in a table, also after the row that bore it was removed, so
// that nothing a run remembers of a removed row (a failure, a row set aside,
// a deletion seen) passes to a later row. A table of an older version, whose
// IDs SQLite gave anew after the highest row was removed, is rebuilt once with
// its rows and their IDs (CacheSetup.cpp). "Move ID" stays NULL until the mover
// claims the row for a move into the user's database, and "Move Run" names
// the run of the plug-in that claimed it (PluginRun.h); the captures never
// write them. "Move Kept" names the opening of the file that added the row's
// record ("<run>#<opening>") and keeps the row until a run that may confirm
// it finds that record in the log (CacheKeptRows.h); NULL on every other
// row. "File Path" is where the entry's file was when it was captured,
// "File ID" the identity kept inside that file (both NULL where not known,
// and in rows written before they existed): an entry moves only into a file
// at that path that holds that ID. Columns added in later versions come
// after the older ones, so that an older cache is completed by ALTER TABLE.
//
// The audit table's rows of a capture of Record or Init carry the capture's
// identity: "Capture ID", the ID its trigger text carries; "Capture Before",
// the ID the record's trigger held when it was captured (NULL when it held
// none); "Capture Found", a change's trigger text as it found it when that
// held no ID (NULL otherwise); "Capture Run", the run that captured it; and
// on the first row a capture wrote, "Capture Rows", how many it wrote (NULL
// on the others). The mover judges from them whether the change's write
// reached the record (CacheMoveChecks.h). "Record Timestamp" is no longer written: older
// versions kept the record's time stamp there, and rows that carry no
// capture ID move as captured.
//
// Each table has an index on ("File Name", "Move Kept", "ID"), so that the
// rows of one file name that wait (kCacheWaits) are found in cache order
// without reading those of the others or the rows kept, and the kept rows
// of one opening likewise.
// Path and ID stay out of it: every capture writes ten or more index entries,
// and the wider keys cost a capture more than the rare count of a file's rows
// (once per queue and run) gains from them. A second index, on ("File ID",
// "File Name", "File Path") of the rows that carry an ID, lets StartupFile
// find a file's entries captured under another name or at another path
// without reading other files' rows. The audit table has a third, on
// ("Capture Before", "Record ID", "Table ID") of each capture's first row
// (where "Capture Rows" is not NULL): a capture of many fields writes one entry
// into it. The mover's judgement of a capture looks up by it the captures that
// came after it (those that name it before them) and the other captures of its
// record made from the same state (the same "before", or none: a record's
// first capture, Init's), each of which reads the rows of one capture or one
// record, never the file's queue. It took the place of an index on "Capture
// Before" alone, of the captures that name one before them: where a cache
// made by an older version has that one, an opening drops it, since each
// capture paid for it (an older version that opens the cache makes it again).
// And two of the kept rows alone (where "Move Kept" is not NULL), for the
// repeat check's look at the kept rows of a change's key, whose records a
// power cut may have taken from the log (CacheKeptHistory.h): on ("File
// Name", "Field ID", "Record ID", "Host Timestamp") for a record's field,
// and on ("File Name", "Field ID", "Host Timestamp") for a global field,
// whose history runs across its records. Each is read in the look's order
// (host time, then the row), from the log's newest host time on, without
// reading the kept rows of other records or fields; a capture writes no
// entry into them. An older version's index of the kept rows ("ZQV Audit Log
// Kept by Field", on "File Name", "Field ID", "Table ID", "Record ID" and
// "Host Timestamp") is left where a cache has it, since an older version
// makes it again where it is missing; no look of this one reads it.
//
// Five tables are no queues (the mover never walks them for entries):
// - "ZQV File Places": per path at which StartupFile met a file, the identity
//   that file held ("File ID"); entries captured at a path where a file of
//   another identity was met since wait for their own file to be put back
//   there, and StartupFile says so. It keeps the paths met last.
// - "ZQV Runs": the runs of the plug-in that could not make their file in
//   "Runs" ("Run", their ID), each with the second it was last seen ("Seen"):
//   its sign of life (PluginRun.h), written and removed by that run.
// - "ZQV Refused Fields": the custom log fields whose names the host refused,
//   per file (its name, path and ID, as the queues' rows carry them; NULL
//   where not known), log table ("Log Table") and field ("Field Name"), with
//   the host's answer ("Reason"), so that a later run holds their entries and
//   tells of them before it asks the host again (CacheRefusals.cpp).
// - "ZQV Logged Without": per file (as above), base table and custom log
//   field that the host refused and that the table's choice no longer names,
//   how many entries were logged without its value ("Logged") and how many
//   were dropped as repeats ("Dropped"): written by the commit that removes
//   them (CacheMover.cpp), read and removed by the next answer that tells it.
// - "ZQV Cache Notices": what the user must be told of the cache itself (a
//   damaged or emptied cache made anew: what was recovered, where the old
//   file was kept), one notice a row, written into the new cache in the
//   commit that makes it (CacheRepair.cpp), so that no crash keeps the one
//   without the other. The next StartupFile, ShutdownFile or Init of any
//   file tells each and then removes it (CacheNotices.h).
// Each is made with a new cache, and made when missing at an opening: a cache
// without one is valid, and nothing is rebuilt for it.
//
// The repeat check's places are kept beside the cache, in a file of their own
// (kCacheNewestFileName, CacheNewestFile.h), whose size the cache's opening,
// its integrity check and its vacuum never pay for. Its one table, "ZQV
// Newest Logged", holds per queue (its file's name, path and ID, as the
// queues' rows carry them) and repeat key (a change's field, record and
// occurrences) the newest row of the key's history in the file's audit log
// that the repeat check found: its record ID ("Log Record") and "ID" ("Log
// ID"). The check reads from that row on, in this run or a later one
// (CacheMoveDecisions.cpp); the mover writes it after each commit of its
// decisions. Each write gives the row the next row ID, and rows more than
// kCacheNewestKept writes old are removed: a key whose place was not written
// again within that many writes has its history read whole once more. A row
// that already holds the highest row ID is written where it lies and keeps
// it (so a write of it counts for no other row's age): the row is the newest
// either way, and moving it would, where it stands alone on the table's last
// page, free that page and take a new one at every write (seven pages
// written in place of one, while one field of one record is changed again
// and again). An older cache that holds the table itself loses it at its
// opening.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/UniString.h"

enum enumCacheTable : int {
  ctAuditLog = 0,
  ctAccessLog = 1,
  ctDeleteLog = 2,
};

// Every table, in the order in which they are always handled.
constexpr enumCacheTable kCacheTables[] = {ctAuditLog, ctAccessLog, ctDeleteLog};

// Every column an entry may have; each table holds some of them.
enum enumCacheColumn : int {
  ccID,
  ccLocalTimestamp,
  ccHostTimestamp,
  ccUserName,
  ccAccountName,
  ccPrivilegeSet,
  ccAction,
  ccNotes,
  ccFieldName,
  ccFieldID,
  ccFieldType,
  ccFieldValue,
  ccRecordID,
  ccFileName,
  ccTableName,
  ccTableID,
  ccLayoutName,
  ccLayoutID,
  ccMachineAddress,
  ccCustomFields,
  ccMoveID,
  ccFilePath,
  ccRecordTimestamp,
  ccFileID,
  ccMoveRun,
  ccCaptureID,
  ccCaptureBefore,
  ccCaptureFound,
  ccCaptureRun,
  ccCaptureRows,
  ccMoveKept,
  ccColumnCount
};

struct stcCacheColumn {
  enumCacheColumn column;
  const char* name;
  const char* type;  // "INTEGER PRIMARY KEY" for "ID", else "INTEGER" or "TEXT"
};

struct stcCacheTableDef {
  const char* name;       // "ZQV Audit Log", ...
  const char* indexName;  // "ZQV Audit Log by File", ...
  const char* idIndexName;  // "ZQV Audit Log by File ID", ...
  const stcCacheColumn* columns;  // in definition order
  std::size_t columnCount;
};

// One index of a cache table: its name, its columns in order, and the rows it
// holds (empty: all).
struct stcCacheIndexDef {
  std::string name;
  std::vector<std::string> columns;
  std::string where;
};

const stcCacheTableDef& CacheTableDef(enumCacheTable table);
const char* CacheColumnName(enumCacheColumn column);

// One cached entry, of any kind: the values of its table's columns (a column
// the kind lacks, or a NULL, reads as empty or 0). The time stamps are
// clsDateTime seconds.
struct stcCacheEntry {
  enumCacheTable kind = ctAuditLog;
  std::int64_t id = 0;
  unsigned long localSeconds = 0, hostSeconds = 0;
  UniString user, account, privileges, action, notes;
  UniString fieldName, fieldType, fieldValue;
  long fieldID = 0;
  std::int64_t recordID = 0;
  UniString fileName, tableName;
  long tableID = 0;
  UniString layoutName;
  long layoutID = 0;
  UniString machine, custom, moveID, filePath, fileID, moveRun;
  // The opening that keeps the row after its record was added (empty: not
  // kept; CacheKeptRows.h).
  UniString moveKept;
  // The capture's identity (empty where NULL); hasCaptureFound: "Capture
  // Found" is not NULL.
  UniString captureID, captureBefore, captureFound, captureRun;
  bool hasCaptureFound = false;
};

// ---- Statements, each made from the table's columns ----
// CREATE TABLE "name" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, "Local
// Timestamp" INTEGER, ...); followed by a carriage return.
std::string CacheCreateTableSQL(enumCacheTable table);
// The same for a table of another name.
std::string CacheCreateTableSQL(enumCacheTable table, const std::string& name);
// The columns of each table's index by file name, in order.
const std::vector<std::string>& CacheIndexColumns();
// The table's indexes: by file name, by file ID, and for the audit table of
// the captures by the capture before and record, and the two of the kept rows
// by a change's key.
const std::vector<stcCacheIndexDef>& CacheIndexes(enumCacheTable table);
// Indexes of the table that older versions made and no look reads any
// longer: each costs every capture an entry, so an opening drops them.
const std::vector<std::string>& CacheRetiredIndexes(enumCacheTable table);
// CREATE INDEX IF NOT EXISTS "name" ON "table" (...) [WHERE ...]; followed by
// a carriage return: one index, or every index of a table in their order.
std::string CacheCreateIndexSQL(enumCacheTable table, const stcCacheIndexDef& index);
std::string CacheCreateIndexSQL(enumCacheTable table);
// The audit table's index of the captures by the capture each names as before
// it, record and occurrence; and the older index by the capture before alone.
inline constexpr char kCacheCaptureIndex[] = "ZQV Audit Log Captures by Before and Record";
inline constexpr char kCacheRetiredCaptureIndex[] = "ZQV Audit Log by Capture Before";
// The audit table's indexes of its kept rows by a change's key: of a
// record's field, and of a global field.
inline constexpr char kCacheKeptRecordIndex[] = "ZQV Audit Log Kept by Record";
inline constexpr char kCacheKeptFieldIndex[] = "ZQV Audit Log Kept by Field and Time";

// ---- The tables that are no queues ----
// The paths at which StartupFile met a file, and the most paths it keeps.
inline constexpr char kCachePlacesTable[] = "ZQV File Places";
inline constexpr int kCachePlacesKept = 1000;
// The runs without their file, and their signs of life.
inline constexpr char kCacheRunsTable[] = "ZQV Runs";
// The custom log fields the host refused, and the entries logged without
// them.
inline constexpr char kCacheRefusedTable[] = "ZQV Refused Fields";
inline constexpr char kCacheWithoutTable[] = "ZQV Logged Without";
// The notices kept for the user.
inline constexpr char kCacheNoticesTable[] = "ZQV Cache Notices";
// Each of them: its name and its columns, in parentheses as CREATE TABLE
// takes them.
struct stcCacheSideTable {
  const char* name;
  const char* columns;
};
extern const stcCacheSideTable kCacheSideTables[5];
// CREATE TABLE IF NOT EXISTS "name" (...); followed by a carriage return.
std::string CacheCreateSideTableSQL(const stcCacheSideTable& table);
// A whole new cache: every queue with its indexes, then the other tables.
std::string CacheCreateSchemaSQL();

// A run's sign of life in "ZQV Runs", the run's ID at ?1: written with the
// second at ?2, read (its "Seen"), removed.
std::string CacheRunSignWriteSQL();
std::string CacheRunSignReadSQL();
std::string CacheRunSignDropSQL();
// Every run that keeps a sign ("Run").
std::string CacheRunSignListSQL();

// ---- The repeat check's places, in their own file ----
// The newest logged rows, and the writes within which a row must be written
// again to stay.
inline constexpr char kCacheNewestTable[] = "ZQV Newest Logged";
inline constexpr int kCacheNewestKept = 50000;
extern const stcCacheSideTable kCacheNewestTableDef;
// A queue's kept places in "ZQV Newest Logged", the queue's file name, path
// and ID at ?1, ?2 and ?3: read, those whose key lies from ?4 on and below
// ?5 (each one's key, record ID and "ID"); written, of the key at ?4 (the
// record ID at ?5, "ID" at ?6: the row then takes the next row ID);
// written where the key's row is the newest (bound as the write; it keeps
// its row ID, and changes nothing where the row is not the newest);
// removed, of the key at ?4; and the removal of the rows more than
// kCacheNewestKept writes old.
std::string CacheNewestReadSQL();
std::string CacheNewestWriteSQL();
std::string CacheNewestRewriteSQL();
std::string CacheNewestDropSQL();
std::string CacheNewestPruneSQL();

// The rows of a file in "ZQV Refused Fields" and "ZQV Logged Without" (the
// file's name at ?1, its path at ?2 and ID at ?3, matched as the queues
// match theirs: a row that knows no path or ID matches any): read, and
// removed (the refusals; the counts by row ID at ?1). A refusal is written
// with ?1 to ?3 and the log table, field and reason at ?4 to ?6; a count
// with ?1 to ?3 and the base table, field, logged and dropped at ?4 to ?7.
std::string CacheRefusedReadSQL();
std::string CacheRefusedDropSQL();
std::string CacheRefusedWriteSQL();
std::string CacheWithoutReadSQL();
std::string CacheWithoutWriteSQL();
std::string CacheWithoutDropSQL();
// The kept notices: one added (its text at ?1: the row takes the next row
// ID), all read in the order kept ("ID", "Notice"), and one removed (its
// "ID" at ?1 and its text at ?2: a copy carried into a new cache under
// another ID keeps its text).
std::string CacheNoticeAddSQL();
std::string CacheNoticeReadSQL();
std::string CacheNoticeDropSQL();

// What a capture writes: every column but "ID", the claim's and the retired
// "Record Timestamp", in definition order. The insert binds them at positions 1, 2, ...; the update of a
// pending row the same, and the row's "ID" after them.
const std::vector<enumCacheColumn>& CacheWrittenColumns(enumCacheTable table);
std::string CacheInsertSQL(enumCacheTable table);
std::string CacheUpdateSQL(enumCacheTable table);
// The position of a written column in the insert and the update (1-based);
// 0 when the table does not hold it.
int CacheWrittenPosition(enumCacheTable table, enumCacheColumn column);

// What the mover reads of a row: every column but those that choose the
// queue ("File Name", "File Path", "File ID") and the retired "Record
// Timestamp", in definition order; and the
// statements that count and read one queue's rows (?1 file name, ?2 path, ?3
// ID; the read from the row ID ?4 on). The claim and the removal of a row
// name the row as it was read, and its claim (CacheMover.cpp).
const std::vector<enumCacheColumn>& CacheReadColumns(enumCacheTable table);
// Both take the rows that wait (CacheWaitingRows).
std::string CacheCountSQL(enumCacheTable table);
std::string CacheReadSQL(enumCacheTable table);
// The kept rows of one opening (its token ?5), for their confirmation
// (CacheKeptReader.h): their IDs from ?4 on, in row order, from the index by
// file name alone (?1; nothing sorted); and one of them (?4) read whole,
// where it is still the opening's and of the queue (?1 to ?3).
std::string CacheKeptIDsSQL(enumCacheTable table);
std::string CacheKeptReadSQL(enumCacheTable table);
// Where a read from a row ID on (?4 above) starts so as to pass the row
// `id`: the ID after it, but the highest ID itself for the highest ID there
// is, which no row follows (a crafted or damaged cache can hold it). A read
// from there meets that row alone again, never the queue's first rows; one
// that has just read it has read its last.
std::int64_t CacheRowAfter(std::int64_t id);

// A name in double quotes (the names of this format hold no double quote).
std::string CacheQuoted(const char* name);

// The rows of one file's queue, as the mover reads them: the file's name
// (?1), and its path (?2) and identity (?3) where the row knows them. A
// condition without WHERE or AND.
extern const char kCacheQueueRows[];
// Which rows of the queues wait: those not kept. A kept row's record is in
// the log already (CacheKeptRows.h), whoever keeps it: no count, answer,
// progress, held table's count or vacuum's look takes it, nor the
// roll-back's look at a record's entries that wait, and the mover reads it
// only to confirm it. (The roll-back of a deletion looks at the record's
// kept rows apart, for those whose records a power cut took from the log:
// CacheRecordKeptRows.cpp.) Every statement that looks at
// entries that wait says so with this condition (it is the second column of
// the index by file name, after the name, so that kept rows are not even
// read past).
// The capture look-ups of CacheMoveChecks.cpp leave it out on purpose: they
// ask which captures of a record happened, not which entries wait, and a
// kept row's capture is as much evidence of what reached the record as a
// waiting row's (without kept rows, a change replaced by a kept capture
// would be judged undecided and logged as captured, though it never was).
extern const char kCacheWaits[];
// The rows kept (not kCacheWaits), as the indexes of the audit table's kept
// rows hold them (a statement that would use one says so in these words).
extern const char kCacheKept[];
// kCacheQueueRows AND kCacheWaits: the rows of one file's queue that wait.
const std::string& CacheWaitingRows();
