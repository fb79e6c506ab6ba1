// Entries that waited (captured before the file's current opening, or passed
// over by it) are kept in the cache once their records are added, until a
// run that may confirm them (its first opening of the file began after the
// keeping run had ended, while no other run lived) finds those records in
// the log: a power cut that takes the host's last commits, but not the edits
// those entries log, loses none of them. Here with one copy of the host at a
// time; with killed hosts and two copies at once in
// posix/KeptRowsPowerCutTest.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

using e2e::SqlText;

using e2e::Notices;

class KeptRows : public e2e::AuditTestHost {
 protected:
  // "Library": "Books" (Title) and "Members" (Name), audited with all their
  // fields; the choice of "Books" names these custom log fields ("Shelf::Row"
  // is a name the host refuses). Opened, its log table made, and opened
  // again, so that the log table is on the disk.
  void OpenLibrary(const std::string& books = "") {
    OpenFile("Library", [](clsFileBuilder& b) {
      b.Table("Books").Field("Title", kValueText).AuditFields();
      for (const char* title : {"b1", "b2", "b3"}) b.Record({{"Title", title}});
      b.Table("Members").Field("Name", kValueText).AuditFields();
      b.Record({{"Name", "m1"}}).Record({{"Name", "m2"}});
      b.Table("ZQV Audit Prefs");
      for (const char* name : {"Table Names", "Table IDs", "Audit Type", "Custom Fields"}) b.Field(name, kValueText);
      b.Layout("Book Detail", "Books", {"Title"});
      b.Layout("Member Detail", "Members", {"Name"});
    });
    settings.SetClock(1700000000);
    Choose("Books", books);
    Choose("Members", "");
    ASSERT_EQ(files.GoToLayout("Library", "Book Detail"), "");
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
    Change("Members", 1, "warm");
    Idle();
    ASSERT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}}));
    Reopen();
  }

  // A table's choice as File Setup saves it: all its fields audited, with
  // these custom log fields.
  void Choose(const std::string& table, const std::string& custom) {
    const std::string id = std::to_string(files.Find("Library")->Catalogue().FindOccurrence(table)->id);
    if (Query("select \"Table IDs\" from \"ZQV Audit Prefs\" where \"Table IDs\"=" + SqlText(id)) > 0) {
      Query("update \"ZQV Audit Prefs\" set \"Custom Fields\"=" + SqlText(custom) + " where \"Table IDs\"=" +
            SqlText(id));
    } else {
      Query("insert into \"ZQV Audit Prefs\" (\"Table Names\", \"Table IDs\", \"Audit Type\", \"Custom "
            "Fields\") values (" + SqlText(table) + ", " + SqlText(id) + ", 'All Fields', " + SqlText(custom) + ")");
    }
  }

  // Runs a statement of the host's SQL on the file; answers the rows read.
  size_t Query(const std::string& statement) {
    stcSqlResult result;
    const stcSqlError error = sql.Executor(*files.Find("Library"))->Execute(statement, result);
    EXPECT_FALSE(error.Failed()) << statement << ": " << error.message;
    return result.rows.size();
  }

  // A user's edit, a minute after the last one, on its table's layout.
  void Change(const std::string& table, int64_t record, const std::string& value) {
    settings.StepClock(60);
    const bool books = table == "Books";
    ASSERT_EQ(files.GoToLayout("Library", books ? "Book Detail" : "Member Detail"), "");
    ASSERT_EQ(commit.Edit("Library", table, record, {{books ? "Title" : "Name", value}}), "");
  }

  void Idle(int messages = 20) {
    for (int i = 0; i < messages; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  std::string Path() { return files.Find("Library")->Path(); }

  // The host closes the file (its commits reach the disk) and opens it
  // again; StartupFile opens it for the plug-in.
  void Reopen() {
    const std::string path = Path();
    ASSERT_EQ(files.Close("Library"), "");
    ASSERT_EQ(files.Open(path), "");
    Front("Library");
    ASSERT_EQ(files.GoToLayout("Library", "Book Detail"), "");
  }

  // The host writes its commits so far into the file, as it does every
  // thousand pages or so.
  void Checkpoint() {
    XSqliteDb db;
    ASSERT_EQ(db.Open(Path(), false), "");
    ASSERT_EQ(db.Exec("PRAGMA wal_checkpoint(FULL)"), "");
  }

  // The host quits and starts again: a new run of the plug-in, from a fresh
  // copy of the module (to the test build, a new host process), which may
  // confirm what the last one kept.
  void NewRun() {
    ASSERT_EQ(driver.Shutdown(), "");
    Start();
  }

  // A power cut: the host's file as the disk holds it, without the commits
  // its write-ahead log held; the cache, synced at each commit, keeps all.
  // The host starts again (a new run in a new host process, as in NewRun)
  // and opens the file again.
  void PowerCut() {
    ASSERT_EQ(driver.Shutdown(), "");
    Start();
    const std::string path = Path(), saved = Folder() + "/on-disk.zqvdb";
    // Removed first: the Windows build's copy_file does not write over a file.
    std::filesystem::remove(saved);
    std::filesystem::copy_file(path, saved);
    ASSERT_EQ(files.Close("Library"), "");
    std::filesystem::remove(path);
    std::filesystem::copy_file(saved, path);
    for (const char* part : {"-wal", "-shm"}) std::filesystem::remove(path + part);
    ASSERT_EQ(files.Open(path), "");
    Front("Library");
    ASSERT_EQ(files.GoToLayout("Library", "Book Detail"), "");
  }

  // How often each value is in the file's audit log.
  std::map<std::string, int> Logged() {
    std::map<std::string, int> logged;
    for (const std::string& value : Column("Library", "ZQV Audit Log", "Field Value")) ++logged[value];
    return logged;
  }

  long Rows(const std::string& where) {
    const std::vector<std::string> rows = CacheRows("SELECT count(*) FROM \"ZQV Audit Log\" WHERE " + where);
    return rows.empty() ? -1 : std::stol(rows[0]);
  }
  long KeptRowsNow() { return Rows("\"Move Kept\" IS NOT NULL"); }
  long AllRows() { return Rows("1"); }

  e2e::clsCommitFixture commit{files, calc, sql};
};

const char kMovedWithout[] =
    "3 entries of \"Books\" were logged without the custom log field \"Shelf::Row\", which the host refused and "
    "which is no longer chosen.";

// Two ways entries wait while their edits reach the disk: the file closed
// (without ShutdownFile) and opened again before they moved, and entries
// held for a refused custom log field until its table's choice is corrected
// in the same opening. They move and are kept, also through a second
// window's StartupFile and through ShutdownFile with the file left open, each
// followed by idle time (the host may not have written the file out). A
// power cut takes their records from the log. The next run adds each record
// again, under its own audit ID, once, and keeps the rows through its own
// reopening of the file; the run after it finds them and removes the rows.
// The count of entries moved without the refused field is told once.
class KeptRowsWithinARun : public KeptRows, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptRowsWithinARun, EntriesThatWaitedOutliveAPowerCutAfterTheyMove) {
  const bool refused = GetParam();
  Start();
  OpenLibrary(refused ? "Shelf::Row=3" : "");
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  for (int book = 1; book <= 3; ++book) Change("Books", book, "e" + std::to_string(book));
  std::string told;
  if (refused) {
    Idle();
    EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}}));  // held
    Choose("Books", "");
    Checkpoint();  // the edits and the choice reach the disk
    ASSERT_EQ(Eval("ZQVTest_LoadModel(1;1)"), "OK");
  } else {
    Reopen();  // the edits reach the disk
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  }
  Idle();
  const std::map<std::string, int> once = {{"warm", 1}, {"e1", 1}, {"e2", 1}, {"e3", 1}};
  EXPECT_EQ(Logged(), once);
  EXPECT_EQ(KeptRowsNow(), 3);
  told += Notices(Eval("ZQVAudit_StartupFile"));
  Idle();
  EXPECT_EQ(KeptRowsNow(), 3);
  // Kept rows are no entries that wait: the drain ends at once.
  const std::string closed = Eval("ZQVAudit_ShutdownFile( False )");
  EXPECT_EQ(closed.substr(0, closed.find('\r')), "Library shut down.");
  told += Notices(closed);
  Idle();
  EXPECT_EQ(KeptRowsNow(), 3);

  PowerCut();
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}}));  // the cut took the records
  told += Notices(Eval("ZQVAudit_StartupFile"));
  Idle();
  told += Notices(Eval("ZQVAudit_ShutdownFile( False )"));
  EXPECT_EQ(Logged(), once);
  EXPECT_EQ(KeptRowsNow(), 3);  // added again: kept until a later run finds them

  Reopen();
  told += Notices(Eval("ZQVAudit_StartupFile"));
  Idle();
  told += Notices(Eval("ZQVAudit_ShutdownFile( False )"));
  EXPECT_EQ(KeptRowsNow(), 3);  // the run's own

  NewRun();
  told += Notices(Eval("ZQVAudit_StartupFile"));
  told += Notices(Eval("ZQVAudit_ShutdownFile( False )"));
  EXPECT_EQ(Logged(), once);
  EXPECT_EQ(AllRows(), 0);
  EXPECT_EQ(told, refused ? kMovedWithout : "");
}

