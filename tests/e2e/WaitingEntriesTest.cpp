// Cached entries that wait for something of the user's file: a custom log
// field the log table lacks waits until idle time adds it (or, refused by the
// host, until the file is opened again), never failing; a row set aside
// after failing to move is tried again when its file is opened; and the
// roll-back of a deletion first moves the record's waiting entries, or
// refuses and writes nothing while they cannot move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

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

std::string SqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The lines after an answer's first line.
std::string Notices(const std::string& answer) {
  const size_t end = answer.find('\r');
  return end == std::string::npos ? std::string() : answer.substr(end + 1);
}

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

  long CachedEntries() {
    const std::vector<std::string> rows = CacheRows("SELECT count(*) FROM \"ZQV Audit Log\"");
    return rows.empty() ? -1 : std::stol(rows[0]);
  }

  std::vector<std::vector<std::string>> Query(const std::string& statement) {
    stcSqlResult result;
    const stcSqlError error = sql.Executor(*files.Find("Shop"))->Execute(statement, result);
    EXPECT_FALSE(error.Failed()) << statement << ": " << error.message;
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : result.rows) {
      rows.emplace_back();
      for (const stcSqlCell& cell : row) rows.back().push_back(cell.text);
    }
    return rows;
  }

  // Another client deletes a record of "Things" and logs the deletion under
  // the audit ID given, as its own plug-in would.
  void DeletedElsewhere(int64_t record, const std::string& id) {
    const std::string things = std::to_string(files.Find("Shop")->Catalogue().FindOccurrence("Things")->id);
    Query("insert into \"ZQV Audit Log\" (\"ID\", \"Local Timestamp\", \"Host Timestamp\", \"Action\", \"Record ID\", "
          "\"Table Name\", \"Table ID\") values (" +
          SqlText(id) + ", '2023-11-14 22:30:00', '2023-11-14 22:30:00', 'Delete', " + std::to_string(record) +
          ", 'Things', " + things + ")");
    XSqliteDb db;
    ASSERT_EQ(db.Open(files.Find("Shop")->Path(), false), "");
    ASSERT_EQ(db.Exec("DELETE FROM " + BaseTable("Shop", "Things")->dataTable + " WHERE zqv_rid=" +
                      std::to_string(record)),
              "");
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& row : Query("select \"Name\" from \"Things\" order by rowid")) names.push_back(row[0]);
    return names;
  }

  e2e::clsCommitFixture commit{files, calc, sql};
};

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

// A custom field the host refuses to add: the entry waits, nothing is
// dropped, the closing drain gives the host's reason, and idle time does not
// ask again until the file is opened again.
TEST_F(WaitingEntries, AFieldTheHostRefusesIsAskedForAgainWhenTheFileOpens) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  ASSERT_EQ(Capture("first", 1), "OK");
  Idle();
  ASSERT_EQ(Capture("second", 1, "Who::Where=ws1"), "OK");
  const std::string refused = "MaybeSetupAuditLogTable: Error adding audit fields: ";
  Idle();
  EXPECT_EQ(Count(DebugLog(), refused), 1u) << DebugLog();
  const std::string waiting = Notices(Eval("ZQVAudit_ShutdownFile( False )"));
  const std::string start =
      "1 cached entry of this file waits for the field \"Who::Where\" of its table \"ZQV Audit Log\", which the host "
      "refused to add: ";
  EXPECT_EQ(waiting.substr(0, start.size()), start) << waiting;
  EXPECT_NE(waiting.find("\"::\""), std::string::npos) << waiting;  // the host's reason
  EXPECT_EQ(waiting.substr(waiting.size() - 90),
            " The plug-in asks for it again when the file is next opened or initialised; it moves then.");
  EXPECT_EQ(CachedEntries(), 1);

  ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  Idle();
  EXPECT_EQ(Count(DebugLog(), refused), 2u) << DebugLog();
  EXPECT_EQ(CachedEntries(), 1);
  EXPECT_EQ(DebugLog().find("set aside"), std::string::npos) << DebugLog();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), std::vector<std::string>{"first"});
}

// A deletion logged elsewhere while a change of the record waits in this
// cache: the roll-back moves the change into the log first, so that the
// record comes back with it.
TEST_F(WaitingEntries, RollingBackADeletionMovesTheRecordsWaitingChangesFirst) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  Edit(2, "two-a");
  Idle();
  Edit(2, "two-b");  // waits in the cache
  DeletedElsewhere(2, "deleted-2");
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
  DeletedElsewhere(3, "deleted-3");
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
