// Opening, making and repairing "cache.db".
#include <chrono>
#include <filesystem>

#include "audit/cache/CacheNotices.h"
#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheVfs.h"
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
    "Capture Rows INTEGER",   "Move Kept TEXT"};
const std::vector<std::string> kAccessColumns = {
    "ID INTEGER PRIMARY KEY", "Local Timestamp INTEGER", "Host Timestamp INTEGER", "User Name TEXT",
    "Account Name TEXT",      "Privilege Set TEXT",      "Action TEXT",            "Notes TEXT",
    "Record ID INTEGER",      "File Name TEXT",          "Table Name TEXT",        "Table ID INTEGER",
    "Layout Name TEXT",       "Layout ID INTEGER",       "Machine Address TEXT",   "Custom Fields TEXT",
    "Move ID TEXT",           "File Path TEXT",          "File ID TEXT",           "Move Run TEXT",
    "Move Kept TEXT"};
const std::vector<std::string> kDeleteColumns = {
    "ID INTEGER PRIMARY KEY", "Local Timestamp INTEGER", "Host Timestamp INTEGER", "User Name TEXT",
    "Account Name TEXT",      "Privilege Set TEXT",      "Action TEXT",            "Record ID INTEGER",
    "File Name TEXT",         "Table Name TEXT",         "Table ID INTEGER",       "Layout Name TEXT",
    "Layout ID INTEGER",      "Machine Address TEXT",    "Custom Fields TEXT",     "Move ID TEXT",
    "File Path TEXT",         "File ID TEXT",            "Move Run TEXT",           "Move Kept TEXT"};

// The tables a cache holds, in name order (SQLite's own left out).
const char kTablesSQL[] = "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY name";
const std::vector<std::string> kTables = {"ZQV Access Log",  "ZQV Audit Log",      "ZQV Cache Notices",
                                          "ZQV Delete Log",  "ZQV File Places",    "ZQV Logged Without",
                                          "ZQV Refused Fields", "ZQV Runs"};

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
      const std::string byFile = std::string(table) + " by File", byID = byFile + " ID";
      std::vector<std::string> indexes{byFile, byID};
      if (std::string(table) == "ZQV Audit Log")
        indexes.insert(indexes.begin(), {"ZQV Audit Log Captures by Before and Record",
                                         "ZQV Audit Log Kept by Field and Time", "ZQV Audit Log Kept by Record"});
      EXPECT_EQ(Firsts(db.Rows("SELECT name FROM pragma_index_list('" + std::string(table) + "') ORDER BY name")),
                indexes);
      EXPECT_EQ(Firsts(db.Rows("SELECT name FROM pragma_index_info('" + byFile + "')")),
                (std::vector<std::string>{"File Name", "Move Kept", "ID"}));
      // Only rows that carry a file ID are in the index by file ID.
      EXPECT_EQ(db.One("SELECT sql FROM sqlite_master WHERE name='" + byID + "'"),
                "CREATE INDEX \"" + byID + "\" ON \"" + table +
                    "\" (\"File ID\", \"File Name\", \"File Path\") WHERE \"File ID\" IS NOT NULL");
      // Row IDs are never given twice.
      EXPECT_NE(db.One("SELECT sql FROM sqlite_master WHERE name='" + std::string(table) + "'")
                    .find("\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT"),
                std::string::npos);
    }
    EXPECT_EQ(Firsts(db.Rows(kTablesSQL)), kTables);
    // Only a capture's first row is in the index of the captures.
    EXPECT_EQ(db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Audit Log Captures by Before and Record'"),
              "CREATE INDEX \"ZQV Audit Log Captures by Before and Record\" ON \"ZQV Audit Log\" (\"Capture "
              "Before\", \"Record ID\", \"Table ID\") WHERE \"Capture Rows\" IS NOT NULL");
    // Only kept rows are in the indexes of a change's kept history.
    EXPECT_EQ(db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Audit Log Kept by Record'"),
              "CREATE INDEX \"ZQV Audit Log Kept by Record\" ON \"ZQV Audit Log\" (\"File Name\", \"Field ID\", "
              "\"Record ID\", \"Host Timestamp\") WHERE \"Move Kept\" IS NOT NULL");
    EXPECT_EQ(db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Audit Log Kept by Field and Time'"),
              "CREATE INDEX \"ZQV Audit Log Kept by Field and Time\" ON \"ZQV Audit Log\" (\"File Name\", "
              "\"Field ID\", \"Host Timestamp\") WHERE \"Move Kept\" IS NOT NULL");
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

