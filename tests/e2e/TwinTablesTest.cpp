// Tables the model cannot tell apart by what the host answers about them:
// twin tables (a copy alike in every field, with records of its own) and
// tables whose layout bears their occurrence's name (the host then answers
// the layout's fields for the table).
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/Catalogue.h"
#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

class TwinTables : public e2e::AuditTestHost {
 protected:
  // Init always shows its progress window: a scripted user who only watches.
  void SetUp() override {
    const std::string path = Folder() + "/user.txt";
    std::ofstream(path).flush();
    m_user.emplace("ZQV_TEST_USER", path.c_str());
  }

  std::string ID(const std::string& file, const std::string& occurrence) {
    const stcOccurrence* found = files.Find(file)->Catalogue().FindOccurrence(occurrence);
    return found ? std::to_string(found->id) : "(none)";
  }

  void Idle() {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  e2e::clsCommitFixture commit{files, calc, sql};

 private:
  std::optional<zqvtest::ScopedEnv> m_user;
};

// "Orders Archive" is a copy of "Orders" (alike in every field name, ID and
// type) with records of its own; "Recent Orders" is a further occurrence of
// "Orders". The model cannot tell which is which, at any load: Init covers
// every occurrence (true siblings once). The mover tells them apart from the
// record each entry names, read by its ID through the occurrences: no value
// is dropped on the strength of the other table's history, a true sibling's
// repeat is, and what it learnt serves the roll-back of a deletion. No
// statement on the tables reads them whole.
TEST_F(TwinTables, ACopiedTableKeepsAHistoryOfItsOwn) {
  Start({"DebugLevel=\"Info\""});
  OpenFile("Shop", [](clsFileBuilder& b) {
    for (const char* table : {"Orders", "Orders Archive"})
      b.Table(table).Field("Item", kValueText).AuditFields().BeforeDelete("ZQVAudit_RecordDelete");
    b.Record({{"Item", "Quill"}}, "Orders").Record({{"Item", "Ink"}}, "Orders Archive");
    b.Occurrence("Recent Orders", "Orders");
    b.Layout("Order Form", "Orders", {"Item"}).Layout("Archive Form", "Orders Archive", {"Item"});
    b.Layout("Recent Form", "Recent Orders", {"Item"});
  });
  const std::string orders = ID("Shop", "Orders"), archive = ID("Shop", "Orders Archive"),
                    recent = ID("Shop", "Recent Orders");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"Orders Archive\")"), orders + "\r" + archive + "\r" + recent);
  ASSERT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
  EXPECT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized.");
  EXPECT_EQ(LogRows("Shop", "\"Action\", \"Table ID\", \"Record ID\", \"Field Value\""),
            (std::vector<std::string>{"Init|" + orders + "|1|Quill", "Init|" + archive + "|1|Ink"}));

  // The archive's record takes the value the other table logged last for
  // its record 1: a change of its own, logged.
  for (const char* form : {"Order Form", "Archive Form"}) {
    settings.StepClock(1);
    ASSERT_EQ(files.GoToLayout("Shop", form), "");
    ASSERT_EQ(commit.Edit("Shop", form == std::string("Order Form") ? "Orders" : "Orders Archive", 1,
                          {{"Item", "Pen"}}),
              "");
    Idle();
  }
  EXPECT_EQ(LogRows("Shop", "\"Action\", \"Table ID\", \"Field Value\""),
            (std::vector<std::string>{"Init|" + orders + "|Quill", "Init|" + archive + "|Ink",
                                      "Change|" + orders + "|Pen", "Change|" + archive + "|Pen"}));

  // Loaded again, the group is undecided once more: the load reads no record.
  // Through the further occurrence, a value its table logged last is a
  // repeat: record 1 shows alike through "Orders", not through the archive.
  std::vector<std::string> scans;
  std::set<std::string> tables;
  for (const char* name : {"Orders", "Orders Archive"}) tables.insert(BaseTable("Shop", name)->dataTable);
  auto watch = [&] {
    sql.Executor(*files.Find("Shop"))->WatchPlans([&](const std::string& statement, const std::string& plan) {
      for (const std::string& table : tables)
        if (statement.find(" FROM " + table) != std::string::npos && plan.find("SCAN") != std::string::npos)
          scans.push_back(statement + "\n" + plan);
    });
  };
  watch();
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  sql.Executor(*files.Find("Shop"))->WatchPlans(nullptr);
  EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"Orders Archive\")"), orders + "\r" + archive + "\r" + recent);
  EXPECT_NE(Eval("ZQVTest_Branch").find("Sibling Relation = \"Undecided\""), std::string::npos);
  settings.StepClock(1);
  ASSERT_EQ(files.GoToLayout("Shop", "Recent Form"), "");
  ASSERT_EQ(commit.Edit("Shop", "Recent Orders", 1, {{"Item", "Pen"}}), "");
  watch();
  Idle();
  sql.Executor(*files.Find("Shop"))->WatchPlans(nullptr);
  EXPECT_EQ(LogRows("Shop", "\"Action\"").size(), 4u);
  const std::string branch = Eval("ZQVTest_Branch");
  EXPECT_NE(branch.find("Sibling Relation = \"Twins\""), std::string::npos) << branch;
  EXPECT_NE(branch.find(orders + "," + recent + "=One Table"), std::string::npos) << branch;
  EXPECT_EQ(scans, std::vector<std::string>{});

  // Record 1 deleted from both tables: its deleted ID shows nothing through
  // any occurrence, but what the mover learnt tells: "Orders" gives history
  // to the deletion under "Recent Orders", the archive none.
  std::string answer;
  for (const char* form : {"Recent Form", "Archive Form"}) {
    settings.StepClock(1);
    ASSERT_EQ(files.GoToLayout("Shop", form), "");
    ASSERT_EQ(commit.Delete("Shop", form == std::string("Recent Form") ? "Recent Orders" : "Orders Archive", 1,
                            &answer),
              "");
  }
  Idle();
  const std::vector<std::string> deletions = LogRows("Shop", "\"Action\", \"Table ID\", \"ID\"");
  std::string deletion;
  for (const std::string& row : deletions)
    if (row.rfind("Delete|" + recent + "|", 0) == 0) deletion = row.substr(row.rfind('|') + 1);
  ASSERT_FALSE(deletion.empty()) << testing::PrintToString(deletions);
  EXPECT_EQ(Eval("ZQVAudit_RollBack(\"" + deletion + "\")"), "Success.");
  std::vector<std::string> copied;
  for (const std::string& row : LogRows("Shop", "\"Action\", \"Table ID\", \"Record ID\", \"Field Value\""))
    if (row.find("|2|") != std::string::npos && row.rfind("Undelete", 0) != 0) copied.push_back(row);
  EXPECT_EQ(copied, (std::vector<std::string>{"Init|" + orders + "|2|Quill", "Change|" + orders + "|2|Pen"}));
  EXPECT_NE(DebugLog().find("The history logged under \"Orders Archive\" is not copied: its records show a table "
                            "of its own."),
            std::string::npos);
}

