// Record, RecordDelete and AccessLog through the emulated host: records are
// changed and deleted through the commit fixture, the plug-in finds the
// record's table occurrence (by its trigger text or time stamp, with the SQL
// it sends watched), and idle messages move what it cached into the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

const char kCR[] = "\r";

// A trigger field whose auto-enter calculation is the one given (replacing
// the value), as a developer may wire it wrongly.
stcFieldDef WiredTrigger(const char* calculation) {
  stcFieldDef trigger;
  trigger.name = "ZQV Audit Trigger";
  trigger.type = kValueText;
  trigger.autoEnter = kAutoEnterCalculation;
  trigger.autoEnterFormula = calculation;
  trigger.autoEnterReplace = true;
  return trigger;
}

// The record's modification time stamp field.
stcFieldDef ModificationStamp() {
  stcFieldDef timestamp;
  timestamp.name = "ZQV Audit Timestamp";
  timestamp.type = kValueTimestamp;
  timestamp.autoEnter = kAutoEnterModificationTimestamp;
  return timestamp;
}

using e2e::SqlText;

class Capture : public e2e::AuditTestHost {
 protected:
  void SetUp() override {
    sql.SetObserver([this](const std::string&, const std::string& statement) { statements.push_back(statement); });
  }

  // "Shop": "Customers" (Name, City, Notes, a calculation and a summary) and
  // "Orders" (Item, Qty) are audited; "Customer's Orders" and "Other Orders"
  // are further occurrences of Orders. Layouts (named apart from the
  // occurrences, which the model would otherwise read through them):
  // "Customer Detail" shows the customer and, in a portal, "Customer's
  // Orders"; "Order Detail" its own fields; "Plain Layout" a table without
  // the audit fields.
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Customers").Field("Name", kValueText).Field("City", kValueText).Field("CityCode", kValueText);
      b.Field("Notes", kValueText).Field("Region2", kValueText).Global("Setting", kValueText);
      b.Calculation("Label", kValueText, "Name & City").Summary("Tally", kSummaryCount, "Name").AuditFields();
      b.BeforeDelete("ZQVAudit_RecordDelete").Record({{"Name", "Ann"}, {"City", "Oslo"}});
      b.Table("Orders").Field("Item", kValueText).Field("Qty", kValueNumber).AuditFields();
      b.Record({{"Item", "Pen"}, {"Qty", "1"}}).Record({{"Item", "Ink"}, {"Qty", "2"}});
      b.Occurrence("Customer's Orders", "Orders");
      b.Occurrence("Drop Table Orders", "Orders");
      b.Table("Plain").Field("Text", kValueText);
      b.BeforeDelete("ZQVAudit_RecordDelete").Record({{"Text", "x"}});
      b.Table("ZQV Audit Prefs");
      for (const char* name : {"Table Names", "Table IDs", "Audit Type", "Layout Name", "Pattern Choice",
                               "Pattern Type", "Pattern", "User Fields", "Custom Fields"})
        b.Field(name, kValueText);
      b.Layout("Customer Detail", "Customers",
               {"Name", "City", "Notes", "Label", "Customer's Orders::Item", "Customer's Orders::Qty",
                "Plain::Text", "ZQV Audit Prefs::Pattern"});
      b.Layout("Customer Short", "Customers", {"Name", "Notes", "Name"});
      b.Layout("Two Portals", "Customers", {"Name", "Drop Table Orders::Item", "Customer's Orders::Item"});
      b.Layout("Order Detail", "Orders", {"Item", "Qty"});
      b.Layout("Plain Layout", "Plain", {"Text"});
    });
    settings.SetClock(1700000000);
    ASSERT_EQ(files.GoToLayout("Shop", "Customer Detail"), "");
  }

  long OccurrenceID(const std::string& name) {
    const stcOccurrence* found = files.Find("Shop")->Catalogue().FindOccurrence(name);
    return found ? found->id : -1;
  }
  long LayoutID(const std::string& name) {
    const stcLayout* found = files.Find("Shop")->Catalogue().FindLayout(name);
    return found ? found->id : -1;
  }

  // Rows of a cache table (those of one action, when given): the columns
  // asked for, joined by "|"; none while the cache is not open.
  std::vector<std::string> Cache(const std::string& table, const std::string& columns,
                                 const std::string& action = "") {
    const std::string where = action.empty() ? "" : " WHERE \"Action\" = " + SqlText(action);
    const std::vector<std::string> rows =
        CacheRows("SELECT " + columns + " FROM \"" + table + "\"" + where + " ORDER BY \"ID\"");
    return rows == std::vector<std::string>{"(closed)"} ? std::vector<std::string>{} : rows;
  }

  // The table's preferences as its record of "ZQV Audit Prefs" (every
  // preference not given empty), written through the host's SQL; the plug-in
  // reads them at its next load of the file's model.
  void WritePrefs(const std::string& occurrence, const std::map<std::string, std::string>& prefs) {
    clsSqlExecutor* executor = sql.Executor(*files.Find("Shop"));
    ASSERT_NE(executor, nullptr);
    std::string columns = "\"Table Names\", \"Table IDs\"";
    std::string values = SqlText(occurrence) + ", " + SqlText(std::to_string(OccurrenceID(occurrence)));
    std::string assignments;
    for (const char* name : {"Audit Type", "Layout Name", "Pattern Choice", "Pattern Type", "Pattern", "User Fields",
                             "Custom Fields"}) {
      const auto given = prefs.find(name);
      const std::string value = SqlText(given == prefs.end() ? "" : given->second);
      columns += std::string(", \"") + name + "\"";
      values += ", " + value;
      assignments += std::string(assignments.empty() ? "" : ", ") + "\"" + name + "\"=" + value;
    }
    const std::string statement =
        m_prefsWritten.count(occurrence)
            ? "UPDATE \"ZQV Audit Prefs\" SET " + assignments + " WHERE \"Table Names\"=" + SqlText(occurrence)
            : "INSERT INTO \"ZQV Audit Prefs\" (" + columns + ") VALUES (" + values + ")";
    stcSqlResult answer;
    const stcSqlError error = executor->Execute(statement, answer);
    ASSERT_FALSE(error.Failed()) << error.message;
    m_prefsWritten[occurrence] = true;
    if (Eval("ZQVTest_Branch") != "(not loaded)") {
      ASSERT_EQ(Eval("ZQVTest_LoadModel(1)"), "OK");
    }
  }

  // One commit, a second after the last one.
  std::string Edit(const std::string& occurrence, int64_t record, const e2e::clsCommitFixture::tValues& values) {
    settings.StepClock(1);
    std::string trigger;
    const std::string error = commit.Edit("Shop", occurrence, record, values, &trigger);
    return error.empty() ? trigger : "(fixture) " + error;
  }

  // Puts a text into a record's trigger field, as an earlier answer would.
  void SetTrigger(const std::string& occurrence, int64_t record, const std::string& text) {
    clsDatabaseFile* file = files.Find("Shop");
    const stcBaseTable* table = BaseTable("Shop", occurrence);
    ASSERT_NE(table, nullptr);
    const stcField* field = file->Catalogue().FindField(table->id, "ZQV Audit Trigger");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(file->SetFields(table->id, record, {{field->id, clsHostValue::Text(text)}}), "");
  }

  // The search statements sent since the last look.
  std::vector<std::string> Searches() {
    std::vector<std::string> found;
    for (const std::string& statement : statements)
      if (statement.rfind("select distinct ", 0) == 0) found.push_back(statement);
    statements.clear();
    return found;
  }

  // A text's first line, and the rest after it (empty without one).
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\r')); }
  static std::string AfterFirstLine(const std::string& text) {
    const size_t at = text.find('\r');
    return at == std::string::npos ? "" : text.substr(at + 1);
  }

  // The IDs of a trigger text's capture line: its own, and the one after
  // " after " (empty without).
  static std::string Own(const std::string& text) {
    const std::string ids = Line(text, "Capture: ").substr(9);
    return ids.substr(0, ids.find(' '));
  }
  static std::string Before(const std::string& text) {
    const std::string line = Line(text, "Capture: ");
    const size_t at = line.find(" after ");
    return at == std::string::npos ? "" : line.substr(at + 7);
  }

  // The line of a trigger text that begins with the label.
  static std::string Line(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return "(no " + label + ")";
    return text.substr(at, text.find('\r', at) == std::string::npos ? std::string::npos : text.find('\r', at) - at);
  }

  void IdleUntilMoved() {
    for (int i = 0; i < 40; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  e2e::clsCommitFixture commit{files, calc, sql};
  std::vector<std::string> statements;

 private:
  std::map<std::string, bool> m_prefsWritten;
};

// ---- Done when: an edit and idle messages put exactly the changed values
// into the log ----

// The shipped module, without the test build's functions.
TEST_F(Capture, EditsReachTheLogWithTheChangedValuesOnly) {
  WriteSystemPrefs({"DebugLevel=\"Warning\""});
  ASSERT_EQ(LoadAndInit(), 52);
  OpenShop();
  const std::string expectedTail = std::string(kCR) + "Table Name: Customers" + kCR +
                                   "Table ID: " + std::to_string(OccurrenceID("Customers")) + kCR +
                                   "Layout Name: Customer Detail" + kCR + "Layout ID: " +
                                   std::to_string(LayoutID("Customer Detail"));
  // The five lines, and the capture's ID on a line of its own: the run's 32
  // hexadecimal digits and the capture's number in the run.
  const auto fiveLines = [](const std::string& text) { return text.substr(0, text.rfind(kCR)); };
  const auto captureLine = [](const std::string& text) { return text.substr(text.rfind(kCR) + 1); };
  std::string trigger = Edit("Customers", 1, {{"City", "Bergen"}});
  ASSERT_EQ(trigger.rfind("Last Audit Timestamp: ", 0), 0u) << trigger;
  EXPECT_EQ(fiveLines(trigger).substr(trigger.find(kCR)), expectedTail);
  const std::string first = captureLine(trigger);
  EXPECT_TRUE(std::regex_match(first, std::regex("Capture: [0-9a-f]{32}-[0-9]+"))) << first;
  // Found by its time stamp and trigger text: one search over the
  // occurrences that have the time stamp field, the own tables and the one
  // without audit fields left out; no name in the answer.
  EXPECT_EQ(Searches(), std::vector<std::string>{
                            "select distinct ''+(select \"ZQV Audit Timestamp\" from \"Customers\" where rowid=1), "
                            "''+(select \"ZQV Audit Trigger\" from \"Customers\" where rowid=1), ''+(select \"ZQV "
                            "Audit Timestamp\" from \"Customer's Orders\" where rowid=1), ''+(select \"ZQV Audit "
                            "Trigger\" from \"Customer's Orders\" where rowid=1) from \"Customers\""});
  EXPECT_EQ(Column("Shop", "Customers", "ZQV Audit Trigger"), std::vector<std::string>{trigger});
  IdleUntilMoved();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"Ann", "Bergen"}));

  // The next one is settled by the trigger text's "Table ID" line; it names
  // the capture whose text the record held before it.
  trigger = Edit("Customers", 1, {{"City", "Molde"}});
  EXPECT_EQ(fiveLines(trigger).substr(trigger.find(kCR)), expectedTail);
  const std::string second = captureLine(trigger);
  EXPECT_EQ(second.substr(second.find(" after ")), " after " + first.substr(9)) << second;
  EXPECT_EQ(second.substr(9, 32), first.substr(9, 32)) << "one run";
  EXPECT_EQ(Searches(), std::vector<std::string>{});
  IdleUntilMoved();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"Ann", "Bergen", "Molde"}));
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Name"), (std::vector<std::string>{"Name", "City", "City"}));
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Action"), (std::vector<std::string>{"Change", "Change", "Change"}));
}

}  // namespace