// A cache of an earlier version: its queues as they are now, the places of
// files among the tables that are no queues, and the repeat check's places
// kept inside it. It is complete as it is: the tables it lacks are made
// beside its own, which stay as they were, rows and all; nothing is rebuilt
// or set aside. The repeat check's places go (the opening's integrity check
// would walk them). A run without its file then keeps its sign of life in it.
TEST_F(CacheTest, ACacheOfAnEarlierVersionIsCompletedAndLosesItsPlacesAndOldIndexNotRebuilt) {
  MakeFolder();
  std::vector<std::string> before;
  const std::string tableSQL = "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY name";
  {
    XInspect db(CachePath());
    std::string schema = "PRAGMA auto_vacuum=INCREMENTAL;";
    for (enumCacheTable table : kCacheTables) schema += CacheCreateTableSQL(table) + CacheCreateIndexSQL(table);
    for (const stcCacheSideTable& side : kCacheSideTables)
      if (side.name == std::string(kCachePlacesTable)) schema += CacheCreateSideTableSQL(side);
    ASSERT_EQ(db.Exec(schema + "INSERT INTO \"ZQV Access Log\" (\"User Name\") VALUES ('before');"
                               "INSERT INTO \"ZQV File Places\" VALUES ('file:/Shop.zqvdb', 'id');"),
              SQLITE_OK);
    for (const auto& row : db.Rows(tableSQL)) before.push_back(row[0] + ": " + row[1]);
    // The places as an older version kept them, and its index of the
    // captures by the capture before alone, which every capture wrote.
    ASSERT_EQ(db.Exec(CacheCreateSideTableSQL(kCacheNewestTableDef) +
                      "INSERT INTO \"ZQV Newest Logged\" VALUES ('Shop', 'file:/Shop.zqvdb', 'id', 'k', 1, 'x');"
                      "CREATE INDEX \"ZQV Audit Log by Capture Before\" ON \"ZQV Audit Log\" (\"Capture Before\") "
                      "WHERE \"Capture Rows\" IS NOT NULL AND \"Capture Before\" IS NOT NULL;"),
              SQLITE_OK);
  }
  SetRunLockFault(rlfNoSpace);
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  SetRunLockFault(rlfNone);
  EXPECT_TRUE(vars->m_udtRun.WithoutFile());
  EXPECT_EQ(Log().find("RENAME"), std::string::npos) << Log();

  XInspect db(CachePath());
  EXPECT_EQ(Firsts(db.Rows(kTablesSQL)), kTables);
  std::vector<std::string> after;
  for (const auto& row : db.Rows(tableSQL))
    if (row[0] != kCacheRunsTable && row[0] != kCacheNoticesTable && row[0] != kCacheRefusedTable &&
        row[0] != kCacheWithoutTable)
      after.push_back(row[0] + ": " + row[1]);
  EXPECT_EQ(after, before);
  EXPECT_EQ(db.Rows("SELECT \"ID\", \"User Name\" FROM \"ZQV Access Log\""),
            (std::vector<std::vector<std::string>>{{"1", "before"}}));
  EXPECT_EQ(db.One("SELECT \"File ID\" FROM \"ZQV File Places\""), "id");
  EXPECT_EQ(db.One("SELECT \"Run\" FROM \"ZQV Runs\""), vars->m_udtRun.ID());
  EXPECT_TRUE(XKeptCacheNotices(*vars).Text().IsEmpty()) << Utf8(XKeptCacheNotices(*vars).Text());
}

