// clsPluginVars: all the plug-in's run-time state about the user's database
// files, its audit IDs and its local cache, in one object reached through the
// global m_udtPluginVars (made by the shell at start-up, deleted at shutdown;
// null when it could not be made, and every operation that needs it then
// reports an error of its own).
//
// The per-file tree m_udtVars holds one array per loaded file, named by the
// file's name as "Get(FileName)" answers it:
//   "TableIDs"          list   occurrence name = occurrence ID, host order
//   "Tables"            array  one array per base table, named by its first
//                              occurrence, and aliases (text variables naming
//                              that first occurrence) for every occurrence ID
//                              and every further occurrence name
//   "LayoutIDs"         list   layout name = layout ID, host order
//   "SuspendRecord"     integer
//   "SuspendAccessLog"  integer
//   "LeftOut"           list   only when the model could not audit a table
//                              or some of its fields: one line per table
//                              naming them and why
// A base table's array: "FieldHash" (text), "SiblingIDs" (list),
// "FieldCount" (integer), "FieldIDs" and "FieldTypes" (lists of name = value,
// only when FieldCount > 0), "Sibling Relation" (text, only when its
// occurrences agree in every field and the table is audited: whether they
// are one base table or twins with records of their own, as far as the
// records read so far tell; see SiblingRelation) with "Sibling Pairs" (list,
// once a pair was asked), and, once read, "Prefs" (array).
//
// Every operation runs on the host's thread; the object has no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audit/structure/CaptureNotes.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginRun.h"
#include "audit/structure/RunMemory.h"
#include "audit/structure/ToldNotices.h"
#include "core/AnsiString.h"
#include "core/DateTime.h"
#include "core/MTRand.h"
#include "core/NamedValues.h"
#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXExprEnv.h"

struct sqlite3;
struct sqlite3_stmt;
class clsFuncDebug;

// What one of the plug-in's tables lacks for a write: the table itself, or
// some of its fields; and why it is not made now.
struct stcOwnTableLack {
  bool bolTable = false;     // the table is missing
  UniStringList ulstFields;  // the fields it lacks, when it is there
  bool bolOwnFields = false;  // one of those is one of the table's own fields, not a custom one
  // The host's reason for refusing the table or its own fields; empty: none
  // refused. (A custom field whose name it refused is told apart:
  // CustomFieldRefused.)
  UniString ustrRefusal;
  // The host's answer to the last try to add a custom field that failed
  // for another reason than its name (the plug-in tries again); empty: none.
  UniString ustrFieldFailure;
  bool IsEmpty() const { return !bolTable && ulstFields.IsEmpty(); }
};

// A base table whose entries wait while its choice in File Setup names a
// custom log field that the host refused: the table (its first occurrence's
// name), the field, the log table that refused it, and how many of the
// table's entries wait (counted by a drain; 0 when not counted).
struct stcRefusedFieldWait {
  UniString ustrTable;
  UniString ustrField;
  bool bolAccessLog = false;
  long intWaiting = 0;
};

// How a write finds one of the plug-in's tables.
enum enumOwnTableState {
  otsReady,    // complete: write
  otsChanged,  // made, completed or queued now (or tried): write nothing in this call
  otsWaiting,  // something is missing and is not made now (see the lack)
};

// What a look at one of the plug-in's tables may do about what it lacks.
enum enumOwnTableMode {
  otmMake,   // make it at once (idle time)
  otmQueue,  // queue the changes for idle time (Init), asking again for what was refused
  otmLook,   // change nothing (a drain): only ask the host whether it is complete now
};

// What one ProcessCache call did, for the callers that drain the cache.
struct stcCacheMoveReport {
  bool bolMoved = false;  // an item was written into the log or dropped
  // Kept rows were confirmed (CacheKeptRows.h): no entry moved, but the
  // entries that wait behind them have come nearer, which a drain counts as
  // progress.
  bool bolConfirmed = false;
  long intMoved = 0;      // the items written or dropped
  // Rows of the file set aside for this run: rows that wait, and, in a
  // drain, kept rows whose records could not be added again, while they
  // are still kept so (KeptRowsSetAside).
  long intSetAside = 0;
  UniString ustrError;    // the call's error text, empty without one
  // A drain found a log table missing: the entries of the file that wait
  // until idle time makes it, for "ZQV Audit Log" (changes and deletions)
  // and for "ZQV Access Log" (actions).
  long intWaitingForAuditLog = 0;
  long intWaitingForAccessLog = 0;
  // What each of the two tables lacks for them.
  stcOwnTableLack udtAuditLogLack, udtAccessLogLack;
  // Nothing could move because another live copy of the host is moving or
  // writing the first of the file's entries: the entries that wait for it;
  // and whether a copy waited for may have ended since it was last seen (no
  // lock tells that it lives: its entries move ten minutes after its end).
  long intWaitingForAnotherRun = 0;
  bool bolWaitMayHaveEnded = false;
  // The base tables whose entries wait for a custom log field the host
  // refused, while their choice names it (a drain counts their entries).
  std::vector<stcRefusedFieldWait> vecRefusedWaits;
};

