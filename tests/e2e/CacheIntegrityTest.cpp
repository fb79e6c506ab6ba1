// What the audit cache must never do, through the emulated host and the test
// build: log a change whose write the host never kept, or move an entry into
// another file of the same name (a copy opened from another folder, another
// file put at the same path).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

class CacheIntegrity : public e2e::AuditTestHost {
 protected:
  // "Shop": "Things" (Name, Qty) audited, with one record, on the layout
  // "Thing Detail".
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).Field("Qty", kValueNumber).AuditFields();
      b.Record({{"Name", "one"}, {"Qty", "1"}});
      b.Layout("Thing Detail", "Things", {"Name", "Qty"});
    });
    settings.SetClock(1700000000);
    ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
  }

  // One commit, a minute after the last one; its error text.
  std::string Edit(const e2e::clsCommitFixture::tValues& values) {
    settings.StepClock(60);
    return commit.Edit("Shop", "Things", 1, values);
  }

 public:
  void Idle(int messages = 40) {
    for (int i = 0; i < messages; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  // A commit of record 1, `seconds` after the last one; the capture ID its
  // trigger text names.
  std::string Write(const e2e::clsCommitFixture::tValues& values, int seconds = 60) {
    settings.StepClock(seconds);
    std::string trigger;
    EXPECT_EQ(commit.Edit("Shop", "Things", 1, values, &trigger), "");
    return CaptureIDOf(trigger);
  }

  // A commit whose transaction is undone after the capture answered, as a
  // full disk or a process killed before the commit leaves it.
  void Refused(const e2e::clsCommitFixture::tValues& values) {
    XSqliteDb::Transaction lost(files.Find("Shop")->Db());
    Write(values, 1);
  }

  // Another client's write of record 1, whose clock is `skew` seconds off
  // this one's: the values, its time stamp and its trigger text, which names
  // the capture `before` (as that client's capture would).
  void OtherClient(int skew, const e2e::clsCommitFixture::tValues& values, const std::string& before) {
    settings.StepClock(1);
    clsDatabaseFile* file = files.Find("Shop");
    const stcBaseTable* table = BaseTable("Shop", "Things");
    ASSERT_NE(table, nullptr);
    const clsHostValue stamp = HostLocalTimestamp(settings.NowUnixMicros() / 1000000 + skew);
    tFieldValues written;
    for (const auto& value : values)
      written.emplace_back(file->Catalogue().FindField(table->id, value.first)->id, clsHostValue::Text(value.second));
    written.emplace_back(file->Catalogue().FindField(table->id, "ZQV Audit Timestamp")->id, stamp);
    written.emplace_back(
        file->Catalogue().FindField(table->id, "ZQV Audit Trigger")->id,
        clsHostValue::Text("Last Audit Timestamp: 1/1/2024 0:00:00\rTable Name: Things\rTable ID: 1000001\r"
                           "Layout Name: Thing Detail\rLayout ID: 2000001\rCapture: "
                           "0123456789abcdef0123456789abcdef-7 after " + before));
    ASSERT_EQ(file->SetFields(table->id, 1, written), "");
  }

  // The cache's rows as an older version wrote them: without capture IDs,
  // with a record time stamp older than any.
  void AsAnOlderVersionCachedThem() {
    EXPECT_EQ(CacheRows("UPDATE \"ZQV Audit Log\" SET \"Capture ID\"=NULL, \"Capture Before\"=NULL, "
                        "\"Capture Found\"=NULL, \"Capture Run\"=NULL, \"Record Timestamp\"=0"),
              std::vector<std::string>{});
  }

  // Puts a text into record 1's trigger field.
  void SetTrigger(const std::string& text) {
    clsDatabaseFile* file = files.Find("Shop");
    const stcBaseTable* table = BaseTable("Shop", "Things");
    ASSERT_NE(table, nullptr);
    const stcField* field = file->Catalogue().FindField(table->id, "ZQV Audit Trigger");
    ASSERT_EQ(file->SetFields(table->id, 1, {{field->id, clsHostValue::Text(text)}}), "");
  }

  // The ID on a trigger text's capture line; "" when it has none.
  static std::string CaptureIDOf(const std::string& trigger) {
    const size_t at = trigger.find("\rCapture: ");
    if (at == std::string::npos) return "";
    const std::string line = trigger.substr(at + 10, trigger.find('\r', at + 1) - at - 10);
    return line.substr(0, line.find(' '));
  }

 protected:

  e2e::clsCommitFixture commit{files, calc, sql};
};

// Whether a change's write reached the record is judged by the capture IDs
// the trigger texts carry, never by a clock: each case is a sequence of
// writes of record 1 (Name "one", Qty 1), and the values the log holds once
// idle time has moved everything.
struct stcWriteCase {
  const char* name;
  std::function<void(class CacheIntegrity&)> writes;
  std::vector<std::string> logged;  // "Field Value" in log order
  bool warned;                      // a change was dropped as never written
};

void PrintTo(const stcWriteCase& c, std::ostream* out) { *out << c.name; }

class WrittenOrNot : public CacheIntegrity, public ::testing::WithParamInterface<stcWriteCase> {};

TEST_P(WrittenOrNot, TheLogHoldsExactlyTheWritesTheRecordTook) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  // The file's model is loaded, and the host has made what its SQL needs,
  // before a write is undone.
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  GetParam().writes(*this);
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), GetParam().logged) << DebugLog();
  EXPECT_EQ(DebugLog().find(") is not logged: its capture ") != std::string::npos, GetParam().warned) << DebugLog();
  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "0;0;0;");
}

