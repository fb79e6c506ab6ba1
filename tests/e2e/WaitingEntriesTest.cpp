// Cached entries that wait for something of the user's file: a custom log
// field the log table lacks waits until idle time adds it, never failing; one
// whose name the host refuses holds its table's entries while the table's
// choice names it, and the other tables' entries move past them, also in a
// later run that has not asked the host yet; one the host could not add for
// another reason is asked for again, not at every idle message; held entries
// cost idle time no call of the host; a row set
// aside after failing to move is tried again when its file is opened; and
// the roll-back of a deletion first moves the record's waiting entries, or
// refuses and writes nothing while they cannot move.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

using e2e::SqlText;

using e2e::Notices;

class WaitingEntries : public e2e::AuditTestHost {
 protected:
  // "Shop": "Things" (Name, Qty) audited, with three records, on the layout
  // "Thing Detail"; its model loaded and its cache open.
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).Field("Qty", kValueNumber).AuditFields();
      b.Record({{"Name", "one"}}).Record({{"Name", "two"}}).Record({{"Name", "three"}});
      b.Layout("Thing Detail", "Things", {"Name", "Qty"});
    });
    settings.SetClock(1700000000);
    ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  }

  std::string Capture(const std::string& value, int record, const std::string& custom = "") {
    return Eval("ZQVTest_CaptureAudit(\"Things\";\"Name\";" + Quoted(value) + ";" + std::to_string(record) +
                ";\"\";" + Quoted(custom) + ")");
  }

  // One idle-mode call of the mover: answer;moved;set aside;error.
  std::string Move() { return Eval("ZQVTest_Move(0)"); }

  // A user's edit of a record, a minute after the last one.
  void Edit(int64_t record, const std::string& name) {
    settings.StepClock(60);
    ASSERT_EQ(commit.Edit("Shop", "Things", record, {{"Name", name}}), "");
  }

  void Idle(int messages = 10) {
    for (int i = 0; i < messages; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  // The changes that wait (a row kept once its record is in the log waits
  // for nothing).
  long CachedEntries() {
    const std::vector<std::string> rows =
        CacheRows("SELECT count(*) FROM \"ZQV Audit Log\" WHERE \"Move Kept\" IS NULL");
    return rows.empty() ? -1 : std::stol(rows[0]);
  }

  std::vector<std::vector<std::string>> Query(const std::string& statement, const std::string& file = "Shop") {
    stcSqlResult result;
    const stcSqlError error = sql.Executor(*files.Find(file))->Execute(statement, result);
    EXPECT_FALSE(error.Failed()) << statement << ": " << error.message;
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : result.rows) {
      rows.emplace_back();
      for (const stcSqlCell& cell : row) rows.back().push_back(cell.text);
    }
    return rows;
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& row : Query("select \"Name\" from \"Things\" order by rowid")) names.push_back(row[0]);
    return names;
  }

  // "Library": "Books" (Title) and "Members" (Name), each audited with all
  // its fields, four books and two members, a layout for each; the choice of
  // "Books" names the custom log field "Shelf::Row" (the host refuses "::"
  // in a field name), or the custom fields given. Its model loaded and its
  // cache open.
  void OpenLibrary(const std::string& books = "Shelf::Row=3") {
    OpenFile("Library", [](clsFileBuilder& b) {
      b.Table("Books").Field("Title", kValueText).AuditFields();
      for (const char* title : {"b1", "b2", "b3", "b4"}) b.Record({{"Title", title}});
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
  }

  // A table's choice as File Setup saves it: all its fields audited, with
  // these custom log fields (read at the file's next opening).
  void Choose(const std::string& table, const std::string& custom) {
    const std::string id = std::to_string(files.Find("Library")->Catalogue().FindOccurrence(table)->id);
    const bool saved = !Query("select \"Table IDs\" from \"ZQV Audit Prefs\" where \"Table IDs\"=" + SqlText(id),
                              "Library")
                            .empty();
    Query(saved ? "update \"ZQV Audit Prefs\" set \"Custom Fields\"=" + SqlText(custom) +
                      " where \"Table IDs\"=" + SqlText(id)
                : "insert into \"ZQV Audit Prefs\" (\"Table Names\", \"Table IDs\", \"Audit Type\", \"Custom "
                  "Fields\") values (" + SqlText(table) + ", " + SqlText(id) + ", 'All Fields', " + SqlText(custom) +
                      ")",
          "Library");
  }

  // A user's edit of a library record, a minute after the last one, on its
  // table's layout.
  void Change(const std::string& table, int64_t record, const std::string& value) {
    settings.StepClock(60);
    const bool books = table == "Books";
    ASSERT_EQ(files.GoToLayout("Library", books ? "Book Detail" : "Member Detail"), "");
    ASSERT_EQ(commit.Edit("Library", table, record, {{books ? "Title" : "Name", value}}), "");
  }

  e2e::clsCommitFixture commit{files, calc, sql};
};

// Whether the lines after an answer's first line are the one line that says
// that "Books" chooses the refused "Shelf::Row", how many of its entries wait
// (0: none said), what to do and the host's answer, whichever call met the
// refusal.
::testing::AssertionResult TellsTheRefusal(const std::string& answer, int waiting) {
  const std::string line =
      "\"Books\" has the custom log field \"Shelf::Row\" chosen in File Setup, which the host refused to add to \"ZQV "
      "Audit Log\"; " +
      (waiting > 0 ? std::to_string(waiting) + " cached entries of \"Books\" wait"
                   : std::string("the entries of \"Books\" wait")) +
      " while it is chosen: choose another name for this custom log field in File Setup (the host's answer: The "
      "field name \"Shelf::Row\" must not hold \"::\" (11)).";
  if (Notices(answer) != line) return ::testing::AssertionFailure() << "the answer: " << answer;
  return ::testing::AssertionSuccess();
}

// The log table lacks the custom field an entry names: the closing drain
// leaves it waiting and says for what (no failure, nothing set aside), and
// the next idle time adds the field and moves it with its value.
TEST_F(WaitingEntries, AnEntryWaitsForItsCustomFieldUntilIdleTimeAddsIt) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Capture("first", 1), "OK");
  Idle();  // the log table, without custom fields
  EXPECT_EQ(FieldsOf("Shop", "ZQV Audit Log").find("Workstation"), std::string::npos);
  ASSERT_EQ(Capture("second", 1, "Workstation=ws1"), "OK");
  ASSERT_EQ(Capture("third", 1, "Workstation=ws2"), "OK");
  for (int close = 0; close < 2; ++close) {
    EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")),
              "2 cached entries of this file wait for the field \"Workstation\" of its table \"ZQV Audit Log\", which "
              "the plug-in adds at idle time while the file is open; they move then.")
        << close;
  }
  EXPECT_EQ(CachedEntries(), 2);
  EXPECT_EQ(DebugLog().find("set aside"), std::string::npos) << DebugLog();
  EXPECT_EQ(DebugLog().find("Error adding record"), std::string::npos) << DebugLog();

  EXPECT_EQ(Move(), "2;0;0;");  // adds the field; the entries wait for the next call
  EXPECT_EQ(Move(), "2;1;0;");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Workstation"), (std::vector<std::string>{"", "ws1", "ws2"}));
  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")), "");
}