// The last capture whose write the mover judged: its entries share the
// record, so the record is read once per capture.
struct stcKeptCheck {
  std::string strCapture;  // the capture's ID; empty: none judged
  int intVerdict = 0;      // what the judgement found (CacheMoveChecks.h)
  UniString ustrWhy;       // why it is not logged, for the debug log
};

// Where and when a capture happened, beyond the values every cache row keeps.
struct stcCaptureOrigin {
  // The file's "Get(FilePath)" at the capture; empty when not known. An
  // entry moves only into the file at the path it was captured in.
  UniString ustrFilePath;
  // The identity kept inside the file (its "ZQV Audit File" record); empty
  // when not known. An entry that has one moves only into a file that holds
  // the same.
  UniString ustrFileID;
  // A capture of Record or Init: its ID (NewCaptureID), carried by the
  // trigger text it answers, and the ID the record's trigger held when it
  // was made (empty when it held none); the rows keep both and the run. A
  // change whose trigger held no ID keeps the text it found (bolKeepsFound).
  // Empty for the other captures.
  UniString ustrCaptureID;
  UniString ustrBeforeID;
  bool bolKeepsFound = false;
  UniString ustrFound;
};

// How occurrences of one base table's group relate, as far as their records
// tell (see clsPluginVars::SiblingRelation).
enum class enumSiblingRelation { oneTable, twins, undecided };
// The relation of the whole group as its array holds it under "Sibling
// Relation" ("One Table": every occurrence shown to be one table; "Twins":
// at least two shown apart; "Undecided": neither yet; without one: one
// table). The load stores "Undecided" for every audited group of alike
// occurrences; SiblingRelation keeps it up to date.
enumSiblingRelation StoredSiblingRelation(clsMultiVar& table);
void StoreSiblingRelation(clsMultiVar& table, enumSiblingRelation relation);

// What a forced load of a file's model keeps of the branch it replaces (and
// of anything waiting for the file since its branch was dropped): nothing,
// the table preferences marked "_Dirty", or those and both suspension flags.
enum enumReloadKeep {
  rkNothing = 0,
  rkDirtyPrefs = 1,
  rkDirtyPrefsAndSuspensions = 2,
};

class clsPluginVars {
 public:
  clsPluginVars();
  ~clsPluginVars();
  clsPluginVars(const clsPluginVars&) = delete;
  clsPluginVars& operator=(const clsPluginVars&) = delete;

  // ---- State ---------------------------------------------------------------
  MTRand m_udtRandom;                  // random numbers for GenerateID
  clsMultiVar m_udtVars;               // the per-file variable tree
  AnsiString m_astrMachineAddress;     // bound into every cache row
  AnsiString m_astrIDTag;              // middle part of the audit IDs
  sqlite3* m_udtCacheDB;               // the open cache database, or null
  // The cache's journal (audit/cache/CacheJournal.cpp): a write-ahead log,
  // or the rollback journal where the log cannot serve; the log's frames
  // after the last commit, and whether all of them are in the database file.
  bool m_bolCacheWal = false;
  int m_intCacheWalFrames = 0;
  bool m_bolCacheWalCheckpointed = true;
  sqlite3_stmt* stmtAddToAuditCache;
  sqlite3_stmt* stmtCountAuditCacheForFile;
  sqlite3_stmt* stmtGetAuditCacheItem;
  sqlite3_stmt* stmtRemoveAuditCacheItem;
  sqlite3_stmt* stmtAddToAccessCache;
  sqlite3_stmt* stmtCountAccessCacheForFile;
  sqlite3_stmt* stmtGetAccessCacheItem;
  sqlite3_stmt* stmtRemoveAccessCacheItem;
  sqlite3_stmt* stmtCheckDeleteCache;
  sqlite3_stmt* stmtUpdateDeleteCache;
  sqlite3_stmt* stmtAddToDeleteCache;
  sqlite3_stmt* stmtCountDeleteCacheForFile;
  sqlite3_stmt* stmtGetDeleteCacheItem;
  sqlite3_stmt* stmtRemoveDeleteCacheItem;
  sqlite3_stmt* stmtClaimAuditCacheItem;  // the mover's claims ("Move ID")
  sqlite3_stmt* stmtClaimAccessCacheItem;
  sqlite3_stmt* stmtClaimDeleteCacheItem;
  int m_intCacheItemsProcessed;
  bool m_bolVacuumPending;
  // The repeat check's places, a file of their own beside the cache, on a
  // connection of their own: opened by the mover's first look-up of a place,
  // and given up for the run when the file can be neither opened nor made
  // anew (audit/cache/CacheNewestFile.cpp).
  sqlite3* m_udtNewestDB = nullptr;
  bool m_bolNewestGivenUp = false;
  UniStringList* m_ulstDirtyPrefsFiles;  // files whose table preferences wait to be saved
  // This run of the plug-in: its ID, carried by its claims, and the lock
  // that tells other processes it lives (started with the cache; the record
  // of its host process left at the plug-in's start, LeaveHostRecord).
  XPluginRun m_udtRun;
  // The changes whose capture failed, and a roll-back's write under way
  // (audit/structure/CaptureNotes.h).
  XCaptureNotes m_udtCaptureNotes;
  // What the last answers told of the cache's notices and counts, removed
  // from the cache at the plug-in's next call (audit/structure/ToldNotices.h).
  stcToldNotices m_udtToldNotices;