namespace {

// The record's values are read with its ID as the value of a placeholder on
// hosts that take one, with the ID in the statement on older hosts; the log
// is the same.
class RecordRead : public Capture, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecordRead, TheRecordIsReadByAPlaceholderWhereTheHostTakesOne) {
  const std::string profile = GetParam();
  ASSERT_EQ(settings.ApplyProfile(profile), "");
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  statements.clear();
  Edit("Customers", 1, {{"City", "Bergen"}});
  std::vector<std::string> reads;
  for (const std::string& statement : statements) {
    const size_t at = statement.find(" from \"Customers\" where rowid = ");
    if (statement.rfind("select rowid, ", 0) == 0 && at != std::string::npos) reads.push_back(statement.substr(at));
  }
  EXPECT_EQ(reads, std::vector<std::string>{std::string(" from \"Customers\" where rowid = ") +
                                            (profile == "10" ? "1" : "?")});
  IdleUntilMoved();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"Ann", "Bergen"}));
}

// The fields a layout shows are asked for once and kept until the file's
// model is loaded again: a field put on the layout meanwhile is audited from
// the next StartupFile on.
TEST_F(Capture, ALayoutsFieldsAreKeptUntilTheModelLoadsAgain) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  Edit("Customers", 1, {{"City", "Bergen"}});
  clsDatabaseFile* shop = files.Find("Shop");
  const stcOccurrence* customers = shop->Catalogue().FindOccurrence("Customers");
  ASSERT_NE(customers, nullptr);
  const stcField* code = shop->Catalogue().FindField(customers->baseTableId, "CityCode");
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(shop->AddLayoutField(LayoutID("Customer Detail"), customers->id, code->id), "");
  Edit("Customers", 1, {{"City", "Molde"}, {"CityCode", "M1"}});
  IdleUntilMoved();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"Ann", "Bergen", "Molde"}));
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  Edit("Customers", 1, {{"CityCode", "M2"}});
  IdleUntilMoved();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"),
            (std::vector<std::string>{"Ann", "Bergen", "Molde", "M2"}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, RecordRead, ::testing::Values("10", "11"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string("Version") + info.param;
                         });

// The context's time stamps, which the host hands over as numbers, become
// the trigger text's "M/D/YYYY H:MM:SS" on every kind of day.
TEST_F(Capture, TheTriggerTextsTimeStampIsTheHostsClock) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  const struct {
    std::int64_t unixSeconds;  // a second before the edit's
    const char* stamp;
  } cases[] = {
      {951782399, "02/29/2000 0:00:00"},    // a leap day of a year of four hundred
      {1709251199, "03/01/2024 0:00:00"},   // the day after a leap day
      {1704067199, "01/01/2024 0:00:00"},   // new year
      {1735689598, "12/31/2024 23:59:59"},  // the year's last second
      {-1, "01/01/1970 0:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    settings.SetClock(c.unixSeconds);
    const std::string trigger = Edit("Customers", 1, {{"City", c.stamp}});
    EXPECT_EQ(Line(trigger, "Last Audit Timestamp: "), std::string("Last Audit Timestamp: ") + c.stamp);
  }
}

// ---- Arguments ----

TEST_F(Capture, ArgumentsAreChecked) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  const struct {
    const char* call;
    const char* answer;
  } cases[] = {
      {"ZQVAudit_Record(ZQV Audit Timestamp)", "ERROR: Record: Incorrect number of parameters."},
      {"ZQVAudit_Record(\"12/14/2026 10:00:00\"; \"\")",
       "ERROR: Record: The first parameter must be the ZQV Audit Timestamp field."},
      {"ZQVAudit_AccessLog", "ERROR: AccessLog: Incorrect number of parameters."},
      {"ZQVAudit_AccessLog(\"   \"; \"notes\")",
       "ERROR: AccessLog: You must specify the Action to Log ('Action' parameter)."},
  };
  // Record's refusals carry a capture line after their first line, as every
  // failed capture's answer does.
  for (const auto& c : cases) EXPECT_EQ(FirstLine(Eval(c.call)), c.answer) << c.call;
  EXPECT_EQ(Eval("ZQVTest_Branch"), "(not loaded)");
}

// ---- The occurrence search ----

