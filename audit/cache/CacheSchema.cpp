// The cache's tables as data, and the statements built from them.
#include "audit/cache/CacheSchema.h"

#include <array>

namespace {

// Every column's name and declared type, by enumCacheColumn.
constexpr stcCacheColumn kColumns[ccColumnCount] = {
    {ccID, "ID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {ccLocalTimestamp, "Local Timestamp", "INTEGER"},
    {ccHostTimestamp, "Host Timestamp", "INTEGER"},
    {ccUserName, "User Name", "TEXT"},
    {ccAccountName, "Account Name", "TEXT"},
    {ccPrivilegeSet, "Privilege Set", "TEXT"},
    {ccAction, "Action", "TEXT"},
    {ccNotes, "Notes", "TEXT"},
    {ccFieldName, "Field Name", "TEXT"},
    {ccFieldID, "Field ID", "INTEGER"},
    {ccFieldType, "Field Type", "TEXT"},
    {ccFieldValue, "Field Value", "TEXT"},
    {ccRecordID, "Record ID", "INTEGER"},
    {ccFileName, "File Name", "TEXT"},
    {ccTableName, "Table Name", "TEXT"},
    {ccTableID, "Table ID", "INTEGER"},
    {ccLayoutName, "Layout Name", "TEXT"},
    {ccLayoutID, "Layout ID", "INTEGER"},
    {ccMachineAddress, "Machine Address", "TEXT"},
    {ccCustomFields, "Custom Fields", "TEXT"},
    {ccMoveID, "Move ID", "TEXT"},
    {ccFilePath, "File Path", "TEXT"},
    {ccRecordTimestamp, "Record Timestamp", "INTEGER"},
    {ccFileID, "File ID", "TEXT"},
    {ccMoveRun, "Move Run", "TEXT"},
    {ccCaptureID, "Capture ID", "TEXT"},
    {ccCaptureBefore, "Capture Before", "TEXT"},
    {ccCaptureFound, "Capture Found", "TEXT"},
    {ccCaptureRun, "Capture Run", "TEXT"},
    {ccCaptureRows, "Capture Rows", "INTEGER"},
    {ccMoveKept, "Move Kept", "TEXT"},
};

// Each use copies kColumns[c], which is the right entry only while kColumns lists every column at
// the index of its own enumerator.
#define ZQV_COLUMN(c) kColumns[c]

// Each table's columns in definition order: the first ones as the cache
// was first made, then those added since.
constexpr stcCacheColumn kAuditColumns[] = {
    ZQV_COLUMN(ccID),          ZQV_COLUMN(ccLocalTimestamp), ZQV_COLUMN(ccHostTimestamp), ZQV_COLUMN(ccUserName),
    ZQV_COLUMN(ccAccountName), ZQV_COLUMN(ccPrivilegeSet),   ZQV_COLUMN(ccAction),        ZQV_COLUMN(ccFieldName),
    ZQV_COLUMN(ccFieldID),     ZQV_COLUMN(ccFieldType),      ZQV_COLUMN(ccFieldValue),    ZQV_COLUMN(ccRecordID),
    ZQV_COLUMN(ccFileName),    ZQV_COLUMN(ccTableName),      ZQV_COLUMN(ccTableID),       ZQV_COLUMN(ccLayoutName),
    ZQV_COLUMN(ccLayoutID),    ZQV_COLUMN(ccMachineAddress), ZQV_COLUMN(ccCustomFields),  ZQV_COLUMN(ccMoveID),
    ZQV_COLUMN(ccFilePath),    ZQV_COLUMN(ccRecordTimestamp), ZQV_COLUMN(ccFileID),   ZQV_COLUMN(ccMoveRun),
    ZQV_COLUMN(ccCaptureID),   ZQV_COLUMN(ccCaptureBefore),  ZQV_COLUMN(ccCaptureFound),  ZQV_COLUMN(ccCaptureRun),
    ZQV_COLUMN(ccCaptureRows), ZQV_COLUMN(ccMoveKept),
};

// The access table has Notes but none of the field or capture columns. That makes 21 columns
// against the audit table's 30.
constexpr stcCacheColumn kAccessColumns[] = {
    ZQV_COLUMN(ccID),          ZQV_COLUMN(ccLocalTimestamp), ZQV_COLUMN(ccHostTimestamp), ZQV_COLUMN(ccUserName),
    ZQV_COLUMN(ccAccountName), ZQV_COLUMN(ccPrivilegeSet),   ZQV_COLUMN(ccAction),        ZQV_COLUMN(ccNotes),
    ZQV_COLUMN(ccRecordID),    ZQV_COLUMN(ccFileName),       ZQV_COLUMN(ccTableName),     ZQV_COLUMN(ccTableID),
    ZQV_COLUMN(ccLayoutName),  ZQV_COLUMN(ccLayoutID),       ZQV_COLUMN(ccMachineAddress), ZQV_COLUMN(ccCustomFields),
    ZQV_COLUMN(ccMoveID),      ZQV_COLUMN(ccFilePath),       ZQV_COLUMN(ccFileID),        ZQV_COLUMN(ccMoveRun),
    ZQV_COLUMN(ccMoveKept),
};

// The delete table has neither Notes nor the field and capture columns, for 20 columns in all.
constexpr stcCacheColumn kDeleteColumns[] = {
    ZQV_COLUMN(ccID),          ZQV_COLUMN(ccLocalTimestamp), ZQV_COLUMN(ccHostTimestamp),  ZQV_COLUMN(ccUserName),
    ZQV_COLUMN(ccAccountName), ZQV_COLUMN(ccPrivilegeSet),   ZQV_COLUMN(ccAction),         ZQV_COLUMN(ccRecordID),
    ZQV_COLUMN(ccFileName),    ZQV_COLUMN(ccTableName),      ZQV_COLUMN(ccTableID),        ZQV_COLUMN(ccLayoutName),
    ZQV_COLUMN(ccLayoutID),    ZQV_COLUMN(ccMachineAddress), ZQV_COLUMN(ccCustomFields),   ZQV_COLUMN(ccMoveID),
    ZQV_COLUMN(ccFilePath),    ZQV_COLUMN(ccFileID),         ZQV_COLUMN(ccMoveRun),        ZQV_COLUMN(ccMoveKept),
};

#undef ZQV_COLUMN

// Gives an array's length as a constant expression, so kTables can carry each table's column
// count: CountOf(kDeleteColumns) is 20.
template <std::size_t N>
constexpr std::size_t CountOf(const stcCacheColumn (&)[N]) {
  return N;
}

// Indexed by enumCacheTable, so the rows must stay in the enum's order. The per-table arrays in
// CacheIndexes, CacheRetiredIndexes, CacheWrittenColumns and CacheReadColumns follow that same
// order.
const stcCacheTableDef kTables[] = {
    {"ZQV Audit Log", "ZQV Audit Log by File", "ZQV Audit Log by File ID", kAuditColumns, CountOf(kAuditColumns)},
    {"ZQV Access Log", "ZQV Access Log by File", "ZQV Access Log by File ID", kAccessColumns, CountOf(kAccessColumns)},
    {"ZQV Delete Log", "ZQV Delete Log by File", "ZQV Delete Log by File ID", kDeleteColumns, CountOf(kDeleteColumns)},
};

// The table's columns but those the filter leaves out, in definition order.
template <typename Filter>
std::vector<enumCacheColumn> ColumnsOf(enumCacheTable table, Filter leaveOut) {
  // Keeps definition order, so positions in the result follow the table's column list. With
  // Unwritten, the delete table's 20 columns drop ID, Move ID, Move Run and Move Kept, leaving 16.
  const stcCacheTableDef& def = kTables[table];
  std::vector<enumCacheColumn> columns;
  for (std::size_t i = 0; i < def.columnCount; ++i)
    if (!leaveOut(def.columns[i].column)) columns.push_back(def.columns[i].column);
  return columns;
}

// Column names in double quotes, each followed by `after`, separated by ", ".
std::string NameList(const std::vector<enumCacheColumn>& columns, const char* after = "") {
  // For {ccAction, ccNotes} with after "=?", this yields "Action"=?, "Notes"=? with each name in
  // double quotes. An empty list yields an empty string.
  std::string list;
  for (enumCacheColumn column : columns) {
    if (!list.empty()) list += ", ";
    list += CacheQuoted(CacheColumnName(column)) + after;
  }
  return list;
}

std::string Table(enumCacheTable table) { return CacheQuoted(kTables[table].name); }

}  // namespace

// A row is in a file's queue when its File Name equals ?1. A NULL File Path or File ID matches any
// ?2 or ?3, so rows that recorded neither belong to every queue of that file name.
const char kCacheQueueRows[] =
    "\"File Name\"=?1 AND (\"File Path\" IS NULL OR \"File Path\"=?2) AND (\"File ID\" IS NULL OR \"File ID\"=?3)";

// A row waits for the mover while it has no kept mark.
const char kCacheWaits[] = "\"Move Kept\" IS NULL";

const char kCacheKept[] = "\"Move Kept\" IS NOT NULL";

// Built once on first call and then shared. Statements using it must bind ?1 to ?3.
const std::string& CacheWaitingRows() {
  static const std::string rows = std::string(kCacheQueueRows) + " AND " + kCacheWaits;
  return rows;
}

const stcCacheTableDef& CacheTableDef(enumCacheTable table) { return kTables[table]; }

const char* CacheColumnName(enumCacheColumn column) { return kColumns[column].name; }

// These columns match the reads of CacheCountSQL and CacheReadSQL: filter on File Name and Move
// Kept, then order by ID.
const std::vector<std::string>& CacheIndexColumns() {
  static const std::vector<std::string> columns = {"File Name", "Move Kept", "ID"};
  return columns;
}

// Quotes the name as an SQL identifier so names with spaces, such as "Move Kept", can be used in
// statements.
std::string CacheQuoted(const char* name) { return std::string("\"") + name + "\""; }

// The name overload builds the same columns under another table name. Output is CREATE TABLE
// "name" ("ID" INTEGER PRIMARY KEY AUTOINCREMENT, ...);\r, and the trailing ";\r" lets statements
// be joined into one script.
std::string CacheCreateTableSQL(enumCacheTable table, const std::string& name) {
  const stcCacheTableDef& def = CacheTableDef(table);
  std::string sql = "CREATE TABLE \"" + name + "\" (";
  for (std::size_t i = 0; i < def.columnCount; ++i) {
    if (i > 0) sql += ", ";
    sql += CacheQuoted(def.columns[i].name) + " " + def.columns[i].type;
  }
  return sql + ");\r";
}

std::string CacheCreateTableSQL(enumCacheTable table) {
  return CacheCreateTableSQL(table, CacheTableDef(table).name);
}

// The audit table has five indexes and the others two each. The WHERE parts make partial indexes:
// the "by File ID" index covers only rows with a File ID, the capture index only rows with Capture
// Rows, and the two kept indexes only kept rows.
const std::vector<stcCacheIndexDef>& CacheIndexes(enumCacheTable table) {
  static const std::vector<stcCacheIndexDef> indexes[] = {
      {{kTables[ctAuditLog].indexName, CacheIndexColumns(), ""},
       {kTables[ctAuditLog].idIndexName, {"File ID", "File Name", "File Path"}, "\"File ID\" IS NOT NULL"},
       {kCacheCaptureIndex, {"Capture Before", "Record ID", "Table ID"}, "\"Capture Rows\" IS NOT NULL"},
       {kCacheKeptRecordIndex, {"File Name", "Field ID", "Record ID", "Host Timestamp"}, kCacheKept},
       {kCacheKeptFieldIndex, {"File Name", "Field ID", "Host Timestamp"}, kCacheKept}},
      {{kTables[ctAccessLog].indexName, CacheIndexColumns(), ""},
       {kTables[ctAccessLog].idIndexName, {"File ID", "File Name", "File Path"}, "\"File ID\" IS NOT NULL"}},
      {{kTables[ctDeleteLog].indexName, CacheIndexColumns(), ""},
       {kTables[ctDeleteLog].idIndexName, {"File ID", "File Name", "File Path"}, "\"File ID\" IS NOT NULL"}},
  };
  return indexes[table];
}

// Only the audit table has an index name listed as retired.
const std::vector<std::string>& CacheRetiredIndexes(enumCacheTable table) {
  static const std::vector<std::string> retired[] = {{kCacheRetiredCaptureIndex}, {}, {}};
  return retired[table];
}

// For an index "I" on ("File Name", "ID") with no where, this gives CREATE INDEX IF NOT EXISTS "I"
// ON "ZQV Audit Log" ("File Name", "ID");\r. IF NOT EXISTS lets it run against a cache that
// already has the index.
std::string CacheCreateIndexSQL(enumCacheTable table, const stcCacheIndexDef& index) {
  std::string columns;
  for (const std::string& column : index.columns) columns += (columns.empty() ? "" : ", ") + CacheQuoted(column.c_str());
  std::string sql = "CREATE INDEX IF NOT EXISTS " + CacheQuoted(index.name.c_str()) + " ON " +
                    CacheQuoted(CacheTableDef(table).name) + " (" + columns + ")";
  if (!index.where.empty()) sql += " WHERE " + index.where;
  return sql + ";\r";
}

// Joins every index statement of the table into one script, in the order CacheIndexes lists them.
std::string CacheCreateIndexSQL(enumCacheTable table) {
  std::string sql;
  for (const stcCacheIndexDef& index : CacheIndexes(table)) sql += CacheCreateIndexSQL(table, index);
  return sql;
}

// Created with IF NOT EXISTS by CacheCreateSideTableSQL, so re-running that statement on an
// existing cache is harmless.
const stcCacheSideTable kCacheSideTables[5] = {
    {kCachePlacesTable, "(\"File Path\" TEXT PRIMARY KEY, \"File ID\" TEXT)"},
    {kCacheRunsTable, "(\"Run\" TEXT PRIMARY KEY, \"Seen\" INTEGER)"},
    {kCacheRefusedTable,
     "(\"File Name\" TEXT, \"File Path\" TEXT, \"File ID\" TEXT, \"Log Table\" TEXT, \"Field Name\" TEXT, "
     "\"Reason\" TEXT)"},
    {kCacheWithoutTable,
     "(\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"File Name\" TEXT, \"File Path\" TEXT, \"File ID\" TEXT, "
     "\"Table Name\" TEXT, \"Field Name\" TEXT, \"Logged\" INTEGER, \"Dropped\" INTEGER)"},
    {kCacheNoticesTable, "(\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Notice\" TEXT)"},
};

// Not in kCacheSideTables, so CacheCreateSchemaSQL does not create it. Its four-column primary key
// makes CacheNewestWriteSQL's INSERT OR REPLACE overwrite the row of the same queue and repeat
// key.
const stcCacheSideTable kCacheNewestTableDef = {
    kCacheNewestTable,
    "(\"File Name\" TEXT, \"File Path\" TEXT, \"File ID\" TEXT, \"Repeat Key\" TEXT, \"Log Record\" INTEGER, "
    "\"Log ID\" TEXT, PRIMARY KEY (\"File Name\", \"File Path\", \"File ID\", \"Repeat Key\"))"};

std::string CacheCreateSideTableSQL(const stcCacheSideTable& table) {
  return "CREATE TABLE IF NOT EXISTS " + CacheQuoted(table.name) + " " + table.columns + ";\r";
}

// The log tables' CREATE TABLE has no IF NOT EXISTS, so in SQLite this script fails at the first
// log table that already exists.
std::string CacheCreateSchemaSQL() {
  std::string sql;
  for (enumCacheTable table : kCacheTables) sql += CacheCreateTableSQL(table) + CacheCreateIndexSQL(table);
  for (const stcCacheSideTable& side : kCacheSideTables) sql += CacheCreateSideTableSQL(side);
  return sql;
}

// Run is the primary key, so writing an existing run replaces its Seen value instead of adding a
// row.
std::string CacheRunSignWriteSQL() {
  return "INSERT OR REPLACE INTO " + CacheQuoted(kCacheRunsTable) + " (\"Run\", \"Seen\") VALUES (?1, ?2)";
}

std::string CacheRunSignReadSQL() { return "SELECT \"Seen\" FROM " + CacheQuoted(kCacheRunsTable) + " WHERE \"Run\"=?1"; }

std::string CacheRunSignDropSQL() { return "DELETE FROM " + CacheQuoted(kCacheRunsTable) + " WHERE \"Run\"=?1"; }

std::string CacheRunSignListSQL() { return "SELECT \"Run\" FROM " + CacheQuoted(kCacheRunsTable); }

namespace {

// Unlike kCacheQueueRows, these use plain "=" for File Path and File ID, so a row whose path or ID
// is NULL never matches.
const char kNewestQueue[] = "\"File Name\"=?1 AND \"File Path\"=?2 AND \"File ID\"=?3";
const char kNewestKey[] = "\"File Name\"=?1 AND \"File Path\"=?2 AND \"File ID\"=?3 AND \"Repeat Key\"=?4";

}  // namespace

// Reads the repeat keys k with ?4 <= k < ?5 for one queue, compared as SQLite compares the stored
// values.
std::string CacheNewestReadSQL() {
  return "SELECT \"Repeat Key\", \"Log Record\", \"Log ID\" FROM " + CacheQuoted(kCacheNewestTable) + " WHERE " +
         kNewestQueue + " AND \"Repeat Key\">=?4 AND \"Repeat Key\"<?5";
}

std::string CacheNewestWriteSQL() {
  return "INSERT OR REPLACE INTO " + CacheQuoted(kCacheNewestTable) +
         " (\"File Name\", \"File Path\", \"File ID\", \"Repeat Key\", \"Log Record\", \"Log ID\") VALUES (?1, ?2, ?3, "
         "?4, ?5, ?6)";
}

// Changes the row only if it is the newest row of the whole table by rowid. For any older row it
// updates nothing.
std::string CacheNewestRewriteSQL() {
  const std::string table = CacheQuoted(kCacheNewestTable);
  return "UPDATE " + table + " SET \"Log Record\"=?5, \"Log ID\"=?6 WHERE " + kNewestKey +
         " AND rowid=(SELECT max(rowid) FROM " + table + ")";
}

std::string CacheNewestDropSQL() { return "DELETE FROM " + CacheQuoted(kCacheNewestTable) + " WHERE " + kNewestKey; }

// With a largest rowid of 1000 and kCacheNewestKept at 100, this deletes rowids up to 900. On an
// empty table max(rowid) is NULL, the comparison is NULL, and nothing is deleted.
std::string CacheNewestPruneSQL() {
  const std::string table = CacheQuoted(kCacheNewestTable);
  return "DELETE FROM " + table + " WHERE rowid <= (SELECT max(rowid) FROM " + table + ") - " +
         std::to_string(kCacheNewestKept);
}

// Returns a queue's refusals in the order they were written. Through kCacheQueueRows, rows with a
// NULL path or ID match too.
std::string CacheRefusedReadSQL() {
  return "SELECT \"Log Table\", \"Field Name\", \"Reason\" FROM " + CacheQuoted(kCacheRefusedTable) + " WHERE " +
         kCacheQueueRows + " ORDER BY rowid";
}

// Drops every refusal of the queue, including those whose path or ID is NULL.
std::string CacheRefusedDropSQL() {
  return "DELETE FROM " + CacheQuoted(kCacheRefusedTable) + " WHERE " + kCacheQueueRows;
}

std::string CacheRefusedWriteSQL() {
  return "INSERT INTO " + CacheQuoted(kCacheRefusedTable) +
         " (\"File Name\", \"File Path\", \"File ID\", \"Log Table\", \"Field Name\", \"Reason\") VALUES (?1, ?2, "
         "?3, ?4, ?5, ?6)";
}

// Rows come in ID order, and each ID can then be passed to CacheWithoutDropSQL to remove that row
// alone.
std::string CacheWithoutReadSQL() {
  return "SELECT \"ID\", \"Table Name\", \"Field Name\", \"Logged\", \"Dropped\" FROM " +
         CacheQuoted(kCacheWithoutTable) + " WHERE " + kCacheQueueRows + " ORDER BY \"ID\"";
}

std::string CacheWithoutWriteSQL() {
  return "INSERT INTO " + CacheQuoted(kCacheWithoutTable) +
         " (\"File Name\", \"File Path\", \"File ID\", \"Table Name\", \"Field Name\", \"Logged\", \"Dropped\") "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
}

std::string CacheWithoutDropSQL() { return "DELETE FROM " + CacheQuoted(kCacheWithoutTable) + " WHERE \"ID\"=?1"; }

std::string CacheNoticeAddSQL() { return "INSERT INTO " + CacheQuoted(kCacheNoticesTable) + " (\"Notice\") VALUES (?1)"; }

std::string CacheNoticeReadSQL() {
  return "SELECT \"ID\", \"Notice\" FROM " + CacheQuoted(kCacheNoticesTable) + " ORDER BY \"ID\"";
}

// Matching the text as well as the ID removes a notice only if it still holds what was read.
std::string CacheNoticeDropSQL() {
  return "DELETE FROM " + CacheQuoted(kCacheNoticesTable) + " WHERE \"ID\"=?1 AND \"Notice\"=?2";
}

namespace {

// The columns a capture leaves alone: the row's ID, the claim's (its kept
// state among them), and the retired "Record Timestamp".
bool Unwritten(enumCacheColumn column) {
  // Record Timestamp is among these, so only the audit table, the one that has it, loses five
  // columns. The access and delete tables lose four.
  return column == ccID || column == ccMoveID || column == ccMoveRun || column == ccMoveKept ||
         column == ccRecordTimestamp;
}

}  // namespace

// Built once per table on first call. A statement's parameter positions and CacheWrittenPosition
// both rest on this order.
const std::vector<enumCacheColumn>& CacheWrittenColumns(enumCacheTable table) {
  static const std::vector<enumCacheColumn> written[] = {
      ColumnsOf(ctAuditLog, Unwritten),
      ColumnsOf(ctAccessLog, Unwritten),
      ColumnsOf(ctDeleteLog, Unwritten),
  };
  return written[table];
}

// One "?" per written column, bound in CacheWrittenColumns order: the delete table gets 16
// placeholders, the audit table 25.
std::string CacheInsertSQL(enumCacheTable table) {
  const std::vector<enumCacheColumn>& columns = CacheWrittenColumns(table);
  std::string values;
  for (std::size_t i = 0; i < columns.size(); ++i) values += i == 0 ? "?" : ", ?";
  return "INSERT INTO " + Table(table) + " (" + NameList(columns) + ") VALUES(" + values + ")";
}

// Parameters 1 to n set the written columns in CacheWrittenColumns order. The ID goes last, at
// n+1.
std::string CacheUpdateSQL(enumCacheTable table) {
  return "UPDATE " + Table(table) + " set " + NameList(CacheWrittenColumns(table), "=?") + " WHERE \"ID\"=?";
}

// Returns the 1-based parameter index of a column in CacheInsertSQL, or 0 for a column the table
// does not write. For example, ccAction is 6 in the audit table (after the timestamps, user,
// account and privilege set), and ccID is 0.
int CacheWrittenPosition(enumCacheTable table, enumCacheColumn column) {
  // Asked for every value of every capture: a table made once.
  static const auto positions = [] {
    // Value-initialised, so every column not written by a table stays at 0. The 3 must equal the
    // number of tables in kCacheTables.
    std::array<std::array<int, ccColumnCount>, 3> made{};
    for (enumCacheTable each : kCacheTables) {
      const std::vector<enumCacheColumn>& columns = CacheWrittenColumns(each);
      for (std::size_t i = 0; i < columns.size(); ++i) made[each][columns[i]] = int(i) + 1;
    }
    return made;
  }();
  return positions[table][column];
}

// Leaves out File Name, File Path and File ID, which the queue's parameters already fix, and the
// retired Record Timestamp. It keeps ID and the move columns, so result positions follow the
// table's definition order.
const std::vector<enumCacheColumn>& CacheReadColumns(enumCacheTable table) {
  const auto queue = [](enumCacheColumn c) {
    return c == ccFileName || c == ccFilePath || c == ccFileID || c == ccRecordTimestamp;
  };
  static const std::vector<enumCacheColumn> read[] = {
      ColumnsOf(ctAuditLog, queue),
      ColumnsOf(ctAccessLog, queue),
      ColumnsOf(ctDeleteLog, queue),
  };
  return read[table];
}

// Counts the rows waiting in one queue, with ?1 to ?3 bound as in kCacheQueueRows.
std::string CacheCountSQL(enumCacheTable table) {
  return "SELECT count(\"ID\") FROM " + Table(table) + " WHERE " + CacheWaitingRows();
}

// Reads the waiting rows with an ID of at least ?4, in ID order. To resume after a row, ?4 can
// take CacheRowAfter of that row's ID.
std::string CacheReadSQL(enumCacheTable table) {
  return "SELECT " + NameList(CacheReadColumns(table)) + " FROM " + Table(table) + " WHERE " + CacheWaitingRows() +
         " AND \"ID\">=?4 ORDER BY \"ID\"";
}

// Matches on File Name alone, not path or ID, and on the kept mark ?5. It keeps the queue
// statements' numbering, leaving ?2 and ?3 unused.
std::string CacheKeptIDsSQL(enumCacheTable table) {
  return "SELECT \"ID\" FROM " + Table(table) +
         " WHERE \"File Name\"=?1 AND \"Move Kept\"=?5 AND \"ID\">=?4 ORDER BY \"ID\"";
}

// Fetches one kept row by ID and checks again that it belongs to the queue and still has the mark
// ?5.
std::string CacheKeptReadSQL(enumCacheTable table) {
  return "SELECT " + NameList(CacheReadColumns(table)) + " FROM " + Table(table) + " WHERE \"ID\"=?4 AND " +
         kCacheQueueRows + " AND \"Move Kept\"=?5";
}

// Saturates instead of overflowing: 41 gives 42, but INT64_MAX stays INT64_MAX, because signed
// overflow is undefined in C++.
std::int64_t CacheRowAfter(std::int64_t id) { return id < INT64_MAX ? id + 1 : INT64_MAX; }
