// The plug-in's own tables in a user's file, through the test build: created
// with their fields in order, completed field by field, judged through an
// occurrence alias, never dropped, and the model kept in step; preferences
// waiting to be saved and suspension flags survive the reload or the drop of
// the file's branch; a queued change reaches its own file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/Fixtures.h"
#include "tests/e2e/AuditTestHost.h"

namespace {

using namespace zqvhost;

const char kPilcrow[] = "\xC2\xB6";

const std::vector<std::string> kAuditFields = {
    "ID",          "Local Timestamp", "Host Timestamp", "User Name",  "Account Name", "Privilege Set",
    "Action",      "Field Name",      "Field ID",       "Field Type", "Field Value",  "Record ID",
    "File Name",   "Table Name",      "Table ID",       "Layout Name", "Layout ID",   "Machine Address"};

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// Custom-field lines as a calculation's text constant.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : kPilcrow) + line;
  return "\"" + text + "\"";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class AuditOwnTables : public e2e::AuditTestHost {
 protected:
  // A file with a table "ZQV Audit Log" of the given fields (text fields)
  // and two records.
  void OpenLogFile(const std::string& name, const std::vector<std::string>& fields) {
    OpenFile(name, [&](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText);
      b.Table("ZQV Audit Log");
      for (const std::string& field : fields) b.Field(field, kValueText);
      b.Record({{fields.front(), "one"}}).Record({{fields.front(), "two"}});
    });
  }

  size_t RecordsOf(const std::string& file, const std::string& occurrence) {
    const stcBaseTable* table = BaseTable(file, occurrence);
    std::vector<int64_t> ids;
    if (!table || files.Find(file)->RecordIds(table->id, &ids) != "") return 0;
    return ids.size();
  }
};

TEST_F(AuditOwnTables, EachTableIsCreatedWithItsFieldsInOrder) {
  const std::vector<std::string> custom = {"Note=a", "Dept=b", "no equals sign", "=nothing", "id=clash",
                                           "NOTE=again", "machine address=clash"};
  struct Case {
    const char* kind;
    const char* table;
    std::string fields;
  } cases[] = {
      {"audit", "ZQV Audit Log", Joined(kAuditFields) + ", Note, Dept"},
      {"access", "ZQV Access Log",
       "ID, Local Timestamp, Host Timestamp, User Name, Account Name, Privilege Set, Action, Notes, Record ID, "
       "File Name, Table Name, Table ID, Layout Name, Layout ID, Machine Address, Note, Dept"},
      {"prefs", "ZQV Audit Prefs",
       "Table Names, Table IDs, Audit Type, Layout Name, Pattern Choice, Pattern Type, Pattern, User Fields, "
       "Custom Fields, Ignore Layout Name Conflicts"},
  };
  Start({"DebugLevel=\"Warning\""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    const std::string call = std::string("ZQVTest_SetupTable(\"") + c.kind + "\";1;" + Lines(custom) + ")";
    EXPECT_EQ(Eval(call), "1");
    EXPECT_EQ(FieldsOf("Contacts", c.table), c.fields);
    // The model was reloaded at once: the next call finds the table complete.
    EXPECT_EQ(Eval("ZQVTest_CheckForTable(\"" + std::string(c.table) + "\")"), "1");
    EXPECT_EQ(Eval(call), "0");
  }
  const stcBaseTable* log = BaseTable("Contacts", "ZQV Audit Log");
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->fields[1].type, kValueTimestamp);
  EXPECT_EQ(log->fields[8].type, kValueNumber);
  EXPECT_EQ(log->fields[18].type, kValueText);
  const stcBaseTable* prefs = BaseTable("Contacts", "ZQV Audit Prefs");
  ASSERT_NE(prefs, nullptr);
  EXPECT_TRUE(prefs->fields.back().global);
  // Custom names that clash are left out with a warning, once per table.
  const std::string log_ = DebugLog();
  EXPECT_EQ(Count(log_, "Custom field \"id\" of \"ZQV Audit Log\" is left out"), 2u) << log_;
  EXPECT_EQ(Count(log_, "Custom field \"NOTE\" of \"ZQV Access Log\" is left out"), 2u) << log_;
}