// A "New Portal Record" text is looked for in the trigger fields of the
// layout's occurrence and the related ones that have the field (names quoted);
// the match settles the occurrence without a time stamp search.
TEST_F(Capture, APortalRecordIsFoundByItsTriggerText) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  const std::string portal = std::string("New Portal Record") + kCR + "ID: 1" + kCR + "Timestamp: x";
  SetTrigger("Orders", 2, portal);
  const std::string trigger = Edit("Customer's Orders", 2, {{"Item", "Cap"}});
  EXPECT_EQ(Searches(), std::vector<std::string>{
                            "select distinct ''+(select \"ZQV Audit Trigger\" from \"Customers\" where rowid=2), "
                            "''+(select \"ZQV Audit Trigger\" from \"Customer's Orders\" where rowid=2) from "
                            "\"Customers\""});
  EXPECT_EQ(Line(trigger, "Table Name: "), "Table Name: Customer's Orders");
  EXPECT_EQ(Line(trigger, "Table ID: "), "Table ID: " + std::to_string(OccurrenceID("Customer's Orders")));
  // Shown in a portal, the record's related fields on the layout are audited.
  EXPECT_EQ(Cache("ZQV Audit Log", "\"Field Name\", \"Field Value\", \"Table Name\""),
            (std::vector<std::string>{"Item|Cap|Customer's Orders", "Qty|2|Customer's Orders"}));
}

// Every column of a search statement is a sub-select of its own: once the
// file has its identity table (one record), the statement reads that table
// rather than every record of the occurrence. Without a record there it
// reads the occurrence, and finds the same.
TEST_F(Capture, ASearchReadsOneRowOfTheFileIdentityTable) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  const std::string columns =
      "select distinct ''+(select \"ZQV Audit Timestamp\" from \"Customers\" where rowid=2), ''+(select \"ZQV "
      "Audit Trigger\" from \"Customers\" where rowid=2), ''+(select \"ZQV Audit Timestamp\" from \"Customer's "
      "Orders\" where rowid=2), ''+(select \"ZQV Audit Trigger\" from \"Customer's Orders\" where rowid=2) from ";
  const struct {
    const char* name;
    bool identityRecord;
    std::vector<std::string> searches;
  } cases[] = {
      {"identity table", true, {columns + "\"ZQV Audit File\""}},
      {"identity table without its record", false,
       {columns + "\"ZQV Audit File\"", columns + "\"Customers\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.identityRecord) {
      const stcBaseTable* identity = BaseTable("Shop", "ZQV Audit File");
      ASSERT_NE(identity, nullptr);
      ASSERT_EQ(files.Find("Shop")->DeleteRecord(identity->id, 1), "");
    }
    // An order committed in the customer's portal: its first capture
    // searches by its time stamp.
    SetTrigger("Orders", 2, "");
    Searches();
    const std::string trigger = Edit("Customer's Orders", 2, {{"Item", c.name}});
    EXPECT_EQ(Searches(), c.searches);
    EXPECT_EQ(Line(trigger, "Table Name: "), "Table Name: Customer's Orders");
  }
}

TEST_F(Capture, SearchCases) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  const std::string drop = std::to_string(OccurrenceID("Drop Table Orders"));
  const std::string portalText = std::string("New Portal Record") + kCR + "ID: 7";
  const struct {
    const char* name;
    const char* layout;
    const char* occurrence;  // the record is shown through it
    std::string trigger;     // the record's trigger text before the edit
    size_t searches;         // search statements sent
    const char* found;       // the occurrence of the answer, or the answer's first line
  } cases[] = {
      // A failed capture's answer is no trigger text: the time stamp decides.
      {"error text", "Order Detail", "Orders", "ERROR: Record: Something.", 1, "Orders"},
      {"time stamp query's error text", "Order Detail", "Orders", "Error: Record: Something.", 1, "Orders"},
      // A Table ID that names no occurrence: the time stamp is searched from
      // the layout's occurrence (no sibling look-up with an empty name).
      {"unknown Table ID", "Order Detail", "Orders", std::string("Table Name: Gone") + kCR + "Table ID: 999", 1,
       "Orders"},
      // The Table ID of an occurrence neither the layout's nor related, with
      // a related sibling: the sibling, without SQL.
      {"sibling", "Customer Detail", "Customer's Orders", "Table ID: " + drop, 0, "Customer's Orders"},
      // Both related occurrences hold the record: the first on the layout wins.
      {"first match", "Two Portals", "Customer's Orders", "", 1, "Drop Table Orders"},
      // A portal text nobody holds, then no time stamp either: a new text.
      {"nothing found", "Plain Layout", "Orders", portalText, 0, "New Portal Record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(files.GoToLayout("Shop", c.layout), "");
    SetTrigger(c.occurrence, 1, c.trigger);
    Searches();
    const std::string answer = Edit(c.occurrence, 1, {{"Item", c.name}});
    EXPECT_EQ(Searches().size(), c.searches);
    if (answer.rfind("New Portal Record", 0) == 0) {
      EXPECT_EQ(answer.substr(0, answer.find(kCR)), c.found) << answer;
    } else {
      EXPECT_EQ(Line(answer, "Table Name: "), std::string("Table Name: ") + c.found) << answer;
      EXPECT_EQ(Line(answer, "Table ID: "), "Table ID: " + std::to_string(OccurrenceID(c.found)));
    }
  }
}

// A record whose trigger names another table: copied from a table alike in
// every field with its trigger text (an archive made by copying records), or
// given the text of a portal's table or of an unrelated one (imported or
// restored from another file, whose tables are numbered alike). The table
// its trigger names does not hold it; the layout's own occurrence does, and
// each function files it there: no "New Portal Record", no denied deletion.
TEST_F(Capture, ARecordWhoseTriggerNamesAnotherTableIsTheLayoutsOwn) {
  Start({"DebugLevel=\"Warning\""});
  OpenFile("Shop", [](clsFileBuilder& b) {
    b.Table("Contacts").Field("Name", kValueText).AuditFields().BeforeDelete("ZQVAudit_RecordDelete");
    b.Record({{"Name", "Ann"}}).Record({{"Name", "Bob"}}).Record({{"Name", "Cy"}});
    for (const char* table : {"Orders", "Archive"})
      b.Table(table).Field("Item", kValueText).AuditFields().BeforeDelete("ZQVAudit_RecordDelete");
    b.Record({{"Item", "Pen"}}, "Orders").Record({{"Item", "Ink"}}, "Orders").Record({{"Item", ""}}, "Archive");
    b.Table("Notes").Field("Text", kValueText).AuditFields().Record({{"Text", "first"}});
    b.Layout("Contact Detail", "Contacts", {"Name", "Orders::Item"}).Layout("Order Form", "Orders", {"Item"});
    b.Layout("Archive Form", "Archive", {"Item"}).Layout("Note Form", "Notes", {"Text"});
  });
  settings.SetClock(1700000000);
  // Every record has its time stamp and trigger text from a capture.
  const auto edit = [this](const char* layout, const char* occurrence, int64_t record, const char* field,
                           const char* value) {
    EXPECT_EQ(files.GoToLayout("Shop", layout), "");
    const std::string trigger = Edit(occurrence, record, {{field, value}});
    EXPECT_EQ(Line(trigger, "Table Name: "), std::string("Table Name: ") + occurrence) << trigger;
    return trigger;
  };
  const std::string ordersText = edit("Order Form", "Orders", 1, "Item", "Quill");
  const std::string notesText = edit("Note Form", "Notes", 1, "Text", "second");
  edit("Contact Detail", "Contacts", 2, "Name", "Bo");
  edit("Contact Detail", "Contacts", 3, "Name", "Cyd");
  // The archive's copy of order 1, time stamp and trigger text with it; then
  // the original changes.
  clsDatabaseFile* shop = files.Find("Shop");
  const stcBaseTable* orders = BaseTable("Shop", "Orders");
  const stcBaseTable* archive = BaseTable("Shop", "Archive");
  ASSERT_TRUE(orders && archive && orders != archive);
  tFieldValues copy;
  for (const char* name : {"Item", "ZQV Audit Timestamp", "ZQV Audit Trigger"}) {
    const stcField* from = shop->Catalogue().FindField(orders->id, name);
    const stcField* to = shop->Catalogue().FindField(archive->id, name);
    ASSERT_TRUE(from && to) << name;
    clsHostValue value;
    ASSERT_EQ(shop->ReadStored(orders->id, 1, from->id, &value), "");
    copy.emplace_back(to->id, value);
  }
  ASSERT_EQ(shop->SetFields(archive->id, 1, copy), "");
  edit("Order Form", "Orders", 1, "Item", "Brush");
  SetTrigger("Contacts", 2, ordersText);
  SetTrigger("Contacts", 3, notesText);

  const struct {
    const char* name;
    const char* layout;
    const char* occurrence;  // the layout's
    int64_t record;
    const char* field;
  } cases[] = {
      {"a sibling's record copied", "Archive Form", "Archive", 1, "Item"},
      {"a portal's table", "Contact Detail", "Contacts", 2, "Name"},
      {"an unrelated table", "Contact Detail", "Contacts", 3, "Name"},
  };
  const auto last = [](const std::vector<std::string>& rows) { return rows.empty() ? "(none)" : rows.back(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string filed =
        std::to_string(c.record) + "|" + c.occurrence + "|" + std::to_string(OccurrenceID(c.occurrence));
    ASSERT_EQ(files.GoToLayout("Shop", c.layout), "");
    ASSERT_EQ(files.GoToRecord("Shop", c.record), "");
    EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Viewed\")"), "Viewed Logged.");
    EXPECT_EQ(last(Cache("ZQV Access Log", "\"Record ID\", \"Table Name\", \"Table ID\"")), filed);
    EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "1");
    EXPECT_EQ(last(Cache("ZQV Delete Log", "\"Action\", \"Record ID\", \"Table Name\", \"Table ID\"")),
              "Delete|" + filed);
    const size_t before = Cache("ZQV Audit Log", "\"ID\"").size();
    const std::string trigger = Edit(c.occurrence, c.record, {{c.field, c.name}});
    EXPECT_EQ(Line(trigger, "Table Name: "), std::string("Table Name: ") + c.occurrence) << trigger;
    const std::vector<std::string> rows =
        Cache("ZQV Audit Log", "\"Action\", \"Field Value\", \"Record ID\", \"Table Name\", \"Table ID\"");
    EXPECT_EQ(std::vector<std::string>(rows.begin() + std::min(before, rows.size()), rows.end()),
              std::vector<std::string>{std::string("Change|") + c.name + "|" + filed});
  }
  // Nothing was lost.
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile").find("could not be captured"), std::string::npos);
}

