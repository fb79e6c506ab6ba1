// RollBack through the test build: log rows are put into "ZQV Audit Log"
// with the host's SQL, as the mover leaves them; the function then writes a
// logged change back, or re-creates a deleted record with its newest values
// and copies its history. The capture functions are not used: a trigger on
// the host's connection reports each write of a "People" record to the test,
// which reads the file's "SuspendRecord" at that moment. The last tests
// audit a file as a user's does, and roll its log back from a layout of
// another table.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

using tRow = std::vector<std::string>;
using tValues = std::vector<std::pair<std::string, std::string>>;

const char kNoAuditID[] =
    "ERROR: RollBack: You must specify the value of the ID field from the ZQV Audit Log for the data you want to "
    "roll back ('AuditID' parameter).";
const char kRecordGone[] =
    "ERROR: RollBack: The original record no longer exists. First, Roll Back the original record, then Roll Back "
    "this data.";
const char kBadRecordID[] = "ERROR: RollBack: Could not extract Original Record ID.";
const char kUndeleteMark[] =
    "ERROR: RollBack: This entry marks a Deletion that was Rolled Back (the record was restored as Record ID 3); it "
    "holds no value to Roll Back.";
const char kSuccess[] = "Success.";

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

using e2e::SqlText;

class RollBack : public e2e::AuditTestHost {
 protected:
  // "Shop": "People" (every kind of field, the two audit fields) with a
  // second occurrence "People Too" and three records, "Things", and the
  // audit log with its standard fields ("Record ID" of the given type).
  void OpenShop(enumValueType recordIDType = kValueNumber) {
    OpenFile("Shop", [recordIDType](clsFileBuilder& b) {
      stcFieldDef stamp;
      stamp.name = "ZQV Audit Timestamp";
      stamp.type = kValueTimestamp;
      stamp.autoEnter = kAutoEnterModificationTimestamp;
      b.Table("People")
          .Field("Name", kValueText)
          .Field("Salary", kValueNumber)
          .Field("Born", kValueDate)
          .Field("Start", kValueTime)
          .Field("Seen", kValueTimestamp)
          .Field("Note", kValueText)
          .Global("Setting", kValueText)
          .Field("Photo", kValueContainer)
          .Calculation("Label", kValueText, "Name")
          .Field(stamp)
          .Field("ZQV Audit Trigger", kValueText);
      b.Occurrence("People Too", "People");
      b.Record({{"Name", "Ann"}, {"Salary", "100"}, {"Setting", "G"}})
          .Record({{"Name", "Bob"}, {"Salary", "150"}})
          .Record({{"Name", "Cy"}});
      b.Table("Things").Field("Name", kValueText);
      AddAuditLog(b, recordIDType);
    });
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  }

  // The audit log with its standard fields ("Record ID" of the given type).
  static void AddAuditLog(clsFileBuilder& b, enumValueType recordIDType = kValueNumber) {
    b.Table("ZQV Audit Log")
        .Field("ID", kValueText)
        .Field("Local Timestamp", kValueTimestamp)
        .Field("Host Timestamp", kValueTimestamp);
    for (const char* name : {"User Name", "Account Name", "Privilege Set", "Action", "Field Name"})
      b.Field(name, kValueText);
    b.Field("Field ID", kValueNumber).Field("Field Type", kValueText).Field("Field Value", kValueText);
    b.Field("Record ID", recordIDType).Field("File Name", kValueText).Field("Table Name", kValueText);
    b.Field("Table ID", kValueNumber).Field("Layout Name", kValueText).Field("Layout ID", kValueNumber);
    b.Field("Machine Address", kValueText);
  }

  clsDatabaseFile* Shop() { return files.Find("Shop"); }

  std::string TableID(const std::string& occurrence) {
    const stcOccurrence* found = Shop()->Catalogue().FindOccurrence(occurrence);
    return found ? std::to_string(found->id) : "(none)";
  }

  std::string FieldID(const std::string& field) {
    for (const stcField& f : BaseTable("Shop", "People")->fields)
      if (f.name == field) return std::to_string(f.id);
    return "(none)";
  }

  std::vector<tRow> Query(const std::string& statement) {
    stcSqlResult result;
    const stcSqlError error = sql.Executor(*Shop())->Execute(statement, result);
    EXPECT_FALSE(error.Failed()) << statement << ": " << error.message;
    std::vector<tRow> rows;
    for (const auto& row : result.rows) {
      rows.emplace_back();
      for (const stcSqlCell& cell : row) rows.back().push_back(cell.text);
    }
    return rows;
  }

  // One field of a record of "People", as the host's SQL answers it.
  std::string Value(int64_t record, const std::string& field) {
    const std::vector<tRow> rows =
        Query("select \"" + field + "\" from \"People\" where rowid = " + std::to_string(record));
    return rows.empty() ? "(no record)" : rows[0][0];
  }

  // A row of the log, written through the host's SQL.
  void Log(const tValues& values) {
    std::string names, literals;
    for (const auto& value : values) {
      names += (names.empty() ? "\"" : ", \"") + value.first + "\"";
      literals += (literals.empty() ? "" : ", ") + SqlText(value.second);
    }
    Query("insert into \"ZQV Audit Log\" (" + names + ") values (" + literals + ")");
  }

