// Init through the emulated host and the test build: the records of a file
// that have no audit trail yet are cached with the action "Init" and get an
// init text in their trigger field, and the cache is emptied into the log,
// under the progress window that the scripted user watches and cancels. The
// trigger field's calculation calls Record at every write, as in a user's
// file; Init holds it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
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

const char kCancelled[] = "ERROR: Init: Initialization Cancelled.";
const char kInitialized[] = "Shop Initialized.";
const char kCancelButton[] = "104";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool BeginsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

class Init : public e2e::AuditTestHost {
 protected:
  // The scripts of the windows to come, one line each, for the next load.
  // Every Init test has a scripted user: Init always shows its window.
  void User(const std::vector<std::string>& lines) {
    const std::string path = Folder() + "/user.txt";
    std::ofstream out(path);
    for (const std::string& line : lines) out << line << "\n";
    m_user.emplace("ZQV_TEST_USER", path.c_str());
  }

  // "Shop": "People" (Name, Amount, a global, a calculation and the two
  // audit fields) with records whose trigger texts are empty, "?", a new
  // portal row's text and an init text of earlier; "Things" without audit
  // fields; "records" further people (Name, Amount) with empty triggers; the
  // layout "People List" in front. The log table when
  // asked for, made at once. `more`: further people, name and trigger text.
  void OpenShop(bool withLog, int records = 0, const std::vector<std::pair<std::string, std::string>>& more = {}) {
    OpenFile("Shop", [records, &more](clsFileBuilder& b) {
      b.Table("People").Field("Name", kValueText).Field("Amount", kValueNumber).Global("Setting", kValueText);
      b.Calculation("Label", kValueText, "Name").AuditFields();
      b.Record({{"Name", "Ann"}, {"Amount", "1"}});
      b.Record({{"Name", "Bob"}, {"ZQV Audit Trigger", "?"}});
      b.Record({{"Name", "Cy"}, {"ZQV Audit Trigger", "New Portal Record\rID: 3"}});
      b.Record({{"Name", "Dee"}, {"ZQV Audit Trigger", "Init Timestamp: earlier"}});
      for (int i = 0; i < records; ++i) b.Record({{"Name", "P" + std::to_string(i)}, {"Amount", "5"}});
      for (const auto& person : more) b.Record({{"Name", person.first}, {"ZQV Audit Trigger", person.second}});
      b.Table("Things").Field("Name", kValueText);
      b.Record({{"Name", "pen"}});
      b.Layout("People List", "People", {"Name", "Amount"});
    });
    settings.SetClock(1700000000);
    // Init runs from a layout; the trigger calculations of its writes see it.
    ASSERT_EQ(files.GoToLayout("Shop", "People List"), "");
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    if (withLog) {
      ASSERT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
    }
  }

  // Rows of the shop's log, in log order.
  std::vector<std::string> Log(const std::string& columns) { return LogRows("Shop", columns); }

  long OccurrenceID(const std::string& name) {
    const stcOccurrence* found = files.Find("Shop")->Catalogue().FindOccurrence(name);
    return found ? found->id : -1;
  }