INSTANTIATE_TEST_SUITE_P(Waited, KeptRowsWithinARun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "HeldForARefusedField" : "TheFileClosedAndOpenedAgain");
                         });

// Entries captured in the current opening and moved at the next idle time
// are removed at once; entries captured before it are kept through its
// close and the run's next opening, and the next run removes them without
// writing them again.
TEST_F(KeptRows, OnlyEntriesThatWaitedAreKeptAndTheNextRunRemovesThem) {
  Start();
  OpenLibrary();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  Change("Members", 2, "now");
  Idle();
  EXPECT_EQ(AllRows(), 0);

  Change("Members", 1, "before");
  Reopen();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  Change("Members", 2, "after");
  Idle();
  EXPECT_EQ(CacheRows("SELECT \"Field Value\" FROM \"ZQV Audit Log\""), std::vector<std::string>{"before"});
  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "0;0;0;");
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Library shut down.");

  Reopen();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  Idle();
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Library shut down.");
  EXPECT_EQ(AllRows(), 1);

  NewRun();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Library shut down.");
  EXPECT_EQ(AllRows(), 0);
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}, {"now", 1}, {"before", 1}, {"after", 1}}));
}

// The host turns its plug-in off and on while the file stays open (the same
// module unloaded and loaded again): the new run is no new start of the
// host, which may not have written out what the run before logged. Its
// StartupFile and idle time confirm none of the three rows that run kept, a
// power cut loses none of them, and the next two starts of the host log
// each once and leave no kept row.
TEST_F(KeptRows, ARunAfterThePluginIsTurnedOffAndOnConfirmsNothing) {
  Start();
  OpenLibrary();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  for (int book = 1; book <= 3; ++book) Change("Books", book, "e" + std::to_string(book));
  Reopen();  // the edits reach the disk; their entries waited
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  Idle();
  ASSERT_EQ(KeptRowsNow(), 3);

  ASSERT_EQ(ReloadPlugin(), 52);
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  Idle();
  EXPECT_EQ(KeptRowsNow(), 3);

  PowerCut();
  const std::map<std::string, int> once = {{"warm", 1}, {"e1", 1}, {"e2", 1}, {"e3", 1}};
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  Idle();
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Library shut down.");
  EXPECT_EQ(Logged(), once);
  NewRun();
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Library shut down.");
  EXPECT_EQ(Logged(), once);
  EXPECT_EQ(AllRows(), 0);
}

// Three entries of "Books" held for a refused custom log field move once
// the table's choice no longer names it, and are kept (their edits reached
// the disk while they waited).
class KeptRowsCountedNowhere : public KeptRows {
 protected:
  void KeepThreeBooks() {
    Start();
    OpenLibrary("Shelf::Row=3");
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
    for (int book = 1; book <= 3; ++book) Change("Books", book, "e" + std::to_string(book));
    Idle();
    Choose("Books", "");
    ASSERT_EQ(Eval("ZQVTest_LoadModel(1;1)"), "OK");
    Idle();
    ASSERT_EQ(KeptRowsNow(), 3);
  }

  std::vector<std::string> Titles() { return Column("Library", "Books", "Title"); }
};