  // A logged field value as the mover writes it.
  void LogChange(const std::string& id, const std::string& action, const std::string& occurrence,
                 const std::string& field, const std::string& value, const std::string& record,
                 const std::string& hostStamp = "2024-01-01 09:00:00",
                 const std::string& localStamp = "2024-01-01 09:00:00") {
    Log({{"ID", id},
         {"Local Timestamp", localStamp},
         {"Host Timestamp", hostStamp},
         {"Action", action},
         {"Field Name", field},
         {"Field ID", field.empty() ? "" : FieldID(field)},
         {"Field Value", value},
         {"Record ID", record},
         {"Table Name", occurrence},
         {"Table ID", TableID(occurrence)}});
  }

  std::string RollBackOf(const std::string& id) { return Eval("ZQVAudit_RollBack(" + Quoted(id) + ")"); }

  // The file's "SuspendRecord" as the state object holds it.
  std::string Suspend() {
    const std::string branch = Eval("ZQVTest_Branch");
    const std::string key = "\nSuspendRecord = ";
    const size_t at = branch.find(key);
    return at == std::string::npos ? "(none: " + branch.substr(0, 40) + ")"
                                   : branch.substr(at + key.size(), branch.find('\n', at + 1) - at - key.size());
  }

  // From now on every write of a "People" record reports "SuspendRecord" as
  // it stands during the write; the first write runs `during` before (if
  // given). The host's own connection calls back into the test from a
  // trigger of its own, so the plug-in is asked while its call is running.
  void WatchWrites(std::function<void()> during = nullptr) {
    m_udtSeen.clear();
    m_fncDuring = std::move(during);
    ASSERT_EQ(Shop()->Db().CreateFunction("zqv_test_write", 0,
                                          [this](const std::vector<XSqliteDb::stcValue>&, XSqliteDb::stcValue*) {
                                            if (m_fncDuring) {
                                              const std::function<void()> once = std::move(m_fncDuring);
                                              m_fncDuring = nullptr;
                                              once();
                                            }
                                            m_udtSeen.push_back(Suspend());
                                            return std::string();
                                          }),
              "");
    const std::string table = XSqliteDb::QuoteName(BaseTable("Shop", "People")->dataTable);
    for (const char* event : {"INSERT", "UPDATE"})
      ASSERT_EQ(Shop()->Db().Exec(std::string("CREATE TEMP TRIGGER watch_") + event + " AFTER " + event +
                                  " ON main." + table + " BEGIN SELECT zqv_test_write(); END;"),
                "");
  }
  // What the writes saw since WatchWrites; the watch ends.
  std::vector<std::string> StopWatching() {
    for (const char* event : {"INSERT", "UPDATE"})
      EXPECT_EQ(Shop()->Db().Exec(std::string("DROP TRIGGER temp.watch_") + event + ";"), "");
    return m_udtSeen;
  }

  void ExecInShop(const std::string& statement) {
    XSqliteDb db;
    ASSERT_EQ(db.Open(Shop()->Path(), false), "");
    ASSERT_EQ(db.Exec(statement), "");
  }

  // The records of "People" by record ID, with their names.
  std::vector<tRow> People() { return Query("select rowid, \"Name\" from \"People\" order by rowid"); }

 private:
  std::vector<std::string> m_udtSeen;
  std::function<void()> m_fncDuring;
};

// ---- Answers ----

TEST_F(RollBack, AnswersForWhatCannotBeRolledBack) {
  Start({"DebugLevel=\"Warning\""});
  OpenFile("Bare", [](clsFileBuilder& b) { b.Table("People").Field("Name", kValueText); });
  EXPECT_EQ(RollBackOf("x"),
            "ERROR: RollBack: The ZQV Audit Log table does not exist; there is no audit trail data to Roll Back.");

  OpenShop();
  LogChange("dup", "Change", "People", "Name", "First", "1");
  LogChange("dup", "Change", "People", "Name", "Second", "1");
  LogChange("gone-occurrence", "Change", "People", "Name", "x", "1");
  Query("update \"ZQV Audit Log\" set \"Table ID\" = 999999 where \"ID\" = 'gone-occurrence'");
  LogChange("gone-field", "Change", "People", "Name", "x", "1");
  Query("update \"ZQV Audit Log\" set \"Field ID\" = 999999 where \"ID\" = 'gone-field'");
  LogChange("no-field-id", "Change", "People", "", "x", "1");
  LogChange("gone-record", "Change", "People", "Name", "x", "2");
  ASSERT_EQ(Shop()->DeleteRecord(BaseTable("Shop", "People")->id, 2), "");
  LogChange("no-table-id", "Change", "People", "Name", "x", "1");
  Query("update \"ZQV Audit Log\" set \"Table ID\" = '' where \"ID\" = 'no-table-id'");
  LogChange("no-action", "", "People", "Name", "x", "1");
  LogChange("record-0", "Change", "People", "Name", "x", "0");
  LogChange("record-minus", "Change", "People", "Name", "x", "-3");
  LogChange("record-none", "Change", "People", "Name", "x", "");
  LogChange("delete-0", "Delete", "People", "", "", "0");
  // Marks of deletions rolled back (any case), of a record that still exists:
  // nothing of them is written back.
  LogChange("mark", "Undelete", "People", "", "3", "1");
  LogChange("mark-case", " undelete ", "People", "", "3", "1");
  LogChange("mark-bad", "Undelete", "People", "", "x", "1");
  LogChange("lost", "Change Lost", "People", "ZQV Audit Trigger", "ERROR: Record: x\r(noticed y)", "1");
  LogChange("container", "Change", "People", "Photo", "portrait.png", "1");

  const struct {
    const char* id;
    std::string answer;
  } cases[] = {
      {"", kNoAuditID},
      {"  ", kNoAuditID},
      {"unknown", "ERROR: RollBack: Could not locate Audit Record: "},
      {"dup", kSuccess},  // the first record found
      {"gone-occurrence", "ERROR: RollBack: The Original Table Occurrence for the Roll Back data no longer exists."},
      {"gone-field", "ERROR: RollBack: The Original Field for the Roll Back data no longer exists."},
      {"no-field-id", "ERROR: RollBack: Could not extract Original Field ID."},
      {"gone-record", kRecordGone},
      {"no-table-id", "ERROR: RollBack: Could not extract Original Table Occurrence ID."},
      {"no-action", "ERROR: RollBack: Could not extract Original Action."},
      {"record-0", kBadRecordID},
      {"record-minus", kBadRecordID},
      {"record-none", kBadRecordID},
      {"delete-0", kBadRecordID},
      {"mark", kUndeleteMark},
      {"mark-case", kUndeleteMark},
      {"mark-bad", "ERROR: RollBack: This entry marks a Deletion that was Rolled Back; it holds no value to Roll Back."},
      {"lost", "ERROR: RollBack: This entry tells of a change that was lost; it holds no value to Roll Back."},
      {"container",
       "ERROR: RollBack: \"Photo\" is a container field; the log holds only its text, so its data cannot be Rolled "
       "Back."},
  };
  for (const auto& c : cases) EXPECT_EQ(RollBackOf(c.id), c.answer) << c.id;
  EXPECT_EQ(Value(1, "Name"), "First");
  EXPECT_EQ(Value(1, "Photo"), "");
  // Nothing else was written: no record made, no other name changed.
  EXPECT_EQ(People(), (std::vector<tRow>{{"1", "First"}, {"3", "Cy"}}));
  EXPECT_EQ(Suspend(), "0");
}