// A table's actions wait with its changes: while the audit log lacks a
// custom field that the changes of "Books" name, its printed report waits
// too. With "ZQV Access Log" still missing, the close tells the report in
// that table's line, not among the entries that wait for the field, and
// idle time then adds the field, makes the access log and moves all five.
TEST_F(WaitingEntries, AnActionHeldWithItsTablesChangesIsToldForItsOwnLogTable) {
  Start({"DebugLevel=\"Warning\""});
  OpenLibrary("");
  Change("Members", 1, "m1'");
  Idle(20);  // the audit log, without custom fields
  ASSERT_EQ(Column("Library", "ZQV Audit Log", "Field Value"), std::vector<std::string>{"m1'"});
  Choose("Books", "Account=3");
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  for (int book = 1; book <= 4; ++book) Change("Books", book, "b" + std::to_string(book) + "'");
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Books\";\"Report Printed\";\"Account=3\")"), "OK");
  ASSERT_EQ(FieldsOf("Library", "ZQV Access Log"), "(none)");

  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")),
            "4 cached entries of this file wait for the field \"Account\" of its table \"ZQV Audit Log\", which the "
            "plug-in adds at idle time while the file is open; they move then.\r"
            "1 cached entry of this file waits for its table \"ZQV Access Log\", which the plug-in makes at idle "
            "time while the file is open; it moves then.");
  Idle(20);
  EXPECT_EQ(Column("Library", "ZQV Audit Log", "Account"), (std::vector<std::string>{"", "3", "3", "3", "3"}));
  EXPECT_EQ(Column("Library", "ZQV Access Log", "Notes"), std::vector<std::string>{"Report Printed"});
  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")), "");
}