// The rows become those of another copy of the host that runs (one without
// a lock file, whose sign of life in the cache is fresh), and a new run of
// this copy opens the file: it may confirm none of them, and counts none of
// them. The roll-back of a deletion whose changes that copy keeps goes ahead
// with them; a table held for a refused custom log field again counts only
// this copy's own entry that waits.
TEST_F(KeptRowsCountedNowhere, RowsAnotherLiveCopyKeepsHoldNothingUp) {
  KeepThreeBooks();
  const std::string other = "nofile-" + std::string(32, 'a');
  CacheRows("UPDATE \"ZQV Audit Log\" SET \"Move Kept\"='" + other + "#1', \"Move Run\"='" + other +
            "' WHERE \"Move Kept\" IS NOT NULL");
  CacheRows("INSERT INTO \"ZQV Runs\" (\"Run\", \"Seen\") VALUES ('" + other + "', strftime('%s', 'now'))");
  NewRun();
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), std::string("Library loaded.\r") + kMovedWithout);

  DeletedElsewhere("Library", "Books", 2, "deleted-2");
  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-2\" )"), "Success.");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"e1", "e3", "e2"}));

  Choose("Books", "Shelf::Row=3");
  ASSERT_EQ(Eval("ZQVTest_LoadModel(1;1)"), "OK");
  Change("Books", 1, "mine");
  Idle();
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"),
            "Library shut down.\r\"Books\" has the custom log field \"Shelf::Row\" chosen in File Setup, which the host "
            "refused to add to \"ZQV Audit Log\"; 1 cached entry of \"Books\" waits while it is chosen: choose another "
            "name for this custom log field in File Setup (the host's answer: The field name \"Shelf::Row\" must not "
            "hold \"::\" (11)).");
  EXPECT_EQ(KeptRowsNow(), 3);
}

// A copy of the file opened from another folder while the original stays,
// the file moved to another folder, and the file renamed: no line of
// entries that wait or move for rows kept there. A moved or renamed file's
// next run confirms them without a line; a copy leaves them to the original.
class KeptRowsElsewhere : public KeptRowsCountedNowhere, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeptRowsElsewhere, AreToldOfByNoLine) {
  const std::string how = GetParam();
  KeepThreeBooks();
  const std::string closed = Eval("ZQVAudit_ShutdownFile( False )");
  ASSERT_EQ(closed.substr(0, closed.find('\r')), "Library shut down.");
  const std::string original = Path();
  ASSERT_EQ(files.Close("Library"), "");
  std::filesystem::create_directory(Folder() + "/elsewhere");
  const std::string name = how == "renamed" ? "Stacks" : "Library";
  const std::string placed = how == "renamed" ? Folder() + "/Stacks.zqvdb" : Folder() + "/elsewhere/Library.zqvdb";
  if (how == "copy") {
    std::filesystem::copy_file(original, placed);
  } else {
    std::filesystem::rename(original, placed);
  }
  NewRun();
  ASSERT_EQ(files.Open(placed), "");
  Front(name);
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), name + " loaded.");
  Idle();
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), name + " shut down.");
  EXPECT_EQ(AllRows(), how == "copy" ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(Files, KeptRowsElsewhere, ::testing::Values("copy", "moved", "renamed"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "ACopy" : info.index == 1 ? "AMovedFile" : "ARenamedFile");
                         });


// A run confirms kept rows in the order they were captured, across every
// opening and run that kept them: a change back to an earlier value, kept
// by a later opening whose token sorts first ("#12" before "#3", or a run
// whose ID sorts first), is decided after the change it undoes, and is no
// repeat of it. In one run with the file held open: "Name" of a member set
// to X (moved and logged), then Y (kept by opening #3), then X again (kept
// by #12); a power cut takes the two records; a new run adds them again,
// also one row a call (each call reads the openings anew).
enum enumKeepers { kTwoOpeningsOfOneRun, kTwoRuns, kOneRowACall };

// A power cut that takes the log's last records, played in place.
class KeptRowsCutInPlace : public KeptRows {
 protected:
  void StartupFile() { ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded."); }

  std::vector<std::string> LoggedInOrder() { return LogRows("Library", "\"Field Value\""); }

  // The log's last records gone, as a power cut takes them from the host's
  // write-ahead log.
  void LoseLastRecords(int records = 2) {
    XSqliteDb db;
    ASSERT_EQ(db.Open(Path(), false), "");
    const std::string table = BaseTable("Library", "ZQV Audit Log")->dataTable;
    ASSERT_EQ(db.Exec("DELETE FROM " + table + " WHERE zqv_rid IN (SELECT zqv_rid FROM " + table +
                      " ORDER BY zqv_rid DESC LIMIT " + std::to_string(records) + ")"),
              "");
  }

  // Another copy of the host runs (one without a lock file, whose sign of
  // life in the cache is fresh), or no longer.
  void OtherCopyLives(const std::string& other, bool lives) {
    CacheRows(lives ? "INSERT INTO \"ZQV Runs\" (\"Run\", \"Seen\") VALUES ('" + other + "', strftime('%s', 'now'))"
                    : "DELETE FROM \"ZQV Runs\" WHERE \"Run\"='" + other + "'");
  }
};

class KeptRowsInCaptureOrder : public KeptRowsCutInPlace, public ::testing::WithParamInterface<enumKeepers> {};

TEST_P(KeptRowsInCaptureOrder, AreAddedAgainInTheOrderTheyWereCaptured) {
  const bool twoRuns = GetParam() == kTwoRuns;
  Start();
  OpenLibrary();
  StartupFile();  // opening #2
  Change("Members", 1, "X");
  Idle();
  Change("Members", 1, "Y");
  StartupFile();  // #3: Y was captured before it
  Idle();
  for (int opening = 4; opening <= 11; ++opening) StartupFile();
  Change("Members", 1, "X");
  StartupFile();  // #12
  Idle();
  ASSERT_EQ(CacheRows("SELECT \"Field Value\", substr(\"Move Kept\", instr(\"Move Kept\", '#')) FROM "
                      "\"ZQV Audit Log\" ORDER BY \"ID\""),
            (std::vector<std::string>{"Y|#3", "X|#12"}));
  if (twoRuns) {
    // Kept by two runs that have ended, the later one's ID sorting first.
    const std::string later(32, '0'), earlier(32, 'f');
    for (const auto& [value, run] : {std::pair<std::string, std::string>{"Y", earlier}, {"X", later}})
      CacheRows("UPDATE \"ZQV Audit Log\" SET \"Move Kept\"='" + run + "#1', \"Move Run\"='" + run +
                "' WHERE \"Field Value\"='" + value + "'");
  }
  EXPECT_EQ(LoggedInOrder(), (std::vector<std::string>{"warm", "X", "Y", "X"}));
  LoseLastRecords();
  ASSERT_EQ(LoggedInOrder(), (std::vector<std::string>{"warm", "X"}));

  NewRun();
  if (GetParam() == kOneRowACall) {
    ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
  }
  StartupFile();
  Idle();
  EXPECT_EQ(LoggedInOrder(), (std::vector<std::string>{"warm", "X", "Y", "X"}));
  EXPECT_EQ(Column("Library", "Members", "Name")[0], "X");
  EXPECT_EQ(KeptRowsNow(), 2);  // added again: kept until a later run finds them
}

std::string KeepersName(const ::testing::TestParamInfo<enumKeepers>& info) {
  return info.param == kTwoRuns ? "TwoRuns" : info.param == kOneRowACall ? "OneRowACall" : "TwoOpeningsOfOneRun";
}

INSTANTIATE_TEST_SUITE_P(Keepers, KeptRowsInCaptureOrder,
                         ::testing::Values(kTwoOpeningsOfOneRun, kTwoRuns, kOneRowACall), KeepersName);

// After a power cut, an entry captured in the new run waits until every
// kept row of its kind captured before it has been read: a change back to
// the value logged before the kept rows ("A", then "B" kept behind other
// changes) is decided after "B" is added again, and is no repeat. The new
// run moves one row a call, so that the kept rows take more than one call;
// at idle time, and at a close right after the edit, whose drain goes on
// past its count of calls without progress while kept rows are confirmed
// (`others` kept rows before "B", more than that count).
class KeptRowsBeforeNewEntries : public KeptRowsInCaptureOrder {
 protected:
  // "Name" of member 1 set to "A" (moved and logged), then `others`
  // changes of a book's title and "B" captured before an opening that
  // moves and keeps them; a power cut takes their records; a new run sets
  // "Name" back to "A" before its first idle time.
  void KeepBehindAPowerCut(int others) {
    Start();
    OpenLibrary();
    StartupFile();
    Change("Members", 1, "A");
    Idle();
    for (int i = 1; i <= others; ++i) Change("Books", 1, "t" + std::to_string(i));
    Change("Members", 1, "B");
    StartupFile();  // they were captured before it
    Idle();
    ASSERT_EQ(KeptRowsNow(), others + 1);
    LoseLastRecords(others + 1);
    NewRun();
    ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
    StartupFile();
    Change("Members", 1, "A");
  }