// A record that was captured before and that no occurrence the search asks
// holds (its trigger names an occurrence that is gone, and it is shown
// through a layout of a table that neither is its own nor relates to it):
// its change is lost, and counted. A new portal row is not found either, and
// answers "New Portal Record".
TEST_F(Capture, ARecordNoSearchFindsIsAFailedCapture) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(files.GoToLayout("Shop", "Plain Layout"), "");
  SetTrigger("Orders", 1, std::string("Table Name: Gone") + kCR + "Table ID: 999");
  const std::string lost = "ERROR: Record: Could not find the Table this Record is being Edited in!  The change "
                           "could not be captured.";
  EXPECT_EQ(FirstLine(Edit("Orders", 1, {{"Item", "Cap"}})), lost);
  EXPECT_EQ(Edit("Orders", 2, {{"Item", "Hat"}}).rfind("New Portal Record", 0), 0u);
  EXPECT_EQ(Cache("ZQV Audit Log", "\"ID\"").size(), 0u);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"), "Shop shut down.\r1 change could not be captured since the file was "
                                           "opened: 1 in \"Plain\"; the last reason: " + lost);
}

// An occurrence whose name ends with a blank cannot be read by its name, so
// it is not audited: StartupFile names it whatever its layout is called (a
// layout of the same name answers the host's field list in its place), and
// an edit through it captures nothing and leaves the record's trigger text
// as it was, with the capture line the record held.
TEST_F(Capture, AnOccurrenceWithABlankAtItsEdgeIsNotAudited) {
  Start({"DebugLevel=\"Warning\""});
  int number = 0;
  for (const char* layout : {"Fld ", "Card"}) {
    SCOPED_TRACE(std::string("layout \"") + layout + "\"");
    const std::string file = "Blank" + std::to_string(++number);
    OpenFile(file, [layout](clsFileBuilder& b) {
      b.Table("Items").Field("Name", kValueText).AuditFields().Record({{"Name", "a"}});
      b.Occurrence("Fld ", "Items");
      b.Layout("Item Form", "Items", {"Name"}).Layout(layout, "Fld ", {"Name"});
    });
    settings.SetClock(1700000000);
    EXPECT_EQ(Eval("ZQVAudit_StartupFile"),
              file + " loaded.\rTable not audited: \"Fld \" (its name begins or ends with a blank)");
    ASSERT_EQ(files.GoToLayout(file, "Item Form"), "");
    std::string trigger;
    settings.StepClock(1);
    ASSERT_EQ(commit.Edit(file, "Items", 1, {{"Name", "b"}}, &trigger), "");
    ASSERT_EQ(Line(trigger, "Table Name: "), "Table Name: Items");
    const size_t cached = Cache("ZQV Audit Log", "\"ID\"").size();
    ASSERT_EQ(files.GoToLayout(file, layout), "");
    for (const char* value : {"c", "d"}) {
      std::string through;
      settings.StepClock(1);
      ASSERT_EQ(commit.Edit(file, "Fld ", 1, {{"Name", value}}, &through), "");
      EXPECT_EQ(through, trigger);
    }
    EXPECT_EQ(Cache("ZQV Audit Log", "\"ID\"").size(), cached);
    EXPECT_EQ(Eval("ZQVAudit_ShutdownFile").find("could not be captured"), std::string::npos);
  }
}

// ---- Answers without a capture ----

TEST_F(Capture, ANewPortalRecordAnswerCachesNothing) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(files.GoToLayout("Shop", "Plain Layout"), "");
  const std::string answer = Edit("Orders", 1, {{"Item", "Cap"}});
  const std::string id = Line(answer, "ID: ");
  EXPECT_EQ(answer, std::string("New Portal Record") + kCR + id + kCR + "Timestamp: " +
                        Line(answer, "Timestamp: ").substr(11));
  EXPECT_EQ(id.rfind("ID: 20", 0), 0u) << id;
  EXPECT_EQ(std::count(id.begin(), id.end(), '.'), 2) << id;
  EXPECT_EQ(Cache("ZQV Audit Log", "\"Field Name\""), std::vector<std::string>{});
}

TEST_F(Capture, FullAccessUsersAreNotAuditedWhenThePreferenceSaysSo) {
  Start({"DebugLevel=\"Warning\"", "NoFullAccessAudit=1"});
  OpenShop();
  settings.privilegeSet = " [full access] ";
  const std::string note = std::string(kCR) + "Edited by [Full Access] user with no Audit.";
  SetTrigger("Customers", 1, "before");
  EXPECT_EQ(Edit("Customers", 1, {{"City", "Bergen"}}), "before" + note);
  EXPECT_EQ(Edit("Customers", 1, {{"City", "Molde"}}), "before" + note);
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Seen\")"), "Access Log run by [Full Access] user with no Logging.");
  std::string answer;
  EXPECT_EQ(commit.Delete("Shop", "Customers", 1, &answer), "");
  EXPECT_EQ(answer, "1");
  EXPECT_EQ(Cache("ZQV Audit Log", "\"ID\"").size() + Cache("ZQV Access Log", "\"ID\"").size() +
                Cache("ZQV Delete Log", "\"ID\"").size(),
            0u);
  EXPECT_EQ(Eval("ZQVTest_Branch"), "(not loaded)");
}