  // Refuses writes into a table's data with a trigger on the file's
  // database; when, a condition on the row (NEW.rowid = 2).
  void Refuse(const std::string& occurrence, const std::string& what, const std::string& when = "") {
    const stcBaseTable* table = BaseTable("Shop", occurrence);
    ASSERT_NE(table, nullptr);
    XSqliteDb db;
    ASSERT_EQ(db.Open(files.Find("Shop")->Path(), false), "");
    ASSERT_EQ(db.Exec("CREATE TRIGGER refuse_" + what + " BEFORE " + what + " ON \"" + table->dataTable + "\"" +
                      (when.empty() ? "" : " WHEN " + when) + " BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
  }

  // The entries still in the audit cache, read from its database.
  std::string CacheCount() {
    const std::vector<std::string> rows = CacheRows("SELECT count(*) FROM \"ZQV Audit Log\"");
    if (rows == std::vector<std::string>{"(closed)"}) return "(no cache)";
    return rows.size() == 1 ? rows[0] : "(no table)";
  }

  std::string TriggerText(size_t record) { return Column("Shop", "People", "ZQV Audit Trigger").at(record); }

  e2e::clsCommitFixture commit{files, calc, sql};

 private:
  std::optional<zqvtest::ScopedEnv> m_user;
};

// Without Full Access a message box says so, and the call answers it.
TEST_F(Init, NeedsFullAccess) {
  User({"modal: click 1"});
  Start();
  settings.privilegeSet = "[Data Entry Only]";
  OpenShop(true);
  EXPECT_EQ(Eval("ZQVAudit_Init"), "ERROR: Init: The ZQVAudit_Init function must be run by a Full Access user.");
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  EXPECT_EQ(Column("Shop", "People", "ZQV Audit Trigger")[0], "");
}

// A fresh file: the first run has the log table made (the change waits for
// idle time) and says so; the second does the work: the records with an
// empty, "?" or new portal row trigger get the init text and their "Init"
// rows, the others stay as they were; a third run finds nothing to do.
TEST_F(Init, FirstAuditOfAFreshFileTakesTwoRuns) {
  User({"modal: click 1"});
  Start({"DebugLevel=\"Full\""});
  OpenShop(false);
  EXPECT_EQ(Eval("ZQVAudit_Init"),
            "ERROR: Init: The ZQV Audit Log table did not exist but has now been created.  Please run the Init "
            "function again.");
  for (int i = 0; i < 10 && !BaseTable("Shop", "ZQV Audit Log"); ++i) ASSERT_EQ(driver.Idle(0), "");
  ASSERT_NE(BaseTable("Shop", "ZQV Audit Log"), nullptr);

  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  const std::string id = std::to_string(OccurrenceID("People"));
  const std::vector<std::string> triggers = Column("Shop", "People", "ZQV Audit Trigger");
  ASSERT_EQ(triggers.size(), 4u);
  for (size_t record = 0; record < 3; ++record) {
    EXPECT_TRUE(BeginsWith(triggers[record], "Init Timestamp: ")) << "[" << triggers[record] << "]";
    EXPECT_NE(triggers[record].find("\rTable Name: People\rTable ID: " + id), std::string::npos) << triggers[record];
  }
  EXPECT_EQ(triggers[3], "Init Timestamp: earlier");
  // The audited fields of "Active Layout", which Init does not have: every
  // field but the calculation and the audit fields, the global among them
  // (cached: 9 entries; the mover logs no first value that is empty).
  EXPECT_EQ(Log("\"Action\", \"Record ID\", \"Field Name\", \"Field Value\", \"Table Name\", \"Layout ID\""),
            (std::vector<std::string>{"Init|1|Name|Ann|People|0", "Init|1|Amount|1|People|0",
                                      "Init|2|Name|Bob|People|0", "Init|3|Name|Cy|People|0"}));
  EXPECT_NE(DebugLog().find("Cache entries to move: 9"), std::string::npos);
  EXPECT_EQ(CacheCount(), "0");
  // The kept list is only for the stored kinds.
  EXPECT_EQ(Eval("ZQVTest_Branch").find("_Audit Fields"), std::string::npos);
  EXPECT_EQ(Eval("ZQVTest_Branch").find("SuspendRecord = 2"), std::string::npos);

  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
  EXPECT_EQ(Log("\"ID\"").size(), 4u);
  EXPECT_EQ(Count(DebugLog(), "No init needed for Table: People"), 1u);
}

// Init's text carries a capture ID, so the record's first edit after Init
// has one before it: refused by the host, that edit is not logged (the
// record still holds the init text); kept, it is.
TEST_F(Init, TheFirstEditAfterInitHasACaptureBeforeIt) {
  User({});
  Start({"DebugLevel=\"Warning\""});
  OpenShop(true);
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
  const std::string init = TriggerText(0);
  const size_t line = init.find("\rCapture: ");
  ASSERT_NE(line, std::string::npos) << init;
  const std::string id = init.substr(line + 10);
  EXPECT_EQ(id.size(), 34u) << id;  // the run's 32 digits, "-", the number
  settings.StepClock(60);
  {
    // The commit is undone after the capture answered, as a full disk does.
    XSqliteDb::Transaction refused(files.Find("Shop")->Db());
    ASSERT_EQ(commit.Edit("Shop", "People", 1, {{"Amount", "2"}}), "");
  }
  EXPECT_EQ(TriggerText(0), init);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Idle(0), "");
  EXPECT_EQ(CacheCount(), "0");
  EXPECT_NE(DebugLog().find("never reached the record in \"People\": the record still holds the capture before "
                            "it, " + id + "."),
            std::string::npos)
      << DebugLog();
  EXPECT_EQ(Log("\"Action\", \"Record ID\", \"Field Value\""),
            (std::vector<std::string>{"Init|1|Ann", "Init|1|1", "Init|2|Bob", "Init|3|Cy"}));

  settings.StepClock(60);
  std::string trigger;
  ASSERT_EQ(commit.Edit("Shop", "People", 2, {{"Amount", "3"}}, &trigger), "");
  EXPECT_NE(trigger.find(" after "), std::string::npos) << trigger;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Idle(0), "");
  EXPECT_EQ(Log("\"Action\", \"Record ID\", \"Field Value\"").back(), "Change|2|3");
}