  // The log as it should read: the values in the order they were captured.
  std::vector<std::string> InOrder(int others) {
    std::vector<std::string> values = {"warm", "A"};
    for (int i = 1; i <= others; ++i) values.push_back("t" + std::to_string(i));
    values.push_back("B");
    values.push_back("A");
    return values;
  }
};

TEST_F(KeptRowsBeforeNewEntries, AtIdleTime) {
  KeepBehindAPowerCut(1);
  Idle();
  EXPECT_EQ(LoggedInOrder(), InOrder(1));
  EXPECT_EQ(Column("Library", "Members", "Name")[0], "A");
}

TEST_F(KeptRowsBeforeNewEntries, AtACloseRightAfterTheEdit) {
  const int others = 12;
  KeepBehindAPowerCut(others);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Library shut down.");
  EXPECT_EQ(LoggedInOrder(), InOrder(others));
}

// The log table is gone when the new run's first drain call reads the kept
// row ("B"): the row waits with the entry behind it (a drain makes no
// table); once idle time has made the table, the row is read again before
// the entry moves, and the new table reads "B" (added again), then "A".
TEST_F(KeptRowsBeforeNewEntries, AreReadAgainOnceTheirLogTableIsMade) {
  KeepBehindAPowerCut(0);
  ASSERT_EQ(files.Find("Library")->DropTable(BaseTable("Library", "ZQV Audit Log")->id), "");
  ASSERT_EQ(Eval("ZQVTest_LoadModel(1;1)"), "OK");
  EXPECT_EQ(Eval("ZQVTest_Move(1)").substr(0, 4), "0;0;");
  Idle();
  EXPECT_EQ(LoggedInOrder(), (std::vector<std::string>{"B", "A"}));
}

// The kept row ("B", moved without a refused custom log field once its
// table's choice no longer named it) waits with its table in the new run,
// whose choice names the field again, and so does the change back to "A"
// captured there; the call that lets the table go, once the choice no
// longer names the field, reads the kept row before the change.
TEST_F(KeptRowsBeforeNewEntries, OfATableLetGoAreReadBeforeItsEntries) {
  Start();
  OpenLibrary();
  StartupFile();
  Change("Books", 1, "A");
  Idle();
  Choose("Books", "Shelf::Row=3");
  ASSERT_EQ(Eval("ZQVTest_LoadModel(1;1)"), "OK");
  Change("Books", 1, "B");
  Idle();  // the host refuses the field: "B" waits with its table
  Choose("Books", "");
  ASSERT_EQ(Eval("ZQVTest_LoadModel(1;1)"), "OK");
  Idle();
  ASSERT_EQ(KeptRowsNow(), 1);
  LoseLastRecords(1);
  NewRun();
  Choose("Books", "Shelf::Row=3");
  Eval("ZQVAudit_StartupFile");
  Change("Books", 1, "A");
  Idle();
  ASSERT_EQ(LoggedInOrder(), (std::vector<std::string>{"warm", "A"}));
  Choose("Books", "");
  ASSERT_EQ(Eval("ZQVTest_LoadModel(1;1)"), "OK");
  Idle();
  EXPECT_EQ(LoggedInOrder(), (std::vector<std::string>{"warm", "A", "B", "A"}));
}

// After a power cut, the log lacks the kept rows' records until a run that
// may confirm them adds them again; a change decided before that is
// compared with the log as it would read had the cut taken nothing, and a
// kept row added again is no repeat of a later change. Each case: "Name" of
// member 1 set to "A" (logged), then three titles of book 1 and "B" kept;
// the cut takes their records (and, where so, the edit of "B" with its
// record: the member as it was before it); a run that may not confirm them
// (the plug-in turned off and on, also after the confirming run had added
// some of them again; another live copy of the host; or a first start
// whose host file takes no record, so that their additions fail three
// times and they are set aside) sets "Name" to the case's values, a minute
// apart, and closes the file; two later starts of the host confirm what is
// kept. The log then reads as it would have without the cut, in host time
// order (within one second, the later record last). And a change beside
// kept rows of another live copy, whose records are in the log: it moves at
// the first idle time, and is no repeat. And a kept row the cut took that
// ties with the log's newest record, read after a kept row of that second
// whose record is the log's newest: the look goes on past the row found in
// the log. And no cut, but a user who deletes the record of "B" from the
// log after a change (again to "B") found it there: a change back to "A" is
// no repeat, since "B" is added again by a later start.
enum enumAfterCut {
  acReload,            // the plug-in turned off and on before the file's first opening
  acReloadConfirming,  // the same, after the first start's first idle calls confirmed some
  acOtherCopy,         // another copy of the host lives (a fresh sign, no lock file)
  acFullDisk,          // a first start whose host file takes no record for its first idle calls
  acLiveCopyKeeps,     // no cut: the kept rows are another live copy's
};

struct stcAfterCut {
  const char* name;
  enumAfterCut run;
  bool editTaken;  // the cut took the edit of "B" with its record
  std::vector<std::string> edits;
  std::vector<std::string> logged;  // "Name" of member 1 as logged (the titles at their places)
  // "A" waited too (kept, its record in the log), and "B" was captured in
  // the second of "A" and is read after it in that second (its row comes
  // first): the look meets the row of "A", found in the log, before the row
  // of "B", which the cut took. The titles come after "B" in host time.
  bool tieWithARowInTheLog = false;
  // After the first edit, a user deletes the record of "B" from the log.
  bool recordOfBDeleted = false;
};

void PrintTo(const stcAfterCut& at, std::ostream* out) { *out << at.name; }

class KeptRowsAfterACut : public KeptRowsCutInPlace, public ::testing::WithParamInterface<stcAfterCut> {
 protected:
  // The log's values by host time, as a reader of the history sees them.
  std::vector<std::string> LoggedByHostTime() {
    stcSqlResult result;
    const stcSqlError error = sql.Executor(*files.Find("Library"))
                                  ->Execute("select \"Field Value\" from \"ZQV Audit Log\" order by \"Host Timestamp\", "
                                            "rowid",
                                            result);
    EXPECT_FALSE(error.Failed()) << error.message;
    std::vector<std::string> values;
    for (const auto& row : result.rows) values.push_back(row[0].text);
    return values;
  }

