// Finding, updating and adding records in real files of the emulated host,
// on every host version: each statement run, its effect read back.
#include "hostdata/Records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hostdata/HostSQL.h"
#include "hostdata/SchemaChanges.h"
#include "tests/hostdata/RecordSets.h"

namespace {

using hostdatatest::Dump;
using hostdatatest::Float;
using hostdatatest::Int;
using hostdatatest::Items;
using hostdatatest::ListOf;
using hostdatatest::Records;
using hostdatatest::Text;
using hostdatatest::U;
using hostdatatest::U8;
using hostdatatest::Vars;
using hostdatatest::When;

// "Contacts" (records 1 Ada Lovelace, 2 Charles Babbage) and a log table of
// the plug-in's shape.
class RecordsTest : public hostdatatest::XHostDataTest {
 protected:
  RecordsTest() {
    Open(kFixtureOneTable, "Audit");
    Sql("create table \"ZQV Audit Log\" (\"Table ID\" numeric, \"Field Value\" varchar, \"Field Name\" varchar, "
        "\"Host Timestamp\" timestamp)");
  }

  // Runs a statement at once; answers its result.
  std::string Sql(const std::string& statement) {
    UniString result;
    EXPECT_EQ(U8(DoSQL(env, U(statement), &result, 44, 13, true, false)), "") << statement;
    return U8(result);
  }

  // The records found, written out; the error in *error when asked for.
  std::string Find(const std::string& table, const clsMultiVar& criteria, const UniStringList* fields,
                   bool verbatim = false, std::string* error = nullptr, const std::string& file = "") {
    clsMultiVar records;
    records.AddStringVar(U("left over"), U("x"), true);
    const std::string e = U8(FindRecords(env, U(file), U(table), &criteria, &records, fields, nullptr, false, false,
                                         false, nullptr, verbatim));
    if (error)
      *error = e;
    else
      EXPECT_EQ(e, "");
    return Dump(records);
  }

  std::string Update(const std::string& table, std::int64_t id, const clsMultiVar& values, bool skipRecordCheck = false) {
    return U8(UpdateRecordByID(env, U(""), U(table), id, &values, false, skipRecordCheck, false));
  }

  std::string Add(const std::string& table, const clsMultiVar& values) {
    return U8(AddRecord(env, U(""), U(table), &values, false, false));
  }
};

const clsMultiVar kEverything;

TEST_F(RecordsTest, FindsAnswerTheSameRecordsOnEveryHost) {
  ASSERT_EQ(Add("Contacts", Vars({Text("first name", "Grace"), Text("Last Name", "two\rlines")})), "");
  ASSERT_EQ(Update("Contacts", 2, Vars({Text("Last Name", "line\nfeed")})), "");
  const UniStringList names = ListOf({"First Name", "last name"});
  const UniStringList none;
  for (const std::string& profile : hostdatatest::AllProfiles()) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    // Three records of two fields: a value with a return is a list of its
    // lines, one with a line feed alone stays a text.
    EXPECT_EQ(Find("Contacts", kEverything, &names),
              "1: First Name=Ada last name=Lovelace\n"
              "2: First Name=Charles last name=line\nfeed\n"
              "3: First Name=Grace last name=[two|lines]\n");
    EXPECT_EQ(Find("Contacts", Vars({Text("first name", "nobody")}), &names), "");
    EXPECT_EQ(Find("Contacts", Vars({Text("::BEGINS-WITH::First Name", "c")}), &names),
              "2: First Name=Charles last name=line\nfeed\n");
    // An empty field list reads the records without values.
    EXPECT_EQ(Find("Contacts", kEverything, &none), "1:\n2:\n3:\n");
    // A file named from host 11 on.
    if (profile == "12") {
      EXPECT_EQ(Find("contacts", Vars({Text("rowid", "3")}), &none, false, nullptr, " audit "), "3:\n");
    }
  }
  // Without a field list every field of the table is read. The record was
  // written above: its trigger calculation found no plug-in and holds "?".
  UseProfile("11");
  EXPECT_EQ(Find("Contacts", Vars({Int("rowid", 2)}), nullptr),
            "2: First Name=Charles Last Name=line\nfeed Amount=30 Born= Alarm= Photo= Full Name=Charles line\nfeed "
            "Total Amount=42.5 Greeting= ZQV Audit Timestamp=2024-06-15 14:05:09 ZQV Audit Trigger=?\n");
}