// No table with the trigger field: nothing is cached, the answer is the same.
// The window opens where the preferences say, centred where they say 0 (or
// nothing), and its place is kept.
TEST_F(Init, FileWithoutAuditedTables) {
  User({});
  Start({"LastStatusLeft=300", "LastStatusTop=0"});
  OpenFile("Shop", [](clsFileBuilder& b) { b.Table("Things").Field("Name", kValueText).Record({{"Name", "x"}}); });
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  ASSERT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
  EXPECT_TRUE(Log("\"ID\"").empty());
  const std::string prefs = ReadFile(SystemPrefsFile());
  EXPECT_NE(prefs.find("LastStatusLeft=300"), std::string::npos) << prefs;
  const size_t top = prefs.find("LastStatusTop=");
  ASSERT_NE(top, std::string::npos) << prefs;
  EXPECT_GT(std::stoi(prefs.substr(top + 14)), 0) << prefs;
}

// The tolerant selection: a pattern that fits no field falls back to every
// field and keeps that list, which Record then uses for a change; a
// "Specific Layout" that is gone is logged and falls back the same way, but
// that list is not kept.
TEST_F(Init, SelectionFallsBackAndKeepsTheList) {
  User({});
  Start({"DebugLevel=\"Warning\""});
  OpenShop(true);
  for (const char* pref : {"\"Audit Type\";\"Pattern\"", "\"Pattern Choice\";\"do\"",
                           "\"Pattern Type\";\"begin with\"", "\"Pattern\";\"zz\""})
    ASSERT_EQ(Eval(std::string("ZQVTest_DirtyPrefs(\"People\";") + pref + ")"), "OK");
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
  const std::string branch = Eval("ZQVTest_Branch");
  EXPECT_NE(branch.find("_Audit Fields = [Name | Amount | Setting]"), std::string::npos) << branch;

  // A change of one field: Record audits from the kept list.
  const size_t before = Log("\"ID\"").size();
  std::string trigger;
  ASSERT_EQ(commit.Edit("Shop", "People", 1, {{"Name", "Anna"}}, &trigger), "");
  // All three fields are cached (the layout shows two); the mover logs the
  // one that changed.
  EXPECT_EQ(CacheCount(), "3");
  for (int i = 0; i < 5 && CacheCount() != "0"; ++i) Eval("ZQVTest_Move(1)");
  const std::vector<std::string> log = Log("\"Action\", \"Field Name\", \"Field Value\"");
  ASSERT_EQ(log.size(), before + 1);
  EXPECT_EQ(log.back(), "Change|Name|Anna");

  // A layout that does not exist: logged, and the fallback kept.
  ASSERT_EQ(Eval("ZQVTest_LoadModel(1)"), "OK");
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"People\";\"Audit Type\";\"Specific Layout\")"), "OK");
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"People\";\"Layout Name\";\"Gone\")"), "OK");
  // A record to initialise again (Record held off, which would answer the
  // missing layout's error into its trigger).
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";2)"), "OK");
  settings.StepClock(1);
  ASSERT_EQ(commit.Edit("Shop", "People", 2, {{"ZQV Audit Trigger", ""}}), "");
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";0)"), "OK");
  ASSERT_EQ(TriggerText(1), "");
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
  EXPECT_NE(DebugLog().find("Could not get Specific Layout fields: "), std::string::npos) << DebugLog();
  // That fallback is not kept: the layout may come back.
  EXPECT_EQ(Eval("ZQVTest_Branch").find("_Audit Fields"), std::string::npos);
  EXPECT_EQ(CacheCount(), "0");
  EXPECT_TRUE(BeginsWith(TriggerText(1), "Init Timestamp: "));
}