TEST_F(CacheTest, ColumnsAnOlderTableLacksAreAddedInTheirOrder) {
  MakeFolder();
  std::string auditBefore, deleteBefore;
  {
    XInspect db(CachePath());
    ASSERT_EQ(db.Exec(CacheCreateTableSQL(ctAuditLog) + CacheCreateTableSQL(ctDeleteLog) +
                      OlderTable(ctAccessLog,
                                 {"Notes", "Custom Fields", "Move ID", "File Path", "File ID", "Move Run", "Move Kept"},
                                 true)),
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
        column != "File Path TEXT" && column != "File ID TEXT" && column != "Move Run TEXT" &&
        column != "Move Kept TEXT")
      expected.push_back(column);
  expected.insert(expected.end(), {"Notes TEXT", "Custom Fields TEXT", "Move ID TEXT", "File Path TEXT",
                                   "File ID TEXT", "Move Run TEXT", "Move Kept TEXT"});
  EXPECT_EQ(Columns(db, "ZQV Access Log"), expected);
  // The index by file name, made anew with the rows that wait first.
  EXPECT_EQ(Firsts(db.Rows("SELECT name FROM pragma_index_info('ZQV Access Log by File')")),
            (std::vector<std::string>{"File Name", "Move Kept", "ID"}));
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
  EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE name='ZQV Audit Log Captures by Before and Record'"), "1");
  EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE name LIKE 'ZQV Audit Log Kept by %'"), "2");
  EXPECT_EQ(db.Rows("SELECT \"Field Value\", \"Capture ID\", \"Capture Before\" FROM \"ZQV Audit Log\""),
            (std::vector<std::vector<std::string>>{{"old", "(null)", "(null)"}}));
}

TEST_F(CacheTest, ATableWithoutItsRowIDIsRebuiltWithItsRowsInOrder) {
  std::string textID = CacheCreateTableSQL(ctAuditLog);
  const std::string rowID = "\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT";
  textID.replace(textID.find(rowID), rowID.size(), "\"ID\" TEXT");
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
    EXPECT_EQ(Firsts(db.Rows(kTablesSQL)), kTables);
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
    EXPECT_EQ(Firsts(db.Rows(kTablesSQL)), std::vector<std::string>{});
    EXPECT_EQ(db.Exec("BEGIN IMMEDIATE; COMMIT;"), SQLITE_OK);
    ASSERT_EQ(db.Exec("DROP VIEW \"ZQV Access Log\";"), SQLITE_OK);
  }
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  ASSERT_NE(vars->m_udtCacheDB, nullptr);
  EXPECT_EQ(sqlite3_get_autocommit(vars->m_udtCacheDB), 1);
  XInspect db(CachePath());
  EXPECT_EQ(Firsts(db.Rows(kTablesSQL)), kTables);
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
  EXPECT_EQ(Firsts(db.Rows(kTablesSQL)), kTables);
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

namespace {

// The row IDs of a cache table, in order.
std::vector<std::string> IDs(XInspect& db, const char* table) {
  return Firsts(db.Rows(std::string("SELECT \"ID\" FROM \"") + table + "\" ORDER BY \"ID\""));
}

}  // namespace

// A row ID is never given twice, in a new cache and in one an older version
// made (whose tables are rebuilt once, their rows keeping their IDs): a new
// capture after the last row of a table was removed gets a new ID, so that
// nothing a run remembers of the removed row passes to it.
TEST_F(CacheTest, RowIDsAreNeverGivenTwice) {
  const char* const tables[] = {"ZQV Audit Log", "ZQV Access Log", "ZQV Delete Log"};
  UniStringList ids = Lines({"Note=1"}), types = Lines({"Note=Text"});
  XRecord record({{"Note", "a"}});
  // One capture of each kind; the record ID tells the deletions apart.
  const auto captureEach = [&](std::int64_t record) {
    stcEntry entry;
    entry.recordID = record;
    EXPECT_EQ(Utf8(Audit(XRecord({{"Note", "a"}}).Get(), entry, nullptr, &ids, &types)), "");
    EXPECT_EQ(Utf8(Access(entry)), "");
    EXPECT_EQ(Utf8(Delete(entry)), "");
  };
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "a cache of an older version" : "a new cache");
    vars.reset();
    fs::remove_all(Folder());
    if (older) {
      // Rows 1 and 2 in each table, written by the older version; its access
      // table also lacks a later column.
      MakeFolder();
      XInspect db(CachePath());
      std::string script = OlderTable(ctAuditLog, {}) + OlderTable(ctAccessLog, {"Move Run"}) +
                           OlderTable(ctDeleteLog, {}) +
                           "CREATE INDEX \"ZQV Audit Log by File\" ON \"ZQV Audit Log\" (\"File Name\", \"ID\");";
      for (const char* table : tables)
        for (const char* value : {"first", "second"})
          script += std::string("INSERT INTO \"") + table + "\" (\"User Name\") VALUES ('" + value + "');";
      ASSERT_EQ(db.Exec(script), SQLITE_OK);
    }
    vars.reset(new clsPluginVars());
    ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
    if (!older) {
      captureEach(1);
      captureEach(2);
    }
    XInspect db(CachePath());
    for (const char* table : tables) {
      SCOPED_TRACE(table);
      EXPECT_EQ(IDs(db, table), (std::vector<std::string>{"1", "2"}));
      ASSERT_EQ(db.Exec(std::string("DELETE FROM \"") + table + "\" WHERE \"ID\"=2;"), SQLITE_OK);
    }
    if (older) {
      EXPECT_EQ(Columns(db, "ZQV Access Log"), kAccessColumns);
      EXPECT_EQ(db.Rows("SELECT \"ID\", \"User Name\", \"Move Run\" FROM \"ZQV Access Log\""),
                (std::vector<std::vector<std::string>>{{"1", "first", "(null)"}}));
      EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE name LIKE '%(old)%'"), "0");
    }
    captureEach(3);
    for (const char* table : tables) {
      SCOPED_TRACE(table);
      EXPECT_EQ(IDs(db, table), (std::vector<std::string>{"1", "3"}));
    }
    // The next run keeps counting from where the last one stopped.
    ASSERT_EQ(db.Exec("DELETE FROM \"ZQV Access Log\" WHERE \"ID\"=3;"), SQLITE_OK);
    Restart();
    ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
    EXPECT_EQ(Utf8(Access(stcEntry())), "");
    EXPECT_EQ(IDs(db, "ZQV Access Log"), (std::vector<std::string>{"1", "4"}));
  }
}