// A record ID the log holds as a text that is not a whole number.
TEST_F(RollBack, ARecordIDMustBeAWholeNumber) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop(kValueText);
  for (const char* id : {"abc", "1.5", "1 2", "0x1"}) {
    LogChange(id, "Change", "People", "Name", "x", id);
    EXPECT_EQ(RollBackOf(id), kBadRecordID) << id;
  }
  EXPECT_EQ(People(), (std::vector<tRow>{{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}}));
}

// ---- Changes ----

// Each logged value goes back into its one field as the value of that field's
// type; quotes in it are data, never SQL.
TEST_F(RollBack, AChangeWritesTheLoggedValueBack) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";1)"), "OK");
  const struct {
    const char* field;
    std::string value;
  } cases[] = {
      {"Name", "O'Brien"},
      {"Name", "x', \"Salary\"='1"},
      {"Note", "say \"hi\"\rbye"},
      {"Note", "\"quoted\""},
      {"Salary", "1234.5"},
      {"Born", "2024-02-29"},
      {"Start", "13:45:00"},
      {"Seen", "2024-02-29 13:45:00"},
      {"Name", ""},
      {"Salary", ""},
      {"Seen", ""},
  };
  WatchWrites();
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "change-" + std::to_string(++n);
    LogChange(id, "Change", "People", c.field, c.value, "1");
    EXPECT_EQ(RollBackOf(id), kSuccess) << c.field << " " << c.value;
    EXPECT_EQ(Value(1, c.field), c.value) << c.field;
    if (n == 2) {
      EXPECT_EQ(Value(1, "Salary"), "100");
    }
  }
  const std::vector<std::string> seen = StopWatching();
  // Only record 1 was written, and the change never touched the flag.
  EXPECT_EQ(People(), (std::vector<tRow>{{"1", ""}, {"2", "Bob"}, {"3", "Cy"}}));
  EXPECT_EQ(seen, std::vector<std::string>(std::size(cases), "1"));
  EXPECT_EQ(Suspend(), "1");
}

TEST_F(RollBack, AChangeUnderASecondOccurrenceAndAHostRefusal) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  LogChange("too", "Change", "People Too", "Name", "Anne", "1");
  EXPECT_EQ(RollBackOf("too"), kSuccess);
  EXPECT_EQ(Value(1, "Name"), "Anne");
  // A value the field's type cannot take: the host's error ends the answer.
  LogChange("bad", "Change", "People", "Born", "not a date", "1");
  const std::string answer = RollBackOf("bad");
  EXPECT_EQ(answer.rfind("ERROR: RollBack: Could not Roll Back Data; Error Updating Record: ", 0), 0u) << answer;
  // A calculation holds no value of its own.
  LogChange("calc", "Change", "People", "Label", "x", "1");
  EXPECT_EQ(RollBackOf("calc").rfind("ERROR: RollBack: Could not Roll Back Data; ", 0), 0u);
  EXPECT_EQ(Value(1, "Born"), "");
}

// ---- Deletions ----

