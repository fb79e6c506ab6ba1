// Entries that wait for their own file: captured in a file of the same name
// at another path (the file was copied, or moved, since), or at this path in
// a file that held another ID (another file was put in its place, or the
// file's identity was removed); and entries of this file's ID that it takes
// over once it was moved or renamed.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"
#include "files/XFileSpec.h"

namespace {

// Per path, whether it is this file's path (or not known), and how many.
// ?3 is the open file's ID, NULL when it holds none: then every entry that
// carries an ID waits.
const char kWaitingSQL[] =
    "SELECT \"File Path\", (\"File Path\" IS NULL OR \"File Path\"=?2), count(*), CASE WHEN \"File Path\"=?2 "
    "THEN \"File ID\" END FROM (SELECT \"File Name\", "
    "\"File Path\", \"File ID\" FROM \"ZQV Audit Log\" UNION ALL SELECT \"File Name\", \"File Path\", \"File ID\" "
    "FROM \"ZQV Delete Log\" UNION ALL SELECT \"File Name\", \"File Path\", \"File ID\" FROM \"ZQV Access Log\") "
    "WHERE \"File Name\"=?1 AND ((\"File Path\" IS NOT NULL AND \"File Path\"<>?2) OR (\"File ID\" IS NOT NULL "
    "AND \"File ID\" IS NOT ?3)) GROUP BY 1, 2, 4 ORDER BY 2, 1, 4";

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
      // A file of this name at this path that held another identity: another
      // file put in this one's place, or this one after its "ZQV Audit File"
      // record was removed. Nothing tells the two apart, so nothing moves.
      // The answer names the identity, so that a user who knows this file
      // to be that one can give it back (the guide says how).
      lines += UniString(one ? " cached entry was captured at this path in a file of this name that held the identity "
                             : " cached entries were captured at this path in a file of this name that held the identity ") +
               ColumnText(statement, 3) +
               UniString(" (another file, or this one before its \"ZQV Audit File\" record was changed); ") +
               UniString(one ? "it moves only into a file here that holds that identity."
                             : "they move only into a file here that holds that identity.");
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

namespace {

// Per name and path, the entries of an ID captured elsewhere.
const char kElsewhereSQL[] =
    "SELECT \"File Name\", \"File Path\", count(*) FROM (SELECT \"File Name\", \"File Path\", \"File ID\" FROM "
    "\"ZQV Audit Log\" UNION ALL SELECT \"File Name\", \"File Path\", \"File ID\" FROM \"ZQV Delete Log\" UNION "
    "ALL SELECT \"File Name\", \"File Path\", \"File ID\" FROM \"ZQV Access Log\") WHERE \"File ID\"=?3 AND "
    "(\"File Name\"<>?1 OR \"File Path\"<>?2) GROUP BY 1, 2 ORDER BY 1, 2";

// Whether a file is found at a path in the form "Get(FilePath)" gives. Only
// a local file reference ("file:") can be looked at; any other (a hosted
// file's) counts as a file there.
bool FileFoundAt(const UniString& path) {
  if (path.Left(5).UpperCase() != UniString("FILE:")) return true;
  XFileSpec file;
  if (!file.ParsePath(path)) return true;
  return file.XFileExists(UniString());
}

struct stcElsewhere {
  UniString name, path;
  std::int64_t count = 0;
};

}  // namespace

UniString clsPluginVars::TakeEntriesOfMovedFile(const UniString& fileName, const UniString& filePath,
                                                const UniString& fileID) {
  if (!m_udtCacheDB || fileID.IsEmpty() || filePath.IsEmpty()) return UniString();
  std::vector<stcElsewhere> elsewhere;
  {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_udtCacheDB, kElsewhereSQL, -1, &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      return UniString();
    }
    XCacheBinder binder(statement);
    binder.Text(1, CacheUTF8(fileName));
    binder.Text(2, CacheUTF8(filePath));
    binder.Text(3, CacheUTF8(fileID));
    while (binder.Code() == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
      elsewhere.push_back({ColumnText(statement, 0), ColumnText(statement, 1), sqlite3_column_int64(statement, 2)});
    sqlite3_finalize(statement);
  }
  UniString lines;
  for (const stcElsewhere& place : elsewhere) {
    const bool one = place.count == 1;
    const UniString count(std::to_string(place.count).c_str());
    const UniString where = (place.name == fileName ? UniString() : UniString("as \"") + place.name + UniString("\" ")) +
                            UniString("at ") + place.path;
    if (place.path.IsEmpty() || FileFoundAt(place.path)) {
      // Under this file's name the waiting entries are named with the others
      // of the name (DescribeWaitingEntries).
      if (place.name == fileName) continue;
      if (lines.IsNotEmpty()) lines += UniString("\r");
      lines += count + UniString(one ? " cached entry of this file was captured " : " cached entries of this file were captured ") +
               where +
               UniString(one ? ", where a file is still found (this one may be a copy of it); it waits for that file."
                             : ", where a file is still found (this one may be a copy of it); they wait for that file.");
      continue;
    }
    // No file there any more: this file was moved or renamed, and takes them.
    std::string sql;
    for (enumCacheTable table : kCacheTables)
      sql += "UPDATE " + CacheQuoted(CacheTableDef(table).name) +
             " SET \"File Name\"=?1, \"File Path\"=?2 WHERE \"File ID\"=?3 AND \"File Name\"=?4 AND \"File Path\"=?5;";
    XCacheTrace trace(nullptr);
    XCacheTransaction transaction(m_udtCacheDB, trace);
    int code = transaction.Begin();
    const char* rest = sql.c_str();
    while (code == SQLITE_OK && *rest) {
      sqlite3_stmt* update = nullptr;
      code = sqlite3_prepare_v2(m_udtCacheDB, rest, -1, &update, &rest);
      if (code != SQLITE_OK || !update) {
        sqlite3_finalize(update);
        break;
      }
      XCacheBinder binder(update);
      binder.Text(1, CacheUTF8(fileName));
      binder.Text(2, CacheUTF8(filePath));
      binder.Text(3, CacheUTF8(fileID));
      binder.Text(4, CacheUTF8(place.name));
      binder.Text(5, CacheUTF8(place.path));
      code = binder.Code() == SQLITE_OK ? sqlite3_step(update) : binder.Code();
      if (code == SQLITE_DONE) code = SQLITE_OK;
      sqlite3_finalize(update);
    }
    if (code == SQLITE_OK) code = transaction.Commit();
    if (lines.IsNotEmpty()) lines += UniString("\r");
    if (code != SQLITE_OK) {
      lines += count + UniString(one ? " cached entry of this file was captured " : " cached entries of this file were captured ") +
               where + UniString(" and could not be taken over now (") + SqliteResultText(m_udtCacheDB, code) +
               UniString("); StartupFile tries again.");
      continue;
    }
    m_udtQueues.ForgetPendingCount(stcQueueKey(fileName, filePath, fileID));
    lines += count + UniString(one ? " cached entry of this file, captured " : " cached entries of this file, captured ") +
             where + UniString(one ? " (the file was moved or renamed since), moves into it here."
                                   : " (the file was moved or renamed since), move into it here.");
  }
  return lines;
}
