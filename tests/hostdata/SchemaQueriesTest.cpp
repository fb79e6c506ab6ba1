// Schema queries on real files of the emulated host, on every host version:
// through the catalogue tables from host 8.5 on, the file SQL from host 11 on,
// the design functions before 8.5.
#include "hostdata/SchemaQueries.h"

#include <gtest/gtest.h>

#include "tests/hostdata/HostDataHarness.h"

namespace {

using hostdatatest::Items;
using hostdatatest::ListOf;
using hostdatatest::U;
using hostdatatest::U8;
// Tests the schema queries (types, names, existence of tables, fields and layouts) against files
// opened in the emulated host, once for each host profile or for chosen ones. Each test opens its
// fixture files first; UseProfile then picks the host version, and Front picks which open file an
// empty file name means. Answers are turned into plain lines by Items and compared whole. Each
// error is a text, empty on success.
typedef std::vector<std::string> Lines;

class SchemaQueries : public hostdatatest::XHostDataTest {
 protected:
  // Gives the answer as "name=type" lines. With an error pointer the error text goes there and
  // nothing is expected of it; without one, the error must be empty. A null `only` asks for every
  // field of the table.
  Lines Types(const std::string& file, const std::string& table, const UniStringList* only = nullptr,
              std::string* error = nullptr) {
    UniStringList types;
    const std::string e = U8(GetFieldTypes(env, U(file), U(table), &types, only, false));
    if (error)
      *error = e;
    else
      EXPECT_EQ(e, "");
    // Whatever the list holds is answered, also after an error, so a failing call can be checked
    // for an empty list.
    return Items(types);
  }

  Lines FieldNames(const std::string& file, const std::string& table) {
    UniStringList names;
    EXPECT_EQ(U8(GetFieldNames(env, U(file), U(table), &names, false)), "");
    return Items(names);
  }
};

// The answer for Contacts in the host's field order. The part before '=' also gives the field list
// that host 8.0 needs.
const Lines kContactTypes = {"First Name=Text",
                             "Last Name=Text",
                             "Amount=Number",
                             "Born=Date",
                             "Alarm=Time",
                             "Photo=Container",
                             "Full Name=Calculation (Text)",
                             "Total Amount=Summary",
                             "Greeting=Global Text",
                             "ZQV Audit Timestamp=Timestamp",
                             "ZQV Audit Trigger=Text"};

TEST_F(SchemaQueries, FieldTypesAreTheSameOnEveryHost) {
  Open(kFixtureOneTable, "Audit");
  // Sales is opened last, so it is the front file that an empty file name stands for.
  Open(kFixtureTwoOccurrences, "Sales");  // in front
  const Lines invoices = {"Number=Number", "Customer=Text", "Total=Number", "ZQV Audit Timestamp=Timestamp",
                          "ZQV Audit Trigger=Text"};
  for (const std::string& profile : hostdatatest::AllProfiles()) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    EXPECT_EQ(Types("", "Invoices"), invoices);
    // A second occurrence of the same table, named in other case, answers the same fields.
    EXPECT_EQ(Types("Sales", "invoice archive"), invoices);
    // Every kind of field. Before 8.5 the design function FieldNames answers
    // the fields of a layout named like the table, so the names are given.
    std::vector<std::string> names;
    // For example "Full Name=Calculation (Text)" gives "Full Name".
    for (const std::string& line : kContactTypes) names.push_back(line.substr(0, line.find('=')));
    const UniStringList all = ListOf(names);
    // Only these profiles read a file that is not in front, here Audit behind Sales.
    if (profile == "11" || profile == "12") {
      EXPECT_EQ(Types("Audit", "Contacts"), kContactTypes);
    }
    // These profiles read only the front file, so Audit is brought in front and Sales put back,
    // leaving the same front file for the next profile.
    if (profile == "8.5" || profile == "10") {
      Front("Audit");
      EXPECT_EQ(Types("", "Contacts"), kContactTypes);
      Front("Sales");
    }
    if (profile == "8.0") {
      Front("Audit");
      EXPECT_EQ(Types("", "Contacts", &all), kContactTypes);
      Front("Sales");
    }
  }
}