class RollBackDeletion : public RollBack {
 protected:
  // Record 2's history: a first audit under "People", changes under "People
  // Too" (two of one field in one second), fields that are not restored, a
  // change without a local time stamp, then its deletion; and entries of
  // other records and another table, which are not its history.
  void LogHistory() {
    const std::string t1 = "2024-01-01 09:00:00", t2 = "2024-01-02 10:00:00", t3 = "2024-01-03 11:00:00";
    LogChange("i-name", "Init", "People", "Name", "Bob", "2", t1);
    LogChange("i-salary", "Init", "People", "Salary", "100", "2", t1);
    LogChange("i-born", "Init", "People", "Born", "1990-05-06", "2", t1);
    LogChange("i-note", "Init", "People", "Note", "n1", "2", t1);
    LogChange("c-name", "Change", "People Too", "Name", "Robert", "2", t2);
    LogChange("c-start", "Change", "People Too", "Start", "08:30:00", "2", t2);
    LogChange("c-salary-1", "Change", "People Too", "Salary", "200", "2", t2);
    LogChange("c-salary-2", "Change", "People Too", "Salary", "300", "2", t2);
    LogChange("c-setting", "Change", "People", "Setting", "logged global", "2", t2);
    LogChange("c-label", "Change", "People", "Label", "logged calc", "2", t2);
    LogChange("c-photo", "Change", "People", "Photo", "photo.jpg", "2", t2);
    LogChange("c-stamp", "Change", "People", "ZQV Audit Timestamp", t2, "2", t2);
    LogChange("c-trigger", "Change", "People", "ZQV Audit Trigger", "Last Audit Timestamp: x", "2", t2);
    LogChange("c-note", "Change", "People", "Note", "say \"hi\"\rbye", "2", t3, "");
    LogChange("other-record", "Change", "People", "Name", "Zed", "3", t3);
    LogChange("other-table", "Change", "Things", "Name", "Wrong", "2", t3);
    LogChange("delete-2", "Delete", "People Too", "", "", "2", "2024-01-04 12:00:00");
    ASSERT_EQ(Shop()->DeleteRecord(BaseTable("Shop", "People")->id, 2), "");
  }

  std::vector<tRow> LogOf(int64_t record) {
    return Query(
        "select \"ID\", \"Action\", \"Field Name\", \"Field Value\", \"Local Timestamp\", \"Host Timestamp\", "
        "\"Table ID\" from \"ZQV Audit Log\" where \"Record ID\" = " +
        std::to_string(record) + " order by rowid");
  }
};

TEST_F(RollBackDeletion, TheRecordComesBackWithItsNewestValuesAndItsHistory) {
  Start({"DebugLevel=\"Info\""});
  OpenShop();
  LogHistory();
  const std::vector<tRow> before = LogOf(2);
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";1)"), "OK");
  WatchWrites();
  EXPECT_EQ(RollBackOf("delete-2"), kSuccess);
  const std::vector<std::string> seen = StopWatching();

  // Made anew in the occurrence the deletion was logged under, with a new
  // record ID, while Record was held quiet.
  EXPECT_EQ(People(), (std::vector<tRow>{{"1", "Ann"}, {"3", "Cy"}, {"4", "Robert"}}));
  EXPECT_NE(DebugLog().find("insert into \"People Too\""), std::string::npos);
  EXPECT_EQ(seen, (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(Suspend(), "1");

  // The newest value of each field; the trigger empty; the global, the
  // calculation, the container and the audit time stamp not written.
  const std::pair<const char*, std::string> expected[] = {
      {"Name", "Robert"},     {"Salary", "300"},        {"Born", "1990-05-06"}, {"Start", "08:30:00"},
      {"Note", "say \"hi\"\rbye"}, {"Seen", ""},        {"Setting", "G"},       {"Photo", ""},
      {"ZQV Audit Trigger", ""},
  };
  for (const auto& e : expected) EXPECT_EQ(Value(4, e.first), e.second) << e.first;
  EXPECT_NE(Value(4, "ZQV Audit Timestamp"), "2024-01-02 10:00:00");
  EXPECT_EQ(Value(1, "Setting"), "G");
  const std::string log = DebugLog();
  for (const char* field : {"Setting", "Label", "Photo", "ZQV Audit Timestamp"})
    EXPECT_NE(log.find(std::string("DoRollBack: The logged value of \"") + field + "\" is not restored"),
              std::string::npos)
        << field;

  // The history of the old record stays; the changes and first audits are
  // copied to the new one, each with a new ID; the deletion is not.
  // The old record gains one entry, the deletion's mark: under the table ID
  // the deletion was logged with, the new record's ID as its value.
  std::vector<tRow> old = LogOf(2);
  ASSERT_EQ(old.size(), before.size() + 1);
  const tRow mark = old.back();
  old.pop_back();
  EXPECT_EQ(old, before);
  EXPECT_EQ(mark[1], "Undelete");
  EXPECT_EQ(mark[3], "4");
  EXPECT_EQ(mark[6], TableID("People Too"));
  EXPECT_FALSE(mark[5].empty());
  const std::vector<tRow> copies = LogOf(4);
  ASSERT_EQ(copies.size(), 14u);
  std::set<std::string> ids;
  for (const tRow& row : before) ids.insert(row[0]);
  for (const tRow& row : copies) {
    EXPECT_TRUE(ids.insert(row[0]).second) << row[0];
    EXPECT_NE(row[1], "Delete");
  }
  EXPECT_EQ(Query("select \"ID\" from \"ZQV Audit Log\" where \"ID\" = 'delete-2'").size(), 1u);
  // Each copy keeps its own values: the note's text exactly, its empty local
  // time stamp empty, its occurrence.
  const tRow* note = nullptr;
  for (const tRow& row : copies) {
    if (row[2] == "Note" && row[3] != "n1") note = &row;
  }
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(*note, (tRow{(*note)[0], "Change", "Note", "say \"hi\"\rbye", "", "2024-01-03 11:00:00",
                         TableID("People")}));
  // They are added in the order they were logged, so that the later of two
  // entries of one second stays the newer.
  std::vector<std::string> loggedValues, copiedValues;
  for (const tRow& row : before)
    if (row[1] != "Delete" && row[6] != TableID("Things")) loggedValues.push_back(row[3]);
  for (const tRow& row : copies) copiedValues.push_back(row[3]);
  EXPECT_EQ(copiedValues, loggedValues);

  // The copied history belongs to the new record: a copied first audit rolls
  // back into it, while the old record's entries name a record that is gone.
  std::string copiedInit;
  for (const tRow& row : copies)
    if (row[1] == "Init" && row[2] == "Name") copiedInit = row[0];
  EXPECT_EQ(RollBackOf(copiedInit), kSuccess);
  EXPECT_EQ(Value(4, "Name"), "Bob");
  EXPECT_EQ(RollBackOf("i-name"), kRecordGone);

  // The same deletion again: refused by its mark, and nothing changes; nor
  // when the mark itself is rolled back.
  const size_t logRows = Query("select \"ID\" from \"ZQV Audit Log\"").size();
  EXPECT_EQ(RollBackOf("delete-2"),
            "ERROR: RollBack: This Deletion was already Rolled Back; the record was restored as Record ID 4.");
  EXPECT_EQ(RollBackOf(mark[0]),
            "ERROR: RollBack: This entry marks a Deletion that was Rolled Back (the record was restored as Record ID "
            "4); it holds no value to Roll Back.");
  EXPECT_EQ(People(), (std::vector<tRow>{{"1", "Ann"}, {"3", "Cy"}, {"4", "Bob"}}));
  EXPECT_EQ(Query("select \"ID\" from \"ZQV Audit Log\"").size(), logRows);
}

// Without changes or first audits the record comes back with its trigger
// field empty, and nothing is copied but the deletion's mark.
TEST_F(RollBackDeletion, ADeletionWithoutHistory) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  LogChange("delete-3", "Delete", "People", "", "", "3");
  ASSERT_EQ(Shop()->DeleteRecord(BaseTable("Shop", "People")->id, 3), "");
  EXPECT_EQ(RollBackOf("delete-3"), kSuccess);
  EXPECT_EQ(People(), (std::vector<tRow>{{"1", "Ann"}, {"2", "Bob"}, {"4", ""}}));
  EXPECT_EQ(Value(4, "ZQV Audit Trigger"), "");
  EXPECT_EQ(Query("select \"Action\", \"Field Value\", \"Record ID\" from \"ZQV Audit Log\" order by rowid"),
            (std::vector<tRow>{{"Delete", "", "3"}, {"Undelete", "4", "3"}}));
  EXPECT_EQ(Suspend(), "0");
}