// A custom field the host refuses that the table's choice does not name
// (the choice changed since the capture): once the host has refused it,
// the entry moves without its value, nothing else of it dropped, and the
// next close says so, once.
TEST_F(WaitingEntries, AnEntryMovesWithoutARefusedFieldNoChoiceNames) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Capture("first", 1), "OK");
  Idle();
  ASSERT_EQ(Capture("second", 1, "Who::Where=ws1\rWorkstation=ws1"), "OK");
  Idle();
  EXPECT_EQ(Count(DebugLog(), "MaybeSetupAuditLogTable: Error adding audit fields: "), 1u) << DebugLog();
  EXPECT_EQ(CachedEntries(), 0);
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Workstation"), (std::vector<std::string>{"", "ws1"}));
  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")),
            "1 entry of \"Things\" was logged without the custom log field \"Who::Where\", which the host refused "
            "and which is no longer chosen.");
  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")), "");
}

// The choice of "Books" names a custom log field the host refuses. The
// first Init asks for the log table with its own fields and for the field
// on its own; idle time makes the table beside the refused field, and the
// next Init does its work. While the choice names it, the entries of
// "Books" wait (its changes, an action it logged, its Init row: more than
// one batch holds), the changes and Init rows of "Members" move past them,
// Init goes on, and every answer says what to do. Once the choice names
// "Shelf Row" instead, the waiting entries move without the refused value,
// the host not asked for it again, each once (a repeat of the value before
// it dropped, as always), the next
// close says so, counting every entry that waited, and a later change fills
// the corrected field.
TEST_F(WaitingEntries, ARefusedCustomFieldHoldsItsTableUntilTheChoiceChanges) {
  const std::string script = Folder() + "/user.txt";
  std::ofstream(script) << "modal: click 1\n";
  zqvtest::ScopedEnv user("ZQV_TEST_USER", script.c_str());
  Start({"DebugLevel=\"Warning\""});
  OpenLibrary();
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(2)"), "OK");
  for (int book = 1; book <= 3; ++book) Change("Books", book, "b" + std::to_string(book) + "'");
  ASSERT_EQ(Eval("ZQVTest_CaptureAudit(\"Books\";\"Title\";\"b2'\";2;\"\";\"Shelf::Row=3\")"), "OK");  // a repeat
  Change("Members", 1, "m1'");
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Books\";\"viewed\";\"Shelf::Row=3\")"), "OK");

  EXPECT_EQ(Eval("ZQVAudit_Init"),
            "ERROR: Init: The ZQV Audit Log table did not exist but has now been created.  Please run the Init "
            "function again.");
  Idle(20);
  EXPECT_EQ(FieldsOf("Library", "ZQV Audit Log"),
            "ID, Local Timestamp, Host Timestamp, User Name, Account Name, Privilege Set, Action, Field Name, Field "
            "ID, Field Type, Field Value, Record ID, File Name, Table Name, Table ID, Layout Name, Layout ID, Machine "
            "Address");
  const std::string columns = "\"Action\", \"Table Name\", \"Field Value\"";
  EXPECT_EQ(LogRows("Library", columns), std::vector<std::string>{});

  const std::string init = Eval("ZQVAudit_Init");
  EXPECT_EQ(init.substr(0, init.find('\r')), "Library Initialized.");
  EXPECT_TRUE(TellsTheRefusal(init, 6));  // three changes, the repeat, the action, b4's Init row
  EXPECT_EQ(LogRows("Library", columns), (std::vector<std::string>{"Change|Members|m1'", "Init|Members|m2"}));
  const std::string closed = Eval("ZQVAudit_ShutdownFile( False )");
  EXPECT_EQ(closed.substr(0, closed.find('\r')), "Library shut down.");
  EXPECT_TRUE(TellsTheRefusal(closed, 6));
  EXPECT_TRUE(TellsTheRefusal(Eval("ZQVAudit_StartupFile"), 6));
  EXPECT_EQ(DebugLog().find("set aside"), std::string::npos) << DebugLog();
  const std::string keptRefusals = "SELECT \"Field Name\" FROM \"ZQV Refused Fields\"";
  EXPECT_EQ(CacheRows(keptRefusals), std::vector<std::string>{"Shelf::Row"});

  // No longer chosen, the refused name is asked for no more, although the
  // file was opened again.
  std::vector<std::string> asked;
  sql.SetObserver([&asked](const std::string&, const std::string& statement) {
    if (statement.rfind("alter table", 0) == 0) asked.push_back(statement);
  });
  Choose("Books", "Shelf Row=3");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
  Idle(20);
  sql.SetObserver(nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{});
  Change("Books", 1, "b1''");
  Idle(20);
  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")),
            "5 entries of \"Books\" moved without the custom log field \"Shelf::Row\", which the host refused and "
            "which is no longer chosen: 4 logged, 1 dropped as a repeat of the value logged before it.");
  EXPECT_EQ(LogRows("Library", columns + ", \"Shelf Row\""),
            (std::vector<std::string>{"Change|Members|m1'|", "Init|Members|m2|", "Change|Books|b1'|",
                                      "Change|Books|b2'|", "Change|Books|b3'|", "Init|Books|b4|",
                                      "Change|Books|b1''|3"}));
  EXPECT_EQ(Column("Library", "ZQV Access Log", "Notes"), std::vector<std::string>{"viewed"});
  EXPECT_EQ(FieldsOf("Library", "ZQV Access Log").find("Shelf"), std::string::npos);
  EXPECT_EQ(CacheRows(keptRefusals), std::vector<std::string>{});  // no choice or entry names it
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
}