// The portal fixture's layout "Invoices" is on the table "Invoices" and
// shows some of its fields: the table is audited through the catalogue, its
// field IDs taken from the layout, and nothing is logged with field ID 0.
TEST_F(TwinTables, ATableWhoseLayoutBearsItsNameIsAudited) {
  Start();
  OpenFixture(kFixturePortal, "Portal");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Portal loaded.");
  ASSERT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
  EXPECT_EQ(Eval("ZQVAudit_Init"), "Portal Initialized.");
  settings.StepClock(1);
  ASSERT_EQ(files.GoToLayout("Portal", "Invoices"), "");
  std::string trigger;
  ASSERT_EQ(commit.Edit("Portal", "Invoices", 2, {{"Customer", "Grace"}}, &trigger), "");
  EXPECT_EQ(trigger.rfind("Last Audit Timestamp: ", 0), 0u) << trigger;
  Idle();
  const std::string invoices = ID("Portal", "Invoices");
  std::vector<std::string> rows;
  for (const std::string& row : LogRows("Portal", "\"Action\", \"Table ID\", \"Record ID\", \"Field ID\", "
                                                  "\"Field Name\", \"Field Value\"")) {
    EXPECT_EQ(row.find("|0|"), std::string::npos) << row;
    if (row.find("|" + invoices + "|") != std::string::npos) rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Init|" + invoices + "|1|1|Number|1001", "Init|" + invoices + "|1|2|Customer|Ada",
                      "Init|" + invoices + "|1|3|Total|250", "Init|" + invoices + "|2|1|Number|1002",
                      "Init|" + invoices + "|2|2|Customer|Charles", "Init|" + invoices + "|2|3|Total|99.95",
                      "Change|" + invoices + "|2|2|Customer|Grace"}));
}

