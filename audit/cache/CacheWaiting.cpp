// Entries that wait for their own file: captured in a file of the same name
// at another path (the file was copied, or moved, since), or at this path in
// a file that held another ID (another file was put in its place).
#include <sqlite3.h>

#include <string>

#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"

namespace {

// Per path, whether it is this file's path (or not known), and how many.
// ?3 is the open file's ID, NULL when it holds none: then every entry that
// carries an ID waits.
const char kWaitingSQL[] =
    "SELECT \"File Path\", (\"File Path\" IS NULL OR \"File Path\"=?2), count(*) FROM (SELECT \"File Name\", "
    "\"File Path\", \"File ID\" FROM \"ZQV Audit Log\" UNION ALL SELECT \"File Name\", \"File Path\", \"File ID\" "
    "FROM \"ZQV Delete Log\" UNION ALL SELECT \"File Name\", \"File Path\", \"File ID\" FROM \"ZQV Access Log\") "
    "WHERE \"File Name\"=?1 AND ((\"File Path\" IS NOT NULL AND \"File Path\"<>?2) OR (\"File ID\" IS NOT NULL "
    "AND \"File ID\" IS NOT ?3)) GROUP BY 1, 2 ORDER BY 2, 1";

UniString ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (!text) return UniString();
  return UniString(reinterpret_cast<const char*>(text), 1, sqlite3_column_bytes(statement, column));
}

}  // namespace

UniString clsPluginVars::DescribeWaitingEntries(const UniString& fileName, const UniString& filePath,
                                                const UniString& fileID) {
  if (!m_udtCacheDB) return UniString();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(m_udtCacheDB, kWaitingSQL, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return UniString();
  }
  XCacheBinder binder(statement);
  binder.Text(1, CacheUTF8(fileName));
  binder.Text(2, CacheUTF8(filePath));
  if (fileID.IsNotEmpty()) {
    binder.Text(3, CacheUTF8(fileID));
  } else {
    binder.Null(3);
  }
  UniString lines;
  while (binder.Code() == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    const UniString path = ColumnText(statement, 0);
    const bool here = sqlite3_column_int(statement, 1) != 0;
    const std::int64_t count = sqlite3_column_int64(statement, 2);
    const bool one = count == 1;
    if (lines.IsNotEmpty()) lines += UniString("\r");
    lines += UniString(std::to_string(count).c_str());
    if (!here) {
      lines += UniString(one ? " cached entry waits for the file at " : " cached entries wait for the file at ") +
               path + UniString(one ? "; it moves when that file is opened there."
                                    : "; they move when that file is opened there.");
    } else if (path.IsNotEmpty()) {
      lines += UniString(one ? " cached entry belongs to another file of this name at "
                             : " cached entries belong to another file of this name at ") +
               path + UniString(one ? " (not the one there now); it moves when that file is opened there again."
                                    : " (not the one there now); they move when that file is opened there again.");
    } else {
      lines += UniString(one ? " cached entry belongs to another file of this name; it moves when that file is "
                               "opened."
                             : " cached entries belong to another file of this name; they move when that file is "
                               "opened.");
    }
  }
  sqlite3_finalize(statement);
  return lines;
}