// The refusal is kept with the cache: a new run on a cache whose entries of
// "Books" wait for the refused "Shelf::Row" tells it from its first answer,
// with no idle time, as a script that opens the file, maybe runs Init, and
// closes it: every answer tells the refusal and what to do, none that the
// field is added at idle time and the entries move then.
TEST_F(WaitingEntries, ARefusalMetInAnEarlierRunIsToldFromTheFirstAnswer) {
  Start({"DebugLevel=\"Warning\""});
  OpenLibrary();
  for (int book = 1; book <= 3; ++book) Change("Books", book, "b" + std::to_string(book) + "'");
  Idle(20);  // the log table, and the refusal of the field
  ASSERT_EQ(FieldsOf("Library", "ZQV Audit Log").find("Shelf"), std::string::npos);
  ASSERT_EQ(driver.Shutdown(), "");

  const struct {
    std::vector<std::string> calls;
    std::vector<int> waiting;  // per call, the entries of "Books" it tells
  } runs[] = {
      {{"ZQVAudit_StartupFile", "ZQVAudit_ShutdownFile( False )"}, {3, 3}},
      // Init gives b4 its first entry, which waits with the others.
      {{"ZQVAudit_StartupFile", "ZQVAudit_Init", "ZQVAudit_Init", "ZQVAudit_ShutdownFile( False )"}, {3, 4, 4, 4}},
  };
  for (const auto& run : runs) {
    Start({"DebugLevel=\"Warning\""});
    for (size_t i = 0; i < run.calls.size(); ++i) {
      const std::string answer = Eval(run.calls[i]);
      EXPECT_TRUE(TellsTheRefusal(answer, run.waiting[i])) << run.calls[i];
      EXPECT_EQ(answer.find("move then"), std::string::npos) << answer;
    }
    ASSERT_EQ(driver.Shutdown(), "");
  }
  EXPECT_EQ(LogRows("Library", "\"Table Name\", \"Field Value\""),
            (std::vector<std::string>{"Members|m1", "Members|m2"}));
}