TEST_F(RecordsTest, VerbatimValuesAreTheStoredTexts) {
  ASSERT_EQ(Add("ZQV Audit Log", Vars({Text("Field Name", "\"quoted\""), Text("Field Value", "  blanks \r\n x  ")})), "");
  const UniStringList fields = ListOf({"Field Name", "Field Value"});
  for (const char* profile : {"10", "11"}) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    clsMultiVar records;
    ASSERT_EQ(U8(FindRecords(env, U(""), U("ZQV Audit Log"), &kEverything, &records, &fields, nullptr, true, true,
                             false, nullptr, true)),
              "");
    ASSERT_EQ(records.Count(), 1u);
    const clsMultiVar& record = *records.begin()->GetArrayValue();
    for (const clsSingleVar& value : record) EXPECT_EQ(value.GetType(), pvtString);
    EXPECT_EQ(Dump(records), "1: Field Name=\"quoted\" Field Value=  blanks \r\n x  \n");
    // Read the ordinary way, the quotes go and the lines are split.
    EXPECT_EQ(Find("ZQV Audit Log", kEverything, &fields), "1: Field Name=quoted Field Value=[  blanks | x  ]\n");
  }
}

TEST_F(RecordsTest, TheLinesFormAndFindErrors) {
  const UniStringList fields = ListOf({"First Name", "Amount"});
  for (const char* profile : {"10", "11"}) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    UniStringList rows;
    rows.Add(U("left over"));
    // Before host 11 a file name serves the schema questions only: the
    // statement runs against the environment's file.
    if (std::string(profile) == "10") {
      ASSERT_EQ(U8(FindRecords(env, U("Elsewhere"), U("Contacts"), &kEverything, &rows, &fields, nullptr, ';', 13,
                               false, false, false, nullptr)),
                "");
      EXPECT_EQ(Items(rows), (std::vector<std::string>{"Ada;12.5", "Charles;30"}));
    }
    EXPECT_EQ(U8(FindRecords(env, U(""), U("Contacts"), &kEverything, &rows, nullptr, nullptr, ',', 13, false, false,
                             false, nullptr)),
              "");
    EXPECT_EQ(Items(rows).size(), 2u);
    EXPECT_EQ(U8(FindRecords(env, U(""), U("Contacts"), &kEverything, nullptr, nullptr, nullptr, ',', 13, false, false,
                             false, nullptr)),
              "Output List is NULL.");

    // The host refuses a value that is not a number: its error, whole.
    const clsMultiVar notANumber = Vars({Text("Amount", "a lot")});
    std::string error;
    Find("Contacts", notANumber, &fields, false, &error);
    EXPECT_EQ(error.rfind(std::string("Error Finding Records: Error Executing ") +
                              (std::string(profile) == "10" ? "SQL" : "File SQL") + "; FileMaker Error: ",
                          0),
              0u)
        << error;
    EXPECT_NE(error.find("(408)"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(Find(" ", kEverything, &fields, false, &error), "left over:\n");  // untouched
  EXPECT_EQ(error, "You must specify the Name of the Table to Find Records in.");
  Find("Nope", kEverything, &fields, false, &error);
  EXPECT_EQ(error, "A Table named \"Nope\" does not exist.");
  EXPECT_EQ(U8(FindRecords(env, U(""), U("Contacts"), &kEverything, static_cast<clsMultiVar*>(nullptr), &fields,
                           nullptr, false, false, false, nullptr)),
            "Output is NULL.");
  Find("Contacts", Vars({Text("Nope", "x")}), &fields, false, &error);
  EXPECT_EQ(error, "A Field named \"Nope\" does not exist in \"Contacts\".");
  // A host without the file SQL (the field types given, so that only the find asks it).
  sql.SetFileSqlAvailable(false);
  const UniStringList types = ListOf({"First Name=Text", "Amount=Number"});
  clsMultiVar records;
  error = U8(FindRecords(env, U(""), U("Contacts"), &kEverything, &records, &fields, nullptr, true, false, false,
                         nullptr, false, &types));
  EXPECT_EQ(error,
            "Error Finding Records: Error Executing File SQL; FileMaker Error: The function is not implemented (1223)");
}

TEST_F(RecordsTest, UpdatesByRecordID) {
  const UniStringList names = ListOf({"Last Name", "Amount", "Born"});
  for (const char* profile : {"10", "11"}) {
    SCOPED_TRACE(profile);
    UseProfile(profile);
    // A quote and a backslash read back unchanged; an empty number is empty;
    // a float keeps its digits; a date-time goes into a date field.
    ASSERT_EQ(Update("Contacts", 1,
                     Vars({Text("last name", "O'Neil \\ Sons"), Text("Amount", ""), When("Born"), Text("", "ignored")})),
              "");
    EXPECT_EQ(Find("Contacts", Vars({Int("rowid", 1)}), &names), "1: Last Name=O'Neil \\ Sons Amount= Born=2009-03-05\n");
    ASSERT_EQ(Update("Contacts", 1, Vars({Float("Amount", 1234.56789)})), "");
    EXPECT_EQ(Find("Contacts", Vars({Int("rowid", 1)}), &names), "1: Last Name=O'Neil \\ Sons Amount=1234.56789 Born=2009-03-05\n");
  }
  const std::string before = Find("Contacts", kEverything, &names);
  // A date-time into a number field is a time stamp the host refuses: nothing changes.
  const std::string refused = Update("Contacts", 2, Vars({Text("Last Name", "changed"), When("Amount")}));
  EXPECT_EQ(refused.rfind("Error Updating Record: Error Executing SQL; FileMaker Error: ", 0), 0u) << refused;
  // A record that is not there, also beyond 32 bits.
  EXPECT_EQ(Update("Contacts", 17, Vars({Text("Last Name", "x")})), "A Record with the ID 17 does not exist.");
  EXPECT_EQ(Update("Contacts", std::int64_t{1} << 33, Vars({Text("Last Name", "x")})),
            "A Record with the ID 8589934592 does not exist.");
  EXPECT_EQ(Update("Contacts", 17, Vars({Text("Last Name", "x")}), true), "");  // sent unchecked: nothing to change
  EXPECT_EQ(Update("Contacts", 2, Vars({Text("Nickname", "x")})), "A Field named \"Nickname\" does not exist in \"Contacts\".");
  EXPECT_EQ(Update("Nope", 2, Vars({})), "A Table named \"Nope\" does not exist.");
  EXPECT_EQ(Update("", 2, Vars({})), "You must specify the Name of the Table to Update a Record in.");
  EXPECT_EQ(U8(UpdateRecordByID(env, U(""), U("Contacts"), 2, nullptr, false, false, false)), "Values is NULL.");
  // Nothing to set: the host says what is wrong.
  EXPECT_EQ(Update("Contacts", 2, Vars({})).rfind("Error Updating Record: ", 0), 0u);
  EXPECT_EQ(Find("Contacts", kEverything, &names), before);

  // Values holding schema words run at once on every host.
  UseProfile("8.5");
  ASSERT_EQ(Update("Contacts", 2, Vars({Text("Last Name", "drop table \"Contacts\"")})), "");
  EXPECT_EQ(SQLQueueCount(), 0u);
  EXPECT_EQ(Find("Contacts", Vars({Int("rowid", 2)}), &names), "2: Last Name=drop table \"Contacts\" Amount=30 Born=\n");
}

TEST_F(RecordsTest, IDZeroSetsEveryRecordAndTheGlobalsOfAnEmptyTable) {
  Sql("create table \"Prefs\" (\"Flag\" varchar global, \"Name\" varchar)");
  const clsMultiVar flag = Vars({Text("Flag", "Yes")});
  ASSERT_EQ(U8(UpdateRecordByID(env, U(""), U("Prefs"), 0, &flag, true, true, true)), "");
  ASSERT_EQ(Add("Prefs", Vars({Text("Name", "a")})), "");
  ASSERT_EQ(Add("Prefs", Vars({Text("Name", "b")})), "");
  const UniStringList fields = ListOf({"Name", "Flag"});
  EXPECT_EQ(Find("Prefs", kEverything, &fields), "1: Name=a Flag=Yes\n2: Name=b Flag=Yes\n");
  ASSERT_EQ(Update("Prefs", 0, Vars({Text("Name", "all")})), "");
  EXPECT_EQ(Find("Prefs", kEverything, &fields), "1: Name=all Flag=Yes\n2: Name=all Flag=Yes\n");
}

TEST_F(RecordsTest, AddingOneRecord) {
  // The worked example, as the host receives it.
  {
    hostdatatest::XDebugCapture log(dlInfo);
    ASSERT_EQ(Add(" ZQV Audit Log ", Vars({Int("Table ID", 5), Text("Field Value", "it's")})), "");
    EXPECT_NE(log.Text().find("ExecuteSQL (first 100 chars): insert into \"ZQV Audit Log\" (\"Table ID\", \"Field "
                              "Value\") values (cast('5' as numeric), 'it''s')\n"),
              std::string::npos)
        << log.Text();
  }
  // A statement the host refuses: its error, whole.
  EXPECT_EQ(Add("ZQV Audit Log", Vars({Float("Table ID", 0.1), Text("table id", "")})),
            "Error Adding Record: Error Executing SQL; FileMaker Error: Field \"Table ID\" is named twice (5)");
  // Empty values: an empty number and time stamp, an empty text.
  ASSERT_EQ(Add("ZQV Audit Log", Vars({Text("Table ID", ""), Text("Host Timestamp", ""), Text("Field Value", "")})), "");
  const UniStringList fields = ListOf({"Table ID", "Field Value", "Host Timestamp"});
  EXPECT_EQ(Find("ZQV Audit Log", kEverything, &fields),
            "1: Table ID=5 Field Value=it's Host Timestamp=\n2: Table ID= Field Value= Host Timestamp=\n");

  // An insert runs at once while schema changes wait, whatever its words.
  const clsMultiVar columns = Vars({Text("A", "varchar")});
  ASSERT_EQ(U8(AddTable(env, U(""), U("Later"), &columns, false)), "");
  ASSERT_EQ(SQLQueueCount(), 1u);
  ASSERT_EQ(Add("ZQV Audit Log", Vars({Text("Field Name", "Date Created"), Text("Field Value", "table created")})), "");
  EXPECT_EQ(SQLQueueCount(), 1u);
  EXPECT_EQ(Find("ZQV Audit Log", Vars({Int("rowid", 3)}), &fields), "3: Table ID= Field Value=table created Host Timestamp=\n");

  EXPECT_EQ(Add("", Vars({})), "You must specify the Name of the Table to Add the Record to.");
  EXPECT_EQ(Add("Nope", Vars({})), "A Table named \"Nope\" does not exist.");
  EXPECT_EQ(Add("Contacts", Vars({Text("Nickname", "x")})), "A Field named \"Nickname\" does not exist in \"Contacts\".");
  EXPECT_EQ(U8(AddRecord(env, U(""), U("Contacts"), nullptr, false, false)), "Values is NULL.");
  EXPECT_EQ(Add("Contacts", Vars({Text("", "no name")})).rfind("Error Adding Record: ", 0), 0u);

  // The caller's field types replace the host's: a field the list names is
  // taken as it says, and the host has the last word.
  const UniStringList types = ListOf({"Nickname=Text", "Amount=Number"});
  const clsMultiVar nickname = Vars({Text("Nickname", "x")});
  EXPECT_EQ(U8(AddRecord(env, U(""), U("Contacts"), &nickname, false, false, &types)),
            "Error Adding Record: Error Executing SQL; FileMaker Error: Field \"Nickname\" is missing in table "
            "\"Contacts\" (102)");
}

TEST_F(RecordsTest, AddingSeveralRecordsMatchesFieldsByName) {
  const clsMultiVar records = Records({Vars({Text("Field Name", "A"), Int("Table ID", 1)}),
                                       Vars({Int("table id", 2), Text("FIELD NAME", "B")}),  // another order and case
                                       Vars({}),                                             // passed over
                                       Vars({Text("Field Name", "C")})});                    // no Table ID: empty
  ASSERT_EQ(U8(AddMultipleRecords(env, U(""), U(" ZQV Audit Log "), &records, false, false)), "");
  const UniStringList fields = ListOf({"Field Name", "Table ID"});
  EXPECT_EQ(Find("ZQV Audit Log", kEverything, &fields),
            "1: Field Name=A Table ID=1\n2: Field Name=B Table ID=2\n3: Field Name=C Table ID=\n");

  // A field that the first record lacks, or the table lacks: nothing is added.
  const clsMultiVar extra = Records({Vars({Text("Field Name", "D")}), Vars({Text("Field Name", "E"), Int("Table ID", 5)})});
  EXPECT_EQ(U8(AddMultipleRecords(env, U(""), U("ZQV Audit Log"), &extra, false, false)),
            "A Field named \"Table ID\" is not in the first Record.");
  const clsMultiVar unknown = Records({Vars({Text("Nickname", "D")})});
  EXPECT_EQ(U8(AddMultipleRecords(env, U(""), U(" ZQV Audit Log "), &unknown, false, false)),
            "A Field named \"Nickname\" does not exist in \" ZQV Audit Log \".");
  EXPECT_EQ(Find("ZQV Audit Log", kEverything, &fields),
            "1: Field Name=A Table ID=1\n2: Field Name=B Table ID=2\n3: Field Name=C Table ID=\n");

  EXPECT_EQ(U8(AddMultipleRecords(env, U(""), U(""), &records, false, false)),
            "You must specify the Name of the Table to Add the Records to.");
  EXPECT_EQ(U8(AddMultipleRecords(env, U(""), U("ZQV Audit Log"), nullptr, false, false)), "Records is NULL.");
  const clsMultiVar nothing;
  EXPECT_EQ(U8(AddMultipleRecords(env, U(""), U("ZQV Audit Log"), &nothing, false, false)).rfind("Error Adding Records: ", 0),
            0u);
}

}  // namespace
