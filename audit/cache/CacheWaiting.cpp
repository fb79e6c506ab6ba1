// Entries that wait for their own file: captured in a file of the same name
// at another path (the file was copied, or moved, since), or at this path in
// a file that held another ID (another file was put in its place, or the
// file's identity was removed); and entries of this file's ID that it takes
// over once it was moved or renamed.
//
// A file takes the entries of its ID captured elsewhere only when it is
// known to be gone from there: nothing is at that path, and the path's folder
// exists and can be read. A folder that is missing or cannot be read (a
// volume or share not mounted, a folder renamed, a folder that refuses to be
// read) tells nothing: the entries wait, since a copy of the file may be
// what is open here. Every StartupFile notes in the cache which identity the
// file at its path holds ("ZQV File Places"), so that entries captured at a
// path where a file of another identity stands now are told apart from
// entries that wait for a file that is still there.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"
#include "core/SystemText.h"
#include "files/XFileSpec.h"

namespace {


// "1 cached entry ..." or "N cached entries ...", with the verb's two forms.
UniString Counted(std::int64_t count, const char* one, const char* many) {
  return UniString(std::to_string(count).c_str()) + UniString(count == 1 ? one : many);
}

// Per path of this file's name, whether it is this file's path (or not
// known), and how many, of the entries that wait for another file: those at
// another path (unless they carry this file's ID: they are told by
// file ID, below), and those that carry another ID. ?3 is the open file's
// ID, NULL when it holds none: then every entry that carries an ID waits.
// Kept rows wait for nothing (kCacheWaits).
const std::string& WaitingSQL() {
  static const std::string sql = [] {
    std::string branches;
    for (enumCacheTable table : kCacheTables) {
      if (!branches.empty()) branches += " UNION ALL ";
      branches += "SELECT \"File Path\", \"File ID\" FROM " + CacheQuoted(CacheTableDef(table).name) +
                  " WHERE \"File Name\"=?1 AND " + kCacheWaits;
    }
    return "SELECT \"File Path\", (\"File Path\" IS NULL OR \"File Path\"=?2), count(*), CASE WHEN \"File "
           "Path\"=?2 THEN \"File ID\" END FROM (" +
           branches +
           ") WHERE (\"File Path\" IS NOT NULL AND \"File Path\"<>?2 AND (?3 IS NULL OR \"File ID\" IS NOT ?3)) OR "
           "(\"File ID\" IS NOT NULL AND \"File ID\" IS NOT ?3) GROUP BY 1, 2, 4 ORDER BY 2, 1, 4";
  }();
  return sql;
}

// Per name and path, the rows of an ID (?3) captured under another name or
// at another path than ?1 and ?2: all of them, and those that wait. Each
// table is read through its index by file ID, in ranges that leave the
// file's own name and path out: neither other files' entries nor this
// file's own queue are read.
const std::string& ElsewhereSQL() {
  static const std::string sql = [] {
    const char* const ranges[] = {
        "\"File Name\"<?1",
        "\"File Name\">?1",
        "\"File Name\"=?1 AND \"File Path\"<?2",
        "\"File Name\"=?1 AND \"File Path\">?2",
    };
    std::string branches;
    for (enumCacheTable table : kCacheTables) {
      for (const char* range : ranges) {
        if (!branches.empty()) branches += " UNION ALL ";
        branches += "SELECT \"File Name\", \"File Path\", " + std::string(kCacheWaits) + " AS \"Waits\" FROM " +
                    CacheQuoted(CacheTableDef(table).name) + " WHERE \"File ID\"=?3 AND " + range;
      }
    }
    return "SELECT \"File Name\", \"File Path\", count(*), total(\"Waits\") FROM (" + branches +
           ") GROUP BY 1, 2 ORDER BY 1, 2";
  }();
  return sql;
}

struct stcElsewhere {
  UniString name, path;
  std::int64_t rows = 0;   // every row there, kept ones too
  std::int64_t count = 0;  // the entries that wait
};

std::vector<stcElsewhere> EntriesElsewhere(sqlite3* db, const UniString& fileName, const UniString& filePath,
                                           const UniString& fileID) {
  std::vector<stcElsewhere> elsewhere;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, ElsewhereSQL().c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return elsewhere;
  }
  XCacheBinder binder(statement);
  binder.Text(1, CacheUTF8(fileName));
  binder.Text(2, CacheUTF8(filePath));
  binder.Text(3, CacheUTF8(fileID));
  while (binder.Code() == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
    elsewhere.push_back({CacheColumnText(statement, 0), CacheColumnText(statement, 1), sqlite3_column_int64(statement, 2),
                         sqlite3_column_int64(statement, 3)});
  sqlite3_finalize(statement);
  return elsewhere;
}

// Whether a file is found at a path in the form "Get(FilePath)" gives. Only
// a local file reference ("file:") can be looked at; any other (a hosted
// file's) counts as a file there.
enumFilePresence PresenceAt(const UniString& path) {
  if (path.Left(5).UpperCase() != UniString("FILE:")) return fpFound;
  XFileSpec file;
  if (!file.ParsePath(path)) return fpFound;
  const std::string native = UniStringToUTF8(file.GetPath(CachePathStyle(), true));
  const std::string folder = UniStringToUTF8(file.GetPath(CachePathStyle(), false));
  if (native.empty() || folder.empty()) return fpUnknown;
  return CacheFilePresence(native, folder);
}

// The identity of the file that StartupFile met last at a path; empty when
// none was met there.
UniString PlaceID(sqlite3* db, const UniString& path) {
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "SELECT \"File ID\" FROM " + CacheQuoted(kCachePlacesTable) + " WHERE \"File Path\"=?1";
  UniString id;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    XCacheBinder binder(statement);
    binder.Text(1, CacheUTF8(path));
    if (binder.Code() == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) id = CacheColumnText(statement, 0);
  }
  sqlite3_finalize(statement);
  return id;
}

