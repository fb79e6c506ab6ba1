// Schema changes on real files of the emulated host: made at once or at a
// later idle call, confirmed, refused before the host is asked.
#include "hostdata/SchemaChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostdata/HostSQL.h"
#include "hostdata/SchemaQueries.h"
#include "tests/hostdata/RecordSets.h"

namespace {

using hostdatatest::Int;
using hostdatatest::Items;
using hostdatatest::Text;
using hostdatatest::U;
using hostdatatest::U8;
using hostdatatest::Vars;

// Each test starts from the one-table fixture. The helpers wrap the schema calls with U/U8
// conversions and return error text, empty meaning success.
class SchemaChanges : public hostdatatest::XHostDataTest {
 protected:
  SchemaChanges() { Open(kFixtureOneTable, "Audit"); }

  bool HasTable(const std::string& table) { return TableExists(env, U(""), U(table)); }

  // Lists the table's columns as "Name=Type" texts from the host, and fails the test if the host
  // reports an error.
  std::vector<std::string> Types(const std::string& table) {
    UniStringList types;
    EXPECT_EQ(U8(GetFieldTypes(env, U(""), U(table), &types, nullptr, false)), "");
    return Items(types);
  }

  std::string NewTable(const std::string& table, const clsMultiVar& columns, bool immediate) {
    return U8(AddTable(env, U(""), U(table), &columns, immediate));
  }

  // skipTableCheck lets a field be queued for a table whose own creation is still queued.
  std::string NewField(const std::string& table, const std::string& field, const std::string& type, bool immediate,
                       bool skipTableCheck = false) {
    return U8(AddField(env, U(""), U(table), U(field), U(type), skipTableCheck, immediate));
  }
};

// Without immediate, profiles 8.5 and 11 queue each change until ProcessSQLQueue, while 8.0 runs
// it at once. Immediate makes 10 and 12 run at once too.
TEST_F(SchemaChanges, DeferredUntilIdleFromHost8_5UnlessImmediate) {
  // "Skipped" has an empty type and is left out of the new table, so Things has four columns.
  const clsMultiVar columns = Vars({Text("Name", "varchar"), Text("Size", "numeric"), Text("Skipped", ""),
                                    Text("When", "timestamp"), Text("Flag", "VARCHAR global")});
  struct {
    const char* profile;
    bool immediate;
    bool waits;
  } const modes[] = {{"8.0", false, false}, {"8.5", false, true}, {"10", true, false},
                     {"11", false, true},   {"12", true, false}};
  for (const auto& m : modes) {
    SCOPED_TRACE(std::string(m.profile) + (m.immediate ? " immediate" : ""));
    UseProfile(m.profile);
    ASSERT_EQ(NewTable("Things", columns, m.immediate), "");
    EXPECT_EQ(HasTable("Things"), !m.waits);
    if (m.waits) {
      EXPECT_TRUE(ProcessSQLQueue(env));
    }
    ASSERT_TRUE(HasTable("Things"));
    ASSERT_EQ(NewField("Things", "Colour", "varchar", m.immediate), "");
    if (m.waits) {
      // Still four types: Colour waits in the queue behind the processed table creation.
      EXPECT_EQ(Types("Things").size(), 4u);
      EXPECT_TRUE(ProcessSQLQueue(env));
    }
    // A table's types on 8.0 come from another source, so the listing is checked only on the later
    // profiles.
    if (std::string(m.profile) != "8.0") {  // before 8.5 the types of a table come from its layout
      EXPECT_EQ(Types("Things"), (std::vector<std::string>{"Name=Text", "Size=Number", "When=Timestamp",
                                                           "Flag=Global Text", "Colour=Text"}));
    }
    // " things " is trimmed and matched against Things regardless of case.
    ASSERT_EQ(U8(RemoveTable(env, U(""), U(" things "), m.immediate)), "");
    EXPECT_EQ(HasTable("Things"), m.waits);
    if (m.waits) {
      EXPECT_TRUE(ProcessSQLQueue(env));
    }
    EXPECT_FALSE(HasTable("Things"));
    // Every mode leaves the queue empty, whether its changes ran at once or waited.
    EXPECT_EQ(SQLQueueCount(), 0u);
  }
}

TEST_F(SchemaChanges, QueuedChangesRunInOrderAndFailuresAreOnlyLogged) {
  UseProfile("11");
  // A table created and extended before the next idle call: the extension
  // must skip the table check, since the table is not there yet.
  ASSERT_EQ(NewTable("Later", Vars({Text("A", "varchar")}), false), "");
  // Without skipping, the table check runs now and fails, because the create is still queued.
  EXPECT_EQ(NewField("Later", "B", "numeric", false), "A Table named \"Later\" does not exist.");
  ASSERT_EQ(NewField("Later", "B", "numeric", false, true), "");
  // The same field twice: both pass their checks and wait.
  ASSERT_EQ(NewField("Contacts", "Nickname", "varchar", false), "");
  ASSERT_EQ(NewField("Contacts", "Nickname", "varchar", false), "");
  // Four entries: the table, its field B, and the two identical Nickname fields.
  ASSERT_EQ(SQLQueueCount(), 4u);
  hostdatatest::XDebugCapture log(dlInfo);
  // Runs until ProcessSQLQueue reports false, so every entry runs in the order queued, Later
  // before its field B.
  while (ProcessSQLQueue(env)) {
  }
  EXPECT_EQ(Types("Later"), (std::vector<std::string>{"A=Text", "B=Number"}));
  EXPECT_TRUE(FieldExists(env, U(""), U("Contacts"), U("Nickname"), false));
  // The second Nickname fails on the host, and that failure shows only in the info-level log.
  EXPECT_NE(log.Text().find("ProcessSQLQueue: Error Executing File SQL; FileMaker Error: Field \"Nickname\" already "
                            "exists in table \"Contacts\" (12)"),
            std::string::npos)
      << log.Text();
  // At once, the second is refused before the host is asked.
  EXPECT_EQ(NewField(" Contacts ", " nickname ", "varchar", true),
            "A Field named \"nickname\" already exists in \"Contacts\".");
}

// Types are matched regardless of case, may have spaces or tabs around them, and may end in
// "global". The host's listed names ("text", "number"), a bare or doubled global, other modifiers
// and trailing text are all refused.
TEST_F(SchemaChanges, FieldTypes) {
  struct {
    const char* type;
    bool accepted;
    const char* typeText;  // as the host then lists it
  } const cases[] = {
      {"VARCHAR global", true, "Global Text"},
      {"  Numeric  ", true, "Number"},
      {"date", true, "Date"},
      {"time", true, "Time"},
      {"TimeStamp", true, "Timestamp"},
      {"longvarbinary\tGLOBAL", true, "Global Container"},
      {"text", false, ""},
      {"number", false, ""},
      {"global", false, ""},
      {"", false, ""},
      {"varchar global global", false, ""},
      {"varchar unique", false, ""},
      {"varchar, \"Evil\" numeric", false, ""},
  };
  // n numbers each case's field F1, F2, ... and table T1, T2, ..., so no case collides with an
  // earlier one.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string field = "F" + std::to_string(++n);
    EXPECT_EQ(NewField("Contacts", field, c.type, true), c.accepted ? "" : "Unknown Field Type.");
    const std::vector<std::string> types = Types("Contacts");
    const bool found = std::find(types.begin(), types.end(), field + "=" + c.typeText) != types.end();
    EXPECT_EQ(found, c.accepted);
    // A column with an empty type is left out of a new table.
    const bool tableMade = c.accepted || std::string(c.type).empty();
    // An empty type for B is not refused: the table is made with column A alone.
    EXPECT_EQ(NewTable("T" + std::to_string(n), Vars({Text("A", "varchar"), Text("B", c.type)}), true),
              tableMade ? "" : "Unknown Field Type.");
    EXPECT_EQ(HasTable("T" + std::to_string(n)), tableMade);
  }
  // Every call here was immediate, so nothing waits in the queue.
  EXPECT_EQ(SQLQueueCount(), 0u);
}