// A failure after the record was made anew leaves the record with its
// marker and puts the flag back; so does a failure before it.
TEST_F(RollBackDeletion, FailuresLeaveTheMarkerAndRestoreTheFlag) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  LogHistory();
  LogChange("delete-0", "Delete", "People", "", "", "0");
  // Marks of deletions rolled back (any case), of a record that still exists:
  // nothing of them is written back.
  LogChange("mark", "Undelete", "People", "", "3", "1");
  LogChange("mark-case", " undelete ", "People", "", "3", "1");
  LogChange("mark-bad", "Undelete", "People", "", "x", "1");
  const std::string people = BaseTable("Shop", "People")->dataTable;
  const std::string log = BaseTable("Shop", "ZQV Audit Log")->dataTable;
  ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";3)"), "OK");
  const size_t logRows = Query("select \"ID\" from \"ZQV Audit Log\"").size();

  // Before the record is made.
  EXPECT_EQ(RollBackOf("delete-0"), kBadRecordID);
  EXPECT_EQ(People().size(), 2u);
  EXPECT_EQ(Suspend(), "3");

  // The values cannot be written.
  ExecInShop("CREATE TRIGGER refuse BEFORE UPDATE ON \"" + people + "\" BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  std::string answer = RollBackOf("delete-2");
  EXPECT_EQ(answer.rfind("ERROR: RollBack: Could not restore record values: Error Updating Record: ", 0), 0u)
      << answer;
  EXPECT_EQ(Suspend(), "3");
  ASSERT_EQ(People().size(), 3u);
  EXPECT_EQ(Value(4, "ZQV Audit Trigger").rfind("ERROR: Undeleted Record.  UniqueID: ", 0), 0u);
  EXPECT_EQ(Value(4, "Name"), "");
  EXPECT_EQ(Query("select \"ID\" from \"ZQV Audit Log\"").size(), logRows);
  ExecInShop("DROP TRIGGER refuse;");

  // The history cannot be copied: the record has its values.
  ExecInShop("CREATE TRIGGER refuse BEFORE INSERT ON \"" + log + "\" BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  answer = RollBackOf("delete-2");
  EXPECT_EQ(answer.rfind("ERROR: RollBack: Could not add history records for new record: Error Adding Records: ",
                         0),
            0u)
      << answer;
  EXPECT_EQ(Suspend(), "3");
  EXPECT_EQ(Value(5, "Name"), "Robert");
  EXPECT_EQ(Value(5, "ZQV Audit Trigger"), "");
  EXPECT_EQ(Query("select \"ID\" from \"ZQV Audit Log\"").size(), logRows);
}

// The flag is put back into the file's branch as it stands at the end: one
// rebuilt while the record is written, or one dropped by a deferred change
// of the log table (which the next load of the model would otherwise give
// the held value).
TEST_F(RollBackDeletion, TheFlagIsRestoredIntoABranchRebuiltOrDropped) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  LogHistory();
  LogChange("delete-1", "Delete", "People", "", "", "1");
  ASSERT_EQ(Shop()->DeleteRecord(BaseTable("Shop", "People")->id, 1), "");
  const struct {
    const char* id;
    const char* during;  // evaluated at the first write of the record
    const char* first;   // the flag that write then sees
    int64_t record;      // the record made anew
  } cases[] = {
      {"delete-2", "ZQVTest_LoadModel(1)", "0", 4},
      {"delete-1", "ZQVTest_SetupTable(\"audit\";0;\"Extra=x\")", "(none: (not loaded))", 5},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_SetFlag(\"SuspendRecord\";1)"), "OK");
    WatchWrites([this, &c]() { Eval(c.during); });
    EXPECT_EQ(RollBackOf(c.id), kSuccess) << c.during;
    const std::vector<std::string> seen = StopWatching();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), c.first);
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    EXPECT_EQ(Suspend(), "1") << c.during;
    EXPECT_EQ(Value(c.record, "ZQV Audit Trigger"), "") << c.during;
  }
  EXPECT_EQ(Value(4, "Name"), "Robert");
}

