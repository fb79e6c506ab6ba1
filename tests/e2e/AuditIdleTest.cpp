// Idle-time work through the test build: table preferences read with their
// defaults and saved over their record, and cached entries moved into the
// log tables once each, with the newest logged value deciding what is
// dropped, deletions tested against the host, and stuck rows set aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"

namespace {

using namespace zqvhost;

const char kPilcrow[] = "\xC2\xB6";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A text as a calculation's text constant.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class AuditIdle : public e2e::AuditTestHost {
 protected:
  // "Shop": "Things" (Name, Amount, global Setting) with a second occurrence
  // "Things Too", and three records.
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).Field("Amount", kValueNumber).Global("Setting", kValueText);
      b.Occurrence("Things Too", "Things");
      b.Record({{"Name", "one"}}).Record({{"Name", "two"}}).Record({{"Name", "three"}});
    });
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  }

  std::string CaptureAudit(const std::string& field, const std::string& value, int record,
                           const std::string& table = "Things", const std::string& host = "",
                           const std::string& custom = "") {
    return Eval("ZQVTest_CaptureAudit(" + Quoted(table) + ";" + Quoted(field) + ";" + Quoted(value) + ";" +
                std::to_string(record) + ";" + Quoted(host) + ";" + Quoted(custom) + ")");
  }

  // One idle-mode call: answer;moved;set aside;error.
  std::string Move() { return Eval("ZQVTest_Move(0)"); }

  // Idle-mode calls until one answers 0; the answers, joined by " ".
  std::string MoveAll() {
    std::string answers;
    for (int i = 0; i < 50; ++i) {
      const std::string report = Move();
      answers += (answers.empty() ? "" : " ") + report.substr(0, report.find(';'));
      if (report.rfind("0;", 0) == 0) break;
    }
    return answers;
  }

  void ExecIn(const std::string& path, const std::string& sql) {
    XSqliteDb db;
    ASSERT_EQ(db.Open(path, false), "");
    ASSERT_EQ(db.Exec(sql), "");
  }
};

// ---- The idle message ----

// Idle messages save the marked preferences and move the captured change:
// the first makes the preferences table, the next ones write its record and
// make the log table, and a few more bring the change into the log.
TEST_F(AuditIdle, IdleMessagesSaveAndMove) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things\";\"Pattern\";\"x\")"), "OK");
  ASSERT_EQ(CaptureAudit("Name", "changed", 1), "OK");
  for (int i = 0; i < 6; ++i) ASSERT_EQ(driver.Idle(0), "");
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Pattern"), std::vector<std::string>{"x"});
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), std::vector<std::string>{"changed"});
  EXPECT_EQ(Move(), "0;0;0;");
  // Levels above 3 do nothing.
  ASSERT_EQ(CaptureAudit("Name", "later", 1), "OK");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(driver.Idle(4), "");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value").size(), 1u);
}

// ---- Preferences ----

TEST_F(AuditIdle, PreferencesDefaultWithoutTheirTable) {
  Start({"DebugLevel=\"Full\""});
  OpenShop();
  EXPECT_EQ(Eval("ZQVTest_LoadPrefs(\"\")"), "OK");
  const std::string branch = Eval("ZQVTest_Branch");
  EXPECT_NE(branch.find("    Prefs:\n      Audit Type = \"Active Layout\"\n      Layout Name = \"\"\n"
                        "      Pattern Choice = \"do\"\n      Pattern Type = \"begin with\"\n"
                        "      Pattern = \"\"\n      User Fields = []\n      Custom Fields = []\n"
                        "      Ignore Layout Name Conflicts = 0\n"),
            std::string::npos)
      << branch;
  // Without the table the host is not asked.
  EXPECT_EQ(Count(DebugLog(), "ZQV Audit Prefs"), 0u);
  // Loaded once: the next call leaves them.
  EXPECT_EQ(Eval("ZQVTest_LoadPrefs(\"Things Too\")"), "OK");
  EXPECT_NE(DebugLog().find("Prefs for this Table are already loaded."), std::string::npos);
  EXPECT_EQ(Eval("ZQVTest_LoadPrefs(\"Nowhere\")"), "Could not load Table Variable.");
}