// An entry the log refuses no longer keeps the drain going: Init ends and
// says how many wait in the cache.
TEST_F(Init, EndsOnAnEntryThatCannotMove) {
  User({});
  Start();
  OpenShop(true);
  Refuse("ZQV Audit Log", "INSERT");
  EXPECT_EQ(Eval("ZQVAudit_Init"),
            "ERROR: Init: The Audit Trail Cache could not be emptied; 4 entries remain and will be processed "
            "later.");
  // The five empty first values were dropped; the four others wait, with
  // the file's path and the ID it was given: they move into no other file.
  EXPECT_EQ(CacheCount(), "4");
  EXPECT_TRUE(BeginsWith(TriggerText(0), "Init Timestamp: "));
  const std::vector<std::string> ids = Column("Shop", "ZQV Audit File", "File ID");
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(CacheRows("SELECT DISTINCT \"File ID\", \"File Path\" LIKE '%Shop%' FROM \"ZQV Audit Log\""),
            std::vector<std::string>{ids[0] + "|1"});
}

// Records whose trigger cannot be written are counted, in the count's own
// form, and the answer gives the last one's reason itself (the debug log is
// off by default); the others are done, and those are selected again by the
// next run.
TEST_F(Init, CountsTheRecordsThatFailedWithTheLastReason) {
  User({});
  Start();
  OpenShop(true, 0, {{"Eve", ""}, {"Fay", ""}});
  const auto failed = [](const std::string& count, int record) {
    return "ERROR: Init: " + count + " could not be initialised; the last reason (record " + std::to_string(record) +
           " in \"People\"): Could not update trigger field: Error Updating Record: Error Executing SQL; ";
  };
  const std::string refused = "refused (5).";
  struct stcRun {
    const char* when;  // the records refused
    std::string count;
    int last;
    const char* logged;
  } runs[] = {{"OLD.rowid IN (2, 6)", "2 records", 6, "With \"DebugLevel\" at Warning or finer, the debug log names "
                                                        "each one too."},
              {"OLD.rowid = 6", "1 record", 6, "With \"DebugLevel\" at Warning or finer, the debug log names it "
                                               "too."}};
  for (const stcRun& run : runs) {
    SCOPED_TRACE(run.when);
    Refuse("People", "UPDATE", run.when);
    const std::string answer = Eval("ZQVAudit_Init");
    EXPECT_TRUE(BeginsWith(answer, failed(run.count, run.last))) << answer;
    EXPECT_NE(answer.find(refused + " " + run.logged), std::string::npos) << answer;
    EXPECT_EQ(answer.find('\r'), std::string::npos) << answer;
    XSqliteDb db;
    ASSERT_EQ(db.Open(files.Find("Shop")->Path(), false), "");
    ASSERT_EQ(db.Exec("DROP TRIGGER refuse_UPDATE"), "");
  }
  const std::vector<std::string> triggers = Column("Shop", "People", "ZQV Audit Trigger");
  ASSERT_EQ(triggers.size(), 6u);
  for (size_t record : {0, 1, 2, 4}) EXPECT_TRUE(BeginsWith(triggers[record], "Init Timestamp: ")) << record;
  EXPECT_EQ(triggers[5], "");
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
}

// A record whose capture failed holds the failure's text and no trail: Init
// takes it up, whether the capture failed in its own steps ("ERROR:") or in
// its time stamp query ("Error:"), and logs first that a change of it was
// lost. Texts that only contain them do not count; the text a roll-back
// leaves in a record it makes anew is taken up, but tells of no lost change.
TEST_F(Init, TakesRecordsWhoseCaptureFailed) {
  User({});
  Start();
  const std::string eve = "ERROR: Record: Could not get Table Name.";
  const std::string fay = "Error: Record: Could not query related tables for timestamp fields: busy";
  OpenShop(true, 0,
           {{"Eve", eve}, {"Fay", fay}, {"Gus", "Init Timestamp: earlier\rERROR: later"},
            {"Hal", "ERROR: Undeleted Record.  UniqueID: 1"}});
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
  const std::vector<std::string> triggers = Column("Shop", "People", "ZQV Audit Trigger");
  ASSERT_EQ(triggers.size(), 8u);
  for (size_t record : {4, 5, 7}) EXPECT_TRUE(BeginsWith(triggers[record], "Init Timestamp: ")) << triggers[record];
  EXPECT_EQ(triggers[6], "Init Timestamp: earlier\rERROR: later");
  const std::string noticed = std::string("\r(noticed ") + triggers[4].substr(16, triggers[4].find('\r') - 16) + ")";
  std::vector<std::string> log = Log("\"Action\", \"Record ID\", \"Field Name\", \"Field Value\"");
  log.erase(std::remove_if(log.begin(), log.end(),
                           [](const std::string& row) {
                             return !BeginsWith(row, "Change Lost|") && row.find("|Name|") == std::string::npos;
                           }),
            log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"Init|1|Name|Ann", "Init|2|Name|Bob", "Init|3|Name|Cy",
                                           "Change Lost|5|ZQV Audit Trigger|" + eve + noticed, "Init|5|Name|Eve",
                                           "Change Lost|6|ZQV Audit Trigger|" + fay + noticed, "Init|6|Name|Fay",
                                           "Init|8|Name|Hal"}));
}

