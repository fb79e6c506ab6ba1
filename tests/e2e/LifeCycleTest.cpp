// A file's life cycle through the emulated host and the test build:
// StartupFile loads the model afresh, ShutdownFile empties the cache (with
// the progress window once it takes long, played by the scripted user) and
// saves the table preferences, SuspendFile switches the flags of Record and
// AccessLog, SetupFile warns about layouts named like occurrences before its
// dialog, and ListSiblingIDs lists a base table's occurrences.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/Catalogue.h"
#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

const char kNoPrefsTable[] =
    "ERROR: ShutdownFile: Couldn't save prefs: ZQV Prefs table did not exist!  The Prefs will be lost!";
const char kCancelled[] =
    "ERROR: ShutdownFile: The Audit Trail Cache is not empty, but the user cancelled its processing. The cache "
    "processing will continue the next time this file is opened.";
const char kWarningCancelled[] =
    "Table Setup Dialog Canceled.  (User Canceled after being warned of identical Layout/Table Occurrence names.";
const char kSetupShown[] = "File Setup Dialog Shown.";
const char kSetupWindow[] = "modal \"ZQV Audit - File Setup\": click 201";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A text as a quoted text of the scripted user's lines.
std::string UserQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class LifeCycle : public e2e::AuditTestHost {
 protected:
  // The scripts of the windows to come, one line each, for the next load.
  void User(const std::vector<std::string>& lines) {
    const std::string path = Folder() + "/user.txt";
    std::ofstream out(path);
    for (const std::string& line : lines) out << line << "\n";
    m_user.emplace("ZQV_TEST_USER", path.c_str());
  }
  // The state object's clock moves on that many seconds per reading.
  void ClockStep(int seconds) { m_clock.emplace("ZQV_TEST_CLOCK_STEP", std::to_string(seconds).c_str()); }

  // "Shop": "Things" (Name, Amount) with a second occurrence "Things Too",
  // three records, no layout; its model loaded.
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).Field("Amount", kValueNumber);
      b.Occurrence("Things Too", "Things");
      b.Record({{"Name", "one"}}).Record({{"Name", "two"}}).Record({{"Name", "three"}});
    });
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  }
  // The plug-in's own tables, made at once: "audit", "access" or "prefs".
  void MakeTable(const std::string& kind) { ASSERT_EQ(Eval("ZQVTest_SetupTable(\"" + kind + "\";1)"), "1"); }

  void CaptureAudit(const std::string& value, int record) {
    ASSERT_EQ(Eval("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"" + value + "\";" + std::to_string(record) + ")"),
              "OK");
  }
  void CaptureAccess(int count) {
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Things\";\"n" + std::to_string(i) + "\")"), "OK");
  }

  // A global field's value, read through the table's first record.
  std::string Global(const std::string& file, const std::string& occurrence, const std::string& field) {
    clsDatabaseFile* open = files.Find(file);
    const stcBaseTable* table = BaseTable(file, occurrence);
    if (!open || !table) return "(no table)";
    std::vector<int64_t> ids;
    EXPECT_EQ(open->RecordIds(table->id, &ids), "");
    if (ids.empty()) return "(no record)";
    for (const stcField& f : table->fields) {
      if (f.name != field) continue;
      clsHostValue value;
      EXPECT_EQ(open->ReadStored(table->id, ids.front(), f.id, &value), "");
      return value.AsText();
    }
    return "(no field)";
  }

  // The line "name = value" of the file's branch (two blanks per level).
  bool BranchHas(const std::string& line) {
    return ("\n" + Eval("ZQVTest_Branch")).find("\n" + line + "\n") != std::string::npos;
  }

  // A top-level integer of the file's branch.
  std::string Flag(const std::string& name) {
    const std::string branch = "\n" + Eval("ZQVTest_Branch");
    const size_t at = branch.find("\n" + name + " = ");
    if (at == std::string::npos) return "(none)";
    const size_t start = at + name.size() + 4;
    return branch.substr(start, branch.find('\n', start) - start);
  }

  // Idle messages until the condition holds (at most ten).
  template <typename Condition>
  void IdleUntil(Condition holds) {
    for (int i = 0; i < 10 && !holds(); ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  std::string CachePath() { return SystemPrefsFolder().substr(0, SystemPrefsFolder().rfind('/')) + "/cache.db"; }

 private:
  std::optional<zqvtest::ScopedEnv> m_user;
  std::optional<zqvtest::ScopedEnv> m_clock;
};

// ---- StartupFile ----

// Each call reads the model afresh and opens the cache; the suspension flags
// start again at 0, while preferences that wait to be saved stay.
TEST_F(LifeCycle, StartupFileReloadsTheModelAndOpensTheCache) {
  Start({"DebugLevel=\"Full\""});
  OpenShop();
  EXPECT_FALSE(Exists(CachePath()));
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_TRUE(Exists(CachePath()));
  // The file got its ID, in a table made then (the model loaded once more).
  EXPECT_EQ(Column("Shop", "ZQV Audit File", "File ID").size(), 1u);
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";1)"), "OK");
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendAccessLog\";1)"), "OK");
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things Too\";\"Pattern\";\"x\")"), "OK");
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things Too\";\"_Audit Fields\";\"Name\")"), "OK");
  ASSERT_NE(Eval("ZQVTest_Branch").find("_Audit Fields"), std::string::npos);

  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(Count(DebugLog(), "Forcing a reload of this file."), 3u);
  EXPECT_EQ(Column("Shop", "ZQV Audit File", "File ID").size(), 1u);
  EXPECT_EQ(Flag("SuspendRecord"), "0");
  EXPECT_EQ(Flag("SuspendAccessLog"), "0");
  EXPECT_TRUE(BranchHas("      Pattern = \"x\"")) << Eval("ZQVTest_Branch");
  EXPECT_TRUE(BranchHas("      _Dirty = 1")) << Eval("ZQVTest_Branch");
  // The field list computed from them is computed again.
  EXPECT_EQ(Eval("ZQVTest_Branch").find("_Audit Fields"), std::string::npos) << Eval("ZQVTest_Branch");
  // And idle time still writes them.
  IdleUntil([&] { return Column("Shop", "ZQV Audit Prefs", "Pattern") == std::vector<std::string>{"x"}; });
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Pattern"), std::vector<std::string>{"x"});
}