const stcWriteCase kWriteCases[] = {
    {"RefusedWithNoLaterEdit",
     [](CacheIntegrity& t) {
       t.Write({{"Name", "kept"}});
       t.Idle();
       t.Refused({{"Name", "lost"}, {"Qty", "7"}});
     },
     {"kept", "1"}, true},
    // Killed before the write, then written again in the same second: the
    // later capture was made from the same state and replaced it.
    {"RefusedThenWrittenAgainInTheSameSecond",
     [](CacheIntegrity& t) {
       t.Write({{"Name", "kept"}});
       t.Refused({{"Name", "lost"}});
       t.Write({{"Qty", "2"}}, 0);
     },
     {"kept", "1", "2"}, true},
    {"SeveralCapturesBeforeIdleTime",
     [](CacheIntegrity& t) {
       t.Write({{"Name", "a"}});
       t.Write({{"Name", "b"}});
       t.Write({{"Name", "c"}, {"Qty", "3"}}, 0);
     },
     {"a", "1", "b", "c", "3"}, false},
    // Another client, its clock a minute behind, writes the record after
    // this one: its trigger names this capture as the one before it.
    {"AnotherClientsClockAMinuteBehind",
     [](CacheIntegrity& t) {
       const std::string mine = t.Write({{"Name", "mine"}});
       t.OtherClient(-60, {{"Qty", "5"}}, mine);
     },
     {"mine", "1"}, false},
    // Another client wrote the record from the state this capture found:
    // this capture's write never got there.
    {"AnotherClientWroteFromTheSameState",
     [](CacheIntegrity& t) {
       const std::string kept = t.Write({{"Name", "kept"}});
       t.Idle();
       t.Refused({{"Name", "lost"}});
       t.OtherClient(-60, {{"Qty", "5"}}, kept);
     },
     {"kept", "1"}, true},
    // A trigger text of an older version (no capture line): the refused
    // write's capture kept it, and the record still holds it.
    {"OldTriggerText",
     [](CacheIntegrity& t) {
       t.SetTrigger("Last Audit Timestamp: 11/14/2023 22:13:20\rTable Name: Things\rTable ID: 1000001");
       t.Refused({{"Name", "lost"}});
       t.Idle();
       t.Write({{"Name", "later"}});
     },
     {"later", "1"}, true},
    // A later call's error answer holds no ID and decides nothing.
    {"ALaterErrorAnswer",
     [](CacheIntegrity& t) {
       t.Write({{"Name", "kept"}});
       t.SetTrigger("ERROR: Record: Error adding field values to audit cache.");
     },
     {"kept", "1"}, false},
    // Rows of an older version carry no capture ID: they move as captured.
    {"OldCacheRows",
     [](CacheIntegrity& t) {
       t.Refused({{"Name", "lost"}});
       t.AsAnOlderVersionCachedThem();
     },
     {"lost", "1"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, WrittenOrNot, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<stcWriteCase>& info) { return info.param.name; });

// Entries wait for the file they were captured in: a true copy of the file
// (the same ID inside), made while they are pending and opened from another
// folder, receives none, and StartupFile says how many wait and where; the
// original then receives them all.
TEST_F(CacheIntegrity, EntriesMoveOnlyIntoTheFileTheyWereCapturedIn) {
  Start();
  OpenShop();
  // The first move gave the file its ID.
  ASSERT_EQ(Edit({{"Qty", "2"}}), "");
  Idle();
  ASSERT_EQ(Column("Shop", "ZQV Audit File", "File ID").size(), 1u);
  ASSERT_EQ(Edit({{"Name", "pending"}}), "");
  const std::string original = Folder() + "/Shop.zqvdb";
  const std::string originalPath = Eval("Get(FilePath)");
  ASSERT_EQ(files.Close("Shop"), "");
  const std::string copyFolder = Folder() + "/copy";
  std::filesystem::create_directory(copyFolder);
  std::filesystem::copy_file(original, copyFolder + "/Shop.zqvdb");

  ASSERT_EQ(files.Open(copyFolder + "/Shop.zqvdb"), "");
  Front("Shop");
  const std::string loaded = Eval("ZQVAudit_StartupFile");
  EXPECT_EQ(loaded.substr(0, loaded.find('\r')), "Shop loaded.");
  EXPECT_NE(loaded.find("\r2 cached entries wait for the file at "), std::string::npos) << loaded;
  EXPECT_NE(loaded.find(originalPath), std::string::npos) << loaded;
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"one", "2"}));
  ASSERT_EQ(files.Close("Shop"), "");

  ASSERT_EQ(files.Open(original), "");
  Front("Shop");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"one", "2", "pending"}));
}