namespace {

// A second run of the plug-in in the same preferences folder, which the
// setup hook lets in at one moment of this run's opening; what it answered,
// and whether it came in.
struct stcOtherRun {
  enumCacheSetupStep step = cssBeforeSchema;
  std::unique_ptr<clsPluginVars> vars;
  std::string answer = "(not called)";
  std::string captured;
};
stcOtherRun* g_pOtherRun = nullptr;

void LetOtherRunIn(enumCacheSetupStep step) {
  stcOtherRun* other = g_pOtherRun;
  if (!other || step != other->step) return;
  g_pOtherRun = nullptr;  // once, and not inside its own opening
  other->vars.reset(new clsPluginVars());
  other->answer = Utf8(other->vars->SetupCacheDB());
  other->captured = Utf8(other->vars->AddToAccessCache("01/02/2024 03:04:05", "01/02/2024 03:04:06", "Bob", "bob",
                                                       "[Full Access]", 7, "View", "the other run", "Sales",
                                                       "Invoices", 1065089, "Invoice Entry", 7, nullptr));
}

class XOtherRunComesIn {
 public:
  explicit XOtherRunComesIn(stcOtherRun* other) {
    g_pOtherRun = other;
    SetCacheSetupHook(LetOtherRunIn);
  }
  ~XOtherRunComesIn() {
    SetCacheSetupHook(nullptr);
    g_pOtherRun = nullptr;
  }
};

}  // namespace