  // Member 1's row as the host's file holds it, kept aside, or put back.
  void MemberRow(bool putBack) {
    XSqliteDb db;
    ASSERT_EQ(db.Open(Path(), false), "");
    const std::string table = BaseTable("Library", "Members")->dataTable;
    if (putBack) {
      ASSERT_EQ(db.Exec("UPDATE " + table + " SET " + m_row + " WHERE zqv_rid=1"), "");
      return;
    }
    // Each column as a literal: "name"=value, ...
    XSqliteStmt columns, values;
    ASSERT_EQ(db.Prepare("SELECT * FROM " + table + " WHERE zqv_rid=1", &columns), "");
    std::string literals;
    for (int i = 0; i < columns.ColumnCount(); ++i)
      literals += (i ? " || ', ' || " : "") + std::string("'") + XSqliteDb::QuoteName(columns.ColumnName(i)) +
                  "=' || quote(" + XSqliteDb::QuoteName(columns.ColumnName(i)) + ")";
    ASSERT_EQ(db.Prepare("SELECT " + literals + " FROM " + table + " WHERE zqv_rid=1", &values), "");
    ASSERT_TRUE(values.Step());
    m_row = values.ColumnText(0);
  }

  // The host's file takes no new log record, as on a full disk (every insert
  // into the log's table fails: the records a cut took in place fit where
  // they were, so that a limit of the file's pages would not stop them).
  void HostFileFull(bool full) {
    XSqliteDb db;
    ASSERT_EQ(db.Open(Path(), false), "");
    const std::string table = BaseTable("Library", "ZQV Audit Log")->dataTable;
    ASSERT_EQ(db.Exec(full ? "CREATE TRIGGER full_disk BEFORE INSERT ON " + table +
                                 " BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END"
                           : "DROP TRIGGER full_disk"),
              "");
  }

  // The rows the cut leaves kept become another copy's, which lives.
  // A user with full access deletes the log's records of a value.
  void DeleteLogged(const std::string& value) {
    stcSqlResult result;
    const stcSqlError error = sql.Executor(*files.Find("Library"))
                                  ->Execute("select rowid from \"ZQV Audit Log\" where \"Field Value\"=" + SqlText(value),
                                            result);
    ASSERT_FALSE(error.Failed()) << error.message;
    ASSERT_FALSE(result.rows.empty());
    clsDatabaseFile* file = files.Find("Library");
    for (const auto& row : result.rows)
      ASSERT_EQ(file->DeleteRecord(BaseTable("Library", "ZQV Audit Log")->id, std::stoll(row[0].text)), "");
  }

  void KeptByOtherCopy(const std::string& other) {
    CacheRows("UPDATE \"ZQV Audit Log\" SET \"Move Kept\"='" + other + "#1', \"Move Run\"='" + other +
              "' WHERE \"Move Kept\" IS NOT NULL");
    OtherCopyLives(other, true);
  }

