// Capturing changes, actions and deletions into the cache.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>

#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheTimeStamp.h"
#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"

using namespace cachetest;
using zqvtest::Utf8;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A time of the tests' zone (UTC) as the cache stores it: seconds on the
// platform's scale (since 1970 on POSIX, since 1899-12-30 on Windows).
std::string Stored(unsigned long long secondsSince1970) {
  // kSecondsBefore1970 moves the value to the platform's scale; since POSIX counts from 1970,
  // Stored(1704164645) there is "1704164645".
  return std::to_string(secondsSince1970 + kSecondsBefore1970);
}

// 01/02/2024 03:04:05 and :06, the entry's two time stamps.
const std::string kLocalSeconds = Stored(1704164645);
const std::string kHostSeconds = Stored(1704164646);

// Every column but "ID", so the expected rows need not know the IDs; those are checked on their
// own afterwards.
const char kAuditColumns[] =
    "\"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", \"Action\", "
    "\"Field Name\", \"Field ID\", \"Field Type\", \"Field Value\", \"Record ID\", \"File Name\", \"Table Name\", "
    "\"Table ID\", \"Layout Name\", \"Layout ID\", \"Machine Address\", \"Custom Fields\", \"Move ID\"";

}  // namespace

// Three fields give three rows in field order, alike except for the four field columns.
TEST_F(CacheTest, ARecordWritesOneRowPerFieldSharingEverythingElse) {
  vars->m_astrMachineAddress = AnsiString("10.0.0.5 fe80::1");
  XRecord record({{"Amount", "12.5"}, {"Customer", "Ann & Co"}, {"Due", "01/31/2024"}});
  UniStringList ids = Lines({"Amount=3", "Customer=4", "Due=5"});
  UniStringList types = Lines({"Amount=Number", "Customer=Text", "Due=Date"});
  UniStringList custom = Lines({"Region=North", "Memo=a<CR>b"});
  EXPECT_EQ(Utf8(Audit(record.Get(), stcEntry(), &custom, &ids, &types)), "");

  XInspect db(CachePath());
  // The six leading columns come from the default entry and the fixture, with the two times stored
  // as seconds.
  const std::vector<std::string> shared = {kLocalSeconds, kHostSeconds, "Ann", "ann", "[Full Access]", "Change"};
  // These are the nine columns after "Field Value". The custom-field lines are joined with a
  // carriage return while the text "<CR>" stays literal. "Move ID" is NULL, shown as "(null)",
  // since no mover has claimed the rows.
  const std::vector<std::string> after = {"12",         "Sales", "Invoices",         "1065089",
                                          "Invoice Entry", "7",  "10.0.0.5 fe80::1", "Region=North\rMemo=a<CR>b",
                                          "(null)"};
  Rows expected;
  // Each expected row is the shared part, then name, ID, type and value, then the shared tail.
  for (const std::vector<std::string>& field : std::vector<std::vector<std::string>>{
           {"Amount", "3", "Number", "12.5"}, {"Customer", "4", "Text", "Ann & Co"}, {"Due", "5", "Date", "01/31/2024"}}) {
    std::vector<std::string> row = shared;
    row.insert(row.end(), field.begin(), field.end());
    row.insert(row.end(), after.begin(), after.end());
    expected.push_back(row);
  }
  EXPECT_EQ(db.Rows(std::string("SELECT ") + kAuditColumns + " FROM \"ZQV Audit Log\" ORDER BY \"ID\""), expected);
  // A fresh cache numbers the three inserts 1, 2 and 3.
  EXPECT_EQ(db.Rows("SELECT \"ID\" FROM \"ZQV Audit Log\" ORDER BY \"ID\""), (Rows{{"1"}, {"2"}, {"3"}}));
}