// ---- ShutdownFile ----

// Nothing cached: the mover is asked once, no window opens, the preferences
// are saved and the call says so (an empty answer would read as invalid).
TEST_F(LifeCycle, ShutdownFileWithAnEmptyCacheSavesThePrefs) {
  Start({"DebugLevel=\"Full\""});
  OpenShop();
  MakeTable("prefs");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things\";\"Pattern\";\"x\")"), "OK");
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"), "Shop shut down.");
  const std::string log = DebugLog();
  EXPECT_EQ(Count(log, "DrainCache: Cache entries to move: 0"), 1u) << log;
  EXPECT_EQ(Count(log, "DrainCache: Cache entries left"), 0u);
  EXPECT_EQ(Count(log, "tatus window"), 0u);
  EXPECT_EQ(Count(log, "StatusWindow:"), 0u);
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Pattern"), std::vector<std::string>{"x"});
}

// A backlog goes into the log at once, without a window within five seconds;
// without a preferences table the call says the preferences are lost.
TEST_F(LifeCycle, ShutdownFileDrainsABacklogIntoTheLog) {
  Start({"DebugLevel=\"Full\""});
  OpenShop();
  MakeTable("audit");
  CaptureAudit("a", 1);
  CaptureAudit("b", 2);
  CaptureAudit("c", 3);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), kNoPrefsTable);
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Count(DebugLog(), "StatusWindow:"), 0u);
  EXPECT_EQ(Eval("ZQVTest_Move(1)"), "0;0;0;");
  // Nothing left to save does not change the answer.
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"), kNoPrefsTable);
}

// Entries whose log table is missing stay (a drain never makes one), and the
// answer says after its first line how many wait and what makes them move;
// audit entries before them still move.
TEST_F(LifeCycle, ShutdownFileSaysWhichEntriesWaitForALogTable) {
  Start();
  OpenShop();
  MakeTable("audit");
  MakeTable("prefs");
  CaptureAudit("a", 1);
  CaptureAccess(3);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"),
            "Shop shut down.\r3 cached entries of this file wait for its table \"ZQV Access Log\", which the plug-in "
            "makes at idle time while the file is open; they move then.");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), std::vector<std::string>{"a"});
  EXPECT_EQ(Eval("ZQVTest_Move(0)").substr(0, 2), "3;");  // idle time makes the table
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "Notes").size(), 3u);
}

// Neither log table yet: a line for each table, with its own entries.
TEST_F(LifeCycle, ShutdownFileNamesEachMissingLogTable) {
  Start();
  OpenShop();
  MakeTable("prefs");
  CaptureAudit("a", 1);
  CaptureAccess(1);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"),
            "Shop shut down.\r1 cached entry of this file waits for its table \"ZQV Audit Log\", which the plug-in "
            "makes at idle time while the file is open; it moves then.\r1 cached entry of this file waits for its "
            "table \"ZQV Access Log\", which the plug-in makes at idle time while the file is open; it moves then.");
}