// The changes whose capture failed since the file was opened follow Init's
// first line, with the tables they were made in; StartupFile, which opens
// the file, starts the count again.
TEST_F(Init, NamesTheChangesWhoseCaptureFailed) {
  User({});
  Start();
  OpenShop(true);
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
  CacheRows("CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"ZQV Audit Log\" BEGIN SELECT RAISE(ABORT, 'full'); END;");
  const std::string failed = "ERROR: Record: Error adding field values to audit cache.";
  std::string trigger;
  settings.StepClock(1);
  ASSERT_EQ(commit.Edit("Shop", "People", 1, {{"Name", "Anne"}}, &trigger), "");
  EXPECT_EQ(trigger.substr(0, trigger.find('\r')), failed);
  CacheRows("DROP TRIGGER refuse");
  const std::string line =
      "\r1 change could not be captured since the file was opened: 1 in \"People\"; the last reason: " + failed;
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized + line);
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized + line);
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(Eval("ZQVAudit_Init"), kInitialized);
}

// Cancel in the table phase takes effect after the record being written: the
// records handled keep their init text and their entries wait in the cache
// for idle time; no cache loop runs. The window's place is kept.
TEST_F(Init, CancelAmongTheRecords) {
  User({std::string("pump 12: expect-enabled ") + kCancelButton + "; drag-to 300 200; click " + kCancelButton});
  Start({"DebugLevel=\"Full\""});
  OpenShop(true, 20);
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");  // cancel between single entries
  EXPECT_EQ(Eval("ZQVAudit_Init"), kCancelled);
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  const std::vector<std::string> triggers = Column("Shop", "People", "ZQV Audit Trigger");
  size_t handled = 0;
  for (const std::string& text : triggers)
    if (BeginsWith(text, "Init Timestamp: 11/")) ++handled;
  EXPECT_GT(handled, 0u);
  EXPECT_LT(handled, 23u);
  EXPECT_TRUE(Log("\"ID\"").empty());
  EXPECT_EQ(CacheCount(), std::to_string(handled * 3));
  EXPECT_EQ(Count(DebugLog(), "DrainCache"), 0u);
  EXPECT_NE(DebugLog().find("StatusWindow: Text: Initializing People..."), std::string::npos);
  const std::string prefs = ReadFile(SystemPrefsFile());
  EXPECT_NE(prefs.find("LastStatusLeft=300"), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("LastStatusTop=200"), std::string::npos) << prefs;
  EXPECT_EQ(Eval("ZQVTest_Branch").find("SuspendRecord = 2"), std::string::npos);

  // Idle time moves them: the handled records, and only they, are logged.
  for (int i = 0; i < 200 && CacheCount() != "0"; ++i) ASSERT_EQ(driver.Idle(0), "");
  EXPECT_EQ(CacheCount(), "0");
  std::set<std::string> logged;
  for (const std::string& id : Log("\"Record ID\"")) logged.insert(id);
  EXPECT_EQ(logged.size(), handled);
}

// Cancel while the cache is emptied: the rest waits in the cache.
TEST_F(Init, CancelDuringTheCacheLoop) {
  User({std::string("pump 40: expect-text 101 \"Processing Audit Cache; Please Wait...\"; click ") + kCancelButton});
  Start({"DebugLevel=\"Full\""});
  OpenShop(true, 20);
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");  // cancel between single entries
  EXPECT_EQ(Eval("ZQVAudit_Init"), kCancelled);
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  // Every record has its init text; part of the cache has moved.
  for (size_t record = 0; record < 23; ++record) {
    if (record != 3) {
      EXPECT_TRUE(BeginsWith(TriggerText(record), "Init Timestamp: 11/")) << record;
    }
  }
  EXPECT_GT(Log("\"ID\"").size(), 0u);
  const int left = std::stoi(CacheCount());
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 69);
}

}  // namespace