// Notes the identity of the file at a path, when it is not noted already;
// the oldest paths beyond kCachePlacesKept are forgotten. Nothing is
// answered: a place not noted only makes an answer less precise.
void NotePlace(sqlite3* db, const UniString& path, const UniString& id) {
  if (PlaceID(db, path) == id) return;
  const std::string table = CacheQuoted(kCachePlacesTable);
  const std::string sql = "INSERT OR REPLACE INTO " + table + " (\"File Path\", \"File ID\") VALUES(?1, ?2);";
  const std::string prune = "DELETE FROM " + table + " WHERE rowid NOT IN (SELECT rowid FROM " + table +
                            " ORDER BY rowid DESC LIMIT " + std::to_string(kCachePlacesKept) + ");";
  XCacheTrace trace(nullptr);
  XCacheTransaction transaction(db, trace);
  if (transaction.Begin() != SQLITE_OK) return;
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  if (code == SQLITE_OK) {
    XCacheBinder binder(statement);
    binder.Text(1, CacheUTF8(path));
    binder.Text(2, CacheUTF8(id));
    code = binder.Code() == SQLITE_OK ? sqlite3_step(statement) : binder.Code();
  }
  sqlite3_finalize(statement);
  if (code == SQLITE_DONE) code = sqlite3_exec(db, prune.c_str(), nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) transaction.Commit();
}

// "at P", or "as "N" at P" when the entries were captured under another name.
UniString Where(const stcElsewhere& place, const UniString& fileName) {
  UniString where = place.name == fileName ? UniString() : UniString("as \"") + place.name + UniString("\"");
  if (place.path.IsNotEmpty()) where += UniString(where.IsEmpty() ? "at " : " at ") + place.path;
  return where;
}

}  // namespace