// With a clock that runs a second per reading the window opens part of the
// way through, with Cancel disabled, and the drain runs to the end.
TEST_F(LifeCycle, ShutdownFileShowsTheWindowAfterFiveSeconds) {
  ClockStep(1);
  User({"pump 1 \"ZQV Audit\": expect-disabled 104; expect-text 101 \"Processing Audit Cache; Please Wait...\""});
  Start({"DebugLevel=\"Full\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");  // a step per entry
  MakeTable("access");
  MakeTable("prefs");
  CaptureAccess(10);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( 0 )"), "Shop shut down.");
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "Notes").size(), 10u);
  // Some entries moved before the window; its first percentage shows them.
  const std::string log = DebugLog();
  const size_t first = log.find("StatusWindow: Progress: ");
  ASSERT_NE(first, std::string::npos) << log;
  const int percent = std::stoi(log.substr(first + 24));
  EXPECT_GT(percent, 0);
  EXPECT_LT(percent, 100);
  EXPECT_LT(log.find("DrainCache: Cache entries left: 9"), log.find("StatusWindow: Text: Processing Audit Cache"));
  // Where the window stood is kept.
  EXPECT_NE(ReadFile(SystemPrefsFile()).find("LastStatusLeft"), std::string::npos);
}

// Cancel stops the drain at the next step: the window's position is kept,
// the preferences are still written and the rest waits in the cache.
TEST_F(LifeCycle, ShutdownFileCancelKeepsTheRestAndStillSavesThePrefs) {
  ClockStep(1);
  User({"pump 1: expect-enabled 104; drag-to 300 200; click 104"});
  Start();
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");  // a step per entry
  MakeTable("access");
  MakeTable("prefs");
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things\";\"Pattern\";\"x\")"), "OK");
  CaptureAccess(10);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"), kCancelled);
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  const size_t moved = Column("Shop", "ZQV Access Log", "Notes").size();
  EXPECT_GT(moved, 0u);
  EXPECT_LT(moved, 10u);
  EXPECT_EQ(Eval("ZQVTest_Move(1)").substr(0, 2), std::to_string(10 - moved) + ";");
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Pattern"), std::vector<std::string>{"x"});
  const std::string prefs = ReadFile(SystemPrefsFile());
  EXPECT_NE(prefs.find("LastStatusLeft=300"), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("LastStatusTop=200"), std::string::npos) << prefs;
}

// An entry the log refuses: the mover sets it aside and the drain ends with
// the number left, the preferences saved all the same.
TEST_F(LifeCycle, ShutdownFileEndsOnAnEntryThatCannotMove) {
  Start();
  OpenShop();
  MakeTable("access");
  MakeTable("prefs");
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things\";\"Pattern\";\"x\")"), "OK");
  const stcBaseTable* log = BaseTable("Shop", "ZQV Access Log");
  ASSERT_NE(log, nullptr);
  {
    XSqliteDb db;
    ASSERT_EQ(db.Open(files.Find("Shop")->Path(), false), "");
    ASSERT_EQ(db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON \"" + log->dataTable +
                      "\" BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
  }
  CaptureAccess(1);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile( False )"),
            "ERROR: ShutdownFile: The Audit Trail Cache could not be emptied; 1 entries remain and will be "
            "processed later.");
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Pattern"), std::vector<std::string>{"x"});
}

// ---- SuspendFile ----

TEST_F(LifeCycle, SuspendFileSwitchesTheChosenFlags) {
  Start();
  OpenShop();
  struct {
    const char* call;
    const char* answer;
    const char* record;  // the flags afterwards; both are 5 before
    const char* accessLog;
  } const cases[] = {
      {"ZQVAudit_SuspendFile( True )", "Suspended the Record function.", "1", "5"},
      {"ZQVAudit_SuspendFile( False ; \"both\" )", "Resumed the Record and AccessLog functions.", "0", "0"},
      {"ZQVAudit_SuspendFile( True ; \"AccessLog\" )", "Suspended the AccessLog function.", "5", "1"},
      {"ZQVAudit_SuspendFile( True ; \" record \" )", "Suspended the Record function.", "1", "5"},
      {"ZQVAudit_SuspendFile( 0 ; \"\" )", "Resumed the Record function.", "0", "5"},
      {"ZQVAudit_SuspendFile( True ; \"Records\" )",
       "ERROR: SuspendFile: Unknown Function; use \"Record\", \"AccessLog\" or \"Both\".", "5", "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";5)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendAccessLog\";5)"), "OK");
    EXPECT_EQ(Eval(c.call), c.answer);
    EXPECT_EQ(Flag("SuspendRecord"), c.record);
    EXPECT_EQ(Flag("SuspendAccessLog"), c.accessLog);
  }

  settings.privilegeSet = "Data Entry";
  EXPECT_EQ(Eval("ZQVAudit_SuspendFile( True ; \"Both\" )"),
            "ERROR: SuspendFile: Due to the level of security a plug-in like ZQV Audit requires, only Full Access "
            "users are allowed to Suspend the plug-in.");
  EXPECT_EQ(Flag("SuspendRecord"), "5");
  EXPECT_EQ(Flag("SuspendAccessLog"), "5");
}