// " AMOUNT " matches "Amount=3" once trimmed and folded, and that first match beats "amount=99". "
// Customer Name =4" trims to match "customer name". For "Notes" only items lacking "=" exist, so
// its ID is 0 and its type an empty text, not NULL. The field name itself is stored untrimmed.
TEST_F(CacheTest, AFieldsIDAndTypeAreLookedUpTrimmedAndBlindToCase) {
  // The first item of a name counts; an item without "=" names nothing.
  UniStringList ids = Lines({"Notes", "Amount=3", " Customer Name =4", "amount=99"});
  UniStringList types = Lines({"amount=Number", "CUSTOMER NAME=Text", "Notes"});
  XRecord record({{" AMOUNT ", "1"}, {"customer name", "2"}, {"Notes", "3"}});
  EXPECT_EQ(Utf8(Audit(record.Get(), stcEntry(), nullptr, &ids, &types)), "");

  XInspect db(CachePath());
  EXPECT_EQ(db.Rows("SELECT \"Field Name\", \"Field ID\", \"Field Type\", typeof(\"Field Type\") "
                    "FROM \"ZQV Audit Log\" ORDER BY \"ID\""),
            (Rows{{" AMOUNT ", "3", "Number", "text"},
                  {"customer name", "4", "Text", "text"},
                  {"Notes", "0", "", "text"}}));
}