TEST_F(Capture, SuspendedFilesCaptureNothing) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  const std::string note = std::string(kCR) + "Edited while Auditing was Suspended.";
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";1)"), "OK");
  SetTrigger("Customers", 1, "before");
  EXPECT_EQ(Edit("Customers", 1, {{"City", "Bergen"}}), "before" + note);
  EXPECT_EQ(Edit("Customers", 1, {{"City", "Molde"}}), "before" + note);
  // Deletions follow the Record flag; the access log has its own.
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "1");
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Seen\")"), "Seen Logged.");
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";2)"), "OK");
  EXPECT_EQ(Edit("Customers", 1, {{"City", "Oslo"}}), "before" + note);
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";0)"), "OK");
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendAccessLog\";1)"), "OK");
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Seen\")"), "Access Log run while Suspended.");
  EXPECT_EQ(Edit("Customers", 1, {{"City", "Rome"}}).rfind("Last Audit Timestamp: ", 0), 0u);
  EXPECT_EQ(Cache("ZQV Audit Log", "\"Field Name\", \"Field Value\""),
            (std::vector<std::string>{"Name|Ann", "City|Rome", "Notes|"}));
  EXPECT_EQ(Cache("ZQV Access Log", "\"Action\""), std::vector<std::string>{"Seen"});
  EXPECT_EQ(Cache("ZQV Delete Log", "\"ID\""), std::vector<std::string>{});
}

// A context the host answers short ends the call before anything is loaded.
TEST_F(Capture, AShortContextLoadsNothing) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  bridge.SetEvaluator([this](const fmx::ExprEnv&, const fmx::Text& expression, fmx::Data& result) {
    const std::string text = expression.GetUTF8();
    clsHostValue value = clsHostValue::Text("1\r2\r3\r4\r5\r6\r7\r8");
    if (text.find("Get(CurrentTimeStamp)") == std::string::npos && calc.EvaluateInFront(text, &value) != 0)
      return fmx::errcode(1200);
    HostValueToData(value, &result);
    return fmx::errcode(0);
  });
  EXPECT_EQ(FirstLine(Eval("ZQVAudit_Record(ZQV Audit Timestamp; \"\")")),
            "ERROR: Record: User/db information is blank!");
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Seen\")"), "ERROR: AccessLog: User/db information is blank!");
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "0");
  EXPECT_EQ(Eval("ZQVTest_Branch"), "(not loaded)");
}

}  // namespace

namespace {

// ---- Field selection ----

std::string Joined(const std::vector<std::string>& items, size_t from, const char* separator) {
  std::string out;
  for (size_t i = from; i < items.size(); ++i) out += (i > from ? separator : "") + items[i];
  return out;
}

TEST_F(Capture, AuditFieldSelection) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  using tPrefs = std::map<std::string, std::string>;
  const tPrefs pattern = {{"Audit Type", "Pattern"}};
  auto with = [](tPrefs prefs, const tPrefs& more) {
    for (const auto& p : more) prefs[p.first] = p.second;
    return prefs;
  };
  const struct {
    const char* name;
    const char* layout;
    tPrefs prefs;
    const char* fields;  // captured, in order; or the error answer
    bool stored;         // kept as "_Audit Fields"
  } cases[] = {
      // The active layout's own fields, never its calculation; computed for
      // each call's layout (a field shown twice audited once).
      {"active layout", "Customer Detail", {}, "Name,City,Notes", false},
      {"another active layout", "Customer Short", {}, "Name,Notes", false},
      {"unknown type", "Customer Short", {{"Audit Type", "Sometimes"}}, "Name,Notes", false},
      {"all fields", "Customer Detail", {{"Audit Type", " all fields "}}, "Name,City,CityCode,Notes,Region2,Setting",
       true},
      {"begins with", "Customer Detail", with(pattern, {{"Pattern Type", "begin with"}, {"Pattern", "cit"}}),
       "City,CityCode", true},
      {"do not begin with", "Customer Detail",
       with(pattern, {{"Pattern Choice", " DO not"}, {"Pattern Type", "begin with"}, {"Pattern", "cit"}}),
       "Name,Notes,Region2,Setting", true},
      {"ends with", "Customer Detail", with(pattern, {{"Pattern Type", "End With"}, {"Pattern", "code "}}),
       "CityCode", true},
      // The expression as written: upper-cased, \d would become \D.
      {"regex", "Customer Detail", with(pattern, {{"Pattern Type", "match regex"}, {"Pattern", " r.*\\d "}}),
       "Region2", true},
      {"empty regex", "Customer Detail", with(pattern, {{"Pattern Type", "Match Regex"}, {"Pattern", " "}}),
       "ERROR: Record: Could not compile Regular Expression Pattern: The Regular Expression cannot be empty.",
       false},
      // Chosen fields stay, calculations too; a vanished one is dropped.
      {"user defined", "Customer Detail", {{"Audit Type", "User Defined"}, {"User Fields", "Label\rGone\rCity"}},
       "Label,City", true},
      {"specific layout", "Customer Detail", {{"Audit Type", "Specific Layout"}, {"Layout Name", "Customer Short"}},
       "Name,Notes", true},
      // A layout of another table shows no field of this one.
      {"specific layout of another table", "Customer Detail",
       {{"Audit Type", "Specific Layout"}, {"Layout Name", "Order Detail"}}, "", true},
      {"missing layout", "Customer Detail", {{"Audit Type", "Specific Layout"}, {"Layout Name", "Nowhere"}},
       "ERROR: Record: The Specified Layout does not exist: \"Nowhere\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WritePrefs("Customers", c.prefs);
    ASSERT_EQ(files.GoToLayout("Shop", c.layout), "");
    // The changes' rows: after a case that failed, the next capture adds a
    // row that tells of the lost change.
    const size_t before = Cache("ZQV Audit Log", "\"Field Name\"", "Change").size();
    const std::string answer = Edit("Customers", 1, {{"Notes", c.name}});
    const std::vector<std::string> names = Cache("ZQV Audit Log", "\"Field Name\"", "Change");
    if (std::string(c.fields).rfind("ERROR:", 0) == 0) {
      EXPECT_EQ(FirstLine(answer), c.fields);
      EXPECT_EQ(names.size(), before);
    } else {
      EXPECT_EQ(answer.rfind("Last Audit Timestamp: ", 0), 0u) << answer;
      EXPECT_EQ(Joined(names, before, ","), c.fields);
    }
    const std::string branch = Eval("ZQVTest_Branch");
    if (c.stored) {
      std::string list = c.fields;
      for (size_t at = list.find(','); at != std::string::npos; at = list.find(',', at)) list.replace(at, 1, " | ");
      EXPECT_NE(branch.find("_Audit Fields = [" + list + "]\n"), std::string::npos) << branch;
    } else {
      EXPECT_EQ(branch.find("_Audit Fields"), std::string::npos) << branch;
    }
  }
}

// ---- Custom log values ----

TEST_F(Capture, CustomLogValuesTravelWithEveryEntry) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  WritePrefs("Customers",
             {{"Custom Fields",
               "Who=Name\rBoth=Name & \"\xC2\xB6\" & City\rNothing=\"\"\rQuote=\"say \\\"hi\\\" \\\\ now\"\r"
               "Multi=Name &<CR>\" x\""}});
  // The row's form: a first line without "=", then each value escaped.
  const std::string expected =
      "<ESCAPED>\rWho=Ann\rBoth=Ann\\rBergen\rNothing=\rQuote=say \"hi\" \\\\ now\rMulti=Ann x";
  Edit("Customers", 1, {{"City", "Bergen"}});
  EXPECT_EQ(Cache("ZQV Audit Log", "\"Custom Fields\"").at(0), expected);
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Seen\")"), "Seen Logged.");
  EXPECT_EQ(Cache("ZQV Access Log", "\"Custom Fields\""), std::vector<std::string>{expected});
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "1");
  EXPECT_EQ(Cache("ZQV Delete Log", "\"Custom Fields\""), std::vector<std::string>{expected});
  // A calculation that fails inside Evaluate gives the host's "?"; one that
  // calls the plug-in again and rebuilds the file's model under the capture
  // loses nothing.
  WritePrefs("Customers", {{"Custom Fields", "Bad=Name &\rReload=ZQVTest_LoadModel(1)"}});
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Again\")"), "Again Logged.");
  EXPECT_EQ(Cache("ZQV Access Log", "\"Custom Fields\"").back(), "<ESCAPED>\rBad=?\rReload=OK");
  ASSERT_EQ(Edit("Customers", 1, {{"City", "Molde"}}).rfind("Last Audit Timestamp: ", 0), 0u);
  const std::vector<std::string> rows = Cache("ZQV Audit Log", "\"Field Value\", \"Custom Fields\"");
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Molde|<ESCAPED>\rBad=?\rReload=OK"), rows.end());
}