// Another file of the same name put at the same path (a test file, or a
// backup from before the real one had its ID) holds another ID, or none:
// entries of the real file wait for it, and StartupFile says so; the real
// file put back receives them. Entries cached before files had an ID (no ID
// in the row) move by their path as they always did.
TEST_F(CacheIntegrity, AnotherFileAtTheSamePathReceivesNothing) {
  Start();
  OpenShop();
  ASSERT_EQ(Edit({{"Qty", "2"}}), "");
  // A row of an older cache, without an ID, still moves into the file.
  EXPECT_EQ(CacheRows("UPDATE \"ZQV Audit Log\" SET \"File ID\"=NULL"), std::vector<std::string>{});
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"one", "2"}));
  ASSERT_EQ(Edit({{"Name", "pending"}}), "");
  ASSERT_EQ(files.Close("Shop"), "");
  const std::string original = Folder() + "/Shop.zqvdb";
  std::filesystem::rename(original, Folder() + "/Shop.real");

  OpenShop();  // a new file "Shop" at the same path
  const std::vector<std::string> realIDs =
      e2e::ClosedFileColumn(Folder() + "/Shop.real", "ZQV Audit File", "File ID");
  ASSERT_EQ(realIDs.size(), 1u);
  const std::string realID = realIDs[0];
  const std::string loaded = Eval("ZQVAudit_StartupFile");
  EXPECT_EQ(loaded, "Shop loaded.\r2 cached entries were captured at this path in a file of this name that held the "
                    "identity " + realID + " (another file, or this one before its \"ZQV Audit File\" record was "
                    "changed); they move only into a file here that holds that identity.");
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"(no table)"}));
  // Its own entries move, and the count of what may move leaves the others out.
  ASSERT_EQ(Edit({{"Name", "other"}}), "");
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"other", "1"}));
  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "0;0;0;");
  ASSERT_EQ(files.Close("Shop"), "");

  std::filesystem::remove(original);
  std::filesystem::rename(Folder() + "/Shop.real", original);
  ASSERT_EQ(files.Open(original), "");
  Front("Shop");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"one", "2", "pending"}));
  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "0;0;0;");
}

