// The format of the audit cache "cache.db": its three tables, their columns
// in definition order and the statements that make them.
//
// "ZQV Audit Log" holds one row per captured field value, "ZQV Access Log"
// one row per logged action, "ZQV Delete Log" one row per pending deletion of
// a record. "ID" is SQLite's row id. The last column of every table, "Move
// ID", stays NULL until the mover claims the row for a move into the user's
// database; readers that name their columns never see it. "File Path" is
// where the entry's file was when it was captured, "File ID" the identity
// kept inside that file (both NULL where not known, and in rows written
// before they existed): an entry moves only into a file at that path that
// holds that ID. The audit table's "Record Timestamp" is the record's "ZQV
// Audit Timestamp" that a captured change carries once its write is kept
// (NULL where not known). Each table has an index on ("File Name", "ID"),
// so that the rows of one file name are found in cache order without reading
// those of the others. Path and ID stay out of it: every capture writes ten
// or more index entries, and the wider keys cost a capture more than the
// rare count of a file's rows (once per file and run) gains from them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum enumCacheTable : int {
  ctAuditLog = 0,
  ctAccessLog = 1,
  ctDeleteLog = 2,
};

// Every table, in the order in which they are always handled.
constexpr enumCacheTable kCacheTables[] = {ctAuditLog, ctAccessLog, ctDeleteLog};

struct stcCacheColumn {
  const char* name;
  const char* type;  // "INTEGER PRIMARY KEY" for "ID", else "INTEGER" or "TEXT"
};

struct stcCacheTableDef {
  const char* name;       // "ZQV Audit Log", ...
  const char* indexName;  // "ZQV Audit Log by File", ...
  const stcCacheColumn* columns;
  std::size_t columnCount;
};

const stcCacheTableDef& CacheTableDef(enumCacheTable table);

// CREATE TABLE "name" ("ID" INTEGER PRIMARY KEY, "Local Timestamp" INTEGER,
// ...); followed by a carriage return.
std::string CacheCreateTableSQL(enumCacheTable table);
// The same for a table of another name (the rebuild of an old table).
std::string CacheCreateTableSQL(enumCacheTable table, const std::string& name);
// The columns of each table's index, in order.
const std::vector<std::string>& CacheIndexColumns();
// CREATE INDEX IF NOT EXISTS "name by File" ON "name" ("File Name", "ID",
// "File Path", "File ID"); followed by a carriage return.
std::string CacheCreateIndexSQL(enumCacheTable table);

// A name in double quotes (the names of this format hold no double quote).
std::string CacheQuoted(const char* name);