// What cannot be audited is named after the first line of StartupFile's and
// Init's answers: fields whose IDs no source gives, a table whose same-named
// layout is on another table, and, on a host without the field catalogue,
// every table a layout shadows. A further occurrence that no layout shadows
// gives every ID.
TEST_F(TwinTables, WhatIsLeftOutIsNamed) {
  const struct {
    const char* label;
    const char* profile;
    const char* layoutTable;  // the table of the layout named "Items"
    std::vector<std::string> layoutFields;
    const char* leftOut;
    bool listOccurrence = false;  // "Item List", a further occurrence of "Items"
  } cases[] = {
      {"another occurrence of the table", "11", "Items", {"Name"}, "", true},
      {"a field not on the layout", "11", "Items", {"Name", "Price"},
       "Fields not audited in table \"Items\" (a layout bears the table's name, and the IDs of these fields could "
       "not be learnt): \"Stock\""},
      {"a layout on another table", "11", "Notes", {"Name"},
       "Table not audited: \"Items\" (a layout bears the table's name, and the IDs of its fields could not be "
       "learnt): \"Name\", \"Price\", \"Stock\""},
      {"a host without the catalogue", "8.0", "Items", {"Name", "Price"},
       "Table not audited: \"Items\" (a layout bears the table's name, and this host has no field catalogue to "
       "read its fields from)"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(settings.ApplyProfile(c.profile), "");
    Start();
    const std::string file = "Left" + std::to_string(++number);
    OpenFile(file, [&c](clsFileBuilder& b) {
      b.Table("Items").Field("Name", kValueText).Field("Price", kValueNumber).Field("Stock", kValueNumber);
      b.AuditFields();
      b.Table("Notes").Field("Name", kValueText).Field("Text", kValueText);
      b.Record({{"Name", "Pen"}, {"Price", "2"}}, "Items");
      if (c.listOccurrence) b.Occurrence("Item List", "Items");
      b.Layout("Items", c.layoutTable, c.layoutFields);
    });
    const std::string lines = *c.leftOut ? std::string("\r") + c.leftOut : std::string();
    EXPECT_EQ(Eval("ZQVAudit_StartupFile"), file + " loaded." + lines);
    ASSERT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
    EXPECT_EQ(Eval("ZQVAudit_Init"), file + " Initialized." + lines);
    if (c.listOccurrence) {
      EXPECT_EQ(Eval("ZQVTest_SiblingIDs(\"Items\")"), ID(file, "Items") + "\r" + ID(file, "Item List"));
      EXPECT_EQ(LogRows(file, "\"Field ID\", \"Field Name\", \"Field Value\""),
                (std::vector<std::string>{"1|Name|Pen", "2|Price|2"}));
    }
  }
}

}  // namespace