  // ---- Audit IDs and look-ups (PluginVars.cpp, Lookups.cpp) -----------------
  // Local time "YYYYMMDDhhmmss", ".", the hexadecimal digits of the ID tag,
  // ".", a random 32-bit number of at least six digits. Never fails.
  UniString GenerateID();
  // A capture's ID, unique across runs and machines: the run's ID, "-" and
  // the capture's number in the run; it opens the cache, which starts the
  // run, when that is not open yet. Empty when the cache cannot be opened
  // (the capture then fails). (audit/cache/CacheCapture.cpp)
  UniString NewCaptureID();
  // Error text, empty on success; the output (may be null) receives a copy of
  // the base table's "SiblingIDs".
  UniString GetSiblingIDs(UniString fileName, UniString table, UniStringList* siblingIDs);
  bool CheckForTable(UniString fileName, UniString table);
  bool CheckForField(UniString fileName, UniString table, UniString field);
  // Removes from the list every name the table lacks.
  void CheckForFields(UniString fileName, UniString table, UniStringList* fields);
  // Fills the output with the table's field names, optionally without
  // calculation and summary fields.
  void GetFieldList(UniString fileName, UniString table, UniStringList* fields, bool skipCalcsAndSummaries);
  // The lines of the loaded file's "LeftOut": the tables and fields its
  // model could not audit and why, joined by returns; empty when none.
  UniString DescribeLeftOut(const UniString& fileName);

  // ---- A file's model (LoadModel.cpp) ---------------------------------------
  // Builds the file's branch from three host calculations in the caller's
  // environment. Without force a loaded file is left alone. keep says what a
  // forced load carries over from the branch it replaces.
  UniString LoadCurrentFile(const fmx::ExprEnv& environment, UniString fileName, bool force,
                            enumReloadKeep keep = rkNothing);

  // ---- How alike occurrences relate (Siblings.cpp) ---------------------------
  // The one question about two occurrences alike in every field, asked of
  // the host now from one record, read by its ID through each of them (a
  // bounded read, whatever the tables' sizes): the same record through both,
  // with a trigger, shows one base table; a record that one shows and the
  // other does not show alike shows twins (a table copied with records of
  // its own); a record that neither shows, or that has no trigger, or a
  // failed read, tells nothing (undecided).
  static enumSiblingRelation AskSiblingRelation(const fmx::ExprEnv& environment, const UniString& first,
                                                const UniString& further, std::int64_t recordID,
                                                clsFuncDebug& trace);
  // How two occurrences of a base table's group (its array in the file's
  // "Tables", the occurrences by ID) relate. What earlier questions showed
  // is kept in the group's array until the next load (a pair known through
  // a third occurrence included); a pair not known yet is asked from the
  // record given, once per record, and a decision kept. The load reads no
  // record, so it leaves every audited group of alike occurrences undecided;
  // the decision is made when a caller needs it, from the record it has.
  // What a caller does with a pair that is not one table is its own choice,
  // each to the safe side of what it does:
  //  - the mover's repeat check reads the history logged under the entry's
  //    own occurrence and under those shown to be one table with it (at
  //    worst a value is logged twice, never is a change dropped for a value
  //    of another table);
  //  - Init audits every occurrence of a group not known to be one table on
  //    its own, reading only the stored relation (it writes the triggers
  //    that a later question reads), and a true sibling's records are found
  //    audited already;
  //  - RollBack of a deletion asks each further occurrence on its own, from
  //    the deleted record's ID, and copies the history of an occurrence that
  //    still cannot be told apart (a restored record without its history
  //    loses what the user can never get back; a copied twin's rows are
  //    named in the debug log).
  enumSiblingRelation SiblingRelation(const fmx::ExprEnv& environment, const UniString& fileName,
                                      clsMultiVar& table, const UniString& occurrenceID, const UniString& otherID,
                                      std::int64_t recordID);
  // The IDs of the occurrences whose history is the occurrence's own: the
  // occurrence and every other one of its group shown to be one table with
  // it (SiblingRelation, from the record given), in the order of the group's
  // "SiblingIDs", so that occurrences of one table get the same list. An
  // occurrence that is not in its group's "SiblingIDs" gets itself alone.
  void OneTableWith(const fmx::ExprEnv& environment, const UniString& fileName, clsMultiVar& table,
                    const UniString& occurrenceID, std::int64_t recordID, UniStringList* ids);

