// Opening, making and repairing "cache.db".
#include <filesystem>

#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"

using namespace cachetest;
using zqvtest::Utf8;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kAuditColumns = {
    "ID INTEGER PRIMARY KEY", "Local Timestamp INTEGER", "Host Timestamp INTEGER", "User Name TEXT",
    "Account Name TEXT",      "Privilege Set TEXT",      "Action TEXT",            "Field Name TEXT",
    "Field ID INTEGER",       "Field Type TEXT",         "Field Value TEXT",       "Record ID INTEGER",
    "File Name TEXT",         "Table Name TEXT",         "Table ID INTEGER",       "Layout Name TEXT",
    "Layout ID INTEGER",      "Machine Address TEXT",    "Custom Fields TEXT",     "Move ID TEXT",
    "File Path TEXT",         "Record Timestamp INTEGER", "File ID TEXT",         "Move Run TEXT",
    "Capture ID TEXT",        "Capture Before TEXT",     "Capture Found TEXT",     "Capture Run TEXT",
    "Capture Rows INTEGER"};
const std::vector<std::string> kAccessColumns = {
    "ID INTEGER PRIMARY KEY", "Local Timestamp INTEGER", "Host Timestamp INTEGER", "User Name TEXT",
    "Account Name TEXT",      "Privilege Set TEXT",      "Action TEXT",            "Notes TEXT",
    "Record ID INTEGER",      "File Name TEXT",          "Table Name TEXT",        "Table ID INTEGER",
    "Layout Name TEXT",       "Layout ID INTEGER",       "Machine Address TEXT",   "Custom Fields TEXT",
    "Move ID TEXT",           "File Path TEXT",          "File ID TEXT",           "Move Run TEXT"};
const std::vector<std::string> kDeleteColumns = {
    "ID INTEGER PRIMARY KEY", "Local Timestamp INTEGER", "Host Timestamp INTEGER", "User Name TEXT",
    "Account Name TEXT",      "Privilege Set TEXT",      "Action TEXT",            "Record ID INTEGER",
    "File Name TEXT",         "Table Name TEXT",         "Table ID INTEGER",       "Layout Name TEXT",
    "Layout ID INTEGER",      "Machine Address TEXT",    "Custom Fields TEXT",     "Move ID TEXT",
    "File Path TEXT",         "File ID TEXT",            "Move Run TEXT"};

// The statement with which an older version made a table: the current one
// without the columns named.
std::string OlderTable(enumCacheTable table, const std::vector<std::string>& without) {
  std::string sql = CacheCreateTableSQL(table);
  for (const std::string& column : without) {
    for (const char* type : {" TEXT", " INTEGER PRIMARY KEY", " INTEGER"}) {
      const std::string piece = "\"" + column + "\"" + type;
      const size_t at = sql.find(piece);
      if (at == std::string::npos) continue;
      const bool first = sql.compare(at + piece.size(), 2, ", ") == 0;
      sql.erase(first ? at : at - 2, piece.size() + 2);
      break;
    }
  }
  return sql;
}

std::vector<std::string> Firsts(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.empty() ? "" : row[0]);
  return out;
}

}  // namespace