UniString clsPluginVars::DescribeWaitingEntries(const UniString& fileName, const UniString& filePath,
                                                const UniString& fileID) {
  if (!m_udtCacheDB) return UniString();
  UniString lines;
  const auto add = [&lines](const UniString& line) {
    if (lines.IsNotEmpty()) lines += UniString("\r");
    lines += line;
  };

  // This file's own entries captured elsewhere, which it did not take.
  if (fileID.IsNotEmpty()) {
    for (const stcElsewhere& place : EntriesElsewhere(m_udtCacheDB, fileName, filePath, fileID)) {
      if (place.count == 0) continue;  // kept rows alone: their records are in the log
      const enumFilePresence presence = place.path.IsEmpty() ? fpFound : PresenceAt(place.path);
      if (presence == fpGone) continue;  // taken over, or told why not (TakeEntriesOfMovedFile)
      const UniString file = place.name == fileName ? UniString("the file")
                                                    : UniString("the file \"") + place.name + UniString("\"");
      if (presence == fpUnknown) {
        add(Counted(place.count, " cached entry of this file waits for ", " cached entries of this file wait for ") +
            file + UniString(" at ") + place.path +
            UniString(": its folder is missing or cannot be read. ") +
            UniString(place.count == 1 ? "It moves" : "They move") +
            UniString(" when the file is opened there again, or into this file when it is opened again once that "
                      "folder can be reached."));
        continue;
      }
      const UniString there = place.path.IsEmpty() ? UniString() : PlaceID(m_udtCacheDB, place.path);
      if (there.IsNotEmpty() && there != fileID) {
        // The file that StartupFile met there last is another one: the
        // entries wait for this file to come back.
        add(Counted(place.count, " cached entry of this file was captured ", " cached entries of this file were captured ") +
            Where(place, fileName) +
            UniString(", where a file of another identity stands now; ") +
            UniString(place.count == 1 ? "it moves" : "they move") +
            UniString(" into this file when it is moved back there, or when it is opened again once no file is left "
                      "at that path."));
      } else if (place.name == fileName) {
        add(Counted(place.count, " cached entry waits for the file at ", " cached entries wait for the file at ") +
            place.path +
            UniString(place.count == 1 ? "; it moves when that file is opened there."
                                       : "; they move when that file is opened there."));
      } else {
        add(Counted(place.count, " cached entry of this file was captured ", " cached entries of this file were captured ") +
            Where(place, fileName) +
            UniString(place.count == 1
                          ? ", where a file is still found (this one may be a copy of it); it waits for that file."
                          : ", where a file is still found (this one may be a copy of it); they wait for that file."));
      }
    }
  }

  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(m_udtCacheDB, WaitingSQL().c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return lines;
  }
  XCacheBinder binder(statement);
  binder.Text(1, CacheUTF8(fileName));
  binder.Text(2, CacheUTF8(filePath));
  if (fileID.IsNotEmpty()) {
    binder.Text(3, CacheUTF8(fileID));
  } else {
    binder.Null(3);
  }
  while (binder.Code() == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    const UniString path = CacheColumnText(statement, 0);
    const bool here = sqlite3_column_int(statement, 1) != 0;
    const std::int64_t count = sqlite3_column_int64(statement, 2);
    const bool one = count == 1;
    if (!here) {
      add(Counted(count, " cached entry waits for the file at ", " cached entries wait for the file at ") + path +
          UniString(one ? "; it moves when that file is opened there." : "; they move when that file is opened there."));
    } else if (path.IsNotEmpty()) {
      // A file of this name at this path that held another identity: another
      // file put in this one's place, or this one after its "ZQV Audit File"
      // record was removed. Nothing tells the two apart, so nothing moves.
      // The answer names the identity, so that a user who knows this file
      // to be that one can give it back (the guide says how).
      add(Counted(count, " cached entry was captured at this path in a file of this name that held the identity ",
                  " cached entries were captured at this path in a file of this name that held the identity ") +
          CacheColumnText(statement, 3) +
          UniString(" (another file, or this one before its \"ZQV Audit File\" record was changed); ") +
          UniString(one ? "it moves only into a file here that holds that identity."
                        : "they move only into a file here that holds that identity."));
    } else {
      add(Counted(count, " cached entry belongs to another file of this name; it moves when that file is opened.",
                  " cached entries belong to another file of this name; they move when that file is opened."));
    }
  }
  sqlite3_finalize(statement);
  return lines;
}

UniString clsPluginVars::TakeEntriesOfMovedFile(const UniString& fileName, const UniString& filePath,
                                                const UniString& fileID) {
  if (!m_udtCacheDB || fileID.IsEmpty() || filePath.IsEmpty()) return UniString();
  NotePlace(m_udtCacheDB, filePath, fileID);
  UniString lines;
  for (const stcElsewhere& place : EntriesElsewhere(m_udtCacheDB, fileName, filePath, fileID)) {
    // Only where no file is found any more, in a folder that can be read:
    // this file was moved or renamed, and takes them, kept rows too (to be
    // confirmed here, untold). Everything else waits (DescribeWaitingEntries
    // says for what).
    if (place.path.IsEmpty() || PresenceAt(place.path) != fpGone) continue;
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
    if (code == SQLITE_OK) {
      m_udtQueues.ForgetPendingCount(stcQueueKey(fileName, filePath, fileID));
      if (place.count < place.rows) NoteConfirmableRows(fileName, true);
    }
    if (place.count == 0) continue;
    if (lines.IsNotEmpty()) lines += UniString("\r");
    if (code != SQLITE_OK) {
      lines += Counted(place.count, " cached entry of this file was captured ", " cached entries of this file were captured ") +
               Where(place, fileName) + UniString(" and could not be taken over now (") +
               SqliteResultText(m_udtCacheDB, code) + UniString("); StartupFile tries again.");
      continue;
    }
    lines += Counted(place.count, " cached entry of this file, captured ", " cached entries of this file, captured ") +
             Where(place, fileName) +
             UniString(place.count == 1 ? " (the file was moved or renamed since), moves into it here."
                                        : " (the file was moved or renamed since), move into it here.");
  }
  return lines;
}
