// Looks into a file's cached entries for the audit functions: the custom log
// fields its entries name (Init asks for them beside the log table), a record's
// entries that have not reached the log (RollBack moves them first), the
// entries of a table's occurrences (those that wait for a refused custom log
// field), and the entries that failed to move, tried again when the file
// opens. Each looks at the entries that wait (kCacheWaits): a kept row's
// record is in the log, unless a power cut took it (a record's such rows,
// before the roll-back of its deletion: CacheRecordKeptRows.cpp). The looks
// of the roll-back never take a cache that is not open for one that holds
// none of the record's entries: they answer an error, or that rows may be
// there.
#include <sqlite3.h>

#include <cstdint>
#include <set>
#include <string>

#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"

namespace {

const unsigned short kEquals = '=';

// The different texts of the custom fields of a file name's entries that
// wait, the one captured first first. ?1 is the file name.
const std::string& CustomFieldsSQL(bool accessLog) {
  static const std::string audit =
      std::string("SELECT \"Custom Fields\" FROM (SELECT \"ID\", \"Custom Fields\" FROM \"ZQV Audit Log\" WHERE "
                  "\"File Name\"=?1 AND ") +
      kCacheWaits + " UNION ALL SELECT \"ID\", \"Custom Fields\" FROM \"ZQV Delete Log\" WHERE \"File Name\"=?1 AND " +
      kCacheWaits +
      ") WHERE \"Custom Fields\" IS NOT NULL AND \"Custom Fields\"<>'' GROUP BY \"Custom Fields\" ORDER BY "
      "min(\"ID\")";
  static const std::string access =
      std::string("SELECT \"Custom Fields\" FROM \"ZQV Access Log\" WHERE \"File Name\"=?1 AND ") + kCacheWaits +
      " AND \"Custom Fields\" IS NOT NULL AND \"Custom Fields\"<>'' GROUP BY \"Custom Fields\" ORDER BY min(\"ID\")";
  return accessLog ? access : audit;
}

// The two kinds of a record's entries: its changes and its deletions.
const enumCacheTable kRecordKinds[] = {ctAuditLog, ctDeleteLog};

// Prepares a statement; false (finalised, the error text set) when it fails.
bool PrepareLook(sqlite3* db, const std::string& sql, sqlite3_stmt** statement, UniString* error) {
  const int code = sqlite3_prepare_v2(db, sql.c_str(), -1, statement, nullptr);
  if (code == SQLITE_OK) return true;
  sqlite3_finalize(*statement);
  *statement = nullptr;
  *error = CacheLookFailed(db, code);
  return false;
}

}  // namespace

UniString clsPluginVars::CachedRecordEntries(const UniString& fileName, const UniString& filePath,
                                             const UniString& fileID, std::int64_t recordID,
                                             const UniStringList& tableIDs, stcRecordEntries* entries) {
  *entries = stcRecordEntries();
  if (!m_udtCacheDB) return CacheLookFailed(nullptr);
  // The occurrences' IDs go into the statement as the numbers they read as.
  const std::string ids = CacheIDList(tableIDs);
  if (ids.empty()) return UniString();
  for (enumCacheTable kind : kRecordKinds) {
    const std::string sql = std::string("SELECT count(*), max(\"ID\") FROM ") +
                            CacheQuoted(CacheTableDef(kind).name) + " WHERE " + CacheWaitingRows() +
                            " AND \"Record ID\"=?4 AND \"Table ID\" IN (" + ids + ")";
    sqlite3_stmt* statement = nullptr;
    UniString error;
    if (!PrepareLook(m_udtCacheDB, sql, &statement, &error)) return error;
    XCacheBinder binder(statement);
    binder.Text(1, CacheUTF8(fileName));
    binder.Text(2, CacheUTF8(filePath));
    binder.Text(3, CacheUTF8(fileID));
    binder.Integer(4, recordID);
    const int code = binder.Code() == SQLITE_OK ? sqlite3_step(statement) : binder.Code();
    if (code == SQLITE_ROW) {
      entries->intCount += long(sqlite3_column_int64(statement, 0));
      entries->intLast[kind] = sqlite3_column_int64(statement, 1);
    } else {
      error = CacheLookFailed(m_udtCacheDB, code);
    }
    sqlite3_finalize(statement);
    if (error.IsNotEmpty()) return error;
  }
  return UniString();
}