TEST_F(CacheTest, FirstUseMakesTheFoldersTablesAndIndexesOnce) {
  ASSERT_FALSE(fs::exists(Config() + "/ZQV"));
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  ASSERT_TRUE(FileExists(CachePath()));
  {
    XInspect db(CachePath());
    EXPECT_EQ(Columns(db, "ZQV Audit Log"), kAuditColumns);
    EXPECT_EQ(Columns(db, "ZQV Access Log"), kAccessColumns);
    EXPECT_EQ(Columns(db, "ZQV Delete Log"), kDeleteColumns);
    for (const char* table : {"ZQV Audit Log", "ZQV Access Log", "ZQV Delete Log"}) {
      const std::string index = std::string(table) + " by File";
      std::vector<std::string> indexes{index};
      if (std::string(table) == "ZQV Audit Log") indexes.insert(indexes.begin(), "ZQV Audit Log by Capture Before");
      EXPECT_EQ(Firsts(db.Rows("SELECT name FROM pragma_index_list('" + std::string(table) + "') ORDER BY name")),
                indexes);
      EXPECT_EQ(Firsts(db.Rows("SELECT name FROM pragma_index_info('" + index + "')")),
                (std::vector<std::string>{"File Name", "ID"}));
    }
    // Only a capture's first row, when it names a capture before it, is in
    // the second index.
    EXPECT_EQ(db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Audit Log by Capture Before'"),
              "CREATE INDEX \"ZQV Audit Log by Capture Before\" ON \"ZQV Audit Log\" (\"Capture Before\") WHERE "
              "\"Capture Rows\" IS NOT NULL AND \"Capture Before\" IS NOT NULL");
    // A new file has incremental auto-vacuum from its first table on.
    EXPECT_EQ(db.One("PRAGMA auto_vacuum"), "2");
  }
  EXPECT_EQ(Log().find("VACUUM"), std::string::npos) << Log();
  // A statement is traced with its first 100 characters.
  const std::string script = "BEGIN TRANSACTION;\r" + CacheCreateTableSQL(ctAuditLog);
  EXPECT_NE(Log().find("Executing SQL (first 100 chars): " + script.substr(0, 100) + "\n"), std::string::npos)
      << Log();

  // Once open, a call only finds the connection.
  capture->Clear();
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  ASSERT_EQ(capture->Lines().size(), 2u) << Log();

  // The next run opens the file without making or rebuilding anything.
  Restart();
  capture->Clear();
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  EXPECT_EQ(Log().find("VACUUM"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("CREATE TABLE"), std::string::npos) << Log();
}

TEST_F(CacheTest, ColumnsAnOlderTableLacksAreAddedInTheirOrder) {
  MakeFolder();
  std::string auditBefore, deleteBefore;
  {
    XInspect db(CachePath());
    ASSERT_EQ(db.Exec(CacheCreateTableSQL(ctAuditLog) + CacheCreateTableSQL(ctDeleteLog) +
                      OlderTable(ctAccessLog, {"Notes", "Custom Fields", "Move ID", "File Path", "File ID", "Move Run"})),
              SQLITE_OK);
    // An older cache's index, on other columns.
    ASSERT_EQ(db.Exec("CREATE INDEX \"ZQV Access Log by File\" ON \"ZQV Access Log\" (\"File Name\", \"ID\", "
                      "\"File Path\", \"File ID\");"),
              SQLITE_OK);
    ASSERT_EQ(db.Exec("INSERT INTO \"ZQV Access Log\" (\"User Name\") VALUES ('before');"), SQLITE_OK);
    auditBefore = db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Audit Log'");
    deleteBefore = db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Delete Log'");
  }
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");

  XInspect db(CachePath());
  std::vector<std::string> expected;
  for (const std::string& column : kAccessColumns)
    if (column != "Notes TEXT" && column != "Custom Fields TEXT" && column != "Move ID TEXT" &&
        column != "File Path TEXT" && column != "File ID TEXT" && column != "Move Run TEXT")
      expected.push_back(column);
  expected.insert(expected.end(), {"Notes TEXT", "Custom Fields TEXT", "Move ID TEXT", "File Path TEXT",
                                   "File ID TEXT", "Move Run TEXT"});
  EXPECT_EQ(Columns(db, "ZQV Access Log"), expected);
  EXPECT_EQ(Firsts(db.Rows("SELECT name FROM pragma_index_info('ZQV Access Log by File')")),
            (std::vector<std::string>{"File Name", "ID"}));
  EXPECT_EQ(db.Rows("SELECT \"ID\", \"User Name\", \"Notes\", \"Custom Fields\" FROM \"ZQV Access Log\""),
            (std::vector<std::vector<std::string>>{{"1", "before", "(null)", "(null)"}}));
  EXPECT_EQ(db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Audit Log'"), auditBefore);
  EXPECT_EQ(db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Delete Log'"), deleteBefore);
  // The older file had no incremental auto-vacuum: it is rebuilt once to get it.
  EXPECT_EQ(db.One("PRAGMA auto_vacuum"), "2");
}

// The audit table of the version before the capture IDs: their columns are
// added, and then their index, and its rows read NULL there.
TEST_F(CacheTest, AnAuditTableWithoutTheCaptureColumnsGetsThemAndTheirIndex) {
  MakeFolder();
  {
    XInspect db(CachePath());
    ASSERT_EQ(db.Exec(OlderTable(ctAuditLog,
                                 {"Capture ID", "Capture Before", "Capture Found", "Capture Run", "Capture Rows"}) +
                      "CREATE INDEX \"ZQV Audit Log by File\" ON \"ZQV Audit Log\" (\"File Name\", \"ID\");"
                      "INSERT INTO \"ZQV Audit Log\" (\"Field Value\", \"Record Timestamp\") VALUES ('old', 5);"),
              SQLITE_OK);
  }
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  XInspect db(CachePath());
  EXPECT_EQ(Columns(db, "ZQV Audit Log"), kAuditColumns);
  EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE name='ZQV Audit Log by Capture Before'"), "1");
  EXPECT_EQ(db.Rows("SELECT \"Field Value\", \"Capture ID\", \"Capture Before\" FROM \"ZQV Audit Log\""),
            (std::vector<std::vector<std::string>>{{"old", "(null)", "(null)"}}));
}

TEST_F(CacheTest, ATableWithoutItsRowIDIsRebuiltWithItsRowsInOrder) {
  std::string textID = CacheCreateTableSQL(ctAuditLog);
  textID.replace(textID.find("\"ID\" INTEGER PRIMARY KEY"), 24, "\"ID\" TEXT");
  const struct {
    const char* name;
    std::string create;
    const char* insert;
  } cases[] = {
      {"no ID", OlderTable(ctAuditLog, {"ID", "Move ID"}), "INSERT INTO \"ZQV Audit Log\" (\"Field Value\") VALUES"},
      {"ID as text", textID, "INSERT INTO \"ZQV Audit Log\" (\"ID\", \"Field Value\") VALUES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vars.reset();
    fs::remove_all(Folder());
    MakeFolder();
    {
      XInspect db(CachePath());
      const bool withID = std::string(c.insert).find("\"ID\"") != std::string::npos;
      std::string rows;
      for (const char* value : {"b", "a", "c"})
        rows += std::string(c.insert) + (withID ? "('x', '" : "('") + value + "');";
      ASSERT_EQ(db.Exec(c.create + rows), SQLITE_OK);
    }
    vars.reset(new clsPluginVars());
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");

    XInspect db(CachePath());
    EXPECT_EQ(Columns(db, "ZQV Audit Log"), kAuditColumns);
    EXPECT_EQ(db.Rows("SELECT \"ID\", \"Field Value\" FROM \"ZQV Audit Log\" ORDER BY \"ID\""),
              (std::vector<std::vector<std::string>>{{"1", "b"}, {"2", "a"}, {"3", "c"}}));
    EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE name='ZQV Audit Log by File'"), "1");
    EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE type='table'"), "3");
  }
}

TEST_F(CacheTest, AFailedCreationLeavesNothingBehindAndIsTriedAgain) {
  MakeFolder();
  {
    XInspect db(CachePath());
    ASSERT_EQ(db.Exec("CREATE VIEW \"ZQV Access Log\" AS SELECT 1 AS x;"), SQLITE_OK);
  }
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "Could not create cache tables.");
  EXPECT_EQ(vars->m_udtCacheDB, nullptr);
  {
    XInspect db(CachePath());
    // The script's first table was rolled back, and no lock stayed behind.
    EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE type='table'"), "0");
    EXPECT_EQ(db.Exec("BEGIN IMMEDIATE; COMMIT;"), SQLITE_OK);
    ASSERT_EQ(db.Exec("DROP VIEW \"ZQV Access Log\";"), SQLITE_OK);
  }
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  ASSERT_NE(vars->m_udtCacheDB, nullptr);
  EXPECT_EQ(sqlite3_get_autocommit(vars->m_udtCacheDB), 1);
  XInspect db(CachePath());
  EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE type='table'"), "3");
}

TEST_F(CacheTest, AFileThatIsNoDatabaseIsMovedAsideUnderAFreeName) {
  MakeFolder();
  const std::string garbage(5000, 'x');
  WriteFile(CachePath(), garbage);
  const std::string earlier = zqvtest::NativeJoin(Folder(), "cache.db.bad-20240102-030405");
  WriteFile(earlier, "an earlier one");
  vars->SetClock([] {
    clsDateTime now;
    now.SetAsString(AnsiString("01/02/2024 03:04:05"), AnsiString());
    return now;
  });

  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  const std::string moved = earlier + "-2";
  EXPECT_EQ(ReadFile(moved), garbage);
  EXPECT_EQ(ReadFile(earlier), "an earlier one");
  XInspect db(CachePath());
  EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE type='table'"), "3");
  const std::string log = Log();
  const size_t line = log.find("Err : Audit cache: The cache db " + CachePath());
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_NE(log.find(moved, line), std::string::npos) << log;
}

// The journal: on a local disk the write-ahead log with a full sync at every
// commit; where the cache's folder lies on another machine, the rollback
// journal with EXTRA sync, also for a file that kept the log from an earlier
// run. Captures work in both.
TEST_F(CacheTest, TheJournalIsTheWriteAheadLogUnlessTheFolderIsRemote) {
  struct stcCase {
    bool remote;
    const char* mode;
    const char* synchronous;  // 2: FULL, 3: EXTRA
  };
  for (const stcCase& c : {stcCase{false, "wal", "2"}, stcCase{true, "delete", "3"}, stcCase{false, "wal", "2"}}) {
    SCOPED_TRACE(c.mode);
    static bool remote = false;
    remote = c.remote;
    SetCacheRemoteCheck([](const std::string&) { return remote; });
    Restart();
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    SetCacheRemoteCheck(nullptr);
    XInspect own(vars->m_udtCacheDB);
    EXPECT_EQ(own.One("PRAGMA journal_mode"), c.mode);
    EXPECT_EQ(own.One("PRAGMA synchronous"), c.synchronous);
    EXPECT_EQ(vars->m_bolCacheWal, !c.remote);
    EXPECT_EQ(Utf8(Access(stcEntry())), "");
    EXPECT_EQ(own.One("SELECT count(*) FROM \"ZQV Access Log\""), "1");
    own.Exec("DELETE FROM \"ZQV Access Log\";");
  }
  EXPECT_NE(Log().find("Warn: Audit cache: The cache keeps the rollback journal (its folder lies on a network volume)."),
            std::string::npos)
      << Log();
  // The platform's own check finds the test's folder on a local disk.
  EXPECT_FALSE(CacheFolderIsRemote(Folder()));
}

// Captures never copy the log into the database file: that is left to the
// idle step (CheckpointCache), unless the log passes its bound, which a
// commit then checkpoints itself so that the log stops growing.
TEST_F(CacheTest, CapturesLeaveTheCheckpointToIdleTimeWithinABound) {
  const std::string wal = CachePath() + "-wal";
  auto size = [](const std::string& path) {
    std::error_code error;
    const auto bytes = fs::file_size(path, error);
    return error ? 0ULL : static_cast<unsigned long long>(bytes);
  };
  UniStringList ids = Lines({"Note=1"}), types = Lines({"Note=Text"});
  XRecord small({{"Note", "a"}});
  ASSERT_EQ(Utf8(Audit(small.Get(), stcEntry(), nullptr, &ids, &types)), "");
  const unsigned long long before = size(CachePath());
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Utf8(Audit(small.Get(), stcEntry(), nullptr, &ids, &types)), "");
  EXPECT_EQ(size(CachePath()), before);
  EXPECT_GT(size(wal), 0u);
  EXPECT_FALSE(vars->m_bolCacheWalCheckpointed);
  CheckpointCache(*vars);
  EXPECT_TRUE(vars->m_bolCacheWalCheckpointed);
  XInspect db(CachePath());
  EXPECT_EQ(db.One("SELECT count(*) FROM \"ZQV Audit Log\""), "21");

  // A bound of 100 frames, and values of 40 kB, about ten pages each: the log
  // is copied whenever it passes the bound and then starts anew, so it never
  // holds much more than the bound's worth, and the file takes the values.
  SetCacheCheckpointBound(100);
  struct XBoundAgain {
    ~XBoundAgain() { SetCacheCheckpointBound(0); }
  } boundAgain;
  XRecord big({{"Note", std::string(40000, 'b')}});
  const unsigned long long pageSize = std::stoull(db.One("PRAGMA page_size"));
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Utf8(Audit(big.Get(), stcEntry(), nullptr, &ids, &types)), "");
  EXPECT_LT(size(wal), (100 + 20) * (pageSize + 24) + 32);
  EXPECT_GT(size(CachePath()), 20 * 40000ULL);
}