  // ---- Table preferences ----------------------------------------------------
  UniString LoadTablePrefs(const fmx::ExprEnv& environment, UniString fileName, UniString table);
  bool SaveTablePrefs(const fmx::ExprEnv& environment);

  // ---- The plug-in's own tables (OwnTables.cpp) -----------------------------
  // True when the table was created or completed (or that was tried); the
  // caller then writes nothing in this call.
  bool MaybeSetupAuditLogTable(const fmx::ExprEnv& environment, UniString fileName, UniStringList* customFields,
                               bool immediate);
  bool MaybeSetupAccessLogTable(const fmx::ExprEnv& environment, UniString fileName, UniStringList* customFields,
                                bool immediate);
  bool MaybeSetupPrefsTable(const fmx::ExprEnv& environment, UniString fileName, bool immediate);
  bool MaybeSetupFileIDTable(const fmx::ExprEnv& environment, UniString fileName, bool immediate);
  // A log table ("ZQV Access Log", or "ZQV Audit Log") as entries with these
  // custom-field lines need it (null: none), and what it lacks (`lack` may
  // be null). Where the model lacks something, the host's catalogue decides:
  // asked once per load of the model, and again at the next look after a
  // queued change of the table ran, after Init or ShutdownFile asked for it
  // (LookAtOwnTablesAgain), and, while something waits, once a minute. A
  // table or field the host shows and the model lacks (another client made
  // it) has the model loaded anew. A missing table is made with its own
  // fields, and each custom field is asked for on its own after it.
  enumOwnTableState CheckLogTable(const fmx::ExprEnv& environment, UniString fileName, bool accessLog,
                                  const UniStringList* customFields, enumOwnTableMode mode,
                                  stcOwnTableLack* lack);
  // After a write into a log table failed: whether the host shows the table
  // lacking a field the write needs (the model said it was there; the model
  // is loaded anew). Asks the host.
  bool LogTableLacksField(const fmx::ExprEnv& environment, const UniString& fileName, bool accessLog,
                          const UniStringList* customFields);
  // A move found everything of the file's queue waiting for a log table
  // (`accessLog`: "ZQV Access Log") with `pending` entries that could move;
  // and whether that still holds: the same count, the host's answer about
  // the table kept and not a minute old, and no queued change of the table
  // run since. While it holds, idle time need not ask the host anything.
  void NoteQueueWaitsForLogTable(const UniString& fileName, bool accessLog, long pending);
  bool QueueWaitsForLogTable(const UniString& fileName, long pending);
  // The next look at the file's own tables asks the host; with retryRefused,
  // what the host refused is asked for again too (the file opens, or Init).
  void LookAtOwnTablesAgain(const UniString& fileName, bool retryRefused);
  // ---- Custom log fields the host refused (OwnTables.cpp) ----
  // A custom field's name the host refuses (a real host refuses other names
  // than the emulated one) never keeps a log table or another field from
  // being made: each custom field is asked for on its own. The entries that
  // name it wait while their table's choice in File Setup names it, and so
  // do all entries of that base table after them (their order decides what
  // repeats); once no choice of their table names it, they move without
  // that value. Only an answer that refuses the name itself counts
  // (RefusesName, hostdata/FMError.h); a field that could not be added for
  // another reason keeps its entries waiting for it, and is asked for again.
  // The refusals are kept in the cache for later runs (ReadKeptRefusals).
  //
  // Whether the host refused the name of the custom log field for a log
  // table in this file ("ZQV Access Log" with accessLog, else "ZQV Audit
  // Log"), with its reason (may be null). A name refused for either log
  // table counts for both. A refusal that this table met and is to ask for
  // again at the next chance (the file was opened again) counts only with
  // evenIfAskedAgain; one the other table met always counts. How the
  // tables' queued changes ended is learnt first.
  bool CustomFieldRefused(const UniString& fileName, bool accessLog, const UniString& field, bool evenIfAskedAgain,
                          UniString* reason);
  // Whether the choice of the base table of an occurrence (found by its ID,
  // else by its name) names a custom log field; its preferences are loaded
  // when they are not yet. An occurrence the model does not know chooses
  // nothing.
  bool ChoiceNamesCustomField(const fmx::ExprEnv& environment, const UniString& fileName, long occurrenceID,
                              const UniString& occurrenceName, const UniString& field);
  // Whether any base table's choice in the file names the custom log field
  // (the preferences loaded where they are not yet).
  bool AnyChoiceNamesCustomField(const fmx::ExprEnv& environment, const UniString& fileName,
                                 const UniString& field);
  // One line per custom log field whose name the host refused in this file
  // and base table whose choice names it: the field, the table, how many of
  // the table's entries wait, what to do and the host's answer. The entries
  // that wait are the drain's counts (`waiting`; a table not among them: its
  // entries wait, none counted), or, without them, counted now by
  // `countEntries` over the table's occurrence IDs (a table none of whose
  // entries waits is then not told). Empty when there is none.
  using tEntryCounter = std::function<long(const std::set<long>& occurrenceIDs)>;
  UniString DescribeRefusedCustomFields(const fmx::ExprEnv& environment, const UniString& fileName,
                                        const std::vector<stcRefusedFieldWait>* waiting,
                                        const tEntryCounter& countEntries = nullptr);
  // ---- Refusals and notices kept in the cache (audit/cache/CacheRefusals.cpp) ----
  // The custom log fields whose names the host refused in the environment's
  // file, as the cache keeps them (the file's name, path and ID, the log
  // table, the field and the host's reason), read into this run's memory
  // once per run and file (a refusal this run learnt first stays), so that
  // the run holds their entries and tells of them from its first answer.
  void ReadKeptRefusals(const fmx::ExprEnv& environment, const UniString& fileName);
  // Writes the file's refusals into the cache where they differ from what
  // it holds: a refusal the host has since made good (the field was added)
  // goes, and so does one that no choice names once no cached entry of the
  // file names it either (with settle: the answers of StartupFile,
  // ShutdownFile and Init look at the choices; the mover does not).
  void KeepRefusals(const fmx::ExprEnv& environment, const UniString& fileName, bool settle);
  void KeepRefusals(const UniString& fileName, const UniString& filePath, const UniString& fileID);
  // Entries moved without a refused custom log field that their table's
  // choice no longer names are counted in the cache by the commit that
  // removes them (CacheMover.cpp). The lines that tell the counts of the
  // environment's file (one per base table and field; empty when none), and
  // the rows they came from, which are removed at the plug-in's next call
  // (m_udtToldNotices): a stop in between tells them again. Rows told and not
  // yet removed are passed over.
  UniString TellLoggedWithout(const fmx::ExprEnv& environment, const UniString& fileName,
                              std::vector<std::int64_t>* told);
  // The entries of a queue (the file's name, path and ID) captured in the
  // occurrences given, of every kind, or of one kind (enumCacheTable).
  long CountQueueEntries(const UniString& fileName, const UniString& filePath, const UniString& fileID,
                         const std::set<long>& occurrenceIDs, int kind = -1);
  // A record's cached changes and deletions (its ID under any of the
  // occurrences given) that may move into the file at that path holding
  // that ID (the mover's queue): how many, and the newest row of each kind.
  // An error text where the cache cannot be read, or is not open.
  struct stcRecordEntries {
    long intCount = 0;
    std::int64_t intLast[3] = {0, 0, 0};  // by cache table kind; 0: none
  };
  UniString CachedRecordEntries(const UniString& fileName, const UniString& filePath, const UniString& fileID,
                                std::int64_t recordID, const UniStringList& tableIDs, stcRecordEntries* entries);
  // Whether that queue still holds a row of a kind up to the newest of the
  // record's rows of that kind (the drain has not passed them yet); true
  // where the cache cannot tell (not open, or a look that fails).
  bool QueueHoldsRowsUpTo(const UniString& fileName, const UniString& filePath, const UniString& fileID,
                          const stcRecordEntries& entries);
  // The cached entries that failed to move into the file at that path
  // holding that ID, and those set aside, are tried again as if they had
  // never failed (the file opens again).
  void TryFailedEntriesAgain(const UniString& fileName, const UniString& filePath, const UniString& fileID);
  // The kept rows of that queue that this run set aside, their records not
  // added again (audit/cache/CacheKeptRows.h), that the cache still holds
  // as they were kept then: of every record, or (a record ID not 0) of the
  // changes and deletions of that record under any of the occurrences
  // given. A row gone from the cache, or kept anew, was added again (or
  // found in the log) by another run and is forgotten. A look that fails
  // counts the row, and so does every row remembered while the cache is not
  // open. (audit/cache/CacheMoveTarget.cpp)
  long KeptRowsSetAside(const UniString& fileName, const UniString& filePath, const UniString& fileID,
                        std::int64_t recordID = 0, const UniStringList* tableIDs = nullptr);
  // A record's kept changes in that queue whose records the environment's
  // log lacks (a power cut took them; audit/cache/CacheKeptRows.h): of
  // every field captured through the record under any of the occurrences
  // given, not this run's own, not set aside (KeptRowsSetAside counts
  // those), and neither lacking what a record needs nor judged never
  // written. Those this run may confirm are listed with the opening that
  // keeps them, as found (a drain adds their records again); those it may
  // not are counted (they wait for a start of the host that may). Begins
  // the file's opening where no StartupFile did (it notes which kept rows
  // the run may confirm). An error text where the cache or the log cannot
  // tell, or the cache is not open. (audit/cache/CacheRecordKeptRows.cpp)
  struct stcMissingKeptRows {
    std::vector<std::pair<std::int64_t, stcKeptToken>> vecConfirmable;  // row and "Move Kept"
    long intUnconfirmable = 0;
  };
  UniString MissingKeptRows(const fmx::ExprEnv& environment, const UniString& fileName, const UniString& filePath,
                            const UniString& fileID, std::int64_t recordID, const UniStringList& tableIDs,
                            stcMissingKeptRows* rows);
  // Of the rows MissingKeptRows listed as this run's to confirm, those the
  // cache still keeps as they were found and the run has not set aside: a
  // row confirmed is gone, or kept anew by this run with its record in the
  // log. A look that fails counts the row. Reads the cache alone.
  long MissingKeptRowsLeft(const UniString& fileName, const UniString& filePath, const UniString& fileID,
                           const stcMissingKeptRows& rows);
  // The custom log fields that the file's cached entries for a log table
  // name ("ZQV Access Log", or "ZQV Audit Log" for changes and deletions), in
  // the order they were first captured, as custom-field lines ("name=");
  // an error text.
  UniString CachedCustomFieldNames(const UniString& fileName, bool accessLog, UniStringList* names);