TEST_F(AuditIdle, PreferencesAreSavedOverTheirRecordAndReadBack) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things\";\"Audit Type\";\"\")"), "OK");
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things\";\"Pattern\";\"x\")"), "OK");
  // The first save makes the table, and the marked preferences survive the
  // reload of the model that follows; the next one writes them.
  EXPECT_EQ(Eval("ZQVTest_SavePrefs"), "OK");
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Pattern"), std::vector<std::string>{});
  EXPECT_EQ(Eval("ZQVTest_SavePrefs"), "OK");
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Pattern"), std::vector<std::string>{"x"});
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Audit Type"), std::vector<std::string>{""});
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Table Names"), std::vector<std::string>{"Things\rThings Too"});
  // Saved again: the record is updated, never doubled.
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things\";\"Pattern\";\"y\")"), "OK");
  EXPECT_EQ(Eval("ZQVTest_SavePrefs"), "OK");
  EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Pattern"), std::vector<std::string>{"y"});
  // A later run reads them back; the empty "Audit Type" stays empty.
  ASSERT_EQ(Eval("ZQVTest_LoadModel(1)"), "OK");
  EXPECT_EQ(Eval("ZQVTest_LoadPrefs(\"Things Too\")"), "OK");
  const std::string branch = Eval("ZQVTest_Branch");
  EXPECT_NE(branch.find("Audit Type = \"\"\n"), std::string::npos) << branch;
  EXPECT_NE(branch.find("Pattern = \"y\"\n"), std::string::npos) << branch;
  EXPECT_EQ(branch.find("_Dirty"), std::string::npos) << branch;
}

// A record that cannot be looked for ends the save: a second record for the
// table would follow otherwise.
TEST_F(AuditIdle, AFailedLookUpAddsNoSecondRecord) {
  Start({"DebugLevel=\"Warning\""});
  OpenFile("Odd", [](clsFileBuilder& b) {
    b.Table("Things").Field("Name", kValueText);
    b.Table("ZQV Audit Prefs").Field("Table Names", kValueText).Field("Table IDs", kValueNumber);
    for (const char* name : {"Audit Type", "Layout Name", "Pattern Choice", "Pattern Type", "Pattern",
                             "User Fields", "Custom Fields"})
      b.Field(name, kValueText);
    b.Global("Ignore Layout Name Conflicts", kValueText);
    b.Record({{"Table Names", "Things"}, {"Table IDs", "1"}});
  });
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  ASSERT_EQ(Eval("ZQVTest_DirtyPrefs(\"Things\";\"Pattern\";\"x\")"), "OK");
  EXPECT_EQ(Eval("ZQVTest_SavePrefs"), "OK");
  EXPECT_EQ(Column("Odd", "ZQV Audit Prefs", "Pattern").size(), 1u);
  EXPECT_NE(DebugLog().find("SaveTablePrefs: Attempting to Find a Previous Record"), std::string::npos);
}

// ---- Moving ----

// One entry per call (a test's limit; a call moves a batch otherwise).
TEST_F(AuditIdle, EntriesMoveOneByOneAndTheCallsCountDown) {
  Start({"DebugLevel=\"Info\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
  ASSERT_EQ(CaptureAudit("Name", "a", 1), "OK");
  ASSERT_EQ(CaptureAudit("Name", "b", 2), "OK");
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Things\";\"seen\")"), "OK");
  // The first call makes the log table and moves nothing.
  EXPECT_EQ(Move(), "3;0;0;");
  // The access log table is made when its first entry comes up.
  EXPECT_EQ(MoveAll(), "3 2 1 1 0");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Record ID"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "Notes"), std::vector<std::string>{"seen"});
  // The emptied cache, little of it free, is not rewritten.
  EXPECT_EQ(Move(), "0;0;0;");
  EXPECT_EQ(Count(DebugLog(), "Executing SQL (first 100 chars): VACUUM;"), 0u);
  // Emptied of enough entries that most of it is free, it is rewritten
  // once: by the call that finds nothing left.
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(0)"), "OK");
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(CaptureAudit("Name", std::to_string(i) + std::string(2000, 'v'), 1 + i % 3), "OK");
  const std::string drained = Eval("ZQVTest_Drain");
  EXPECT_EQ(drained.substr(drained.find(';')), ";0;0;0;");
  EXPECT_EQ(Count(DebugLog(), "Executing SQL (first 100 chars): VACUUM;"), 1u);
  EXPECT_EQ(Move(), "0;0;0;");
  EXPECT_EQ(Count(DebugLog(), "Executing SQL (first 100 chars): VACUUM;"), 1u);
}

