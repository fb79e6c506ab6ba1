// What the cache tests share: a state object over a preferences folder of
// each test's own, and a second connection to look into "cache.db".
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "audit/cache/CacheSchema.h"
#include "audit/structure/PluginVars.h"
#include "core/AnsiString.h"
#include "core/DebugLog.h"
#include "tests/support/ScopedDebugLevel.h"
#include "tests/support/TestEnv.h"

namespace cachetest {

// A second connection to a database file, as another program would hold it.
class XInspect {
 public:
  explicit XInspect(const std::string& path);
  // Borrows a connection (the plug-in's own), which it leaves open.
  explicit XInspect(sqlite3* borrowed) : m_udtDB(borrowed), m_bolOwned(false) {}
  ~XInspect();
  XInspect(const XInspect&) = delete;
  XInspect& operator=(const XInspect&) = delete;

  // Every row of a query, each cell as its bytes (zero bytes kept), NULL as
  // "(null)". A failing statement fails the test.
  std::vector<std::vector<std::string>> Rows(const std::string& sql);
  // The first cell of the first row.
  std::string One(const std::string& sql);
  // Answers the SQLite code of a script.
  int Exec(const std::string& sql);
  sqlite3* DB() const { return m_udtDB; }

 private:
  sqlite3* m_udtDB = nullptr;
  bool m_bolOwned = true;
};

// The columns of a table as "name type" texts, in their order.
std::vector<std::string> Columns(XInspect& db, const std::string& table);

// The statement with which an older version made a table: the current one
// without the columns named, and its row IDs given without AUTOINCREMENT
// (as every version before gave them) unless `autoIncrement` says.
std::string OlderTable(enumCacheTable table, const std::vector<std::string>& without, bool autoIncrement = false);

// Writes bytes into a file, replacing it.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// A list of the given lines.
UniStringList Lines(const std::vector<std::string>& lines);

// A record variable as the audit functions hand it over: an array of the
// fields, each named by its field and holding its value as text (kept as it
// is, zero characters included).
class XRecord {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;
  XRecord(std::initializer_list<Fields::value_type> fields) : XRecord(Fields(fields)) {}
  explicit XRecord(const Fields& fields);
  clsSingleVar* Get() { return &m_udtRecord; }

 private:
  clsSingleVar m_udtRecord;
};

// The seconds that the platform's time scale counts before 1970-01-01 in
// the tests' zone (UTC): 0 on POSIX.
extern const unsigned long long kSecondsBefore1970;

// The system's preferences folder is the given one for the object's life
// (posix/: $XDG_CONFIG_HOME; win/: the file layer's folder resolver).
class XScopedPreferencesFolder {
 public:
  explicit XScopedPreferencesFolder(const std::string& folder);
  ~XScopedPreferencesFolder();
  XScopedPreferencesFolder(const XScopedPreferencesFolder&) = delete;
  XScopedPreferencesFolder& operator=(const XScopedPreferencesFolder&) = delete;

 private:
  std::unique_ptr<zqvtest::ScopedEnv> m_udtEnv;
};

// A file's path as the host's "Get(FilePath)" gives it ("file:/..."), from
// the platform's own path (posix/, win/).
std::string HostFilePath(const std::string& nativePath);

// For the object's life the platform's file calls refuse to look into the
// folder at this path (permission denied), as a folder that cannot be read
// does (posix/: the file layer's fault injector; win/: WinCalls').
class XScopedRefusedFolder {
 public:
  explicit XScopedRefusedFolder(const std::string& folder);
  ~XScopedRefusedFolder();
  XScopedRefusedFolder(const XScopedRefusedFolder&) = delete;
  XScopedRefusedFolder& operator=(const XScopedRefusedFolder&) = delete;
};

// Every test gets its own preferences folder and its own
// state object over it; the debug log runs at level Full into a capture.
class CacheTest : public ::testing::Test {
 protected:
  CacheTest();
  ~CacheTest() override;

  std::string Config() const { return m_strConfig; }
  std::string Folder() const { return zqvtest::NativeJoin(m_strConfig, "ZQV/ZQV Audit"); }
  std::string CachePath() const { return zqvtest::NativeJoin(Folder(), "cache.db"); }
  // Makes the cache's folder, for a test that puts a file there first.
  void MakeFolder() const;
  // The names in the cache's folder, sorted, but the salvage lock's file,
  // which every opening of the cache makes and nothing removes.
  std::vector<std::string> LeftInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      if (entry.path().filename() != "cache.db.salvage-lock") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A new state object in place of the old one (a new run of the plug-in,
  // in a new start of the host).
  void Restart();
  // The captured log lines, one per line, as UTF-8.
  std::string Log() const;

  // The values every capture passes, changed by the tests where they matter.
  struct stcEntry {
    std::string local = "01/02/2024 03:04:05";
    std::string host = "01/02/2024 03:04:06";
    std::string user = "Ann";
    std::string account = "ann";
    std::string privileges = "[Full Access]";
    std::int64_t recordID = 12;
    std::string action = "Change";
    std::string notes = "note";
    std::string file = "Sales";
    std::string table = "Invoices";
    long tableID = 1065089;
    std::string layout = "Invoice Entry";
    long layoutID = 7;
  };
  UniString Audit(clsSingleVar* record, const stcEntry& entry, UniStringList* custom, UniStringList* ids,
                  UniStringList* types);
  UniString Access(const stcEntry& entry, UniStringList* custom = nullptr);
  UniString Delete(const stcEntry& entry, UniStringList* custom = nullptr);

  std::unique_ptr<clsPluginVars> vars;
  std::unique_ptr<XDebugCaptureSink> capture;

 private:
  std::string m_strConfig;
  XScopedPreferencesFolder m_udtConfig;
  zqvtest::ScopedDebugLevel m_udtLevel{dlFull};
};

}  // namespace cachetest