TEST_F(SchemaQueries, OnlyTheseFields) {
  Open(kFixtureOneTable, "Audit");
  const UniStringList only = ListOf({"greeting", "Nickname", "Amount"});
  // From host 11 on the host lists the fields: those of the list, in the host's order.
  UseProfile("11");
  // "greeting" is matched in any case and answered in the host's spelling; "Nickname" is no field
  // and is dropped.
  EXPECT_EQ(Types("", "Contacts", &only), (Lines{"Amount=Number", "Greeting=Global Text"}));
  // Before, every listed name is typed in the list's order, as the host answers for it.
  UseProfile("10");
  // Here the list's own spelling and order are kept, and a name with no field is typed "Unknown".
  EXPECT_EQ(Types("", "Contacts", &only), (Lines{"greeting=Global Text", "Nickname=Unknown", "Amount=Number"}));

  // One name the host has no type for: its empty answer is no line at all.
  const UniStringList unknown = ListOf({"Nickname"});
  std::string error;
  // The error goes to `error`, so Types expects nothing itself.
  EXPECT_TRUE(Types("", "Contacts", &unknown, &error).empty());
  EXPECT_EQ(error, "Count of FieldTypes List does not match count of Fields List.");
  // A list holding one empty name.
  const UniStringList empty = ListOf({""});
  EXPECT_TRUE(Types("", "Contacts", &empty, &error).empty());
  EXPECT_EQ(error, "Could not get Field Names or Passed in Field Names List was empty.");
}

TEST_F(SchemaQueries, NamesAreFoundInAnyCase) {
  Open(kFixtureTwoOccurrences, "Sales");
  for (const std::string& profile : hostdatatest::AllProfiles()) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    // Under profile 12 the file is named in lower case; the other profiles use the empty name.
    const std::string file = profile == "12" ? "sales" : "";
    // Spaces around a name are ignored, but a name that is only part of one ("Invoice") is not
    // found.
    EXPECT_TRUE(TableExists(env, U(file), U(" invoice archive ")));
    EXPECT_FALSE(TableExists(env, U(file), U("Invoice")));
    EXPECT_FALSE(TableExists(env, U(file), U("")));
    EXPECT_TRUE(FieldExists(env, U(file), U("INVOICES"), U("customer"), false));
    EXPECT_TRUE(FieldExists(env, U(file), U("Notes"), U("Note"), true));
    // rowid is a field of every case and with a trailing space.
    for (const char* rowid : {"rowid", "ROWID", "RowId "}) EXPECT_TRUE(FieldExists(env, U(file), U("Notes"), U(rowid), false));
    EXPECT_FALSE(FieldExists(env, U(file), U("Notes"), U("Customer"), false));
    EXPECT_FALSE(FieldExists(env, U(file), U("Nope"), U("rowid"), false));
    EXPECT_FALSE(FieldExists(env, U(file), U("Notes"), U(""), false));
    EXPECT_TRUE(LayoutExists(env, U("note list")));
    // A table's name is no layout's name.
    EXPECT_FALSE(LayoutExists(env, U("Notes")));
    EXPECT_EQ(FieldNames(file, "invoices"),
              (Lines{"Number", "Customer", "Total", "ZQV Audit Timestamp", "ZQV Audit Trigger"}));
    UniStringList names;
    EXPECT_EQ(U8(GetTableNames(env, U(file), &names)), "");
    // Names come back in the host's spelling, whatever case they were asked in.
    EXPECT_EQ(Items(names), (Lines{"Invoices", "Invoice Archive", "Notes"}));
  }
}

TEST_F(SchemaQueries, NamesHoldingQuotesBackslashesAndSqlWords) {
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", clsDatabaseFile::Create(PathOf("Odd"), &file));
  {
    // The builder lives in its own scope, so it ends before the file is handed to Open.
    clsFileBuilder b(*file);
    b.Table("Say \"Hi\"").Field("Quote \"Me\"", kValueText).Field("back\\slash", kValueNumber).Field("it's", kValueDate);
    b.Table("Drop Table \\ Log").Field("Create Table Flag", kValueText);
    b.Layout("Greet \"Them\"", "Say \"Hi\"", {"Quote \"Me\"", "it's"});
    ASSERT_TRUE(b.Ok()) << b.Error();
  }
  Open(std::move(file));
  const Lines fields = {"Quote \"Me\"", "back\\slash", "it's"};
  for (const std::string& profile : hostdatatest::AllProfiles()) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    EXPECT_TRUE(TableExists(env, U(""), U("say \"hi\"")));
    EXPECT_EQ(FieldNames("", "Say \"Hi\""), fields);
    // Here the file is named as "Odd" instead of the empty name.
    for (const std::string& field : fields) EXPECT_TRUE(FieldExists(env, U("Odd"), U("Say \"Hi\""), U(field), false)) << field;
    EXPECT_FALSE(FieldExists(env, U("Odd"), U("Say \"Hi\""), U("Quote"), false));
    EXPECT_EQ(Types("Odd", "Say \"Hi\""), (Lines{"Quote \"Me\"=Text", "back\\slash=Number", "it's=Date"}));
    UniStringList names;
    EXPECT_EQ(U8(GetLayoutFieldNames(env, U("greet \"them\""), &names, false)), "");
    EXPECT_EQ(Items(names), (Lines{"Quote \"Me\"", "it's"}));
    // A schema query is never deferred, whatever words its names hold.
    EXPECT_EQ(FieldNames("", "Drop Table \\ Log"), Lines{"Create Table Flag"});
    EXPECT_EQ(Types("", "Drop Table \\ Log"), Lines{"Create Table Flag=Text"});
    // No statement is left waiting in the SQL queue.
    EXPECT_EQ(SQLQueueCount(), 0u);
  }
}