TEST_F(AuditIdle, CustomLinesBecomeFields) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  const std::string custom = std::string("Note=a<CR>b") + kPilcrow + "Lonely" + kPilcrow + "k=v=w" + kPilcrow +
                             "ID=clash";
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Things\";\"n\";" + Quoted(custom) + ")"), "OK");
  // The table is made with the custom fields, then written. A row of the
  // escaped form (its first line) keeps "<CR>" and reads its escapes.
  EXPECT_EQ(MoveAll(), "1 1 0");
  const std::string escaped = std::string("<ESCAPED>") + kPilcrow + "Note=x\\ry<CR>z\\\\";
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Things\";\"n\";" + Quoted(escaped) + ")"), "OK");
  EXPECT_EQ(MoveAll(), "1 0");
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "Note"), (std::vector<std::string>{"a\rb", "x\ry<CR>z\\"}));
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "k"), (std::vector<std::string>{"v=w", ""}));
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "Lonely"), std::vector<std::string>{"(no field)"});
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "ID").size(), 2u);
}

TEST_F(AuditIdle, DrainingNeverMakesALogTable) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Things\";\"n\")"), "OK");
  EXPECT_EQ(Eval("ZQVTest_Drain"), "1;0;0;0;");
  EXPECT_EQ(Eval("ZQVTest_CheckForTable(\"ZQV Access Log\")"), "0");
  // Idle time makes it; the drain then moves the entry.
  EXPECT_EQ(Move(), "1;0;0;");
  EXPECT_EQ(Eval("ZQVTest_Drain"), "2;0;0;0;");
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "Notes"), std::vector<std::string>{"n"});
}

TEST_F(AuditIdle, TheHundredAndFirstCallVacuumsIncrementally) {
  Start({"DebugLevel=\"Info\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
  for (int i = 0; i < 101; ++i) ASSERT_EQ(CaptureAudit("Amount", std::to_string(i + 1), 1), "OK");
  EXPECT_EQ(Move(), "101;0;0;");  // makes the table: call 1
  for (int i = 0; i < 99; ++i) Move();  // calls 2 to 100
  EXPECT_EQ(Count(DebugLog(), "PRAGMA incremental_vacuum;"), 0u);
  Move();  // call 101
  EXPECT_EQ(Count(DebugLog(), "PRAGMA incremental_vacuum;"), 1u);
}

// ---- Dropping what repeats ----

// One run of captures through the repeat check, with what each shows.
struct stcRepeatStep {
  const char* field;
  const char* value;
  int record;
  const char* table;
  const char* host;
};
const stcRepeatStep kRepeatSteps[] = {
    {"Name", "", 1, "Things", ""},                      // empty, no history: dropped
    {"Name", "a", 1, "Things", ""},                     // written
    {"Name", "a", 1, "Things", ""},                     // equal: dropped
    {"Name", "", 1, "Things", ""},                      // empty after a value: written
    {"Name", "A", 1, "Things", ""},                     // case counts
    {"Name", "A ", 1, "Things", ""},                    // so does a trailing blank
    {"Name", "\"x\"", 2, "Things", ""},                 // quotes kept
    {"Name", "x", 2, "Things", ""},                     // differs from "x" in quotes
    {"Name", "p\rq", 2, "Things", ""},                  // CR
    {"Name", "p\r\nq", 2, "Things", ""},                // CR LF differs
    {"Name", "s", 3, "Things", ""},                     // one base table
    {"Name", "s", 3, "Things Too", ""},                 // its sibling: equal, dropped
    {"Setting", "g", 1, "Things", ""},                  // a global field
    {"Setting", "g", 2, "Things", ""},                  // across records: dropped
    {"Amount", "1", 1, "Things", "3/4/2024 10:00:00"},  // two in one second:
    {"Amount", "2", 1, "Things", "3/4/2024 10:00:00"},  // the later one is the newest
    {"Amount", "2", 1, "Things", "3/4/2024 10:00:00"},  // equal to it: dropped
    {"Amount", "5", 1, "Things", "3/4/2024 11:00:00"},  // written
    {"Amount", "6", 1, "Things", "3/4/2024 09:00:00"},  // an older host time: written,
    {"Amount", "6", 1, "Things", "3/4/2024 12:00:00"},  // but "5" stays the newest
};
const std::vector<std::string> kRepeatLog = {"a", "", "A", "A ", "\"x\"", "x", "p\rq", "p\r\nq", "s",
                                             "g", "1", "2", "5", "6", "6"};

TEST_F(AuditIdle, OnlyChangedValuesAreLogged) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval(Quoted("\"x\"")), "\"x\"");
  for (const stcRepeatStep& step : kRepeatSteps) {
    ASSERT_EQ(CaptureAudit(step.field, step.value, step.record, step.table, step.host), "OK");
    MoveAll();
  }
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), kRepeatLog);
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Table Name").back(), "Things");
}