// A table whose model already lists every field is left alone, also when the
// names differ in letter case, when the table is reached through an alias of
// its base table's first occurrence, and whatever the host version.
TEST_F(AuditOwnTables, ACompleteTableIsLeftAlone) {
  std::vector<std::string> lower;
  for (const std::string& field : kAuditFields) {
    std::string name = field;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower.push_back(name);
  }
  Start({"DebugLevel=\"Info\""});
  OpenLogFile("Lower", lower);
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1;\"Note=x\")"), "1");  // only the custom field was missing
  EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1;\"Note=x\")"), "0");
  EXPECT_EQ(FieldsOf("Lower", "ZQV Audit Log"), Joined(lower) + ", Note");

  // "ZQV Audit Log" as a further occurrence of a base table named otherwise:
  // the base table's fields are judged, the statements name the occurrence.
  OpenFile("Alias", [](clsFileBuilder& b) {
    b.Table("Log Base");
    for (size_t i = 0; i + 1 < kAuditFields.size(); ++i) b.Field(kAuditFields[i], kValueText);
    b.Occurrence("ZQV Audit Log", "Log Base");
  });
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
  EXPECT_EQ(FieldsOf("Alias", "Log Base"), Joined(kAuditFields));
  EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "0");
  EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"ZQV Audit Log\")"), "1000001\r1000002");
}

// Only "Machine Address" missing: one statement adds it; the records stay.
TEST_F(AuditOwnTables, AMissingFieldIsAddedAlone) {
  std::vector<std::string> fields(kAuditFields.begin(), kAuditFields.end() - 1);
  Start({"DebugLevel=\"Info\""});
  OpenLogFile("Short", fields);
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  const size_t before = Count(DebugLog(), "alter table");
  EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
  EXPECT_EQ(Count(DebugLog(), "alter table") - before, 1u);
  EXPECT_EQ(Count(DebugLog(), "drop table"), 0u);
  EXPECT_EQ(FieldsOf("Short", "ZQV Audit Log"), Joined(kAuditFields));
  EXPECT_EQ(RecordsOf("Short", "ZQV Audit Log"), 2u);
  EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "0");
}

// The preferences' one global field is global on hosts 8.5 and later, a plain
// text field before, when the table is created and when the field is added.
TEST_F(AuditOwnTables, ThePrefsGlobalFieldFollowsTheHostVersion) {
  for (const char* profile : {"8.0", "11"}) {
    SCOPED_TRACE(profile);
    ASSERT_EQ(settings.ApplyProfile(profile), "");
    Start();
    const std::string name = std::string("Prefs") + (profile[0] == '8' ? "Old" : "New");
    OpenFile(name, [](clsFileBuilder& b) { b.Table("Things").Field("Name", kValueText); });
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    EXPECT_EQ(Eval("ZQVTest_SetupTable(\"prefs\";1)"), "1");
    const stcBaseTable* created = BaseTable(name, "ZQV Audit Prefs");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->fields.back().global, profile[0] != '8');

    OpenFile(name + "Short", [](clsFileBuilder& b) {
      b.Table("ZQV Audit Prefs");
      for (const char* field : {"Table Names", "Table IDs", "Audit Type", "Layout Name", "Pattern Choice",
                                "Pattern Type", "Pattern", "User Fields", "Custom Fields"})
        b.Field(field, kValueText);
    });
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    EXPECT_EQ(Eval("ZQVTest_SetupTable(\"prefs\";1)"), "1");
    const stcBaseTable* completed = BaseTable(name + "Short", "ZQV Audit Prefs");
    ASSERT_NE(completed, nullptr);
    ASSERT_EQ(completed->fields.size(), 10u);
    EXPECT_EQ(completed->fields.back().name, "Ignore Layout Name Conflicts");
    EXPECT_EQ(completed->fields.back().global, profile[0] != '8');
    ASSERT_EQ(driver.Shutdown(), "");
  }
}

// A layout named like the log table makes the host answer the layout's
// fields for it: the model shows the table without fields, or short. The
// host's catalogue confirms the table and its fields; nothing is dropped or
// made, and the records stay.
TEST_F(AuditOwnTables, ALayoutNamedLikeTheLogTableDoesNotCostItsRecords) {
  struct Case {
    const char* file;
    std::vector<std::string> layoutFields;
  } cases[] = {
      {"EmptyLayout", {}},
      {"ShortLayout", {"Name"}},
  };
  Start({"DebugLevel=\"Info\""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    OpenFile(c.file, [&](clsFileBuilder& b) {
      b.Table("ZQV Audit Log");
      for (const std::string& field : kAuditFields) b.Field(field, kValueText);
      b.Record({{"ID", "one"}}).Record({{"ID", "two"}});
      b.Table("Things").Field("Name", kValueText);
      b.Layout("ZQV Audit Log", "Things", c.layoutFields);
    });
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "0");
    EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "0");
    EXPECT_EQ(FieldsOf(c.file, "ZQV Audit Log"), Joined(kAuditFields));
    EXPECT_EQ(RecordsOf(c.file, "ZQV Audit Log"), 2u);
  }
  const std::string log = DebugLog();
  EXPECT_EQ(Count(log, "drop table"), 0u) << log;
  EXPECT_EQ(Count(log, "create table"), 0u) << log;
}