  // ---- The file's identity (FileIdentity.cpp) --------------------------------
  // A random 128-bit ID, as 32 hexadecimal digits, kept in the one record of
  // the plug-in's table "ZQV Audit File" inside the user's file. A copy of
  // the file holds the same ID, so an entry's file is told by its ID together
  // with its path.
  //
  // The environment's file's ID as the file holds it now (the first record
  // with one); empty, with no error, when the file has none or its model
  // lists no such table. Only reads.
  UniString ReadFileID(const fmx::ExprEnv& environment, const UniString& fileName, UniString* id);
  // Makes sure the environment's file has an ID: the table is created when
  // missing (immediate schema change, model reloaded: *schemaChanged, and the
  // caller writes nothing in this call), else a record with a new ID is
  // added when none holds one. Never called inside a capture.
  UniString EnsureFileID(const fmx::ExprEnv& environment, const UniString& fileName, UniString* id,
                         bool* schemaChanged);
  // The ID a capture records: the one kept for the file when it was read at
  // the same path, else read now and kept. A kept ID belongs to one opening
  // of one file and must never be given to another: it is forgotten whenever
  // the file's model is loaded again or dropped (StartupFile, in the file's
  // opening script, loads it anew), by ShutdownFile (the closing script),
  // and replaced whenever the mover reads another ID for the file (it reads
  // the front file's ID before every move); a capture at another path than
  // the one it was read at reads it anew.
  UniString CaptureFileID(const fmx::ExprEnv& environment, const UniString& fileName, const UniString& filePath);
  // The ID kept for the file when it was read at that path; false when none.
  bool KeptFileID(const UniString& fileName, const UniString& filePath, UniString* id) const;
  void KeepFileID(const UniString& fileName, const UniString& filePath, const UniString& id);
  void ForgetFileID(const UniString& fileName);