// Captured all at once and moved in one batch, the same entries give the
// same log: each repeat check sees what the batch wrote before it.
TEST_F(AuditIdle, ABatchLogsWhatOneEntryPerCallLogs) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  for (const stcRepeatStep& step : kRepeatSteps)
    ASSERT_EQ(CaptureAudit(step.field, step.value, step.record, step.table, step.host), "OK");
  const size_t steps = sizeof kRepeatSteps / sizeof kRepeatSteps[0];
  EXPECT_EQ(Move(), std::to_string(steps) + ";0;0;");  // makes the log table
  // One call moves them all; the next finds nothing.
  EXPECT_EQ(Eval("ZQVTest_Drain"), "2;0;0;0;");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), kRepeatLog);
}

// A long history of one field of one record, logged over many calls of a
// few entries each: every check finds the newest value, by host time stamp
// and then the later record, also once a later record holds an older host
// time stamp.
TEST_F(AuditIdle, TheNewestValueWinsOverALongHistory) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(7)"), "OK");
  std::vector<std::string> logged;
  for (int i = 0; i < 150; ++i) {
    logged.push_back("v" + std::to_string(i % 50));
    ASSERT_EQ(CaptureAudit("Name", logged.back(), 1), "OK");
  }
  MoveAll();
  ASSERT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), logged);
  struct stcStep {
    const char* value;
    const char* host;
    bool written;
  };
  const stcStep steps[] = {
      {"v49", "", false},                 // the newest
      {"v48", "", true},                  // the one before it
      {"v48", "", false},                 // now the newest
      {"v49", "1/1/2024 10:00:00", true}, // a day older: written,
      {"v48", "", false},                 // but "v48" stays the newest
      {"v49", "", true},
  };
  for (const stcStep& step : steps) {
    ASSERT_EQ(CaptureAudit("Name", step.value, 1, "Things", step.host), "OK");
    MoveAll();
    if (step.written) logged.push_back(step.value);
    EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), logged) << step.value << " " << step.host;
  }
}

// What another client logs between two moves counts (here written into the
// log directly), and so does the deletion of the newest logged row: each
// check compares with what the log holds then.
TEST_F(AuditIdle, WhatTheLogHoldsBetweenMovesCounts) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(CaptureAudit("Name", "mine", 1), "OK");
  MoveAll();
  const std::vector<std::string> ids = LogRows("Shop", "\"Field ID\", \"Table ID\"");
  ASSERT_EQ(ids.size(), 1u);
  const std::string fieldID = ids[0].substr(0, ids[0].find('|'));
  const std::string tableID = ids[0].substr(ids[0].find('|') + 1);
  stcSqlResult result;
  const stcSqlError inserted = sql.Executor(*files.Find("Shop"))->Execute(
      "insert into \"ZQV Audit Log\" (\"ID\", \"Field ID\", \"Record ID\", \"Table ID\", \"Field Value\", "
      "\"Host Timestamp\") values ('theirs 1', " + fieldID + ", 1, " + tableID +
          ", 'theirs', timestamp '2024-01-02 10:00:00')",
      result);
  ASSERT_FALSE(inserted.Failed()) << inserted.message;
  ASSERT_EQ(CaptureAudit("Name", "mine", 1), "OK");  // the newest is theirs: written
  MoveAll();
  ASSERT_EQ(CaptureAudit("Name", "mine", 1), "OK");  // and now mine: dropped
  MoveAll();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"mine", "theirs", "mine"}));

  // The newest row deleted: "theirs" is the newest again.
  const std::vector<std::string> rows = LogRows("Shop", "rowid");
  const stcBaseTable* log = BaseTable("Shop", "ZQV Audit Log");
  ASSERT_NE(log, nullptr);
  ASSERT_EQ(files.Find("Shop")->DeleteRecord(log->id, std::stol(rows.back())), "");
  ASSERT_EQ(CaptureAudit("Name", "theirs", 1), "OK");  // dropped
  ASSERT_EQ(CaptureAudit("Name", "mine", 1), "OK");    // written
  MoveAll();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"mine", "theirs", "mine"}));
  EXPECT_EQ(LogRows("Shop", "\"ID\"").at(1), "theirs 1");
}