// A file moved to another folder, or renamed, while entries wait: when no
// file is found where they were captured, it takes the entries that carry its
// own ID and StartupFile says so; while a file is still found there (this one
// may be a copy), they wait for it.
TEST_F(CacheIntegrity, AMovedOrRenamedFileTakesItsOwnEntries) {
  Start();
  OpenShop();
  ASSERT_EQ(Edit({{"Qty", "2"}}), "");
  Idle();  // the log table and the file's ID
  ASSERT_EQ(Edit({{"Name", "pending"}}), "");
  const std::string firstPath = Eval("Get(FilePath)");
  ASSERT_EQ(files.Close("Shop"), "");
  const std::string original = Folder() + "/Shop.zqvdb";

  // Moved: nothing is left at the old path.
  const std::string moved = Folder() + "/moved";
  std::filesystem::create_directory(moved);
  std::filesystem::rename(original, moved + "/Shop.zqvdb");
  ASSERT_EQ(files.Open(moved + "/Shop.zqvdb"), "");
  Front("Shop");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.\r2 cached entries of this file, captured at " + firstPath +
                                              " (the file was moved or renamed since), move into it here.");
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"one", "2", "pending"}));
  ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
  ASSERT_EQ(Edit({{"Name", "renamed"}}), "");
  const std::string movedPath = Eval("Get(FilePath)");
  ASSERT_EQ(files.Close("Shop"), "");

  // Renamed, with a copy left under the old name: the entries wait for it.
  // "pending", which waited and is kept in the cache (its record is in the
  // log), is no entry that waits: neither line counts it.
  std::filesystem::copy_file(moved + "/Shop.zqvdb", moved + "/Store.zqvdb");
  ASSERT_EQ(files.Open(moved + "/Store.zqvdb"), "");
  Front("Store");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"),
            "Store loaded.\r2 cached entries of this file were captured as \"Shop\" at " + movedPath +
                ", where a file is still found (this one may be a copy of it); they wait for that file.");
  ASSERT_EQ(files.Close("Store"), "");
  // The old name gone, the renamed file takes them.
  std::filesystem::remove(moved + "/Shop.zqvdb");
  ASSERT_EQ(files.Open(moved + "/Store.zqvdb"), "");
  Front("Store");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Store loaded.\r2 cached entries of this file, captured as \"Shop\" at " +
                                              movedPath + " (the file was moved or renamed since), move into it here.");
  Idle();
  EXPECT_EQ(Column("Store", "ZQV Audit Log", "Field Value"),
            (std::vector<std::string>{"one", "2", "pending", "renamed"}));
  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "0;0;0;");
}

// What the mover remembers of a file's entries is kept for that file at its
// path: a copy of the same name opened from another folder leaves the
// original's set-aside row set aside, and its own entries move.
TEST_F(CacheIntegrity, TwoFilesOfOneNameAtTwoPathsKeepTheirOwnSetAsideRows) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Edit({{"Qty", "2"}}), "");
  Idle();  // the log table and the file's ID
  const zqvhost::stcBaseTable* log = BaseTable("Shop", "ZQV Audit Log");
  ASSERT_NE(log, nullptr);
  const std::string logTable = log->dataTable;
  const std::string original = Folder() + "/Shop.zqvdb";
  ASSERT_EQ(files.Close("Shop"), "");
  const std::string copyFolder = Folder() + "/copy";
  std::filesystem::create_directory(copyFolder);
  std::filesystem::copy_file(original, copyFolder + "/Shop.zqvdb");
  {
    // The original's log refuses every record from now on.
    XSqliteDb db;
    ASSERT_EQ(db.Open(original, false), "");
    ASSERT_EQ(db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON \"" + logTable +
                      "\" BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
  }
  ASSERT_EQ(files.Open(original), "");
  Front("Shop");
  ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
  ASSERT_EQ(Edit({{"Name", "refused"}}), "");
  for (int i = 0; i < 3; ++i) EXPECT_NE(Eval("ZQVTest_Move(0)").find("Error adding record: "), std::string::npos);
  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "0;0;1;");
  ASSERT_EQ(files.Close("Shop"), "");

  ASSERT_EQ(files.Open(copyFolder + "/Shop.zqvdb"), "");
  Front("Shop");
  ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile").substr(0, 13), "Shop loaded.\r");
  ASSERT_EQ(Edit({{"Name", "copy"}}), "");
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"one", "2", "copy"}));
  ASSERT_EQ(files.Close("Shop"), "");

  ASSERT_EQ(files.Open(original), "");
  Front("Shop");
  EXPECT_EQ(Eval("ZQVTest_Drain"), "1;0;0;1;");
  const std::string debugLog = DebugLog();
  const std::string setAside = "failed 3 times and is set aside";
  EXPECT_NE(debugLog.find(setAside), std::string::npos);
  EXPECT_EQ(debugLog.find(setAside, debugLog.find(setAside) + 1), std::string::npos) << debugLog;
}