// Values that hold the words and lines the plug-in once used to frame them
// reach the log as they are, and the fields after them keep their own.
TEST_F(Capture, CustomLogValuesAreLoggedVerbatim) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  WritePrefs("Customers", {{"Custom Fields", "Note=Notes\rAfter=City"}});
  const std::string tricky = "a<CR>b\r<END>\r<BEGIN>\rback\\r\\slash\n<ESCAPED>";
  ASSERT_EQ(Edit("Customers", 1, {{"Notes", tricky}}).rfind("Last Audit Timestamp: ", 0), 0u);
  IdleUntilMoved();
  const std::vector<std::string> notes = Column("Shop", "ZQV Audit Log", "Note");
  ASSERT_FALSE(notes.empty());
  for (const std::string& note : notes) EXPECT_EQ(note, tricky);
  for (const std::string& city : Column("Shop", "ZQV Audit Log", "After")) EXPECT_EQ(city, "Oslo");
}

}  // namespace

namespace {

// ---- Deletions and logged actions ----

TEST_F(Capture, DeletionsAreCachedOncePerRecord) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  Edit("Customers", 1, {{"City", "Bergen"}});
  // Twice before the cache moves: one entry with the second call's values.
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "1");
  ASSERT_EQ(files.GoToLayout("Shop", "Customer Short"), "");
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "1");
  EXPECT_EQ(Cache("ZQV Delete Log", "\"Action\", \"Record ID\", \"Table Name\", \"Table ID\", \"Layout Name\""),
            std::vector<std::string>{"Delete|1|Customers|" + std::to_string(OccurrenceID("Customers")) +
                                     "|Customer Short"});
  // Through the host: deleted on 1, and the deletion reaches the log.
  std::string answer;
  ASSERT_EQ(commit.Delete("Shop", "Customers", 1, &answer), "");
  EXPECT_EQ(answer, "1");
  IdleUntilMoved();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Action"), (std::vector<std::string>{"Change", "Change", "Delete"}));
  // A table without the audit fields: its table cannot be found, so the
  // deletion is refused.
  ASSERT_EQ(files.GoToLayout("Shop", "Plain Layout"), "");
  EXPECT_EQ(commit.Delete("Shop", "Plain", 1, &answer), "");
  EXPECT_EQ(answer, "0");
  EXPECT_EQ(Column("Shop", "Plain", "Text"), std::vector<std::string>{"x"});
  EXPECT_NE(DebugLog().find("ERROR: RecordDelete: Could not find the Table this Record is being Deleted from!  "
                            "The record deletion will be denied."),
            std::string::npos);
}

TEST_F(Capture, AccessEntriesAreLoggedWhereverTheyHappen) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  WritePrefs("Plain", {{"Custom Fields", "Who=Text"}});
  // Without audit fields: against the layout's occurrence, without custom
  // values; the action trimmed, the notes as given.
  ASSERT_EQ(files.GoToLayout("Shop", "Plain Layout"), "");
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"  Viewed \"; \" a note \")"), "Viewed Logged.");
  // A record never stamped: nothing to search for, the layout's occurrence.
  ASSERT_EQ(files.GoToLayout("Shop", "Order Detail"), "");
  Searches();
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Opened\")"), "Opened Logged.");
  EXPECT_EQ(Searches(), std::vector<std::string>{});
  EXPECT_EQ(Cache("ZQV Access Log",
                  "\"Action\", \"Notes\", \"Record ID\", \"Table Name\", \"Table ID\", \"Layout Name\", "
                  "\"Layout ID\", \"Custom Fields\""),
            (std::vector<std::string>{"Viewed| a note |1|Plain|" + std::to_string(OccurrenceID("Plain")) +
                                          "|Plain Layout|" + std::to_string(LayoutID("Plain Layout")) + "|",
                                      "Opened||1|Orders|" + std::to_string(OccurrenceID("Orders")) +
                                          "|Order Detail|" + std::to_string(LayoutID("Order Detail")) + "|"}));
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "0");
  IdleUntilMoved();
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "Action"), (std::vector<std::string>{"Viewed", "Opened"}));
}

// Record IDs past 2^31 reach the cache whole: the host's IDs are 64-bit.
TEST_F(Capture, RecordIDsPastTheThirtyTwoBitRange) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  const int64_t big = 3000000000;
  {
    XSqliteDb db;
    ASSERT_EQ(db.Open(files.Find("Shop")->Path(), false), "");
    for (const char* occurrence : {"Customers", "Plain"})
      ASSERT_EQ(db.Exec("UPDATE \"" + BaseTable("Shop", occurrence)->dataTable + "\" SET rowid = " +
                        std::to_string(big) + " WHERE rowid = 1"),
                "");
  }
  ASSERT_EQ(files.GoToLayout("Shop", "Plain Layout"), "");
  ASSERT_EQ(files.GoToRecord("Shop", big), "");
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Viewed\")"), "Viewed Logged.");
  // Settled by the trigger text's "Table ID" line, without a search.
  SetTrigger("Customers", big, "Table ID: " + std::to_string(OccurrenceID("Customers")));
  ASSERT_EQ(files.GoToLayout("Shop", "Customer Detail"), "");
  ASSERT_EQ(files.GoToRecord("Shop", big), "");
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "1");
  EXPECT_EQ(Cache("ZQV Access Log", "\"Record ID\""), std::vector<std::string>{"3000000000"});
  EXPECT_EQ(Cache("ZQV Delete Log", "\"Record ID\""), std::vector<std::string>{"3000000000"});
}

// A change whose capture failed leaves its failure's text in the record's
// trigger field, and a capture line of its own after the one the record
// held. The failures are counted per table until the file closes
// (ShutdownFile names them), and the record's next capture logs that a
// change was lost, in an entry of its own before its values, with the error
// text alone.
TEST_F(Capture, AFailedCaptureIsCountedAndTheNextCaptureLogsTheLoss) {
  Start({"DebugLevel=\"Error\""});
  OpenShop();
  const std::string captured = Edit("Customers", 1, {{"City", "Bergen"}});
  // The cache refuses every change, as a full disk would.
  CacheRows("CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"ZQV Audit Log\" BEGIN SELECT RAISE(ABORT, 'full'); END;");
  const std::string failed = "ERROR: Record: Error adding field values to audit cache.";
  const std::string first = Edit("Customers", 1, {{"City", "Molde"}});
  EXPECT_EQ(FirstLine(first), failed);
  const std::string id = "[0-9a-f]{32}-[0-9]+";
  EXPECT_TRUE(std::regex_match(AfterFirstLine(first), std::regex("Capture: " + id + " after " + id))) << first;
  EXPECT_EQ(Before(first), Own(captured));
  // A failure that recurs differs by its ID, made after the one before.
  const std::string second = Edit("Customers", 1, {{"City", "Rome"}});
  EXPECT_EQ(FirstLine(second), failed);
  EXPECT_EQ(Before(second), Own(first));
  ASSERT_EQ(files.GoToLayout("Shop", "Order Detail"), "");
  EXPECT_EQ(FirstLine(Edit("Orders", 2, {{"Qty", "5"}})), failed);
  CacheRows("DROP TRIGGER refuse");

  ASSERT_EQ(files.GoToLayout("Shop", "Customer Detail"), "");
  const size_t before = Cache("ZQV Audit Log", "\"ID\"").size();
  const std::string trigger = Edit("Customers", 1, {{"City", "Oslo"}});
  const std::string stamp = Line(trigger, "Last Audit Timestamp: ").substr(22);
  const std::vector<std::string> rows = Cache("ZQV Audit Log", "\"Action\", \"Field Name\", \"Field Value\"");
  EXPECT_EQ(std::vector<std::string>(rows.begin() + before, rows.end()),
            (std::vector<std::string>{"Change Lost|ZQV Audit Trigger|" + failed + kCR + "(noticed " + stamp + ")",
                                      "Change|Name|Ann", "Change|City|Oslo", "Change|Notes|"}));
  EXPECT_NE(DebugLog().find("Record: a change of record 1 in \"Customers\" was lost before this capture; its capture "
                            "had answered: " + failed),
            std::string::npos);
  // The next capture has nothing to tell.
  Edit("Customers", 1, {{"City", "Paris"}});
  EXPECT_EQ(Cache("ZQV Audit Log", "\"Action\"", "Change Lost").size(), 1u);
  IdleUntilMoved();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Action"),
            (std::vector<std::string>{"Change", "Change", "Change Lost", "Change", "Change"}));

  // After ShutdownFile's first line; the file closes, and the count with it.
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"), "Shop shut down.\r3 changes could not be captured since the file was "
                                           "opened: 2 in \"Customers\", 1 in \"Orders\"; the last reason: " +
                                               failed);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"), "Shop shut down.");
}