// Suspended, an edit only marks its trigger text and AccessLog logs
// nothing; resumed, both capture again.
TEST_F(LifeCycle, SuspendedFilesCaptureAgainOnceResumed) {
  Start();
  OpenFile("Desk", [](clsFileBuilder& b) {
    b.Table("Notes").Field("Text", kValueText).AuditFields();
    b.Record({{"Text", "a"}});
    b.Layout("Note Detail", "Notes", {"Text"});
  });
  ASSERT_EQ(files.GoToLayout("Desk", "Note Detail"), "");
  settings.SetClock(1700000000);
  e2e::clsCommitFixture commit{files, calc, sql};
  auto edit = [&](const std::string& text) {
    settings.StepClock(1);
    std::string trigger;
    const std::string error = commit.Edit("Desk", "Notes", 1, {{"Text", text}}, &trigger);
    return error.empty() ? trigger : "(fixture) " + error;
  };
  // The cache's rows of both logs.
  auto cached = [&]() {
    const std::vector<std::string> rows =
        CacheRows("SELECT (SELECT count(*) FROM \"ZQV Audit Log\") + (SELECT count(*) FROM \"ZQV Access Log\")");
    return rows.size() == 1 && rows[0] != "(closed)" ? std::stoi(rows[0]) : -1;
  };

  EXPECT_EQ(Eval("ZQVAudit_SuspendFile( True ; \"Both\" )"), "Suspended the Record and AccessLog functions.");
  const std::string suspended = edit("b");
  EXPECT_NE(suspended.find("Edited while Auditing was Suspended."), std::string::npos) << suspended;
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Seen\")"), "Access Log run while Suspended.");
  EXPECT_LE(cached(), 0);

  EXPECT_EQ(Eval("ZQVAudit_SuspendFile( False ; \"Both\" )"), "Resumed the Record and AccessLog functions.");
  const std::string resumed = edit("c");
  EXPECT_EQ(resumed.rfind("Last Audit Timestamp: ", 0), 0u) << resumed;
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Seen\")"), "Seen Logged.");
  EXPECT_EQ(cached(), 2);
}

// ---- SetupFile ----

TEST_F(LifeCycle, SetupFileRefusesAUserWithoutFullAccess) {
  const std::string text =
      "Due to the level of security a plug-in like ZQV Audit requires, only Full Access users are allowed to view "
      "the Setup File Dialog.";
  User({"modal \"\": expect-text 101 " + UserQuoted(text) + "; click 1"});
  Start();
  settings.privilegeSet = "Data Entry";
  EXPECT_EQ(Eval("ZQVAudit_SetupFile"), "ERROR: SetupFile: " + text);
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  EXPECT_EQ(Eval("ZQVTest_Branch"), "(not loaded)");
}

// Layouts named like occurrences: Cancel at the warning opens no dialog; OK
// with the box ticked stores the setting, which idle time writes, and no
// warning comes again.
TEST_F(LifeCycle, SetupFileWarnsOfLayoutsNamedLikeOccurrences) {
  const std::string warning =
      "There are Layouts in your Database that have the same names as Table Occurrences in your Relationship "
      "Graph.  For ZQV Audit to work properly, you will need to rename either the Layouts or the Table "
      "Occurrences.\r\rThe following are the Layouts/Table Occurrences that have identical names:\r\r"
      "Contacts\rInvoices";
  User({
      "modal \"\": expect-text 101 " + UserQuoted(warning) +
          "; expect-text 90 \"Do not show this dialog again for this file.\"; click 2",
      "modal \"\": click 90; click 1",
      kSetupWindow,
      kSetupWindow,
  });
  Start();
  OpenFixture(kFixtureLayoutLikeOccurrence, "Layouts");
  EXPECT_EQ(Eval("ZQVAudit_SetupFile"), kWarningCancelled);
  EXPECT_EQ(Eval("ZQVAudit_SetupFile"), kSetupShown);
  EXPECT_TRUE(BranchHas("      Ignore Layout Name Conflicts = 1")) << Eval("ZQVTest_Branch");
  EXPECT_TRUE(BranchHas("      _Dirty = 1"));
  IdleUntil([&] { return Global("Layouts", "ZQV Audit Prefs", "Ignore Layout Name Conflicts") == "Yes"; });
  EXPECT_EQ(Global("Layouts", "ZQV Audit Prefs", "Ignore Layout Name Conflicts"), "Yes");
  EXPECT_EQ(Eval("ZQVAudit_SetupFile"), kSetupShown);
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
}