// The cache damaged between two runs. A broken index is rebuilt at the next
// opening and hides nothing: the pending entries move. A cache that cannot be
// read at all is made anew, and StartupFile tells the user after its first
// line that the entries that waited in it are lost.
TEST_F(CacheIntegrity, ADamagedCacheIsRepairedAndTheUserTold) {
  const std::string cache = SystemPrefsFolder().substr(0, SystemPrefsFolder().rfind('/')) + "/cache.db";
  auto overwrite = [&](long long offset, const std::string& bytes) {
    std::fstream file(cache, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(bytes.data(), std::streamsize(bytes.size()));
  };
  // Everything the write-ahead log holds goes into the file first, or the
  // damage would be done to pages that SQLite reads from the log.
  auto checkpoint = [&]() {
    EXPECT_EQ(CacheRows("PRAGMA wal_checkpoint(TRUNCATE)"), std::vector<std::string>{"0|0|0"});
  };
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Edit({{"Name", "pending"}}), "");
  const std::vector<std::string> index = CacheRows(
      "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name='ZQV Audit Log by File'");
  ASSERT_EQ(index.size(), 1u);
  const long long root = std::stoll(index[0]);
  const long long pageSize = std::stoll(index[0].substr(index[0].find('|') + 1));
  checkpoint();
  ASSERT_EQ(driver.Shutdown(), "");
  overwrite((root - 1) * pageSize + 8, std::string(200, '\0'));

  Start({"DebugLevel=\"Warning\""});
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"pending", "1"}));

  ASSERT_EQ(Edit({{"Name", "lost"}}), "");
  checkpoint();
  ASSERT_EQ(driver.Shutdown(), "");
  overwrite(0, std::string(100, 'Z'));
  Start({"DebugLevel=\"Warning\""});
  const std::string loaded = Eval("ZQVAudit_StartupFile");
  EXPECT_EQ(loaded.substr(0, loaded.find('\r')), "Shop loaded.");
  EXPECT_NE(loaded.find("\rThe audit cache was damaged and has been made anew; no cached entry could be read from "
                        "it, and whatever entries waited in it are lost"),
            std::string::npos)
      << loaded;
  EXPECT_NE(DebugLog().find("StartupFile: The audit cache was damaged"), std::string::npos) << DebugLog();
  // Told once.
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
}

// A notice the cache keeps (a salvage wrote it into the new cache) is told
// by the first answer of StartupFile, ShutdownFile or Init, whichever comes
// first, after that answer's first line, and then no more.
TEST_F(CacheIntegrity, AKeptNoticeIsToldByTheNextAnswerOnce) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  ASSERT_EQ(Edit({{"Name", "logged"}}), "");
  Idle();  // the log table, which Init needs
  for (const char* call : {"ZQVAudit_ShutdownFile", "ZQVAudit_Init"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(CacheRows("INSERT INTO \"ZQV Cache Notices\" (\"Notice\") VALUES ('Kept for the user.')"),
              std::vector<std::string>{});
    const std::string answer = Eval(call);
    EXPECT_EQ(answer.substr(answer.find('\r')), "\rKept for the user.") << answer;
    EXPECT_NE(DebugLog().find(std::string(call).substr(9) + ": Kept for the user."), std::string::npos)
        << DebugLog();
    EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  }
}