// A trigger calculation wired wrongly, or a field pattern that does not
// compile, fails every change of its table: each answer keeps its error text
// on the first line, and the failures are counted under the file and the
// table in front, as every failed capture is.
TEST_F(Capture, WiringMistakesAreCountedAsFailedCaptures) {
  Start({"DebugLevel=\"Warning\""});
  OpenFile("Shop", [](clsFileBuilder& b) {
    // Each table a field of its own: tables alike in every field would be
    // taken for one.
    b.Table("One").Field("One Note", kValueText).Field(ModificationStamp());
    b.Field(WiredTrigger("ZQVAudit_Record( ZQV Audit Timestamp )")).Record({{"One Note", "a"}});
    b.Table("Swapped").Field("Swapped Note", kValueText).Field(ModificationStamp());
    b.Field(WiredTrigger("ZQVAudit_Record( ZQV Audit Trigger ; ZQV Audit Timestamp )"))
        .Record({{"Swapped Note", "a"}});
    b.Table("Patterned").Field("Patterned Note", kValueText).AuditFields().Record({{"Patterned Note", "a"}});
    b.Table("ZQV Audit Prefs");
    for (const char* name : {"Table Names", "Table IDs", "Audit Type", "Layout Name", "Pattern Choice",
                             "Pattern Type", "Pattern", "User Fields", "Custom Fields"})
      b.Field(name, kValueText);
    for (const char* table : {"One", "Swapped", "Patterned"})
      b.Layout(std::string(table) + " Form", table, {std::string(table) + " Note"});
  });
  WritePrefs("Patterned", {{"Audit Type", "Pattern"}, {"Pattern Type", "Match Regex"}, {"Pattern", "(unclosed"}});
  const struct {
    const char* table;
    const char* answer;  // its first line
  } cases[] = {
      {"One", "ERROR: Record: Incorrect number of parameters."},
      {"Swapped", "ERROR: Record: The first parameter must be the ZQV Audit Timestamp field."},
      {"Patterned", "ERROR: Record: Could not compile Regular Expression Pattern: "},
  };
  std::string last;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    ASSERT_EQ(files.GoToLayout("Shop", std::string(c.table) + " Form"), "");
    const std::string answer = Edit(c.table, 1, {{std::string(c.table) + " Note", "b"}});
    last = FirstLine(answer);
    EXPECT_EQ(last.substr(0, std::string(c.answer).size()), c.answer) << answer;
    EXPECT_EQ(Line(answer, "Capture: ").rfind("Capture: ", 0), 0u) << answer;
  }
  EXPECT_EQ(Cache("ZQV Audit Log", "\"ID\"").size(), 0u);
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"),
            "Shop shut down.\r3 changes could not be captured since the file was opened: 1 in \"One\", 1 in "
            "\"Swapped\", 1 in \"Patterned\"; the last reason: " + last);
}

// The plug-in's own writes of a record whose trigger calculation is wired
// wrongly (one argument; the two swapped) are no lost changes. Init's write
// keeps its init text: a second Init finds nothing to do and logs no "Change
// Lost"; each such table is named after Init's first line, and nothing is
// counted for it, least of all under the table in front. The user's own
// edit there stays a counted, logged loss, and so does a value rolled back
// there (written with capture on: the roll-back says so). A deletion rolled
// back there makes the record anew, its trigger field empty, and the next
// Init audits it.
TEST_F(Capture, ThePlugInsOwnWritesOfAWronglyWiredRecordAreNoLostChanges) {
  Start({"DebugLevel=\"Warning\""});
  OpenFile("Shop", [](clsFileBuilder& b) {
    b.Table("One").Field("One Note", kValueText).Field(ModificationStamp());
    b.Field(WiredTrigger("ZQVAudit_Record( ZQV Audit Timestamp )")).Record({{"One Note", "a"}});
    b.Table("Swapped").Field("Swapped Note", kValueText).Field(ModificationStamp());
    b.Field(WiredTrigger("ZQVAudit_Record( ZQV Audit Trigger ; ZQV Audit Timestamp )"))
        .BeforeDelete("ZQVAudit_RecordDelete")
        .Record({{"Swapped Note", "s"}});
    b.Table("Good").Field("Good Note", kValueText).AuditFields().Record({{"Good Note", "g"}});
    for (const char* table : {"One", "Swapped", "Good"})
      b.Layout(std::string(table) + " Form", table, {std::string(table) + " Note"});
  });
  settings.SetClock(1700000000);
  const std::string oneRefused = "ERROR: Record: Incorrect number of parameters.";
  const std::string swappedRefused = "ERROR: Record: The first parameter must be the ZQV Audit Timestamp field.";
  const auto wiredWrongly = [](const std::string& table, const std::string& refused) {
    return "\rThe calculation of \"ZQV Audit Trigger\" in \"" + table + "\" is wired wrongly: at Init's write it "
           "answered \"" + refused + "\", and every change of its records is lost until it reads ZQVAudit_Record( "
           "ZQV Audit Timestamp ; ZQV Audit Trigger ).";
  };
  const auto counted = [&oneRefused](int one) {
    return "\r" + std::to_string(one) + (one == 1 ? " change" : " changes") +
           " could not be captured since the file was opened: " + std::to_string(one) + " in \"One\"; the last "
           "reason: " + oneRefused;
  };
  // The log's rows of an action: table and record ID, or the row's ID.
  const auto actions = [this](const std::string& action, bool ids = false) {
    std::vector<std::string> rows;
    for (const std::string& row : LogRows("Shop", "\"Action\", \"Table Name\", \"Record ID\", \"ID\"")) {
      if (row.rfind(action + "|", 0) != 0) continue;
      const std::string rest = row.substr(action.size() + 1);
      const size_t id = rest.rfind('|');
      rows.push_back(ids ? rest.substr(id + 1) : rest.substr(0, id));
    }
    return rows;
  };
  ASSERT_EQ(files.GoToLayout("Shop", "One Form"), "");
  EXPECT_EQ(FirstLine(Edit("One", 1, {{"One Note", "b"}})), oneRefused);
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  ASSERT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
  ASSERT_EQ(files.GoToLayout("Shop", "Good Form"), "");

  EXPECT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized." + counted(1) + wiredWrongly("One", oneRefused) +
                                       wiredWrongly("Swapped", swappedRefused));
  for (const char* table : {"One", "Swapped", "Good"}) {
    const std::vector<std::string> triggers = Column("Shop", table, "ZQV Audit Trigger");
    ASSERT_EQ(triggers.size(), 1u) << table;
    EXPECT_EQ(triggers[0].rfind("Init Timestamp: ", 0), 0u) << table << ": " << triggers[0];
  }
  EXPECT_EQ(actions("Change Lost"), std::vector<std::string>{"One|1"});
  EXPECT_EQ(actions("Init"), (std::vector<std::string>{"One|1", "Swapped|1", "Good|1"}));
  const std::vector<std::string> stamps = Column("Shop", "One", "ZQV Audit Timestamp");
  EXPECT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized." + counted(1));
  EXPECT_EQ(actions("Change Lost"), std::vector<std::string>{"One|1"});
  EXPECT_EQ(actions("Init").size(), 3u);
  EXPECT_EQ(Column("Shop", "One", "ZQV Audit Timestamp"), stamps);

  // A value rolled back, from the layout in front: its change is lost, and
  // counted under its own table.
  EXPECT_EQ(Eval("ZQVAudit_RollBack(\"" + actions("Init", true).at(0) + "\")"),
            "ERROR: RollBack: The value was rolled back, but the change was not logged: " + oneRefused);
  // A deletion rolled back: the record made anew, its trigger field empty.
  ASSERT_EQ(files.GoToLayout("Shop", "Swapped Form"), "");
  std::string answer;
  ASSERT_EQ(commit.Delete("Shop", "Swapped", 1, &answer), "");
  ASSERT_EQ(answer, "1");
  IdleUntilMoved();
  const std::vector<std::string> deletion = actions("Delete", true);
  ASSERT_EQ(deletion.size(), 1u);
  EXPECT_EQ(Eval("ZQVAudit_RollBack(\"" + deletion[0] + "\")"), "Success.");
  EXPECT_EQ(Column("Shop", "Swapped", "Swapped Note"), std::vector<std::string>{"s"});
  EXPECT_EQ(Column("Shop", "Swapped", "ZQV Audit Trigger"), std::vector<std::string>{""});

  // The next Init tells the value's lost change and audits the record made
  // anew (its values repeat the history copied to it).
  ASSERT_EQ(files.GoToLayout("Shop", "Good Form"), "");
  EXPECT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized." + counted(2) + wiredWrongly("One", oneRefused) +
                                       wiredWrongly("Swapped", swappedRefused));
  EXPECT_EQ(actions("Change Lost"), (std::vector<std::string>{"One|1", "One|1"}));
  EXPECT_EQ(Column("Shop", "Swapped", "ZQV Audit Trigger").at(0).rfind("Init Timestamp: ", 0), 0u);
}