// The newest row a look-up found is kept beside the cache: the next run reads a
// key's history from it on, as the log stands then, and reads it whole only
// when that row is gone. Each case has a key of its own (a record's "Name"):
// the first run logs its values (the last look-up keeps the row that was
// the newest then, the second-newest now), something happens to the log
// between the runs, and the next run's capture is decided. The file
// replaced by an older copy is a third run's, on the global "Setting".
TEST_F(AuditIdle, TheNewestRowKeptInTheCacheServesTheNextRunsAsTheLogStandsThen) {
  // A value with its host time stamp (the hour, on 1/2/2024).
  struct stcValue {
    const char* value;
    int hour;
  };
  struct stcCase {
    const char* name;
    int record;
    std::vector<stcValue> first;
    stcValue theirs;  // logged between the runs by another client with its own cache (none: nullptr)
    bool deleteKept;  // the kept row (the second-newest) deleted between the runs
    stcValue next;
    std::vector<std::string> logged;  // the key's values in the log at the end
    size_t wholeReads;                // of the key's history in the next run
  };
  const stcCase cases[] = {
      // Theirs is the newest: an edit back to this run's last value is logged.
      {"another client logged since", 1, {{"a", 10}, {"b", 11}}, {"c", 12}, false, {"b", 13}, {"a", "b", "c", "b"}, 0},
      // Read whole, "a" is newer than "c" (logged later, an hour older); from
      // the kept row's place on, "c" alone would be found.
      {"the kept row deleted", 2, {{"a", 10}, {"b", 12}, {"c", 9}}, {nullptr, 0}, true, {"a", 13}, {"a", "c"}, 1},
      // Theirs came later with an older time stamp: "b" stays the newest.
      {"a row logged later with an older time stamp", 3, {{"a", 10}, {"b", 12}}, {"c", 9}, false, {"b", 13},
       {"a", "b", "c"}, 0},
  };
  const auto capture = [&](const char* field, int record, const stcValue& value) {
    ASSERT_EQ(CaptureAudit(field, value.value, record, "Things", "1/2/2024 " + std::to_string(value.hour) + ":00:00"),
              "OK");
  };
  // A field's rows in the log ("Setting": of every record): value, rowid
  // and "ID", in log order.
  const auto rows = [&](const std::string& field, int record) {
    std::vector<std::vector<std::string>> found;
    for (const std::string& row : LogRows("Shop", "\"Field Name\", \"Record ID\", \"Field Value\", rowid, \"ID\"")) {
      std::vector<std::string> cells;
      for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1)
        cells.push_back(row.substr(start, (end = row.find('|', start)) - start));
      if (cells[0] == field && (field == "Setting" || cells[1] == std::to_string(record)))
        found.push_back({cells[2], cells[3], cells[4]});
    }
    return found;
  };
  const auto values = [&](const std::string& field, int record) {
    std::vector<std::string> found;
    for (const auto& row : rows(field, record)) found.push_back(row[0]);
    return found;
  };
  const auto logTheirs = [&](const std::string& field, int record, const stcValue& value, const std::string& id) {
    const std::string ids = LogRows("Shop", "\"Field ID\", \"Table ID\"").at(field == "Setting" ? 0 : 1);
    stcSqlResult result;
    const stcSqlError inserted = sql.Executor(*files.Find("Shop"))->Execute(
        "insert into \"ZQV Audit Log\" (\"ID\", \"Field ID\", \"Field Name\", \"Record ID\", \"Table ID\", "
        "\"Field Value\", \"Host Timestamp\") values ('" + id + "', " + ids.substr(0, ids.find('|')) + ", '" + field +
            "', " + std::to_string(record) + ", " + ids.substr(ids.find('|') + 1) + ", '" + value.value +
            "', timestamp '2024-01-02 " + (value.hour < 10 ? "0" : "") + std::to_string(value.hour) + ":00:00')",
        result);
    ASSERT_FALSE(inserted.Failed()) << inserted.message;
  };
  // The look-ups of a history the plug-in sends, and of those the ones that
  // read it whole (not from a kept row on), for a record.
  std::vector<std::string> lookUps;
  sql.SetObserver([&](const std::string&, const std::string& statement) {
    if (statement.find("from \"ZQV Audit Log\" where \"Field ID\" = ") != std::string::npos)
      lookUps.push_back(statement);
  });
  const auto wholeReads = [&](int record) {
    size_t whole = 0;
    const std::string ofRecord = "\"Record ID\" = cast('" + std::to_string(record) + "'";
    for (const std::string& statement : lookUps)
      whole += statement.find("rowid >= ") == std::string::npos &&
               (record == 0 || statement.find(ofRecord) != std::string::npos);
    return whole;
  };
  const auto start = [&]() {
    Start({"DebugLevel=\"Warning\""});
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  };

  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  // The older copy of the file: taken once the global field's first value is
  // logged (and the file holds its identity).
  capture("Setting", 1, {"a", 10});
  MoveAll();
  const std::string path = files.Find("Shop")->Path();
  ASSERT_EQ(files.Close("Shop"), "");
  std::filesystem::copy_file(path, Folder() + "/older.zqvdb");
  ASSERT_EQ(files.Open(path), "");
  Front("Shop");
  ASSERT_EQ(Eval("ZQVTest_LoadModel(1)"), "OK");
  // The values of each case, one of each moved before the next.
  const stcValue settings[] = {{"b", 12}, {"c", 14}};
  for (size_t round = 0; round < 3; ++round) {
    if (round < 2) capture("Setting", 1, settings[round]);
    for (const stcCase& c : cases)
      if (round < c.first.size()) capture("Name", c.record, c.first[round]);
    MoveAll();
  }
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.theirs.value) logTheirs("Name", c.record, c.theirs, std::string("theirs ") + c.name);
    if (c.deleteKept) {
      const auto logged = rows("Name", c.record);
      const stcBaseTable* log = BaseTable("Shop", "ZQV Audit Log");
      ASSERT_NE(log, nullptr);
      ASSERT_EQ(files.Find("Shop")->DeleteRecord(log->id, std::stol(logged.at(logged.size() - 2)[1])), "");
    }
  }
  const auto newer = rows("Setting", 1);
  ASSERT_EQ(newer.size(), 3u);

  ASSERT_EQ(driver.Shutdown(), "");
  start();
  lookUps.clear();
  for (const stcCase& c : cases) capture("Name", c.record, c.next);
  MoveAll();
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(values("Name", c.record), c.logged);
    EXPECT_EQ(wholeReads(c.record), c.wholeReads);
  }
  // One look-up each, and one more where the kept row was gone.
  EXPECT_EQ(lookUps.size(), 4u);

  // The file replaced by its older copy, whose log holds the global field's
  // first value alone; another client logs a value an hour older than it,
  // which takes the record ID of the row kept for the field in the newer
  // file. The kept row's "ID" tells them apart: the history is read whole,
  // and a capture of the older copy's newest value is dropped.
  ASSERT_EQ(driver.Shutdown(), "");
  ASSERT_EQ(files.Close("Shop"), "");
  std::filesystem::remove(path);
  std::filesystem::rename(Folder() + "/older.zqvdb", path);
  ASSERT_EQ(files.Open(path), "");
  Front("Shop");
  start();
  logTheirs("Setting", 1, {"x", 9}, "theirs in the older copy");
  const auto older = rows("Setting", 1);
  ASSERT_EQ(older.size(), 2u);
  ASSERT_EQ(older[1][1], newer[1][1]);
  lookUps.clear();
  capture("Setting", 1, {"a", 15});
  // The kept rows are bounded: one written 50,000 writes before the next
  // one stays, those older go.
  const std::string far = "INSERT INTO \"ZQV Newest Logged\" (rowid, \"File Name\", \"File Path\", \"File ID\", "
                          "\"Repeat Key\", \"Log Record\", \"Log ID\") VALUES (100000, 'Other', '', '', 'k', 1, 'x')";
  const char* places = "ZQVTest_NewestSQL";
  ASSERT_EQ(CacheRows(far, places), std::vector<std::string>{});
  ASSERT_GT(std::stoi(CacheRows("SELECT count(*) FROM \"ZQV Newest Logged\"", places).at(0)), 2);
  MoveAll();
  EXPECT_EQ(values("Setting", 1), (std::vector<std::string>{"a", "x"}));
  EXPECT_EQ(wholeReads(0), 1u);
  EXPECT_EQ(CacheRows("SELECT rowid, \"File Name\" FROM \"ZQV Newest Logged\" ORDER BY rowid", places),
            (std::vector<std::string>{"100000|Other", "100001|Shop"}));
  // A place written again while its row is the newest keeps its row ID: the
  // row is written where it lies, its page neither freed nor taken anew.
  const auto shopPlace = [&] {
    return CacheRows("SELECT rowid, \"Log Record\" FROM \"ZQV Newest Logged\" WHERE \"File Name\"='Shop'", places);
  };
  const std::vector<std::string> placeBefore = shopPlace();
  for (const stcValue& value : {stcValue{"b", 16}, stcValue{"c", 17}}) {
    capture("Setting", 1, value);
    MoveAll();
  }
  EXPECT_EQ(values("Setting", 1), (std::vector<std::string>{"a", "x", "b", "c"}));
  EXPECT_EQ(placeBefore, std::vector<std::string>{"100001|1"});
  EXPECT_EQ(shopPlace(), std::vector<std::string>{"100001|3"});
  // The cache itself holds no places: its opening never reads them.
  EXPECT_EQ(CacheRows("SELECT count(*) FROM sqlite_master WHERE name='ZQV Newest Logged'"),
            std::vector<std::string>{"0"});
  sql.SetObserver(nullptr);
}