// Two runs opening one cache at once: the tables of a cache that lacks them,
// and the repair of an older one, are made once, under the write lock with
// the tables probed again inside it. Here the other run makes them (and
// captures) between this run's probe and its creation: this run finds them
// made, makes nothing, and starts as usual.
TEST_F(CacheTest, TablesAreMadeOrRepairedOnceWhenAnotherRunComesBetween) {
  const struct {
    const char* name;
    std::string made;  // what an earlier version left in cache.db
    std::vector<std::string> accessIDs;
  } cases[] = {
      {"a cache without its tables", "PRAGMA journal_mode=WAL;", {"1", "2"}},
      {"an older cache whose row IDs need the repair",
       OlderTable(ctAuditLog, {}) + OlderTable(ctAccessLog, {}) + OlderTable(ctDeleteLog, {}) +
           "INSERT INTO \"ZQV Access Log\" (\"User Name\") VALUES ('older');",
       {"1", "2", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vars.reset();
    fs::remove_all(Folder());
    MakeFolder();
    {
      XInspect db(CachePath());
      ASSERT_EQ(db.Exec(c.made), SQLITE_OK);
    }
    vars.reset(new clsPluginVars());
    capture->Clear();
    stcOtherRun other;
    {
      XOtherRunComesIn comesIn(&other);
      EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
    }
    // The tables were made, or repaired, by one of the two runs alone.
    const std::string log = Log();
    size_t scripts = 0;
    for (const char* start : {"Executing SQL (first 100 chars): CREATE TABLE \"ZQV Audit Log\"",
                              "Executing SQL (first 100 chars): ALTER TABLE \"ZQV Audit Log\""})
      for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) ++scripts;
    EXPECT_EQ(scripts, 1u) << log;
    EXPECT_EQ(other.answer, "");
    EXPECT_EQ(other.captured, "");
    EXPECT_EQ(Utf8(Access(stcEntry())), "");

    XInspect db(CachePath());
    EXPECT_EQ(Firsts(db.Rows(kTablesSQL)), kTables);
    EXPECT_EQ(Columns(db, "ZQV Access Log"), kAccessColumns);
    EXPECT_EQ(IDs(db, "ZQV Access Log"), c.accessIDs);
    EXPECT_EQ(db.One("SELECT count(*) FROM \"ZQV Access Log\" WHERE \"User Name\"='Bob'"), "1");
    EXPECT_NE(db.One("SELECT sql FROM sqlite_master WHERE name='ZQV Access Log'").find("AUTOINCREMENT"),
              std::string::npos);
    EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='ZQV Access Log'"), "2");
  }
}

// Two runs making a new cache at once: each makes it whole under a name of
// its own, and only the first to put it in place keeps it; the other finds
// a cache there, removes its own, and opens that one. Both runs' captures
// are kept, nothing is left beside the cache, and nothing is told (no cache
// was emptied). A new cache left by a run that stopped while making it is
// removed once it is older than a making could take; a fresh one is not.
TEST_F(CacheTest, TwoRunsMakingANewCacheAtOnceKeepBothRunsCaptures) {
  MakeFolder();
  const std::string left = zqvtest::NativeJoin(Folder(), "cache.db.new-0123456789abcdef0123456789abcdef");
  const std::string fresh = zqvtest::NativeJoin(Folder(), "cache.db.new-fedcba9876543210fedcba9876543210");
  WriteFile(left, "left");
  WriteFile(fresh, "fresh");
  fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(1));

  stcOtherRun other;
  other.step = cssBeforePlace;
  {
    XOtherRunComesIn comesIn(&other);
    EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  }
  EXPECT_EQ(other.answer, "");
  EXPECT_EQ(other.captured, "");
  EXPECT_EQ(Utf8(Access(stcEntry())), "");
  EXPECT_EQ(Utf8(XKeptCacheNotices(*vars).Text()), "");
  EXPECT_EQ(Utf8(XKeptCacheNotices(*other.vars).Text()), "");

  // Of the new caches, only the fresh one of another run is left.
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(Folder())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("cache.db.new-", 0) == 0) made.push_back(name);
  }
  EXPECT_EQ(made, std::vector<std::string>{"cache.db.new-fedcba9876543210fedcba9876543210"});
  XInspect db(CachePath());
  EXPECT_EQ(db.Rows("SELECT \"ID\", \"User Name\" FROM \"ZQV Access Log\" ORDER BY \"ID\""),
            (std::vector<std::vector<std::string>>{{"1", "Bob"}, {"2", "Ann"}}));
}