  // ---- The audit cache (audit/cache/) -----------------------------------------
  // Record IDs travel as 64-bit numbers: the host's IDs may pass 2^31, and
  // `long` has 32 bits on some platforms.
  UniString SetupCacheDB();
  // At the plug-in's start, once the state object is made and before any
  // file or the cache is opened: the run's ID is chosen and the record of
  // its host process left in the cache's folder (XPluginRun::LeaveHostRecord),
  // so that every host process that started the plug-in holds off other
  // runs' confirmation of kept rows while it lives, whether or not it opens
  // a file. Where the folder cannot be had now, the first opening of the
  // cache writes the record. Never throws.
  void LeaveHostRecord() noexcept;
  UniString AddToAuditCache(clsSingleVar* record, const AnsiString& localTimestamp, const AnsiString& hostTimestamp,
                            const AnsiString& userName, const AnsiString& accountName,
                            const AnsiString& privilegeSet, std::int64_t recordID, const AnsiString& action,
                            const AnsiString& fileName, const AnsiString& tableName, long tableID,
                            const AnsiString& layoutName, long layoutID, UniStringList* customFields,
                            UniStringList* fieldIDs, UniStringList* fieldTypes,
                            const stcCaptureOrigin* origin = nullptr);
  UniString AddToAccessCache(const AnsiString& localTimestamp, const AnsiString& hostTimestamp,
                             const AnsiString& userName, const AnsiString& accountName,
                             const AnsiString& privilegeSet, std::int64_t recordID, const AnsiString& action,
                             const AnsiString& notes, const AnsiString& fileName, const AnsiString& tableName,
                             long tableID, const AnsiString& layoutName, long layoutID,
                             UniStringList* customFields, const stcCaptureOrigin* origin = nullptr);
  UniString AddToDeleteCache(const AnsiString& localTimestamp, const AnsiString& hostTimestamp,
                             const AnsiString& userName, const AnsiString& accountName,
                             const AnsiString& privilegeSet, std::int64_t recordID, const AnsiString& action,
                             const AnsiString& fileName, const AnsiString& tableName, long tableID,
                             const AnsiString& layoutName, long layoutID, UniStringList* customFields,
                             const stcCaptureOrigin* origin = nullptr);
  // Moves a batch of cached entries of the environment's file into its log
  // tables (idle: for a few milliseconds; draining, with tablesMustExist: for
  // a tenth of a second). Answers the number of that file's entries that
  // could move when the call began (set-aside rows left out), those of this
  // call included; 0 only when no entry of the file can move, which ends a
  // drain.
  long ProcessCache(const fmx::ExprEnv& environment, bool tablesMustExist, stcCacheMoveReport* report = nullptr);
  // The file closes in this run (ShutdownFile): this run's captures and
  // claims of the environment's file are settled for every run, so that
  // other copies of the host judge and move them at once rather than wait
  // for this one to end. It rests on the host having written (or refused)
  // every record of the file by then. Captures made after the file is
  // opened again wait for this run as before. (audit/cache/CacheMover.cpp)
  void SettleRunEntries(const fmx::ExprEnv& environment);
  // The file opens (StartupFile): a new opening of it begins, which keeps in
  // the cache the entries that waited until a run that may confirm them
  // finds their records in the log (audit/cache/CacheKeptRows.h).
  void BeginFileOpening(const UniString& fileName);
  // Notes the openings whose kept rows of the file this run may confirm: at
  // its first opening of the file (none unless no other run may live), or,
  // `taken`, those of rows just taken over from the file's old name or
  // place (only where the first opening was made alone, and only of runs
  // that have ended).
  void NoteConfirmableRows(const UniString& fileName, bool taken);
  // Lines that say how many entries of the file's name wait for another
  // file: one at another path than filePath, or one at that path that holds
  // another ID than fileID (empty: the file holds none); one line per path
  // and kind; empty when none wait.
  UniString DescribeWaitingEntries(const UniString& fileName, const UniString& filePath, const UniString& fileID);
  // Entries that carry this file's ID but were captured under another name
  // or at another path (the file was renamed or moved since): taken over by
  // this file (their name and path become its own) when no file is found at
  // the path they were captured at; while a file is there, it may be the
  // original and this one a copy, so they wait (a path the plug-in cannot
  // look at, such as a hosted file's, counts as a file there). Lines that say
  // what was taken and what waits; empty when nothing carries the ID
  // elsewhere.
  UniString TakeEntriesOfMovedFile(const UniString& fileName, const UniString& filePath, const UniString& fileID);