// Every find RollBack makes in the log goes through an index of the host,
// whatever the log holds: the entry by its ID, the deleted record's history
// and the marks of its earlier roll-backs.
TEST_F(RollBackDeletion, FindsInTheLogUseTheHostsIndexes) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  LogHistory();
  const std::string log = BaseTable("Shop", "ZQV Audit Log")->dataTable;
  std::vector<std::string> plans;
  sql.Executor(*Shop())->WatchPlans([&](const std::string& statement, const std::string& plan) {
    if (statement.find(" FROM " + log + " ") != std::string::npos) plans.push_back(statement + "\n" + plan);
  });
  EXPECT_EQ(RollBackOf("c-name"), kRecordGone);
  EXPECT_EQ(RollBackOf("other-record"), kSuccess);
  EXPECT_EQ(RollBackOf("delete-2"), kSuccess);
  EXPECT_NE(RollBackOf("delete-2"), kSuccess);
  sql.Executor(*Shop())->WatchPlans(nullptr);
  EXPECT_EQ(plans.size(), 6u);
  for (const std::string& plan : plans) EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
}

// Occurrences alike in every field may be one base table or twins (a copy
// with records of its own): "Orders Archive" is a copy of "Orders", "Recent
// Orders" a further occurrence of "Orders"; the load reads no record, so the
// model holds them as one undecided group, and the roll-back reads only the
// deleted record's ID through them. A deletion rolled back copies the
// history of its own table only, never a twin's.
TEST_F(RollBackDeletion, TwinsNeverMixTheirHistories) {
  Start({"DebugLevel=\"Info\""});
  OpenFile("Shop", [](clsFileBuilder& b) {
    stcFieldDef stamp;
    stamp.name = "ZQV Audit Timestamp";
    stamp.type = kValueTimestamp;
    stamp.autoEnter = kAutoEnterModificationTimestamp;
    for (const char* table : {"Orders", "Orders Archive"})
      b.Table(table).Field("Item", kValueText).Field(stamp).Field("ZQV Audit Trigger", kValueText);
    for (const char* item : {"Quill", "Ink", "Pen"}) b.Record({{"Item", item}}, "Orders");
    for (const char* item : {"Old quill", "Old ink", "Old pen"}) b.Record({{"Item", item}}, "Orders Archive");
    b.Occurrence("Recent Orders", "Orders");
    AddAuditLog(b);
  });
  ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  const std::string orders = TableID("Orders"), archive = TableID("Orders Archive"),
                    recent = TableID("Recent Orders");
  ASSERT_EQ(Eval("ZQVTest_SiblingIDs(\"Orders\")"), orders + "\r" + archive + "\r" + recent);
  const std::string item = [this] {
    for (const stcField& f : BaseTable("Shop", "Orders")->fields)
      if (f.name == "Item") return std::to_string(f.id);
    return std::string("(none)");
  }();
  // The twin's entries are the newest: mixed in, they would win.
  auto log = [&](const std::string& id, const std::string& action, const std::string& table, const std::string& value,
                 const std::string& record, const std::string& stamp) {
    Log({{"ID", id}, {"Host Timestamp", stamp}, {"Action", action}, {"Field ID", action == "Delete" ? "" : item},
         {"Field Value", value}, {"Record ID", record}, {"Table ID", table}});
  };
  for (const char* record : {"1", "2"}) {
    const std::string r = record;
    log("o" + r, "Init", orders, r == "1" ? "Quill" : "Ink", r, "2024-01-01 09:00:00");
    log("r" + r, "Change", recent, r == "1" ? "Quill 2" : "Ink 2", r, "2024-01-02 09:00:00");
    log("a" + r, "Init", archive, r == "1" ? "Old quill" : "Old ink", r, "2024-01-03 09:00:00");
  }
  const long ordersTable = BaseTable("Shop", "Orders")->id, archiveTable = BaseTable("Shop", "Orders Archive")->id;
  auto items = [this](const std::string& table, const std::string& record) {
    const std::vector<tRow> rows = Query("select \"Item\" from \"" + table + "\" where rowid = " + record);
    return rows.empty() ? std::string("(no record)") : rows[0][0];
  };
  auto copiedFrom = [this](const std::string& record) {
    std::vector<std::string> out;
    for (const tRow& row : Query("select \"Table ID\", \"Field Value\" from \"ZQV Audit Log\" where \"Record ID\" = " +
                                 record + " and \"Action\" <> 'Undelete' order by rowid"))
      out.push_back(row[0] + "|" + row[1]);
    return out;
  };

  // The archive still shows a record 2: a table of its own. "Orders" cannot
  // be told from the deletion's occurrence and nothing shows it apart.
  log("d-o2", "Delete", recent, "", "2", "2024-01-04 09:00:00");
  ASSERT_EQ(Shop()->DeleteRecord(ordersTable, 2), "");
  EXPECT_EQ(RollBackOf("d-o2"), kSuccess);
  EXPECT_EQ(items("Orders", "4"), "Ink 2");
  EXPECT_EQ(copiedFrom("4"), (std::vector<std::string>{orders + "|Ink", recent + "|Ink 2"}));
  std::string debug = DebugLog();
  EXPECT_NE(debug.find("The history logged under \"Orders Archive\" is not copied: it shows a record with the ID 2 "
                       "of its own."),
            std::string::npos);
  EXPECT_NE(debug.find("The history logged under \"Orders\" is copied: its records cannot tell"), std::string::npos);

  // Record 1 deleted from both tables: whose entries are whose cannot be
  // told, so only the deletion's own occurrence counts, and the others are
  // named.
  log("d-o1", "Delete", orders, "", "1", "2024-01-04 09:00:00");
  log("d-a1", "Delete", archive, "", "1", "2024-01-04 09:00:00");
  ASSERT_EQ(Shop()->DeleteRecord(ordersTable, 1), "");
  ASSERT_EQ(Shop()->DeleteRecord(archiveTable, 1), "");
  EXPECT_EQ(RollBackOf("d-a1"), kSuccess);
  EXPECT_EQ(items("Orders Archive", "4"), "Old quill");
  EXPECT_EQ(copiedFrom("4"), (std::vector<std::string>{orders + "|Ink", recent + "|Ink 2", archive + "|Old quill"}));
  debug = DebugLog();
  for (const char* name : {"Orders", "Recent Orders"})
    EXPECT_NE(debug.find(std::string("The history logged under \"") + name +
                         "\" is not copied: a deletion of record ID 1 is logged under"),
              std::string::npos)
        << name;

  // Other records with triggers tell nothing: only the deleted record's ID
  // is read through the occurrences, and record 1 is gone from both tables;
  // a deletion of it is logged under the archive as well, so only the
  // deletion's own occurrence gives history. No statement on the tables
  // reads them whole.
  Query("update \"Orders\" set \"ZQV Audit Trigger\" = 'Last Audit Timestamp: 1' where rowid = 3");
  Query("update \"Orders Archive\" set \"ZQV Audit Trigger\" = 'Last Audit Timestamp: 2' where rowid = 3");
  std::vector<std::string> scans;
  const std::set<std::string> tables{BaseTable("Shop", "Orders")->dataTable,
                                     BaseTable("Shop", "Orders Archive")->dataTable};
  sql.Executor(*Shop())->WatchPlans([&](const std::string& statement, const std::string& plan) {
    for (const std::string& table : tables)
      if (statement.find(" FROM " + table) != std::string::npos && plan.find("SCAN") != std::string::npos)
        scans.push_back(statement + "\n" + plan);
  });
  EXPECT_EQ(RollBackOf("d-o1"), kSuccess);
  sql.Executor(*Shop())->WatchPlans(nullptr);
  EXPECT_EQ(scans, std::vector<std::string>{});
  EXPECT_EQ(items("Orders", "5"), "Quill");
  EXPECT_EQ(copiedFrom("5"), (std::vector<std::string>{orders + "|Quill"}));
  debug = DebugLog();
  for (const char* name : {"Recent Orders", "Orders Archive"})
    EXPECT_NE(debug.find(std::string("The history logged under \"") + name +
                         "\" is not copied: a deletion of record ID 1 is logged under"),
              std::string::npos)
        << name;
}

