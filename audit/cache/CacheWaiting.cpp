// Entries that wait for their own file: captured in a file of the same name
// at another path (the file was copied, or moved, since).
#include <sqlite3.h>

#include <string>

#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"

namespace {

const char kWaitingSQL[] =
    "SELECT \"File Path\", count(*) FROM (SELECT \"File Name\", \"File Path\" FROM \"ZQV Audit Log\" UNION ALL "
    "SELECT \"File Name\", \"File Path\" FROM \"ZQV Delete Log\" UNION ALL SELECT \"File Name\", \"File Path\" "
    "FROM \"ZQV Access Log\") WHERE \"File Name\"=?1 AND \"File Path\" IS NOT NULL AND \"File Path\"<>?2 "
    "GROUP BY \"File Path\" ORDER BY \"File Path\"";

}  // namespace

UniString clsPluginVars::DescribeWaitingEntries(const UniString& fileName, const UniString& filePath) {
  if (!m_udtCacheDB) return UniString();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(m_udtCacheDB, kWaitingSQL, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return UniString();
  }
  XCacheBinder binder(statement);
  binder.Text(1, CacheUTF8(fileName));
  binder.Text(2, CacheUTF8(filePath));
  UniString lines;
  while (binder.Code() == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    const unsigned char* path = sqlite3_column_text(statement, 0);
    const std::int64_t count = sqlite3_column_int64(statement, 1);
    if (lines.IsNotEmpty()) lines += UniString("\r");
    lines += UniString(std::to_string(count).c_str()) +
             UniString(count == 1 ? " cached entry waits for the file at " : " cached entries wait for the file at ") +
             UniString(reinterpret_cast<const char*>(path), 1, sqlite3_column_bytes(statement, 0)) +
             UniString(count == 1 ? "; it moves when that file is opened there."
                                  : "; they move when that file is opened there.");
  }
  sqlite3_finalize(statement);
  return lines;
}