TEST_F(SchemaQueries, LayoutsAndRelatedFields) {
  Open(kFixtureLayoutLikeOccurrence, "Portal");
  for (const char* profile : {"8.0", "11"}) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    UniStringList names;
    // A layout lists the related fields it shows.
    EXPECT_EQ(U8(GetLayoutFieldNames(env, U("invoices"), &names, false)), "");
    EXPECT_EQ(Items(names), (Lines{"First Name", "Invoices::Total", "Amount"}));
    // A table's field names never hold related fields.
    EXPECT_EQ(U8(GetFieldNames(env, U(""), U("Invoices"), &names, false)), "");
    EXPECT_FALSE(Items(names).empty());
    // Pos answering 0 means the name holds no "::".
    for (const UniString& name : names) EXPECT_EQ(name.Pos(U("::")), 0) << U8(name);
    EXPECT_EQ(U8(GetLayoutNames(env, &names)), "");
    EXPECT_EQ(Items(names), (Lines{"Contacts", "Invoices"}));
  }
}

TEST_F(SchemaQueries, Errors) {
  Open(kFixtureOneTable, "Audit");
  UniStringList list;
  // The left-over item shows that failing calls empty the output list: it is checked to be empty
  // once all the cases have run.
  list.Add(U("left over"));
  // Every call runs as the array is filled, in order, before any result is checked.
  struct {
    UniString error;
    const char* expected;
  } const cases[] = {
      {GetFieldNames(env, U(""), U(" "), &list, false), "You must specify a Table Name."},
      {GetFieldNames(env, U(""), U("Nope"), &list, false), "A Table named \"Nope\" does not exist."},
      {GetFieldNames(env, U(""), U("Contacts"), nullptr, false), "Output List is NULL."},
      {GetFieldTypes(env, U(""), U(""), &list, nullptr, false), "You must specify a Table Name."},
      {GetFieldTypes(env, U(""), U("Nope"), &list, nullptr, false), "A Table named \"Nope\" does not exist."},
      {GetFieldTypes(env, U(""), U("Contacts"), nullptr, nullptr, false), "Output List is NULL."},
      {GetLayoutFieldNames(env, U(""), &list, false), "You must specify a Layout Name."},
      {GetLayoutFieldNames(env, U("Nope"), &list, false), "A Layout named \"Nope\" does not exist."},
      {GetLayoutFieldNames(env, U("Contacts"), nullptr, false), "Output List is NULL."},
      {GetLayoutNames(env, nullptr), "Output List is NULL."},
      {GetTableNames(env, U(""), nullptr), "Output List is NULL."},
      {GetTableNames(env, U("Closed"), &list),
       "Error Getting Table List: Error Executing File SQL; FileMaker Error: File \"Closed\" is not open (100)"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(c.error), c.expected);
  EXPECT_TRUE(Items(list).empty());

  // Without the host's file SQL the field types of host 11 cannot be read.
  sql.SetFileSqlAvailable(false);
  EXPECT_EQ(U8(GetFieldTypes(env, U(""), U("Contacts"), &list, nullptr, true)),
            "Error Getting Field Type List: Error Executing File SQL; FileMaker Error: The function is not implemented "
            "(1223)");
  // File SQL is turned back on before the calls that follow.
  sql.SetFileSqlAvailable(true);

  // Errors of the host's calculations before 8.5, and of its SQL after.
  fmx::ExprEnv detached;
  UseProfile("8.0");
  EXPECT_EQ(U8(GetTableNames(detached, U(""), &list)),
            "Error Getting Table List: Error Evaluating; FileMaker Error: File is missing (100)");
  EXPECT_EQ(U8(GetFieldTypes(detached, U(""), U("Contacts"), &list, nullptr, true)),
            "Error Getting Field List: Error Evaluating; FileMaker Error: File is missing (100)");
  const UniStringList only = ListOf({"Amount"});
  // With a field list, the error names the table it was asked for.
  EXPECT_EQ(U8(GetFieldTypes(detached, U(""), U("Contacts"), &list, &only, true)),
            "Error Getting Field Type List for \"Contacts\": Error Evaluating; FileMaker Error: File is missing (100)");
  UseProfile("10");
  // Only the start of the text is checked; rfind from position 0 answers 0 just when the text
  // begins with it.
  EXPECT_EQ(U8(GetFieldNames(detached, U(""), U("Contacts"), &list, true)).rfind(
                "Error Getting Field List: Error Executing SQL; FileMaker Error: ", 0),
            0u);
  EXPECT_FALSE(TableExists(detached, U(""), U("Contacts")));
  EXPECT_FALSE(LayoutExists(detached, U("Contacts")));
}

}  // namespace