// OK with the box left off stores 0: the next call warns again. A layout
// named like an occurrence's ID is a conflict too.
TEST_F(LifeCycle, SetupFileWarnsAgainWhenTheBoxWasLeftOff) {
  const std::string id = std::to_string(kFirstOccurrenceId);
  User({
      "modal \"\": expect-text 101 \"There are Layouts in your Database that have the same names as Table "
      "Occurrences in your Relationship Graph.  For ZQV Audit to work properly, you will need to rename either the "
      "Layouts or the Table Occurrences.\\r\\rThe following are the Layouts/Table Occurrences that have identical "
      "names:\\r\\r" +
          id + "\"; click 1",
      kSetupWindow,
      "modal \"\": click 2",
  });
  Start();
  OpenFile("Numbers", [&](clsFileBuilder& b) {
    b.Table("Things").Field("Name", kValueText);
    b.Layout(id, "Things", {"Name"});
    b.Layout("things list", "Things", {"Name"});
  });
  EXPECT_EQ(Eval("ZQVAudit_SetupFile"), kSetupShown);
  EXPECT_TRUE(BranchHas("      Ignore Layout Name Conflicts = 0")) << Eval("ZQVTest_Branch");
  EXPECT_EQ(Eval("ZQVAudit_SetupFile"), kWarningCancelled);
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
}

// What the dialog saved stays through a second SetupFile's reload until idle
// time writes it.
TEST_F(LifeCycle, SetupFileKeepsPrefsThatWaitToBeSaved) {
  User({"modal \"ZQV Audit - File Setup\": click 305; click 200; click 201", kSetupWindow});
  Start();
  OpenShop();
  EXPECT_EQ(Eval("ZQVAudit_SetupFile"), kSetupShown);
  EXPECT_TRUE(BranchHas("      Audit Type = \"All Fields\"")) << Eval("ZQVTest_Branch");
  EXPECT_EQ(Eval("ZQVAudit_SetupFile"), kSetupShown);
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  EXPECT_TRUE(BranchHas("      Audit Type = \"All Fields\"")) << Eval("ZQVTest_Branch");
  const std::vector<std::string> allFields = {"All Fields"};
  IdleUntil([&] { return Column("Shop", "ZQV Audit Prefs", "Audit Type") == allFields; });
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Audit Type"), allFields);
}

// ---- ListSiblingIDs ----

TEST_F(LifeCycle, ListSiblingIDsByNameOrIDFirstOccurrenceFirst) {
  Start();
  OpenFixture(kFixtureTwoOccurrences, "Invoices");
  EXPECT_EQ(Eval("ZQVAudit_ListSiblingIDs( \"  \" )"),
            "ERROR: ListSiblingIDs: You must specify the Table Name or ID to retreive the Sibling IDs of "
            "('TableNameOrID' parameter).");
  EXPECT_EQ(Eval("ZQVTest_Branch"), "(not loaded)");

  const clsCatalogue& catalogue = files.Find("Invoices")->Catalogue();
  const stcOccurrence* first = catalogue.FindOccurrence("Invoices");
  const stcOccurrence* second = catalogue.FindOccurrence("Invoice Archive");
  ASSERT_TRUE(first && second);
  const std::string expected = std::to_string(first->id) + "\r" + std::to_string(second->id);
  EXPECT_EQ(Eval("ZQVAudit_ListSiblingIDs( \"Invoice Archive\" )"), expected);
  EXPECT_EQ(Eval("ZQVAudit_ListSiblingIDs( " + std::to_string(second->id) + " )"), expected);
  EXPECT_EQ(Eval("ZQVAudit_ListSiblingIDs( \"Nowhere\" )"),
            "ERROR: ListSiblingIDs: Error getting SiblingIDs: Could not load Table Variable.");
}

}  // namespace