// ---- Deletions ----

TEST_F(AuditIdle, ADeletionIsLoggedOnlyWhenTheRecordIsGone) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  const stcBaseTable* things = BaseTable("Shop", "Things");
  ASSERT_NE(things, nullptr);
  ASSERT_EQ(files.Find("Shop")->DeleteRecord(things->id, 2), "");
  ASSERT_EQ(Eval("ZQVTest_CaptureDelete(\"Things\";2)"), "OK");
  EXPECT_EQ(MoveAll(), "1 1 0");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Action"), std::vector<std::string>{"Deleted"});
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Name"), std::vector<std::string>{""});

  // Still there: the entry waits, access entries move meanwhile, and it is
  // dropped a minute later.
  ASSERT_EQ(Eval("ZQVTest_CaptureDelete(\"Things\";1)"), "OK");
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Things\";\"seen\")"), "OK");
  EXPECT_EQ(Move(), "2;0;0;");  // makes the access log table
  EXPECT_EQ(Move(), "2;1;0;");  // the deletion waits; the access entry moves
  EXPECT_EQ(Move(), "0;0;0;");  // nothing may move while the deletion waits
  ASSERT_EQ(Eval("ZQVTest_ShiftClock(61)"), "OK");
  EXPECT_EQ(Move(), "1;1;0;");
  EXPECT_EQ(Move(), "0;0;0;");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Action").size(), 1u);

  // A drain drops it at once.
  ASSERT_EQ(Eval("ZQVTest_CaptureDelete(\"Things\";3)"), "OK");
  EXPECT_EQ(Eval("ZQVTest_Drain"), "2;0;0;0;");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Action").size(), 1u);
}