// A custom field that the host could not add for another reason than its
// name (another user holds the table's definition) is no refusal: its
// entries wait and are told so with the host's answer, nothing is kept for
// later runs, the field is asked for again when the file opens and at idle
// time once a minute, not at every idle message, and once the host adds it
// the entries move with their values.
TEST_F(WaitingEntries, AFieldTheHostCouldNotAddIsAskedForAgainAndItsEntriesKeepTheirValues) {
  Start({"DebugLevel=\"Warning\""});
  OpenLibrary("Shelf Row=3");
  Change("Members", 1, "m1'");
  Idle();  // the log table
  int alters = 0;
  sql.SetObserver([&alters](const std::string&, const std::string& statement) {
    alters += statement.rfind("alter table", 0) == 0 ? 1 : 0;
  });
  sql.Executor(*files.Find("Library"))->FailSchemaChanges(303, "Database schema is in use by another user", -1);
  Change("Books", 1, "b1'");
  Change("Books", 2, "b2'");
  const struct {
    const char* step;
    long shift;     // the plug-in's clock, seconds ahead
    bool reopen;    // StartupFile first
    int alters;     // the fields asked for so far
  } steps[] = {
      {"the first idle time", 0, false, 1},
      {"more idle messages", 0, false, 1},
      {"the file opened again", 0, true, 2},
      {"half a minute later", 30, false, 2},
      {"a minute later", 61, false, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    ASSERT_EQ(Eval("ZQVTest_ShiftClock(" + std::to_string(step.shift) + ")"), "OK");
    if (step.reopen) {
      ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Library loaded.");
    }
    Idle();
    EXPECT_EQ(alters, step.alters);
  }
  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")),
            "2 cached entries of this file wait for the field \"Shelf Row\" of its table \"ZQV Audit Log\", which "
            "could not be added: Database schema is in use by another user (303); the plug-in tries again.");
  EXPECT_EQ(CacheRows("SELECT count(*) FROM \"ZQV Refused Fields\""), std::vector<std::string>{"0"});

  sql.Executor(*files.Find("Library"))->FailSchemaChanges(0, "", 0);
  ASSERT_EQ(Eval("ZQVTest_ShiftClock(122)"), "OK");
  Idle();
  EXPECT_EQ(alters, 4);
  EXPECT_EQ(LogRows("Library", "\"Table Name\", \"Field Value\", \"Shelf Row\""),
            (std::vector<std::string>{"Members|m1'|", "Books|b1'|3", "Books|b2'|3"}));
  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")), "");
  sql.SetObserver(nullptr);
}

// The host's refusal of a name counts for both log tables. Days of edits
// and printed reports of "Books", whose choice names the refused
// "Shelf::Row" and "Workstation": the audit log refuses "Shelf::Row" and
// adds "Workstation"; the reports wait unasked, since their table is held,
// while the access log is made for "Members". Once the choice is corrected,
// a close before any idle time tells of "Shelf::Row" only as logged without:
// the reports wait for "Workstation" alone, which idle time adds to the
// access log, asking the host for "Shelf::Row" in neither table; they move
// then without it, each counted. So too when the host is started again
// before the correction, knowing the refusal from the cache alone.
class RefusedName : public WaitingEntries, public ::testing::WithParamInterface<bool> {};

TEST_P(RefusedName, CountsForBothLogTables) {
  Start({"DebugLevel=\"Warning\""});
  OpenLibrary("Shelf::Row=3\rWorkstation=7");
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Members\";\"viewed\")"), "OK");
  for (int day = 1; day <= 3; ++day) {
    settings.StepClock(86400);
    Change("Books", day, "b" + std::to_string(day) + "'");
    ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Books\";\"Report Printed\";\"Shelf::Row=3\rWorkstation=7\")"), "OK");
    Idle(20);
  }
  EXPECT_TRUE(TellsTheRefusal(Eval("ZQVAudit_ShutdownFile( False )"), 6));
  ASSERT_EQ(FieldsOf("Library", "ZQV Access Log").find("Workstation"), std::string::npos);
  if (GetParam()) {
    ASSERT_EQ(driver.Shutdown(), "");
    Start({"DebugLevel=\"Warning\""});
  }

  std::vector<std::string> asked;  // the fields the host is asked to add from now on
  sql.SetObserver([&asked](const std::string&, const std::string& statement) {
    if (statement.rfind("alter table", 0) == 0) asked.push_back(statement);
  });
  Choose("Books", "Shelf Row=3\rWorkstation=7");
  const std::string opened = Eval("ZQVAudit_StartupFile");
  const std::string closed = Eval("ZQVAudit_ShutdownFile( False )");
  EXPECT_EQ(Notices(closed),
            "3 cached entries of this file wait for the field \"Workstation\" of its table \"ZQV Access Log\", which "
            "the plug-in adds at idle time while the file is open; they move then.\r"
            "3 entries of \"Books\" were logged without the custom log field \"Shelf::Row\", which the host refused "
            "and which is no longer chosen.");
  for (const std::string& answer : {opened, closed}) {
    EXPECT_EQ(Count(answer, "\"Shelf::Row\""), Count(answer, "logged without the custom log field \"Shelf::Row\""))
        << answer;
  }

  Idle(20);
  EXPECT_EQ(Column("Library", "ZQV Access Log", "Workstation"), (std::vector<std::string>{"", "7", "7", "7"}));
  EXPECT_EQ(FieldsOf("Library", "ZQV Access Log").find("Shelf"), std::string::npos);
  EXPECT_EQ(asked, std::vector<std::string>{"alter table \"ZQV Access Log\" add \"Workstation\" varchar"});
  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")),
            "3 entries of \"Books\" were logged without the custom log field \"Shelf::Row\", which the host refused "
            "and which is no longer chosen.");
  EXPECT_EQ(CacheRows("SELECT count(*) FROM \"ZQV Refused Fields\""), std::vector<std::string>{"0"});
  sql.SetObserver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(WaitingEntries, RefusedName, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InALaterStartOfTheHost" : "InOneStartOfTheHost");
                         });