  // ---- Seams ------------------------------------------------------------------
  // The clock of the audit IDs and of the drains' elapsed time (local time
  // now by default).
  void SetClock(std::function<clsDateTime()> clock);
  // The clock every state object made from now on starts with (null: local
  // time now); a build for tests sets it before the shell makes its object.
  static void SetDefaultClock(std::function<clsDateTime()> clock);
  clsDateTime Now() const;
  MTRand& Random() { return m_udtRandom; }
  // Called by the mover at each moment after which a stop must lose nothing,
  // and by a capture of Record or Init once its rows are on the disk, before
  // the host writes the record (a test stops the process there; none by
  // default).
  // msDecided: a batch is decided, just before its commit.
  enum enumMoveStep { msClaimed = 1, msAdded = 2, msRemoved = 3, msCaptured = 4, msDecided = 5 };
  void SetMoveStepHook(std::function<void(enumMoveStep)> hook) { m_fncMoveStep = std::move(hook); }
  // At most that many entries per mover call, whatever the time budget (0:
  // no limit, the default), for a test that steps through a drain.
  void SetMoveBatchLimit(long entries) { m_intMoveBatchLimit = entries; }
  // AddToAuditCache does all its work but the write into the cache (off by
  // default): a benchmark measures what a capture costs without its disk.
  void SetAuditCacheWriteSkipped(bool skipped) { m_bolSkipAuditCacheWrite = skipped; }
  // A capture's table's "FieldIDs" and "FieldTypes" indexed, kept while
  // the captures' table stays the same.
  const XModelIndex& FieldIDIndex(const UniStringList& fieldIDs) { return m_udtFieldIDIndex.Of(fieldIDs); }
  const XModelIndex& FieldTypeIndex(const UniStringList& fieldTypes) { return m_udtFieldTypeIndex.Of(fieldTypes); }

  // ---- What the captures keep between calls (KeptLists.cpp) --------------------
  // Lists a capture works out from a file's model and layouts (a layout's
  // field names, the fields it selects for an occurrence), kept under the
  // file's name and a key of the caller's until the file's model is loaded
  // again or dropped. Null when nothing is kept.
  const UniStringList* KeptList(const UniString& fileName, const std::string& key) const;
  void KeepList(const UniString& fileName, const std::string& key, const UniStringList& list);