// ---- Roll-backs captured ----

// "Shop": "Alpha" and "Beta", both audited (their trigger fields call
// Record); Beta's deletions are captured. A roll-back is usually started
// from a layout of the log or of another table: here "Alpha Card".
class RollBackCaptured : public RollBack {
 protected:
  void OpenPair() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Alpha").Field("A", kValueText).AuditFields().Record({{"A", "a"}});
      b.Table("Beta").Field("B", kValueText).Field("Note", kValueText).Field("Other", kValueText).AuditFields();
      b.BeforeDelete("ZQVAudit_RecordDelete").Record({{"B", "b0"}, {"Note", "n"}}).Record({{"B", "x"}});
      AddAuditLog(b);
      b.Layout("Alpha Card", "Alpha", {"A"});
      b.Layout("Beta Card", "Beta", {"B", "Note"});
    });
    settings.SetClock(1700000000);
    ASSERT_EQ(files.GoToLayout("Shop", "Beta Card"), "");
  }

  std::string Edit(int64_t record, const e2e::clsCommitFixture::tValues& values) {
    settings.StepClock(1);
    std::string trigger;
    const std::string error = commit.Edit("Shop", "Beta", record, values, &trigger);
    return error.empty() ? trigger : "(fixture) " + error;
  }

  void Settle() {
    for (int i = 0; i < 40; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  // The ID of the newest log row of Beta's record with this action and value.
  std::string RowID(const std::string& action, const std::string& value) {
    const std::vector<tRow> rows =
        Query("select \"ID\" from \"ZQV Audit Log\" where \"Action\" = " + SqlText(action) +
              " and \"Field Value\" = " + SqlText(value) + " order by rowid desc");
    return rows.empty() ? "(none)" : rows[0][0];
  }

  // Beta's record's field, as the host's SQL answers it.
  std::string Beta(int64_t record, const std::string& field) {
    const std::vector<tRow> rows =
        Query("select \"" + field + "\" from \"Beta\" where rowid = " + std::to_string(record));
    return rows.empty() ? "(no record)" : rows[0][0];
  }

  // The changes the audit cache holds: action, field, value and layout.
  std::vector<std::string> Cached() {
    const std::vector<std::string> rows = CacheRows(
        "SELECT \"Action\", \"Field Name\", \"Field Value\", \"Layout Name\" FROM \"ZQV Audit Log\" ORDER BY \"ID\"");
    return rows == std::vector<std::string>{"(closed)"} ? std::vector<std::string>{} : rows;
  }

  // The log's values of one field of Beta's record 1, oldest first.
  std::vector<std::string> Logged(const std::string& field) {
    std::vector<std::string> values;
    for (const tRow& row : Query("select \"Action\", \"Field Value\" from \"ZQV Audit Log\" where \"Record ID\" = 1 "
                                 "and \"Table ID\" = " + TableID("Beta") + " and \"Field Name\" = " + SqlText(field) +
                                 " order by rowid"))
      values.push_back(row[0] + "|" + row[1]);
    return values;
  }

  e2e::clsCommitFixture commit{files, calc, sql};
};

// A change written back from a layout of another table is captured under its
// own table, with the fields of the layout it was logged through; a capture
// that fails makes the roll-back say so. A deletion rolled back from there is
// logged as well.
TEST_F(RollBackCaptured, FromALayoutOfAnotherTable) {
  Start({"DebugLevel=\"Warning\""});
  OpenPair();
  for (const char* value : {"b1", "b2", "b3"}) ASSERT_EQ(Edit(1, {{"B", value}}).rfind("Last Audit", 0), 0u);
  Settle();
  ASSERT_EQ(Logged("B"), (std::vector<std::string>{"Change|b1", "Change|b2", "Change|b3"}));
  ASSERT_EQ(files.GoToLayout("Shop", "Alpha Card"), "");

  // Beta Card's fields, whatever layout is in front; the log's newest value
  // is the one written back.
  EXPECT_EQ(RollBackOf(RowID("Change", "b2")), kSuccess);
  EXPECT_EQ(Beta(1, "B"), "b2");
  EXPECT_EQ(Cached(), (std::vector<std::string>{"Change|B|b2|Alpha Card", "Change|Note|n|Alpha Card"}));
  Settle();
  EXPECT_EQ(Logged("B"), (std::vector<std::string>{"Change|b1", "Change|b2", "Change|b3", "Change|b2"}));

  // A record whose trigger holds a failed capture's text: taken in its
  // table all the same (its text names none), and the lost change is told.
  const stcBaseTable* beta = BaseTable("Shop", "Beta");
  ASSERT_NE(beta, nullptr);
  const stcField* trigger = Shop()->Catalogue().FindField(beta->id, "ZQV Audit Trigger");
  ASSERT_NE(trigger, nullptr);
  ASSERT_EQ(Shop()->SetFields(beta->id, 1, {{trigger->id, clsHostValue::Text("ERROR: Record: Lost.")}}), "");
  EXPECT_EQ(RollBackOf(RowID("Change", "b1")), kSuccess);
  Settle();
  const std::vector<std::string> logged = Logged("ZQV Audit Trigger");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].rfind("Change Lost|ERROR: Record: Lost.\r(noticed ", 0), 0u) << logged[0];
  EXPECT_EQ(Logged("B").back(), "Change|b1");

  // The cache refuses the capture: the value stays written back, and the
  // answer says that its change is not in the log.
  CacheRows("CREATE TEMP TRIGGER refuse BEFORE INSERT ON \"ZQV Audit Log\" BEGIN SELECT RAISE(ABORT, 'full'); END;");
  EXPECT_EQ(RollBackOf(RowID("Change", "b3")),
            "ERROR: RollBack: The value was rolled back, but the change was not logged: ERROR: Record: Error adding "
            "field values to audit cache.");
  EXPECT_EQ(Beta(1, "B"), "b3");
  CacheRows("DROP TRIGGER refuse");

  // A deletion, rolled back from there too.
  ASSERT_EQ(files.GoToLayout("Shop", "Beta Card"), "");
  ASSERT_EQ(Edit(2, {{"Note", "m"}}).rfind("Last Audit", 0), 0u);
  std::string answer;
  ASSERT_EQ(commit.Delete("Shop", "Beta", 2, &answer), "");
  ASSERT_EQ(answer, "1");
  Settle();
  ASSERT_EQ(files.GoToLayout("Shop", "Alpha Card"), "");
  const std::vector<tRow> deletion =
      Query("select \"ID\" from \"ZQV Audit Log\" where \"Action\" = 'Delete' and \"Record ID\" = 2");
  ASSERT_EQ(deletion.size(), 1u);
  EXPECT_EQ(RollBackOf(deletion[0][0]), kSuccess);
  EXPECT_EQ(Query("select \"Action\", \"Field Value\" from \"ZQV Audit Log\" where \"Record ID\" = 2 order by rowid"),
            (std::vector<tRow>{{"Change", "x"}, {"Change", "m"}, {"Delete", ""}, {"Undelete", "3"}}));
  EXPECT_EQ(Query("select \"Action\", \"Field Name\", \"Field Value\" from \"ZQV Audit Log\" where \"Record ID\" = 3 "
                  "order by rowid"),
            (std::vector<tRow>{{"Change", "B", "x"}, {"Change", "Note", "m"}}));
  EXPECT_EQ(Beta(3, "B"), "x");
  EXPECT_EQ(Beta(3, "Note"), "m");
}

}  // namespace