// A field the host refuses for good is tried once; the caller is then let
// through instead of waiting for ever.
TEST_F(AuditOwnTables, ARefusedFieldIsTriedOnce) {
  Start();
  OpenLogFile("Refusing", kAuditFields);
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  const std::string call = "ZQVTest_SetupTable(\"audit\";1;" + Lines({"Tab\tName=1"}) + ")";
  EXPECT_EQ(Eval(call), "1");
  EXPECT_EQ(Eval(call), "0");
  EXPECT_EQ(FieldsOf("Refusing", "ZQV Audit Log"), Joined(kAuditFields));
}

// A custom field whose name the host refuses costs that field alone: the
// missing table is made with its own fields, then each custom field on its
// own, at once or queued for idle time.
TEST_F(AuditOwnTables, ATableIsMadeBesideARefusedCustomField) {
  struct Case {
    const char* kind;
    const char* table;
    const char* immediate;
    std::string fields;
  } cases[] = {
      {"audit", "ZQV Audit Log", "1", Joined(kAuditFields) + ", Note"},
      {"access", "ZQV Access Log", "0",
       "ID, Local Timestamp, Host Timestamp, User Name, Account Name, Privilege Set, Action, Notes, Record ID, "
       "File Name, Table Name, Table ID, Layout Name, Layout ID, Machine Address, Note"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    EXPECT_EQ(Eval(std::string("ZQVTest_SetupTable(\"") + c.kind + "\";" + c.immediate + ";" +
                   Lines({"Shelf::Row=3", "Note=x"}) + ")"),
              "1");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(driver.Idle(0), "");
    EXPECT_EQ(FieldsOf("Contacts", c.table), c.fields);
  }
}

// Deferred: the statements wait for idle time and the branch is dropped;
// a queued statement runs against its own file, whichever file is in front.
TEST_F(AuditOwnTables, AQueuedChangeReachesItsOwnFile) {
  Start();
  OpenFixture(kFixtureTwoOccurrences, "Invoicing");
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";0)"), "1");
  EXPECT_EQ(Eval("ZQVTest_Branch"), "(not loaded)");
  EXPECT_EQ(FieldsOf("Invoicing", "ZQV Audit Log"), "(none)");
  Front("Contacts");
  ASSERT_EQ(driver.Idle(0), "");
  EXPECT_EQ(FieldsOf("Invoicing", "ZQV Audit Log"), Joined(kAuditFields));
  EXPECT_EQ(FieldsOf("Contacts", "ZQV Audit Log"), "(none)");
  Front("Invoicing");
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  EXPECT_EQ(Eval("ZQVTest_SetupTable(\"audit\";0)"), "0");
}

// Preferences waiting to be saved and both suspension flags outlive the
// reload after an immediate change and the drop after a deferred one.
TEST_F(AuditOwnTables, WaitingPreferencesAndFlagsSurviveReloadAndDrop) {
  struct Case {
    const char* kind;
    const char* immediate;
  } cases[] = {{"audit", "1"}, {"access", "0"}, {"prefs", "1"}};
  Start();
  OpenFixture(kFixtureTwoOccurrences, "Invoicing");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";1)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendAccessLog\";2)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Invoice Archive\";\"Pattern\";\"x" + std::string(c.kind) + "\")"), "OK");
    EXPECT_EQ(Eval(std::string("ZQVTest_SetupTable(\"") + c.kind + "\";" + c.immediate + ")"), "1");
    if (std::string(c.immediate) == "0") {
      EXPECT_EQ(Eval("ZQVTest_Branch"), "(not loaded)");
      ASSERT_EQ(driver.Idle(0), "");
      ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    }
    const std::string branch = Eval("ZQVTest_Branch");
    EXPECT_NE(branch.find("  Invoices:\n"), std::string::npos) << branch;
    EXPECT_NE(branch.find("    Prefs:\n      Pattern = \"x" + std::string(c.kind) + "\"\n      _Dirty = 1\n"),
              std::string::npos)
        << branch;
    EXPECT_NE(branch.find("SuspendRecord = 1\nSuspendAccessLog = 2\n"), std::string::npos) << branch;
    // The next forced load that keeps nothing clears them.
    ASSERT_EQ(Eval("ZQVTest_LoadModel(1)"), "OK");
    EXPECT_EQ(Eval("ZQVTest_Branch").find("_Dirty"), std::string::npos);
  }
}

}  // namespace