  // ---- Pumping ------------------------------------------------------------------
  // Functions that drain the cache while pumping the host's events (Init,
  // ShutdownFile) hold a clsPumpGuard; while one is held the idle step neither
  // saves preferences nor moves cache entries, so no branch is freed under them.
  int PumpDepth() const { return m_intPumpDepth; }

 private:
  friend class clsPumpGuard;

  struct stcOwnTable;

  UniString BuildFileModel(const fmx::ExprEnv& environment, const UniString& fileName, bool force,
                           enumReloadKeep keep, clsFuncDebug& trace, const char** allocation);
  // Drops a loaded branch when the load is forced (keeping what `keep` names
  // waiting); false when the file is loaded and the load is not forced.
  bool ReleaseLoadedBranch(const UniString& fileName, bool force, enumReloadKeep keep, clsFuncDebug& trace);
  // The machine's addresses, asked anew at every load.
  void ReadMachineAddresses(const fmx::ExprEnv& environment);
  static const stcOwnTable& OwnLogTable(bool accessLog);
  enumOwnTableState CheckOwnTable(const stcOwnTable& table, const fmx::ExprEnv& environment, UniString fileName,
                                  const UniStringList* customFields, enumOwnTableMode mode, stcOwnTableLack* lack);

  // What waits for a file whose branch was dropped or is being replaced: the
  // "Prefs" marked "_Dirty", keyed by their base table's first occurrence
  // ID, and the suspension flags.
  struct stcCarryOver {
    clsMultiVar udtPrefs;  // one "Prefs" array per first occurrence ID
    bool bolHasFlags = false;
    long intSuspendRecord = 0;
    long intSuspendAccessLog = 0;
  };
  // Takes what `keep` names from a branch about to go.
  void StashCarryOver(const UniString& fileName, clsMultiVar* fileBranch, enumReloadKeep keep);
  // A forced load keeps of what waits only what `keep` names.
  void LimitCarryOver(const UniString& fileName, enumReloadKeep keep);
  // Gives what waits to the file's new branch.
  void ApplyCarryOver(const UniString& fileName, clsMultiVar* fileBranch);
  // Drops the file's branch, keeping its dirty preferences and flags waiting.
  void DropFileBranch(const UniString& fileName);

  // The mover's steps (audit/cache/CacheMover.cpp).
  friend class clsCacheMover;
  // The file's current opening, begun here at the first use when no
  // StartupFile began it (the run's first opening of the file also notes
  // which kept rows it may confirm, a read of the cache, and every queue of
  // the file is counted anew); ended by ShutdownFile. A capture that begins
  // it leaves out of what the opening keeps the rows it has just written
  // (`kind`, `rows`). (audit/cache/CacheKeptRows.cpp)
  const stcFileOpening& EnsureFileOpening(const UniString& fileName, int kind = -1, long rows = 0);
  // The opening passed over a row of a kind (held, set aside, left for
  // another run): it and the rows below it are kept once they move.
  void NotePassedOver(const UniString& fileName, int kind, std::int64_t row);
  void EndFileOpening(const UniString& fileName);
  // What this run remembers per file name and per queue of cached entries.
  XFileMemory m_udtFiles;
  XQueueMemory m_udtQueues;
  // A capture wrote rows of a kind for a file (path or ID empty: not known,
  // so every queue of the file's name counts them).
  void NoteCachedRows(const AnsiString& fileName, const stcCaptureOrigin* origin, int kind, long rows);
  stcKeptCheck m_udtKeptCheck;  // the mover's last check of a change's write

  std::function<clsDateTime()> m_fncClock;
  std::function<void(enumMoveStep)> m_fncMoveStep;
  int m_intPumpDepth = 0;
  long m_intMoveBatchLimit = 0;
  bool m_bolSkipAuditCacheWrite = false;
  XKeptModelIndex m_udtFieldIDIndex;
  XKeptModelIndex m_udtFieldTypeIndex;
  std::map<std::string, stcCarryOver> m_mapCarryOver;  // by upper-case file name
};

// Scope guard of the pump counter.
class clsPumpGuard {
 public:
  explicit clsPumpGuard(clsPluginVars* vars) : m_udtVars(vars) {
    if (m_udtVars) ++m_udtVars->m_intPumpDepth;
  }
  ~clsPumpGuard() {
    if (m_udtVars) --m_udtVars->m_intPumpDepth;
  }
  clsPumpGuard(const clsPumpGuard&) = delete;
  clsPumpGuard& operator=(const clsPumpGuard&) = delete;

 private:
  clsPluginVars* m_udtVars;
};

// The one state object; null while there is none.
extern clsPluginVars* m_udtPluginVars;
