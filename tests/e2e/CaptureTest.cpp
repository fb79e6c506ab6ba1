// Record, RecordDelete and AccessLog through the emulated host: records are
// changed and deleted through the commit fixture, the plug-in finds the
// record's table occurrence (by its trigger text or time stamp, with the SQL
// it sends watched), and idle messages move what it cached into the log.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

const char kCR[] = "\r";

size_t Count(const std::vector<std::string>& texts, const std::string& part) {
  size_t count = 0;
  for (const std::string& text : texts) count += text.find(part) != std::string::npos ? 1 : 0;
  return count;
}

// A text as an SQL text literal.
std::string SqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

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
  void OpenShop(const std::function<void(clsFileBuilder&)>& more = nullptr) {
    OpenFile("Shop", [&more](clsFileBuilder& b) {
      b.Table("Customers").Field("Name", kValueText).Field("City", kValueText).Field("Notes", kValueText);
      b.Calculation("Label", kValueText, "Name & City").Summary("Tally", kSummaryCount, "Name").AuditFields();
      b.Record({{"Name", "Ann"}, {"City", "Oslo"}});
      b.Table("Orders").Field("Item", kValueText).Field("Qty", kValueNumber).AuditFields();
      b.Record({{"Item", "Pen"}, {"Qty", "1"}}).Record({{"Item", "Ink"}, {"Qty", "2"}});
      b.Occurrence("Customer's Orders", "Orders");
      b.Occurrence("Other Orders", "Orders");
      b.Table("Plain").Field("Text", kValueText);
      b.Record({{"Text", "x"}});
      b.Layout("Customer Detail", "Customers",
               {"Name", "City", "Notes", "Label", "Customer's Orders::Item", "Customer's Orders::Qty"});
      b.Layout("Order Detail", "Orders", {"Item", "Qty"});
      b.Layout("Plain Layout", "Plain", {"Text"});
      if (more) more(b);
    });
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

  // The values of one field of a table, in record order.
  std::vector<std::string> Column(const std::string& occurrence, const std::string& field) {
    std::vector<std::string> texts;
    const stcBaseTable* table = BaseTable("Shop", occurrence);
    if (!table) return {"(no table)"};
    for (const stcField& f : table->fields) {
      if (f.name != field) continue;
      std::vector<clsHostValue> values;
      EXPECT_EQ(files.Find("Shop")->ReadColumn(table->id, f.id, &values), "");
      for (const clsHostValue& value : values) texts.push_back(value.AsText());
      return texts;
    }
    return {"(no field)"};
  }

  // Rows of a cache table: the columns asked for, joined by "|".
  std::vector<std::string> Cache(const std::string& table, const std::string& columns) {
    std::vector<std::string> rows;
    XSqliteDb db;
    const std::string path = SystemPrefsFolder().substr(0, SystemPrefsFolder().rfind('/')) + "/cache.db";
    if (!Exists(path) || !db.Open(path, false).empty()) return rows;
    XSqliteStmt statement;
    if (!db.Prepare("SELECT " + columns + " FROM \"" + table + "\" ORDER BY \"ID\"", &statement).empty()) return rows;
    while (statement.Step()) {
      std::string row;
      for (int i = 0; i < statement.ColumnCount(); ++i) row += (i ? "|" : "") + statement.ColumnText(i);
      rows.push_back(row);
    }
    return rows;
  }

  // The table's preferences as a record of "ZQV Audit Prefs", written through
  // the host's SQL (the table is made first when the file lacks it).
  void WritePrefs(const std::string& occurrence, const std::map<std::string, std::string>& prefs) {
    clsSqlExecutor* executor = sql.Executor(*files.Find("Shop"));
    ASSERT_NE(executor, nullptr);
    stcSqlResult answer;
    if (!files.Find("Shop")->Catalogue().FindOccurrence("ZQV Audit Prefs")) {
      std::string create = "CREATE TABLE \"ZQV Audit Prefs\" (\"Table Names\" varchar, \"Table IDs\" varchar";
      for (const char* name : {"Audit Type", "Layout Name", "Pattern Choice", "Pattern Type", "Pattern",
                               "User Fields", "Custom Fields"})
        create += std::string(", \"") + name + "\" varchar";
      ASSERT_FALSE(executor->Execute(create + ")", answer).Failed());
    }
    std::string columns = "\"Table Names\", \"Table IDs\"";
    std::string values = SqlText(occurrence) + ", " + SqlText(std::to_string(OccurrenceID(occurrence)));
    for (const auto& pref : prefs) {
      columns += ", \"" + pref.first + "\"";
      values += ", " + SqlText(pref.second);
    }
    const stcSqlError error =
        executor->Execute("INSERT INTO \"ZQV Audit Prefs\" (" + columns + ") VALUES (" + values + ")", answer);
    ASSERT_FALSE(error.Failed()) << error.message;
  }

  std::string Edit(const std::string& occurrence, int64_t record, const e2e::clsCommitFixture::tValues& values) {
    std::string trigger;
    const std::string error = commit.Edit("Shop", occurrence, record, values, &trigger);
    return error.empty() ? trigger : "(fixture) " + error;
  }

  void IdleUntilMoved() {
    for (int i = 0; i < 40; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  e2e::clsCommitFixture commit{files, calc};
  std::vector<std::string> statements;
};

// ---- Done when: an edit and idle messages put exactly the changed values
// into the log ----

TEST_F(Capture, EditsReachTheLogWithTheChangedValuesOnly) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  const std::string expectedTail = std::string(kCR) + "Table Name: Customers" + kCR +
                                   "Table ID: " + std::to_string(OccurrenceID("Customers")) + kCR +
                                   "Layout Name: Customer Detail" + kCR + "Layout ID: " +
                                   std::to_string(LayoutID("Customer Detail"));
  std::string trigger = Edit("Customers", 1, {{"City", "Bergen"}});
  ASSERT_EQ(trigger.rfind("Last Audit Timestamp: ", 0), 0u) << trigger;
  EXPECT_EQ(trigger.substr(trigger.find(kCR)), expectedTail);
  EXPECT_EQ(Column("Customers", "ZQV Audit Trigger"), std::vector<std::string>{trigger});
  IdleUntilMoved();
  EXPECT_EQ(Column("ZQV Audit Log", "Field Value"), (std::vector<std::string>{"Ann", "Bergen"}));

  trigger = Edit("Customers", 1, {{"City", "Molde"}});
  EXPECT_EQ(trigger.substr(trigger.find(kCR)), expectedTail);
  IdleUntilMoved();
  EXPECT_EQ(Column("ZQV Audit Log", "Field Value"), (std::vector<std::string>{"Ann", "Bergen", "Molde"}));
  EXPECT_EQ(Column("ZQV Audit Log", "Field Name"), (std::vector<std::string>{"Name", "City", "City"}));
  EXPECT_EQ(Column("ZQV Audit Log", "Action"), (std::vector<std::string>{"Change", "Change", "Change"}));
}

}  // namespace