long clsPluginVars::CountQueueEntries(const UniString& fileName, const UniString& filePath, const UniString& fileID,
                                      const std::set<long>& occurrenceIDs, int onlyKind) {
  if (!m_udtCacheDB || occurrenceIDs.empty()) return 0;
  std::string ids;
  for (const long id : occurrenceIDs) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  long count = 0;
  for (enumCacheTable kind : kCacheTables) {
    if (onlyKind >= 0 && int(kind) != onlyKind) continue;
    const std::string sql = "SELECT count(*) FROM " + CacheQuoted(CacheTableDef(kind).name) + " WHERE " +
                            CacheWaitingRows() + " AND \"Table ID\" IN (" + ids + ")";
    sqlite3_stmt* statement = nullptr;
    UniString error;
    if (!PrepareLook(m_udtCacheDB, sql, &statement, &error)) continue;
    XCacheBinder binder(statement);
    binder.Text(1, CacheUTF8(fileName));
    binder.Text(2, CacheUTF8(filePath));
    binder.Text(3, CacheUTF8(fileID));
    if (binder.Code() == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
      count += long(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
  }
  return count;
}

bool clsPluginVars::QueueHoldsRowsUpTo(const UniString& fileName, const UniString& filePath, const UniString& fileID,
                                       const stcRecordEntries& entries) {
  // A closed cache, as a look that fails, says that rows may be there.
  if (!m_udtCacheDB) return true;
  for (enumCacheTable kind : kRecordKinds) {
    if (entries.intLast[kind] <= 0) continue;
    const std::string sql = std::string("SELECT EXISTS(SELECT 1 FROM ") + CacheQuoted(CacheTableDef(kind).name) +
                            " WHERE " + CacheWaitingRows() + " AND \"ID\"<=?4)";
    sqlite3_stmt* statement = nullptr;
    UniString error;
    // A look that fails says that rows may be there: the drain goes on.
    if (!PrepareLook(m_udtCacheDB, sql, &statement, &error)) return true;
    XCacheBinder binder(statement);
    binder.Text(1, CacheUTF8(fileName));
    binder.Text(2, CacheUTF8(filePath));
    binder.Text(3, CacheUTF8(fileID));
    binder.Integer(4, entries.intLast[kind]);
    const int code = binder.Code() == SQLITE_OK ? sqlite3_step(statement) : binder.Code();
    const bool holds = code != SQLITE_ROW || sqlite3_column_int(statement, 0) != 0;
    sqlite3_finalize(statement);
    if (holds) return true;
  }
  return false;
}

UniString clsPluginVars::CachedCustomFieldNames(const UniString& fileName, bool accessLog, UniStringList* names) {
  names->Clear();
  if (!m_udtCacheDB) return UniString();
  sqlite3_stmt* statement = nullptr;
  const int prepared =
      sqlite3_prepare_v2(m_udtCacheDB, CustomFieldsSQL(accessLog).c_str(), -1, &statement, nullptr);
  if (prepared != SQLITE_OK) {
    sqlite3_finalize(statement);
    return UniString("Could not read the custom fields of the cached entries: ") +
           SqliteResultText(m_udtCacheDB, prepared);
  }
  XCacheBinder binder(statement);
  binder.Text(1, CacheUTF8(fileName));
  int code = binder.Code();
  while (code == SQLITE_OK || code == SQLITE_ROW) {
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW) break;
    const unsigned char* bytes = sqlite3_column_text(statement, 0);
    if (!bytes) continue;
    UniString text(reinterpret_cast<const char*>(bytes), 1, sqlite3_column_bytes(statement, 0));
    UniStringList lines;
    lines.AddText(&text);
    for (const UniString& line : lines) {
      if (line.Pos(kEquals) == 0) continue;
      const UniString name = line.GetName(kEquals);
      if (name.IsNotEmpty() && names->IndexOfName(name, kEquals, false) < 0) names->Add(name + UniString("="));
    }
  }
  UniString error;
  if (code != SQLITE_DONE)
    error = UniString("Could not read the custom fields of the cached entries: ") +
            SqliteResultText(m_udtCacheDB, code);
  sqlite3_finalize(statement);
  return error;
}

void clsPluginVars::TryFailedEntriesAgain(const UniString& fileName, const UniString& filePath,
                                          const UniString& fileID) {
  m_udtQueues.ForgetFailures(stcQueueKey(fileName, filePath, fileID));
}