TEST_F(CacheTest, TextsAreStoredWhole) {
  // A zero character inside a value, a record ID past 2^31, empty texts and
  // no custom-field list: each is stored as it is, an empty text never NULL.
  stcEntry entry;
  // Past 2147483647, so it survives only as a 64-bit integer; the check below expects typeof
  // "integer".
  entry.recordID = 3000000000LL;
  entry.user = "";
  entry.notes = "";
  XRecord record({{"Memo", std::string("a\0b", 3)}, {"Empty", ""}});
  UniStringList ids, types;
  EXPECT_EQ(Utf8(Audit(record.Get(), entry, nullptr, &ids, &types)), "");
  EXPECT_EQ(Utf8(Access(entry)), "");
  EXPECT_EQ(Utf8(Delete(entry)), "");

  XInspect db(CachePath());
  // The CAST to BLOB returns the value as bytes, so all three of "a\0b" are compared.
  EXPECT_EQ(db.Rows("SELECT CAST(\"Field Value\" AS BLOB), typeof(\"Field Value\") FROM \"ZQV Audit Log\" "
                    "ORDER BY \"ID\""),
            (Rows{{std::string("a\0b", 3), "text"}, {"", "text"}}));
  EXPECT_EQ(db.One("SELECT typeof(\"Notes\") FROM \"ZQV Access Log\""), "text");
  // The same entry went into all three tables; DISTINCT folds the audit table's two rows into one.
  for (const char* table : {"ZQV Audit Log", "ZQV Access Log", "ZQV Delete Log"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(db.Rows(std::string("SELECT DISTINCT \"Record ID\", typeof(\"Record ID\"), \"User Name\", "
                                  "typeof(\"User Name\"), \"Custom Fields\", typeof(\"Custom Fields\") FROM \"") +
                      table + "\""),
              (Rows{{"3000000000", "integer", "", "text", "", "text"}}));
  }
}

// SELECT * includes ID 1 and "Notes" after "Action"; the five NULLs at the end are columns an
// action capture leaves unset.
TEST_F(CacheTest, AnActionWritesOneRow) {
  vars->m_astrMachineAddress = AnsiString("10.0.0.5");
  stcEntry entry;
  entry.action = "Log In";
  entry.notes = "from the start script";
  UniStringList custom = Lines({"Region=North"});
  EXPECT_EQ(Utf8(Access(entry, &custom)), "");
  XInspect db(CachePath());
  EXPECT_EQ(db.Rows("SELECT * FROM \"ZQV Access Log\""),
            (Rows{{"1", kLocalSeconds, kHostSeconds, "Ann", "ann", "[Full Access]", "Log In",
                   "from the start script", "12", "Sales", "Invoices", "1065089", "Invoice Entry", "7", "10.0.0.5",
                   "Region=North", "(null)", "(null)", "(null)", "(null)", "(null)"}}));
}

// Values of 32 bits are read modulo 2^32, so -1 gives 4294967295 and -2147483648 gives 2147483648.
// Values beyond 32 bits are clamped: 5000000000 to 4294967295 and -5000000000 to 0.
TEST(CacheTimeStamp, StoredSecondsOfOlderWritersReadUnsigned) {
  const struct {
    std::int64_t stored;
    unsigned long seconds;
  } cases[] = {
      {0, 0},
      {1704164645, 1704164645UL},
      {-1, 4294967295UL},
      {-2147483648LL, 2147483648UL},
      {4294967295LL, 4294967295UL},
      {5000000000LL, 4294967295UL},
      {-5000000000LL, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CacheSecondsFromStored(c.stored), c.seconds) << c.stored;
}

// A deletion whose record ID, user, account, table ID and file match an unclaimed row overwrites
// that row and keeps its ID. A difference in any of these, or a claimed first row, adds a second
// row. Local time, privileges, layout and custom fields are not part of the match.
TEST_F(CacheTest, OneDeletionPendsPerRecordUserAccountTableAndFile) {
  const struct {
    const char* name;
    std::function<void(stcEntry&)> second;
    bool claimFirst;
    int rows;
  } cases[] = {
      {"same record, user and account", [](stcEntry&) {}, false, 1},
      {"another user", [](stcEntry& e) { e.user = "Bob"; }, false, 2},
      {"another account", [](stcEntry& e) { e.account = "bob"; }, false, 2},
      {"another record", [](stcEntry& e) { e.recordID = 13; }, false, 2},
      {"another table occurrence", [](stcEntry& e) { e.tableID = 1065090; }, false, 2},
      {"another file", [](stcEntry& e) { e.file = "Sales Archive"; }, false, 2},
      {"first one claimed by the mover", [](stcEntry&) {}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new cache, so the first deletion gets ID 1.
    Restart();
    std::remove(CachePath().c_str());
    stcEntry first;
    first.action = "Delete";
    EXPECT_EQ(Utf8(Delete(first)), "");
    if (c.claimFirst) {
      XInspect db(CachePath());
      // A "Move ID" marks the row as taken by the mover, so it no longer pends.
      ASSERT_EQ(db.Exec("UPDATE \"ZQV Delete Log\" SET \"Move ID\"='20240102030405.ABC.123456'"), SQLITE_OK);
    }
    stcEntry second = first;
    // Four minutes fifty-five seconds after the first entry's 03:04:05, so it is stored as
    // 1704164645 + 295 = 1704164940.
    second.local = "01/02/2024 03:09:00";
    second.privileges = "Data Entry";
    second.layout = "Invoice List";
    UniStringList custom = Lines({"Reason=duplicate"});
    c.second(second);
    EXPECT_EQ(Utf8(Delete(second, &custom)), "");

    XInspect db(CachePath());
    const Rows rows = db.Rows("SELECT \"ID\", \"Local Timestamp\", \"Privilege Set\", \"Layout Name\", "
                              "\"Custom Fields\" FROM \"ZQV Delete Log\" ORDER BY \"ID\"");
    ASSERT_EQ(int(rows.size()), c.rows);
    // The pending row takes the second call's values under the first row's ID.
    EXPECT_EQ(rows.back(), (std::vector<std::string>{c.rows == 1 ? "1" : "2", Stored(1704164940), "Data Entry",
                                                     "Invoice List", "Reason=duplicate"}));
    if (c.rows == 2) {
      // An unmatched first row keeps its own values, with an empty custom-field text since it had
      // no list.
      EXPECT_EQ(rows.front(), (std::vector<std::string>{"1", kLocalSeconds, "[Full Access]", "Invoice Entry", ""}));
    }
  }
}

// Another connection's write lock makes each capture fail with SQLite code 5 after the busy wait.
// The capture inserts nothing and logs why, then succeeds once the lock is gone.
TEST_F(CacheTest, AWriteLockHeldElsewhereFailsTheCaptureWithoutARow) {
  // The cache exists with its tables before the other connection opens it.
  ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
  XRecord record({{"Amount", "1"}});
  UniStringList ids, types;
  const struct {
    const char* table;
    std::function<UniString()> capture;
    const char* error;
    const char* operation;
  } cases[] = {
      {"ZQV Audit Log", [&] { return Audit(record.Get(), stcEntry(), nullptr, &ids, &types); },
       "Error adding field values to audit cache.", "AddToAuditCache"},
      {"ZQV Access Log", [&] { return Access(stcEntry()); }, "Error adding field values to access cache.",
       "AddToAccessCache"},
      {"ZQV Delete Log", [&] { return Delete(stcEntry()); }, "Error adding field values to delete cache.",
       "AddToDeleteCache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    XInspect other(CachePath());
    // BEGIN IMMEDIATE takes the write lock at once without writing anything.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE;"), SQLITE_OK);
    // The capture waits for the busy time-out, then gives up.
    EXPECT_EQ(Utf8(c.capture()), c.error);
    ASSERT_EQ(other.Exec("COMMIT;"), SQLITE_OK);
    // Counted after the commit, on the connection that held the lock.
    EXPECT_EQ(other.One(std::string("SELECT count(*) FROM \"") + c.table + "\""), "0");
    EXPECT_NE(Log().find("returned: 5 (database is locked)"), std::string::npos);
    // The Error line says why.
    EXPECT_NE(Log().find(std::string("Err : ") + c.operation + ": " + c.error + " SQLite: 5 (database is locked)"),
              std::string::npos);
    // The cache stays open and takes the next capture.
    EXPECT_EQ(Utf8(c.capture()), "");
    EXPECT_EQ(other.One(std::string("SELECT count(*) FROM \"") + c.table + "\""), "1");
  }
}

#ifndef _WIN32
// The log's writes reach the system together when the commit syncs them: a
// write the system refuses there fails the capture as a refused write in the
// middle of it would, with nothing of the record kept, readable or not, and
// the cache takes the next capture once the system writes again.
TEST_F(CacheTest, AWriteTheSystemRefusesAtTheCommitKeepsNoRowOfTheRecord) {
  ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
  XRecord::Fields fields;
  for (int i = 0; i < 10; ++i) fields.push_back({"Field " + std::to_string(i), std::string(3000, char('a' + i))});
  XRecord record(fields);
  UniStringList ids, types;
  // The first capture creates the -wal file whose size is the base for the limit.
  ASSERT_EQ(Utf8(Audit(record.Get(), stcEntry(), nullptr, &ids, &types)), "");
  const std::uintmax_t logSize = std::filesystem::file_size(CachePath() + "-wal");

  // Files may grow by a page more, not by the record's forty kilobytes.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
  // process.
  void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // 4096 bytes over the log's present size leave no room for the second record's rows.
  limited.rlim_cur = rlim_t(logSize + 4096);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string refused = Utf8(Audit(record.Get(), stcEntry(), nullptr, &ids, &types));
  // Both are restored before any check, so a failing expectation leaves later tests unlimited.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);

  EXPECT_EQ(refused, "Error adding field values to audit cache.");
  EXPECT_NE(Log().find("Err : AddToAuditCache: Error adding field values to audit cache. SQLite: 10"),
            std::string::npos)
      << Log();
  // Autocommit 1: the failed capture left no transaction open on the plug-in's connection.
  EXPECT_EQ(sqlite3_get_autocommit(vars->m_udtCacheDB), 1);
  XInspect other(CachePath());
  // Still only the first record's ten rows.
  EXPECT_EQ(other.One("SELECT count(*) FROM \"ZQV Audit Log\""), "10");
  EXPECT_EQ(Utf8(Audit(record.Get(), stcEntry(), nullptr, &ids, &types)), "");
  EXPECT_EQ(other.One("SELECT count(*) FROM \"ZQV Audit Log\""), "20");
  EXPECT_EQ(other.One("PRAGMA integrity_check"), "ok");
}
#endif

TEST_F(CacheTest, AFullDiskKeepsNoRowOfTheRecord) {
  ASSERT_EQ(Utf8(vars->SetupCacheDB()), "");
  XInspect own(vars->m_udtCacheDB);
  const std::string pages = own.One("PRAGMA page_count");
  // Room for a few of the record's values, not for all of them.
  ASSERT_NE(own.One("PRAGMA max_page_count=" + std::to_string(std::stoi(pages) + 3)), "(no row)");
  XRecord::Fields fields;
  for (int i = 0; i < 10; ++i) fields.push_back({"Field " + std::to_string(i), std::string(3000, char('a' + i))});
  XRecord record(fields);
  UniStringList ids, types;
  EXPECT_EQ(Utf8(Audit(record.Get(), stcEntry(), nullptr, &ids, &types)), "Error adding field values to audit cache.");
  // Code 13 is SQLite's full-database error, reported first by the step and then in the Error
  // line.
  EXPECT_NE(Log().find("sqlite3_step(stmtAddToAuditCache) returned: 13 (database or disk is full)"),
            std::string::npos);
  EXPECT_NE(Log().find("Err : AddToAuditCache: Error adding field values to audit cache. SQLite: 13 (database or "
                       "disk is full)"),
            std::string::npos);
  // Values written before the limit was hit are rolled back with the rest.
  EXPECT_EQ(own.One("SELECT count(*) FROM \"ZQV Audit Log\""), "0");
  EXPECT_EQ(sqlite3_get_autocommit(vars->m_udtCacheDB), 1);

  // Lifting the limit lets the same record go in whole.
  own.One("PRAGMA max_page_count=1073741823");
  EXPECT_EQ(Utf8(Audit(record.Get(), stcEntry(), nullptr, &ids, &types)), "");
  EXPECT_EQ(own.One("SELECT count(*) FROM \"ZQV Audit Log\""), "10");
}

// With the rollback journal: every transaction reads the file's header
// anew. (The write-ahead log keeps the pages it holds; damage to the file
// shows only at the next opening, which the repair tests cover.)
TEST_F(CacheTest, ACacheDamagedWhileOpenIsMovedAsideAndTheChangeKept) {
  // A check answering true for every path; the guard's destructor removes it even if an assertion
  // returns early.
  SetCacheRemoteCheck([](const std::string&) { return true; });
  struct XLocalAgain {
    ~XLocalAgain() { SetCacheRemoteCheck(nullptr); }
  } localAgain;
  // The fixed clock gives the moved file its suffix 20240102-030405.
  vars->SetClock([] {
    clsDateTime now;
    now.SetAsString(AnsiString("01/02/2024 03:04:05"), AnsiString());
    return now;
  });
  stcEntry entry;
  EXPECT_EQ(Utf8(Access(entry)), "");
  {
    // Overwrites the first 100 bytes, SQLite's file header, while the cache stays open.
    std::fstream file(CachePath(), std::ios::in | std::ios::out | std::ios::binary);
    file.write(std::string(100, '\x5A').data(), 100);
  }
  entry.action = "Log Out";
  // This capture finds the damage, moves the file aside and writes into a new cache, which
  // therefore holds only "Log Out".
  EXPECT_EQ(Utf8(Access(entry)), "");

  const std::string moved = zqvtest::NativeJoin(Folder(), "cache.db.bad-20240102-030405");
  EXPECT_EQ(ReadFile(moved).substr(0, 100), std::string(100, '\x5A'));
  XInspect db(CachePath());
  EXPECT_EQ(db.Rows("SELECT \"Action\" FROM \"ZQV Access Log\""), (Rows{{"Log Out"}}));
  EXPECT_NE(Log().find("Err : Audit cache: The cache db " + CachePath() + " is damaged; it was moved to " + moved),
            std::string::npos)
      << Log();
}

// A null or non-array record and a null ID or type list each answer their own message. An empty
// record answers no error, and none of these calls writes a row.
TEST_F(CacheTest, InvalidArgumentsWriteNothing) {
  UniStringList ids, types;
  XRecord record({{"Amount", "1"}});
  clsSingleVar text;
  text.SetStringValue(UniString("not an array"));
  EXPECT_EQ(Utf8(Audit(nullptr, stcEntry(), nullptr, &ids, &types)), "Record Variable is invalid.");
  EXPECT_EQ(Utf8(Audit(&text, stcEntry(), nullptr, &ids, &types)), "Record Variable is invalid.");
  EXPECT_EQ(Utf8(Audit(record.Get(), stcEntry(), nullptr, nullptr, &types)), "FieldIDs List is NULL.");
  EXPECT_EQ(Utf8(Audit(record.Get(), stcEntry(), nullptr, &ids, nullptr)), "FieldTypes List is NULL.");
  XRecord empty({});
  EXPECT_EQ(Utf8(Audit(empty.Get(), stcEntry(), nullptr, &ids, &types)), "");
  XInspect db(CachePath());
  EXPECT_EQ(db.One("SELECT count(*) FROM \"ZQV Audit Log\""), "0");
}