  std::string m_row;  // member 1's row put aside, as "name"=value, ...
};

TEST_P(KeptRowsAfterACut, LogsAsWithoutTheCut) {
  const stcAfterCut& at = GetParam();
  const int titles = 3;
  const std::string other = "nofile-" + std::string(32, 'c');
  Start();
  OpenLibrary();
  StartupFile();
  Change("Members", 1, "A");
  if (at.tieWithARowInTheLog) StartupFile();  // "A" was captured before it
  Idle();
  if (at.editTaken) MemberRow(false);
  for (int i = 1; i <= titles; ++i) Change("Books", 1, "t" + std::to_string(i));
  Change("Members", 1, "B");
  StartupFile();  // they were captured before it
  Idle();
  ASSERT_EQ(KeptRowsNow(), titles + 1 + (at.tieWithARowInTheLog ? 1 : 0));
  if (at.run == acLiveCopyKeeps) {
    KeptByOtherCopy(other);
  } else {
    LoseLastRecords(titles + 1);
    if (at.editTaken) MemberRow(true);
  }
  if (at.tieWithARowInTheLog) {
    const std::vector<std::string> a = CacheRows("SELECT \"ID\", \"Host Timestamp\" FROM \"ZQV Audit Log\" WHERE "
                                                 "\"Field Value\"='A'");
    const std::vector<std::string> b = CacheRows("SELECT \"ID\" FROM \"ZQV Audit Log\" WHERE \"Field Value\"='B'");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    const std::string rowA = a[0].substr(0, a[0].find('|')), second = a[0].substr(a[0].find('|') + 1);
    CacheRows("UPDATE \"ZQV Audit Log\" SET \"Host Timestamp\"=" + second + " WHERE \"ID\"=" + b[0]);
    // The two rows trade places.
    CacheRows("UPDATE \"ZQV Audit Log\" SET \"ID\"=-1 WHERE \"ID\"=" + rowA);
    CacheRows("UPDATE \"ZQV Audit Log\" SET \"ID\"=" + rowA + " WHERE \"ID\"=" + b[0]);
    CacheRows("UPDATE \"ZQV Audit Log\" SET \"ID\"=" + b[0] + " WHERE \"ID\"=-1");
  }
  if (at.run == acOtherCopy) OtherCopyLives(other, true);  // before the new run opens the file

  NewRun();
  switch (at.run) {
    case acReloadConfirming:
      ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
      StartupFile();
      Idle(3);
      {
        const std::vector<std::string> partly = LoggedByHostTime();
        ASSERT_GT(partly.size(), 2u) << "nothing was confirmed";
        ASSERT_EQ(partly.back().substr(0, 1), "t") << "the confirmation ended before the reload";
      }
      [[fallthrough]];
    case acReload:
      ASSERT_EQ(ReloadPlugin(), 52);
      break;
    case acOtherCopy:
    case acFullDisk:
    case acLiveCopyKeeps:
      break;
  }
  StartupFile();
  for (const std::string& value : at.edits) {
    Change("Members", 1, value);
    if (at.run == acFullDisk) {
      HostFileFull(true);
      Idle(40);
      HostFileFull(false);
    }
    Idle(1);
    if (at.run == acLiveCopyKeeps) {
      EXPECT_EQ(LoggedByHostTime().back(), value) << "the change waited";
    }
    if (at.recordOfBDeleted && value == at.edits.front()) DeleteLogged("B");
  }
  Idle();
  Eval("ZQVAudit_ShutdownFile( False )");
  OtherCopyLives(other, false);

  for (int start = 0; start < 2; ++start) {
    NewRun();
    StartupFile();
    Idle();
    Eval("ZQVAudit_ShutdownFile( False )");
  }
  std::vector<std::string> expected = {"warm"};
  for (const std::string& value : at.logged) {
    expected.push_back(value);
    if (expected.size() == (at.tieWithARowInTheLog ? 3u : 2u))
      for (int i = 1; i <= titles; ++i) expected.push_back("t" + std::to_string(i));
  }
  EXPECT_EQ(LoggedByHostTime(), expected);
  EXPECT_EQ(AllRows(), 0);
  EXPECT_EQ(Column("Library", "Members", "Name")[0], at.edits.empty() ? "A" : at.edits.back());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, KeptRowsAfterACut,
    ::testing::Values(stcAfterCut{"ReloadedBackToA", acReload, false, {"A"}, {"A", "B", "A"}},
                      stcAfterCut{"ReloadedToCThenB", acReload, false, {"C", "B"}, {"A", "B", "C", "B"}},
                      stcAfterCut{"ReloadedToBAgain", acReload, false, {"B"}, {"A", "B"}},
                      stcAfterCut{"ReloadedWhileConfirming", acReloadConfirming, false, {"A"}, {"A", "B", "A"}},
                      stcAfterCut{"BesideAnotherCopy", acOtherCopy, false, {"A"}, {"A", "B", "A"}},
                      stcAfterCut{"OnAFullDisk", acFullDisk, false, {"A"}, {"A", "B", "A"}},
                      stcAfterCut{"EditTakenNoEdit", acReload, true, {}, {"A"}},
                      stcAfterCut{"EditTakenBMadeAgain", acReload, true, {"B"}, {"A", "B"}},
                      stcAfterCut{"BesideALiveCopysKeptRows", acLiveCopyKeeps, false, {"A"}, {"A", "B", "A"}},
                      stcAfterCut{"TiedWithAKeptRowInTheLog", acReload, false, {"A"}, {"A", "B", "A"}, true},
                      stcAfterCut{"KeptRecordDeletedFromTheLog", acLiveCopyKeeps, false, {"B", "A"},
                                  {"A", "B", "A"}, false, true}),
    [](const ::testing::TestParamInfo<stcAfterCut>& info) { return std::string(info.param.name); });

// After a power cut took the records of kept changes of member 1 ("B", or
// "B" and "C", logged after "A"), the roll-back of the member's deletion
// makes the member from the log as it would read had the cut taken
// nothing, or not at all. A start that may confirm the kept rows adds their
// records again first, also before idle time has done so, and also where
// other kept rows come before them (three titles of a book, one row
// confirmed a call), and also where the roll-back is the run's first use of
// the cache (the file's opening calculation does not call StartupFile): the
// member comes back as "B", and idle time adds nothing after it. A start
// that may not confirm them (the plug-in turned off and on before the
// file's first opening, also with the file already open and no StartupFile
// after it, or another copy of the host runs) refuses and writes nothing.
// Without a cut, the roll-back goes ahead beside the kept row.
enum enumRollBackStart { rbTurnedOffAndOn, rbBesideAnotherCopy, rbMayConfirm, rbNoCut };

struct stcRollBackAfterCut {
  const char* name;
  enumRollBackStart start;
  std::vector<std::string> kept;  // member 1's kept values
  int titles;                     // titles of book 1 kept before them
  std::string answer;
  std::vector<std::string> logged;  // the log's values after the roll-back (and idle time, after "Success.")
  std::vector<std::string> names;   // the members' "Name"
  bool startupFile = true;          // the new start's opening of the file calls StartupFile
};

void PrintTo(const stcRollBackAfterCut& at, std::ostream* out) { *out << at.name; }

class KeptRowsRollBackAfterACut : public KeptRowsCutInPlace,
                                  public ::testing::WithParamInterface<stcRollBackAfterCut> {};

TEST_P(KeptRowsRollBackAfterACut, MakesTheRecordWithTheKeptChangeOrWaits) {
  const stcRollBackAfterCut& at = GetParam();
  const std::string other = "nofile-" + std::string(32, 'd');
  Start();
  OpenLibrary();
  StartupFile();
  Change("Members", 1, "A");
  Idle();
  for (int i = 1; i <= at.titles; ++i) Change("Books", 1, "t" + std::to_string(i));
  for (const std::string& value : at.kept) Change("Members", 1, value);
  StartupFile();  // they were captured before it
  Idle();
  const int kept = at.titles + int(at.kept.size());
  ASSERT_EQ(KeptRowsNow(), kept);
  if (at.start != rbNoCut) LoseLastRecords(kept);
  if (at.start == rbBesideAnotherCopy) OtherCopyLives(other, true);
  NewRun();
  if (at.start == rbTurnedOffAndOn) {
    ASSERT_EQ(ReloadPlugin(), 52);
  }
  if (at.titles > 0) {
    ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
  }
  if (at.startupFile) StartupFile();
  DeletedElsewhere("Library", "Members", 1, "deleted-1");
  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-1\" )"), at.answer);
  if (at.answer == "Success.") Idle();
  EXPECT_EQ(LoggedInOrder(), at.logged);
  EXPECT_EQ(Column("Library", "Members", "Name"), at.names);
}