// A deletion logged elsewhere while a change of the record waits in this
// cache: the roll-back moves the change into the log first, so that the
// record comes back with it.
TEST_F(WaitingEntries, RollingBackADeletionMovesTheRecordsWaitingChangesFirst) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  Edit(2, "two-a");
  Idle();
  Edit(2, "two-b");  // waits in the cache
  DeletedElsewhere("Shop", "Things", 2, "deleted-2");
  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-2\" )"), "Success.");
  EXPECT_EQ(Names(), (std::vector<std::string>{"one", "three", "two-b"}));
  EXPECT_EQ(CachedEntries(), 0);
}

// A change of the record that cannot move (set aside after failing three
// times): the roll-back refuses, says why, and writes nothing. Set-aside
// rows are tried again when their file is opened: once the log takes the
// change, the roll-back brings the record back with it.
TEST_F(WaitingEntries, RollingBackADeletionWaitsForTheRecordsStuckChanges) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  Edit(3, "three-a");
  Idle();
  // The log refuses the value "bad" from now on.
  const stcBaseTable* log = BaseTable("Shop", "ZQV Audit Log");
  ASSERT_NE(log, nullptr);
  std::string valueColumn;
  for (const stcField& field : log->fields)
    if (field.name == "Field Value") valueColumn = field.column;
  const std::string shop = files.Find("Shop")->Path();
  {
    XSqliteDb db;
    ASSERT_EQ(db.Open(shop, false), "");
    ASSERT_EQ(db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON " + log->dataTable + " WHEN NEW." + valueColumn +
                      "='bad' BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
  }
  Edit(3, "bad");
  for (int i = 0; i < 3; ++i) EXPECT_NE(Move().find("Error adding record: "), std::string::npos) << i;
  EXPECT_EQ(Move(), "0;0;1;");
  DeletedElsewhere("Shop", "Things", 3, "deleted-3");
  const size_t logRows = Column("Shop", "ZQV Audit Log", "ID").size();

  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-3\" )"),
            "ERROR: RollBack: 1 cached entry of this record has not reached the log yet, and the deletion is rolled "
            "back only once it has: it failed to move (the Debug Log says why) and is tried again when the file is "
            "next opened.");
  EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "ID").size(), logRows);

  {
    XSqliteDb db;
    ASSERT_EQ(db.Open(shop, false), "");
    ASSERT_EQ(db.Exec("DROP TRIGGER refuse"), "");
  }
  Idle();
  EXPECT_EQ(CachedEntries(), 1);  // set aside until the file opens again
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-3\" )"), "Success.");
  EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two", "bad"}));
  EXPECT_EQ(CachedEntries(), 0);
}

}  // namespace

// Entries that wait with their table cost idle time no call of the host
// (a real host sends idle messages many times a second, for as long as the
// choice names the refused field): an idle message asks the host again
// only once something was cached since, and the other tables' entries move.
TEST_F(WaitingEntries, AHeldTableCostsIdleTimeNoCallOfTheHost) {
  Start({"DebugLevel=\"Warning\""});
  OpenLibrary();
  for (int book = 1; book <= 3; ++book) Change("Books", book, "b" + std::to_string(book) + "'");
  Idle(20);  // the log table made, the field refused: the entries of "Books" held
  std::vector<std::string> statements;
  sql.SetObserver([&statements](const std::string&, const std::string& statement) { statements.push_back(statement); });
  Idle(5);
  EXPECT_EQ(statements, std::vector<std::string>{});
  Change("Members", 1, "m1'");
  Idle(5);
  EXPECT_NE(statements, std::vector<std::string>{});
  statements.clear();
  Idle(5);
  EXPECT_EQ(statements, std::vector<std::string>{});
  sql.SetObserver(nullptr);
  EXPECT_EQ(LogRows("Library", "\"Table Name\", \"Field Value\""), std::vector<std::string>{"Members|m1'"});
  EXPECT_TRUE(TellsTheRefusal(Eval("ZQVAudit_ShutdownFile( False )"), 3));
}