// On profiles 10 and 11, names with quotes, apostrophes or SQL words go in quoted and come back
// from the host exactly as given.
TEST_F(SchemaChanges, NamesGoInQuoted) {
  for (const char* profile : {"10", "11"}) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    // Adding the profile to the name keeps the two passes' tables apart.
    const std::string table = std::string("Say \"Hi\" ") + profile;
    ASSERT_EQ(NewTable(table, Vars({Text("Quote \"Me\"", "varchar"), Text("Drop Table", "numeric")}), true), "");
    ASSERT_EQ(NewField(table, "it's \"it\"", "date", true), "");
    EXPECT_EQ(Types(table), (std::vector<std::string>{"Quote \"Me\"=Text", "Drop Table=Number", "it's \"it\"=Date"}));
    ASSERT_EQ(U8(RemoveTable(env, U(""), U(table), true)), "");
    EXPECT_FALSE(HasTable(table));
  }
}

// Each refusal is returned before the host is asked. The "already exists" message keeps " Contacts
// " as given, while the "does not exist" messages show the trimmed name.
TEST_F(SchemaChanges, Refusals) {
  const clsMultiVar allEmpty = Vars({Text("A", ""), Int("B", 0)});
  struct {
    std::string error;
    const char* expected;
  } const cases[] = {
      {NewTable(" \r\n", Vars({Text("A", "varchar")}), true), "You must specify a Name for the new Table."},
      {NewTable(" Contacts ", Vars({Text("A", "varchar")}), true), "A Table named \" Contacts \" already exists."},
      {U8(AddTable(env, U(""), U("New"), nullptr, true)), "The Column List is NULL."},
      {NewField("", "A", "varchar", true), "You must specify the Name of the Table to Add the Field to."},
      {NewField(" Nope ", "A", "varchar", true), "A Table named \"Nope\" does not exist."},
      {NewField("Contacts", " ", "varchar", true), "You must specify the Name of the Field to Add."},
      {NewField("Contacts", "first name", "varchar", true),
       "A Field named \"first name\" already exists in \"Contacts\"."},
      {U8(RemoveTable(env, U(""), U(""), true)), "You must specify the Name of the Table to Remove."},
      {U8(RemoveTable(env, U(""), U("Nope"), false)), "A Table named \"Nope\" does not exist."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error, c.expected);
  // Columns that are all empty make a statement the host refuses, at once.
  const std::string error = NewTable("New", allEmpty, true);
  // Once the empty columns are dropped, the statement has no columns left and the host rejects it.
  // Only the message prefix and the code (5) in it are checked.
  EXPECT_EQ(error.rfind("Error Adding Table: Error Executing SQL; FileMaker Error: ", 0), 0u) << error;
  EXPECT_NE(error.find("(5)"), std::string::npos) << error;
  EXPECT_FALSE(HasTable("New"));
  const clsMultiVar fileTable = Vars({Text("A", "varchar")});
  // A file name the host does not have open fails through the file SQL path with code 100.
  EXPECT_EQ(U8(AddTable(env, U("Closed"), U("New"), &fileTable, true)),
            "Error Adding Table: Error Executing File SQL; FileMaker Error: File \"Closed\" is not open (100)");
  // Nothing was queued, not even by the removal refused with immediate false.
  EXPECT_EQ(SQLQueueCount(), 0u);
}

}  // namespace