const char kNotInTheLog[] = "ERROR: RollBack: 1 cached entry of this record has not reached the log yet, and the "
                            "deletion is rolled back only once it has: ";
const char kNotInTheLogTwo[] = "ERROR: RollBack: 2 cached entries of this record have not reached the log yet, and "
                               "the deletion is rolled back only once they have: ";

INSTANTIATE_TEST_SUITE_P(
    Starts, KeptRowsRollBackAfterACut,
    ::testing::Values(
        stcRollBackAfterCut{"TurnedOffAndOn", rbTurnedOffAndOn, {"B"}, 0,
                            std::string(kNotInTheLog) +
                                "a power cut took its record from the log, and it waits for a start of the host that "
                                "may confirm it: a new start of the host (not the plug-in turned off and on), with "
                                "no other copy of the host that ran the plug-in running, adds it again.",
                            {"warm", "A", ""}, {"m2"}},
        stcRollBackAfterCut{"BesideAnotherCopy", rbBesideAnotherCopy, {"B", "C"}, 0,
                            std::string(kNotInTheLogTwo) +
                                "a power cut took their records from the log, and they wait for a start of the host "
                                "that may confirm them: a new start of the host (not the plug-in turned off and "
                                "on), with no other copy of the host that ran the plug-in running, adds them again.",
                            {"warm", "A", ""}, {"m2"}},
        stcRollBackAfterCut{"TurnedOnAfterTheFileOpened", rbTurnedOffAndOn, {"B"}, 0,
                            std::string(kNotInTheLog) +
                                "a power cut took its record from the log, and it waits for a start of the host that "
                                "may confirm it: a new start of the host (not the plug-in turned off and on), with "
                                "no other copy of the host that ran the plug-in running, adds it again.",
                            {"warm", "A", ""}, {"m2"}, false},
        stcRollBackAfterCut{"MayConfirmBeforeIdleTime", rbMayConfirm, {"B"}, 0, "Success.",
                            {"warm", "A", "", "B", "warm", "A", "B", "3"}, {"m2", "B"}},
        stcRollBackAfterCut{"MayConfirmWithoutStartupFile", rbMayConfirm, {"B"}, 0, "Success.",
                            {"warm", "A", "", "B", "warm", "A", "B", "3"}, {"m2", "B"}, false},
        stcRollBackAfterCut{"MayConfirmBehindOtherKeptRows", rbMayConfirm, {"B"}, 3, "Success.",
                            {"warm", "A", "", "t1", "t2", "t3", "B", "warm", "A", "B", "3"}, {"m2", "B"}},
        stcRollBackAfterCut{"WithoutACut", rbNoCut, {"B"}, 0, "Success.",
                            {"warm", "A", "B", "", "warm", "A", "B", "3"}, {"m2", "B"}}),
    [](const ::testing::TestParamInfo<stcRollBackAfterCut>& info) { return std::string(info.param.name); });

// Six hundred kept changes of member 1 ("B", then copies of its row named
// "B1" to "B599", each under a log ID of its own), whose records are looked
// up in the log in statements of at most 256 IDs. A power cut took six of
// those records, next to the statements' bounds on both sides (a row's place
// in the look is its place in the cache, "B" first), while the rows at the
// bounds themselves are in the log; the other copies' records hold their IDs
// alone. A start that may not confirm the rows refuses the roll-back of the
// member's deletion for those six alone, and writes nothing. The next start
// may: its roll-back adds the six records again, once each and no other,
// and makes the member with the newest of them.
TEST_F(KeptRowsCutInPlace, ARecordsKeptRowsAreLookedUpInTheLogInBatches) {
  const int rows = 600;
  const std::string taken = "100, 254, 257, 510, 513, 598";
  Start();
  OpenLibrary();
  StartupFile();
  Change("Members", 1, "A");
  Idle();
  Change("Members", 1, "B");
  StartupFile();  // "B" was captured before it
  Idle();
  ASSERT_EQ(KeptRowsNow(), 1);
  const std::string copies = "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < " +
                             std::to_string(rows - 1) + ") ";
  std::string columns, values;
  for (const std::string& column : CacheRows("SELECT name FROM pragma_table_info('ZQV Audit Log') WHERE name<>'ID'")) {
    const std::string quoted = XSqliteDb::QuoteName(column);
    columns += (columns.empty() ? "" : ", ") + quoted;
    values += (values.empty() ? "" : ", ") +
              (column == "Move ID" ? "'kept-' || n" : column == "Field Value" ? "'B' || n" : quoted);
  }
  CacheRows(copies + "INSERT INTO \"ZQV Audit Log\" (" + columns + ") SELECT " + values +
            " FROM k, \"ZQV Audit Log\" WHERE \"Move Kept\" IS NOT NULL ORDER BY n");
  ASSERT_EQ(KeptRowsNow(), rows);
  {
    XSqliteDb db;
    ASSERT_EQ(db.Open(Path(), false), "");
    const stcBaseTable* log = BaseTable("Library", "ZQV Audit Log");
    std::string id;
    for (const stcField& field : log->fields)
      if (field.name == "ID") id = XSqliteDb::QuoteName(field.column);
    ASSERT_EQ(db.Exec(copies + "INSERT INTO " + log->dataTable + " (" + id +
                      ") SELECT 'kept-' || n FROM k WHERE n NOT IN (" + taken + ")"),
              "");
  }
  const std::vector<std::string> before = LoggedInOrder();

  NewRun();
  ASSERT_EQ(ReloadPlugin(), 52);
  StartupFile();
  DeletedElsewhere("Library", "Members", 1, "deleted-1");
  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-1\" )"),
            "ERROR: RollBack: 6 cached entries of this record have not reached the log yet, and the deletion is rolled "
            "back only once they have: a power cut took their records from the log, and they wait for a start of the "
            "host that may confirm them: a new start of the host (not the plug-in turned off and on), with no other "
            "copy of the host that ran the plug-in running, adds them again.");
  EXPECT_EQ(Column("Library", "Members", "Name"), std::vector<std::string>{"m2"});
  std::vector<std::string> logged = before;
  logged.push_back("");  // the deletion
  EXPECT_EQ(LoggedInOrder(), logged);

  NewRun();
  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-1\" )"), "Success.");
  EXPECT_EQ(Column("Library", "Members", "Name"), (std::vector<std::string>{"m2", "B598"}));
  // The six added again, then copied to the member made anew.
  std::vector<std::string> added;
  for (const std::string& value : LoggedInOrder())
    if (value.size() > 1 && value[0] == 'B') added.push_back(value);
  EXPECT_EQ(added, (std::vector<std::string>{"B100", "B254", "B257", "B510", "B513", "B598", "B100", "B254", "B257",
                                             "B510", "B513", "B598"}));
}