// A cache folder where no new file can be made answers the error, leaves
// nothing behind and is tried again by the next call.
TEST_F(CacheTest, ANewCacheThatCannotBeMadeIsAnErrorAndTriedAgain) {
  struct XNoFault {
    ~XNoFault() { SetCacheFileFault(nullptr); }
  } noFault;
  SetCacheFileFault([](enumCacheFileCall call, const char* path) {
    return call == cfcOpen && std::string(path).find("cache.db.new-") != std::string::npos ? SQLITE_CANTOPEN
                                                                                           : SQLITE_OK;
  });
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "Could not create cache db.");
  EXPECT_EQ(vars->m_udtCacheDB, nullptr);
  EXPECT_EQ(LeftInFolder(), std::vector<std::string>());
  SetCacheFileFault(nullptr);
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
}

namespace {

std::vector<std::string>* g_pSynced = nullptr;

bool RecordSync(const std::string& folder) {
  if (g_pSynced) g_pSynced->push_back(folder);
  return SyncCacheFolder(folder);
}

}  // namespace

// Before the first capture in a new cache folder is confirmed, each folder
// on its way has had the folder it was made in synced, whether the cache or
// the preferences store made it, and the cache's folder once the cache, and
// again once the folder "Runs", is in it. A later start syncs nothing. The
// plug-in's start, which leaves its host record before the first opening,
// syncs the cache's folder where it makes "Runs" there.
TEST_F(CacheTest, AFirstStartSyncsTheFoldersOnTheCachesWay) {
  std::vector<std::string> synced;
  g_pSynced = &synced;
  SetCacheFolderSync(RecordSync);
  struct XSyncAgain {
    ~XSyncAgain() {
      SetCacheFolderSync(nullptr);
      g_pSynced = nullptr;
    }
  } syncAgain;
  const std::string zqv = zqvtest::NativeJoin(Config(), "ZQV");
  const auto plain = [](std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
  };
  const auto syncedPlain = [&] {
    std::vector<std::string> out;
    for (const std::string& folder : synced) out.push_back(plain(folder));
    return out;
  };
  // An empty preferences folder: the cache makes "ZQV" and "ZQV Audit".
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  EXPECT_EQ(syncedPlain(), (std::vector<std::string>{plain(Config()), zqv, Folder(), Folder()}));
  EXPECT_EQ(Utf8(Access(stcEntry())), "");

  synced.clear();
  Restart();
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  EXPECT_EQ(syncedPlain(), std::vector<std::string>{});

  // The folders made by the preferences store, no cache yet.
  vars.reset();
  fs::remove_all(Folder());
  MakeFolder();
  synced.clear();
  vars.reset(new clsPluginVars());
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  EXPECT_EQ(syncedPlain(), (std::vector<std::string>{plain(Config()), zqv, Folder(), Folder()}));

  // An existing cache without "Runs": the plug-in's start makes it.
  vars.reset();
  fs::remove_all(zqvtest::NativeJoin(Folder(), "Runs"));
  synced.clear();
  vars.reset(new clsPluginVars());
  vars->LeaveHostRecord();
  EXPECT_EQ(syncedPlain(), std::vector<std::string>{Folder()});
  EXPECT_EQ(Utf8(vars->SetupCacheDB()), "");
  EXPECT_EQ(syncedPlain(), std::vector<std::string>{Folder()});
}