// Once nothing is left to move, an idle call names the file and its path and
// asks the host nothing more: not after a deletion that waited for its record
// and was dropped, nor after entries that moved.
TEST_F(AuditIdle, AnIdleCallWithNothingToMoveAsksTheHostNothing) {
  Start({"DebugLevel=\"Info\""});
  OpenShop();
  ASSERT_EQ(CaptureAudit("Name", "changed", 1), "OK");
  ASSERT_EQ(Eval("ZQVTest_CaptureDelete(\"Things\";2)"), "OK");  // the record stays
  MoveAll();
  ASSERT_EQ(Eval("ZQVTest_ShiftClock(61)"), "OK");
  EXPECT_EQ(MoveAll(), "1 0");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), std::vector<std::string>{"changed"});
  const size_t before = DebugLog().size();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Move(), "0;0;0;");
  const std::string quiet = DebugLog().substr(before);
  EXPECT_EQ(Count(quiet, "SQL (first 100 chars): "), 0u) << quiet;
}

// ---- Failures ----

TEST_F(AuditIdle, ARefusedRowIsSetAsideAndTheOthersMove) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(CaptureAudit("Name", "a", 1), "OK");
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Things\";\"seen\")"), "OK");
  ASSERT_EQ(Move(), "2;0;0;");  // the audit log table
  const stcBaseTable* log = BaseTable("Shop", "ZQV Audit Log");
  ASSERT_NE(log, nullptr);
  ExecIn(files.Find("Shop")->Path(), "CREATE TRIGGER refuse BEFORE INSERT ON \"" + log->dataTable +
                                         "\" BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  for (int i = 0; i < 3; ++i) {
    const std::string report = Move();
    EXPECT_EQ(report.substr(0, 4), "2;0;") << report;
    EXPECT_NE(report.find("Error adding record: "), std::string::npos) << report;
  }
  // Set aside: no longer counted, and the access entry moves.
  EXPECT_EQ(MoveAll(), "1 1 0");
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "Notes"), std::vector<std::string>{"seen"});
  EXPECT_EQ(Eval("ZQVTest_Drain"), "1;0;0;1;");
  EXPECT_EQ(Count(DebugLog(), "failed 3 times and is set aside"), 1u) << DebugLog();
  // Never deleted: it is still in the cache.
  EXPECT_EQ(CacheRows("SELECT count(*) FROM \"ZQV Audit Log\""), std::vector<std::string>{"1"});
}