// The kept row ("B") is taken over by another copy of the host that lives
// (one without a lock file, whose sign of life in the cache is fresh) once
// the new run has opened the file: the entry behind it waits for that copy,
// and the close tells it in the line of entries that wait for another copy.
TEST_F(KeptRowsBeforeNewEntries, WaitForAnotherCopyThatHoldsAKeptRow) {
  KeepBehindAPowerCut(0);
  const std::string other = "nofile-" + std::string(32, 'b');
  CacheRows("UPDATE \"ZQV Audit Log\" SET \"Move Run\"='" + other + "' WHERE \"Move Kept\" IS NOT NULL");
  CacheRows("INSERT INTO \"ZQV Runs\" (\"Run\", \"Seen\") VALUES ('" + other + "', strftime('%s', 'now'))");
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"),
            "Library shut down.\r1 cached entry of this file waits for another copy of the host, or one that ended "
            "less than ten minutes ago, which had the file open and was moving or writing the entries before it; it "
            "moves once that copy has done so, or ten minutes after it ended.");
  EXPECT_EQ(LoggedInOrder(), (std::vector<std::string>{"warm", "A"}));
}

// After a power cut, the records of ten kept rows (nine titles of a book,
// then "B" of a member, each too long for the room left in the log's pages)
// cannot be added again while the host's disk is full: each fails three
// times and is set aside until the file is opened again. A close that ends
// while they are set aside counts them among the entries that remain,
// whether idle time set them aside before it (no new edit) or its own drain
// did (a new edit behind them, set aside as well); a row added again by then
// (here: gone from the cache, as another run removes a row it finds logged)
// is not counted. While "B" is set aside, the roll-back of its member's
// deletion waits for it. The file's next opening adds them again, and the
// close then answers plainly.
class KeptRowsSetAsideOnAFullDisk : public KeptRowsBeforeNewEntries {
 protected:
  static constexpr int kOthers = 9;

  // A value that needs pages of its own in the log.
  static std::string Long(const std::string& value) { return value + std::string(6000, '.'); }

  // As KeepBehindAPowerCut, with long values, the host's file left compact
  // by the cut (no free page in it), and the new run's edit of "Name" to
  // `edit` (none where empty).
  void KeepTenRows(const std::string& edit) {
    Start();
    OpenLibrary();
    StartupFile();
    Change("Members", 1, Long("A"));
    Idle();
    for (int i = 1; i <= kOthers; ++i) Change("Books", 1, Long("t" + std::to_string(i)));
    Change("Members", 1, Long("B"));
    StartupFile();
    Idle();
    ASSERT_EQ(KeptRowsNow(), kOthers + 1);
    LoseLastRecords(kOthers + 1);
    {
      XSqliteDb db;
      ASSERT_EQ(db.Open(Path(), false), "");
      ASSERT_EQ(db.Exec("VACUUM"), "");
    }
    NewRun();
    ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
    StartupFile();
    if (!edit.empty()) Change("Members", 1, Long(edit));
  }

  // The log as it should read, the new edit `edit` last (none where empty),
  // but for the titles numbered in `without`.
  std::vector<std::string> Logged(const std::string& edit, const std::set<int>& without = {}) {
    std::vector<std::string> values = {"warm", Long("A")};
    for (int i = 1; i <= kOthers; ++i)
      if (!without.count(i)) values.push_back(Long("t" + std::to_string(i)));
    values.push_back(Long("B"));
    if (!edit.empty()) values.push_back(Long(edit));
    return values;
  }

  void DiskFull(bool full) { ASSERT_EQ(files.Find("Library")->Db().LimitPages(full ? 1 : 0, nullptr), ""); }

  static std::string Remain(int entries) {
    return "ERROR: ShutdownFile: The Audit Trail Cache could not be emptied; " + std::to_string(entries) +
           " entries remain and will be processed later.";
  }

  // The next opening adds the rows set aside again; its close answers
  // plainly.
  void OpenedAgain(const std::vector<std::string>& logged) {
    StartupFile();
    Idle(40);
    EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Library shut down.");
    EXPECT_EQ(LoggedInOrder(), logged);
  }
};

TEST_F(KeptRowsSetAsideOnAFullDisk, AreCountedByTheCloseBehindANewEdit) {
  KeepTenRows("C");
  DiskFull(true);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), Remain(kOthers + 2));
  DiskFull(false);
  OpenedAgain(Logged("C"));
}

TEST_F(KeptRowsSetAsideOnAFullDisk, AreCountedByTheCloseAfterIdleTime) {
  KeepTenRows("");
  DiskFull(true);
  Idle(120);
  DiskFull(false);
  EXPECT_EQ(LoggedInOrder(), (std::vector<std::string>{"warm", Long("A")}));
  DeletedElsewhere("Library", "Members", 1, "deleted-1");
  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-1\" )"),
            "ERROR: RollBack: 1 cached entry of this record has not reached the log yet, and the deletion is rolled "
            "back only once it has: it failed to move (the Debug Log says why) and is tried again when the file is "
            "next opened.");
  CacheRows("DELETE FROM \"ZQV Audit Log\" WHERE \"Field Value\"='" + Long("t1") + "'");
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), Remain(kOthers));
  std::vector<std::string> logged = Logged("", {1});
  logged.insert(logged.begin() + 2, "");  // the deletion's record, without a value
  OpenedAgain(logged);
  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-1\" )"), "Success.");
  EXPECT_EQ(Column("Library", "Members", "Name").back(), Long("B"));  // made anew
}

}  // namespace