// The captures after a failed one. The next capture of the record reaches
// the cache, but its write never reaches the record (undone, as a host that
// dies there leaves it); the user edits again. Both captures found the failed
// capture's text, and the one that reached the record tells the other apart:
// the value never written is not logged, and the one lost change is told
// once. Two captures that found the same text without an ID ("?", which a
// host without the plug-in writes at every edit) both reached the record,
// and both are logged.
TEST_F(Capture, TheCapturesAfterAFailedCaptureAreJudgedByWhatReachedTheRecord) {
  Start({"DebugLevel=\"Error\""});
  OpenShop();
  Edit("Customers", 1, {{"City", "Bergen"}});
  CacheRows("CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"ZQV Audit Log\" BEGIN SELECT RAISE(ABORT, 'full'); END;");
  const std::string failed = "ERROR: Record: Error adding field values to audit cache.";
  const std::string failure = Edit("Customers", 1, {{"City", "Molde"}});
  EXPECT_EQ(FirstLine(failure), failed);
  CacheRows("DROP TRIGGER refuse");
  {
    XSqliteDb::Transaction undone(files.Find("Shop")->Db());
    Edit("Customers", 1, {{"City", "e2"}});
  }
  EXPECT_EQ(Column("Shop", "Customers", "ZQV Audit Trigger"), std::vector<std::string>{failure});
  Edit("Customers", 1, {{"City", "e3"}});
  IdleUntilMoved();
  // The City changes and the lost one, each row's first line.
  const auto logged = [this]() {
    std::vector<std::string> rows;
    for (const std::string& row : LogRows("Shop", "\"Action\", \"Field Name\", \"Field Value\"")) {
      if (row.find("|City|") != std::string::npos || row.find("|ZQV Audit Trigger|") != std::string::npos)
        rows.push_back(FirstLine(row));
    }
    return rows;
  };
  EXPECT_EQ(logged(), (std::vector<std::string>{"Change|City|Bergen", "Change Lost|ZQV Audit Trigger|" + failed,
                                                "Change|City|e3"}));

  for (const char* value : {"r1", "r2"}) {
    SetTrigger("Customers", 1, "?");
    Edit("Customers", 1, {{"City", value}});
  }
  IdleUntilMoved();
  const std::vector<std::string> rows = logged();
  EXPECT_EQ(std::vector<std::string>(rows.end() - std::min<size_t>(rows.size(), 2), rows.end()),
            (std::vector<std::string>{"Change|City|r1", "Change|City|r2"}));
}

// Each lost change is a fact of its own: two failed captures of one record
// whose "Change Lost" entries read the same (the same error, noticed in the
// same second) are both logged, never taken for a repeat of the other.
TEST_F(Capture, EveryLostChangeIsLoggedThoughItsTextRepeats) {
  Start({"DebugLevel=\"Error\""});
  OpenShop();
  Edit("Customers", 1, {{"City", "Bergen"}});
  for (const char* value : {"Oslo", "Hamar"}) {
    SCOPED_TRACE(value);
    settings.SetClock(1700000100);
    CacheRows(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"ZQV Audit Log\" BEGIN SELECT RAISE(ABORT, 'full'); END;");
    EXPECT_EQ(FirstLine(Edit("Customers", 1, {{"City", "Molde"}})),
              "ERROR: Record: Error adding field values to audit cache.");
    CacheRows("DROP TRIGGER refuse");
    Edit("Customers", 1, {{"City", value}});
  }
  IdleUntilMoved();
  std::vector<std::string> rows;
  for (const std::string& row : LogRows("Shop", "\"Action\", \"Field Name\", \"Field Value\"")) {
    if (row.find("|City|") != std::string::npos || row.find("|ZQV Audit Trigger|") != std::string::npos)
      rows.push_back(FirstLine(row));
  }
  const std::string lost = "Change Lost|ZQV Audit Trigger|ERROR: Record: Error adding field values to audit cache.";
  EXPECT_EQ(rows, (std::vector<std::string>{"Change|City|Bergen", lost, "Change|City|Oslo", lost, "Change|City|Hamar"}));
}

// The host's SQL failing, then throwing: the time stamp search's own error
// texts, then each function's crash answer; nothing is cached.
TEST_F(Capture, AFailingOrThrowingServiceCapturesNothing) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  Edit("Customers", 1, {{"City", "Bergen"}});
  SetTrigger("Customers", 1, "");
  const size_t cached = Cache("ZQV Audit Log", "\"ID\"").size();
  bridge.SetSQLExecutor([](const fmx::ExprEnv&, const fmx::Text&, fmx::Data& result, fmx::uint16, fmx::uint16) {
    result.SetAsText(HostFmxText("Table is locked"), fmx::Locale());
    return fmx::errcode(301);
  });
  const std::string failed = ": Could not query related tables for timestamp fields: Error Executing SQL; FileMaker "
                             "Error: Table is locked (301)";
  EXPECT_EQ(FirstLine(Eval("ZQVAudit_Record(ZQV Audit Timestamp; ZQV Audit Trigger)")), "Error: Record" + failed);
  EXPECT_EQ(Eval("ZQVAudit_AccessLog(\"Seen\")"), "Error: AccessLog" + failed);
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "0");
  EXPECT_EQ(Cache("ZQV Audit Log", "\"ID\"").size(), cached);
  auto fail = [](auto&&...) -> fmx::errcode { throw std::runtime_error("the host's SQL is gone"); };
  bridge.SetSQLExecutor(fail);
  bridge.SetFileSQLExecutor(fail);
  // The answer names the crash log, which is there.
  const std::string record = Eval("ZQVAudit_Record(ZQV Audit Timestamp; ZQV Audit Trigger)");
  const std::string recordCrash = "ERROR: RecordFunctionCallback: Crash Log Generated: ";
  EXPECT_EQ(record.rfind(recordCrash, 0), 0u) << record;
  EXPECT_TRUE(Exists(record.substr(recordCrash.size()))) << record;
  const std::string access = Eval("ZQVAudit_AccessLog(\"Seen\")");
  const std::string accessCrash = "ERROR: AccessLogFunctionCallback: Crash Log Generated: ";
  EXPECT_EQ(access.rfind(accessCrash, 0), 0u) << access;
  EXPECT_TRUE(Exists(access.substr(accessCrash.size()))) << access;
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "0");
  EXPECT_EQ(Cache("ZQV Access Log", "\"ID\"").size() + Cache("ZQV Delete Log", "\"ID\"").size(), 0u);
  EXPECT_EQ(Cache("ZQV Audit Log", "\"ID\"").size(), cached);
}

}  // namespace