// The cache left unreadable (an unknown schema format number), or emptied by
// a power cut while the process was killed (with or without its log), with
// 60 entries pending, or an older version's cache whose one-time rebuild
// cannot copy its rows (a damaged page gives a row ID twice; found by the
// cache_file fuzz target): the next StartupFile says after its first line
// what was lost, the files are kept aside, and auditing goes on in a new
// cache.
TEST_F(CacheIntegrity, AnUnreadableOrEmptiedCacheIsSetAsideAndTheUserTold) {
  const std::string folder = SystemPrefsFolder().substr(0, SystemPrefsFolder().rfind('/'));
  const std::string cache = folder + "/cache.db";
  const std::string emptied =
      "The audit cache was found emptied and has been made anew; cached entries may have been lost (how many "
      "cannot be known). The emptied file was kept as ";
  const struct stcCase {
    const char* name;
    bool killed;  // else shut down
    std::function<void(std::string* db, std::string* log)> damage;
    std::string told;
    int pending = 60;
  } cases[] = {
      {"unknown format", false, [](std::string* db, std::string*) { db->replace(44, 4, std::string("\0\0\0\6", 4)); },
       "The audit cache was damaged and has been made anew; no cached entry could be read from it, and whatever "
       "entries waited in it are lost (how many cannot be known). The damaged file was kept as "},
      {"emptied with its log", true, [](std::string* db, std::string*) { db->clear(); }, emptied},
      {"emptied without its log", true, [](std::string* db, std::string* log) { db->clear(), log->clear(); },
       emptied},
      // Its 9 rows are of another file: 8 entries are kept; one row names
      // neither an action nor a table, holds no entry that could move, and
      // counts as lost.
      {"an older cache with a row ID twice", false,
       [](std::string* db, std::string*) { *db = ReadFile(ZQV_CACHE_FILE_CORPUS "/fault-rebuild-row-id-twice"); },
       "The audit cache was damaged and has been made anew; 8 cached entries were recovered; 1 cached entry was lost "
       "and will not reach the audit log. The damaged file was kept as ",
       0},
  };
  auto write = [](const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < c.pending; ++i) ASSERT_EQ(Edit({{"Name", c.name + std::to_string(i)}}), "");
    std::string db, log;
    if (c.killed) db = ReadFile(cache), log = ReadFile(cache + "-wal");
    ASSERT_FALSE(c.killed && log.empty());
    ASSERT_EQ(driver.Shutdown(), "");
    if (!c.killed) db = ReadFile(cache);
    c.damage(&db, &log);
    write(cache, db);
    std::filesystem::remove(cache + "-shm");
    std::filesystem::remove(cache + "-wal");
    if (!log.empty()) write(cache + "-wal", log);

    Start({"DebugLevel=\"Warning\""});
    const std::string loaded = Eval("ZQVAudit_StartupFile");
    EXPECT_EQ(loaded.substr(0, loaded.find('\r')), "Shop loaded.");
    const std::size_t told = loaded.find("\r" + c.told);
    EXPECT_NE(told, std::string::npos) << loaded;
    EXPECT_NE(loaded.find("cache.db.bad-", told), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("\r", loaded.find('\r') + 1), std::string::npos) << loaded;  // one line
    EXPECT_NE(DebugLog().find("StartupFile: " + c.told), std::string::npos) << DebugLog();
    ASSERT_EQ(Edit({{"Name", std::string("after ") + c.name}}), "");
    Idle();
    const std::vector<std::string> logged = Column("Shop", "ZQV Audit Log", "Field Value");
    EXPECT_NE(std::find(logged.begin(), logged.end(), std::string("after ") + c.name), logged.end());
    for (const std::string& value : logged) EXPECT_NE(value.rfind(c.name, 0), 0u) << value;
  }
  // Each file set aside is there, the log beside the emptied one that had it.
  int kept = 0, logs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("cache.db.bad-", 0) != 0) continue;
    if (name.find("-wal") != std::string::npos) {
      logs += std::filesystem::file_size(entry.path()) > 0;
    } else if (name.find("-shm") == std::string::npos) {
      ++kept;
    }
  }
  EXPECT_EQ(kept, 4);
  EXPECT_EQ(logs, 1);
}

}  // namespace