// The record is written but the row cannot be removed: the next call finds
// the record by the row's claim and only removes the row.
TEST_F(AuditIdle, ABlockedRemovalWritesNoDuplicate) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_CaptureAccess(\"Things\";\"once\")"), "OK");
  ASSERT_EQ(Move(), "1;0;0;");
  EXPECT_EQ(CacheRows("CREATE TRIGGER hold BEFORE DELETE ON \"ZQV Access Log\" BEGIN SELECT RAISE(ABORT, 'held'); END;"),
            std::vector<std::string>{});
  const std::string blocked = Move();
  EXPECT_NE(blocked.find("Could not remove the cached entry"), std::string::npos) << blocked;
  EXPECT_EQ(CacheRows("DROP TRIGGER hold;"), std::vector<std::string>{});
  EXPECT_EQ(MoveAll(), "1 0");
  EXPECT_EQ(Column("Shop", "ZQV Access Log", "Notes"), std::vector<std::string>{"once"});
}

// An occurrence renamed after the capture: its entries are found by the
// occurrence's ID, and the deletion test asks for the record under the new
// name. The log keeps the name the entry was captured under.
TEST_F(AuditIdle, ARenamedOccurrenceIsFoundByItsID) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  clsDatabaseFile* shop = files.Find("Shop");
  const stcBaseTable* things = BaseTable("Shop", "Things");
  ASSERT_NE(things, nullptr);
  ASSERT_EQ(CaptureAudit("Name", "renamed", 1, "Things Too"), "OK");
  ASSERT_EQ(shop->DeleteRecord(things->id, 2), "");
  ASSERT_EQ(Eval("ZQVTest_CaptureDelete(\"Things Too\";2)"), "OK");
  const stcOccurrence* occurrence = shop->Catalogue().FindOccurrence("Things Too");
  ASSERT_NE(occurrence, nullptr);
  const long occurrenceID = occurrence->id;
  ASSERT_EQ(shop->RenameOccurrence(occurrenceID, "Stuff"), "");
  ASSERT_EQ(shop->RenameOccurrence(occurrenceID, "Things"), "A table occurrence named \"Things\" already exists.");
  ASSERT_EQ(Eval("ZQVTest_LoadModel(1)"), "OK");
  // One batch per call, whatever the time budget: the calls' answers do not
  // depend on how fast the disk is.
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
  EXPECT_EQ(MoveAll(), "2 2 1 0");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"renamed", ""}));
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Action"), (std::vector<std::string>{"Modified", "Deleted"}));
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Table Name"), (std::vector<std::string>{"Things Too", "Things Too"}));
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Table ID"),
            (std::vector<std::string>{std::to_string(occurrenceID), std::to_string(occurrenceID)}));
}

}  // namespace
