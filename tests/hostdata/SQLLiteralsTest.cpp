// SQL literals and select statements: the forms the plug-in writes, held
// exactly, and every statement built here accepted by the emulated host.
#include "hostdata/SQLLiterals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostdata/HostSQL.h"
#include "hostdata/Quoting.h"
#include "tests/hostdata/RecordSets.h"

namespace {

using hostdatatest::Float;
using hostdatatest::Int;
using hostdatatest::Lines;
using hostdatatest::Text;
using hostdatatest::U;
using hostdatatest::U8;
using hostdatatest::Vars;
using hostdatatest::When;

class Literals : public hostdatatest::XHostDataTest {};

// Each integer format is cast straight to the enum: 0, 1 and 2 give date, time and timestamp
// texts. The wrapped flag adds the SQL keyword and single quotes around the text. Out-of-range
// values such as 3 and -1 give an empty text instead of failing.
TEST_F(Literals, DateTimeTexts) {
  // The fixed moment every expected text is written against: 2009-03-05 at 07:04:09.
  const clsDateTime when = hostdatatest::March5th2009();
  struct {
    int format;
    bool wrapped;
    const char* text;
  } const cases[] = {
      {0, true, "date '2009-03-05'"},
      {0, false, "2009-03-05"},
      {1, true, "time '07:04:09'"},
      {1, false, "07:04:09"},
      {2, true, "timestamp '2009-03-05 07:04:09'"},
      {2, false, "2009-03-05 07:04:09"},
      {3, true, ""},
      {-1, false, ""},
  };
  for (const auto& c : cases) {
    // On a mismatch, the trace prints the raw format number and the wrapped flag, so the failing
    // row can be found.
    EXPECT_EQ(U8(GetSQLDateTimeString(when, static_cast<enumSQLDateTimeFormat>(c.format), c.wrapped)), c.text)
        << c.format << " " << c.wrapped;
  }
}

// As these cases show, the class is found inside longer host type texts ("Global Date" is a date,
// "Calculation (Timestamp)" a timestamp) and regardless of case ("time").
TEST_F(Literals, TypedLiteralsByFieldClass) {
  EXPECT_EQ(SQLFieldClass(U("Number")), sfcNumber);
  EXPECT_EQ(SQLFieldClass(U("Global Date")), sfcDate);
  EXPECT_EQ(SQLFieldClass(U("Calculation (Timestamp)")), sfcTimestamp);
  EXPECT_EQ(SQLFieldClass(U("time")), sfcTime);
  // Every type text that names none of the four typed classes falls to text, the empty text
  // included, so such columns get plain quoted literals.
  for (const char* text : {"Text", "Container", "Summary", "Unknown", "rowid", ""}) EXPECT_EQ(SQLFieldClass(U(text)), sfcText);

  // The rules the cases hold: a number, date, time or timestamp class wraps the quoted text in a
  // cast. An empty value is '' for text but NULL for any typed class. A date-time value picks its
  // literal from the class, and both number and text fall back to a timestamp. Int -12 written for
  // a text class stays a quoted string. In Lines, "|" separates items, which come out joined by a
  // return.
  struct {
    hostdatatest::stcVar value;
    enumSQLFieldClass fieldClass;
    const char* literal;
  } const cases[] = {
      {Text("", "it's"), sfcText, "'it''s'"},
      {Text("", "5"), sfcNumber, "cast('5' as numeric)"},
      {Text("", "2009-03-05"), sfcDate, "cast('2009-03-05' as date)"},
      {Text("", "07:04"), sfcTime, "cast('07:04' as time)"},
      {Text("", "2009-03-05 07:04:09"), sfcTimestamp, "cast('2009-03-05 07:04:09' as timestamp)"},
      {Int("", 5), sfcNumber, "cast('5' as numeric)"},
      {Int("", 0), sfcNumber, "cast('0' as numeric)"},  // zero is a value
      {Int("", -12), sfcText, "'-12'"},
      // Floats as the shortest text that reads back to the same number.
      {Float("", 0.1), sfcNumber, "cast('0.1' as numeric)"},
      {Float("", 2.5), sfcText, "'2.5'"},
      {Float("", 1234.56789), sfcNumber, "cast('1234.56789' as numeric)"},
      {Float("", 1.0 / 3), sfcNumber, "cast('0.3333333333333333' as numeric)"},
      {Float("", 1e20), sfcNumber, "cast('100000000000000000000' as numeric)"},
      {Float("", -0.000125), sfcNumber, "cast('-0.000125' as numeric)"},
      // An empty value: no value at all, or the empty text.
      {Text("", ""), sfcText, "''"},
      {Text("", ""), sfcNumber, "NULL"},
      {Text("", ""), sfcDate, "NULL"},
      {Text("", ""), sfcTime, "NULL"},
      {Text("", ""), sfcTimestamp, "NULL"},
      {Lines("", ""), sfcNumber, "NULL"},
      // Date-time values as date, time or timestamp literals.
      {When(""), sfcDate, "date '2009-03-05'"},
      {When(""), sfcTime, "time '07:04:09'"},
      {When(""), sfcTimestamp, "timestamp '2009-03-05 07:04:09'"},
      {When(""), sfcNumber, "timestamp '2009-03-05 07:04:09'"},
      {When(""), sfcText, "timestamp '2009-03-05 07:04:09'"},
      // A list as its lines joined by returns; nothing is upper-cased.
      {Lines("", "a|B'c"), sfcText, "'a\rB''c'"},
  };
  // Vars wraps the one value in a clsMultiVar, and *vars.begin() is that value, so each literal is
  // built from a single element alone.
  for (const auto& c : cases) {
    const clsMultiVar vars = Vars({c.value});
    EXPECT_EQ(U8(SQLTypedLiteral(*vars.begin(), c.fieldClass)), c.literal) << c.literal;
  }

  // A backslash is doubled for hosts before 11, which read it as an escape.
  const clsMultiVar slash = Vars({Text("", "a\\b")});
  UseProfile("10");
  EXPECT_EQ(U8(SQLTypedLiteral(*slash.begin(), sfcText)), "'a\\\\b'");
  // The same value gives a different literal after switching back to profile 11 within one test.
  // The profile is therefore read on each call, not fixed at the first one.
  UseProfile("11");
  EXPECT_EQ(U8(SQLTypedLiteral(*slash.begin(), sfcText)), "'a\\b'");
}

// Accepted: surrounding spaces, a leading sign and leading zeros, over the whole signed 64-bit
// range. Refused: one past either end, an empty text or bare sign, decimals, hex, inner spaces,
// and any text after the number.
TEST_F(Literals, RecordIDs) {
  struct {
    const char* text;
    bool ok;
    std::int64_t id;
  } const cases[] = {
      {"17", true, 17},
      {" +017 ", true, 17},
      {"-3", true, -3},
      {"0", true, 0},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1.5", false, 0},
      {"5 or 1=1", false, 0},
      {"0x10", false, 0},
      {"1 2", false, 0},
  };
  for (const auto& c : cases) {
    // The output starts at 42, so a refused text is seen to leave it unchanged, while an accepted
    // one overwrites it.
    std::int64_t id = 42;
    EXPECT_EQ(ParseRecordID(U(c.text), &id), c.ok) << c.text;
    EXPECT_EQ(id, c.ok ? c.id : 42) << c.text;
  }
}

// Selects on a log table of the plug-in's shape in a real file.
class SelectStatements : public hostdatatest::XHostDataTest {
 protected:
  // The table gets one column of each class the literals use, plus a name holding doubled quotes.
  // Every statement built later is then checked against real columns and run on the host. DoSQL
  // returns error text, and empty means success.
  SelectStatements() {
    Open(kFixtureOneTable, "Audit");
    UniString result;
    EXPECT_EQ(U8(DoSQL(env,
                       U("create table \"ZQV Audit Log\" (\"User Name\" varchar, \"Field Value\" varchar, "
                         "\"Table ID\" numeric, \"Host Timestamp\" timestamp, \"Born\" date, \"Alarm\" time, "
                         "\"Quote \"\"Me\"\"\" varchar)"),
                       &result, 44, 13, true, false)),
              "");
  }

  // The field list has three forms: {"-"} passes no list at all (null), an empty vector passes an
  // empty list, and anything else passes those names.
  struct stcCase {
    clsMultiVar criteria;
    std::vector<std::string> fields;  // "-": no list
    clsMultiVar sort;
    bool rowid;
    bool caseSensitive;
    const char* where;  // null: none
    const char* expected;  // the statement, or the error
    bool runs;             // the host accepts the statement
  };

  // Turns a case into the builder's arguments, with null for the field list when it is "-" and
  // null for the ready condition when where is null. Returns the builder's error text, which is
  // empty on success.
  std::string Build(const stcCase& c, UniString* statement) {
    UniStringList fields;
    for (const std::string& f : c.fields) fields.Add(U(f));
    // Only a list whose single entry is "-" counts, so a real column named "-" alongside others is
    // still passed as a name.
    const bool noList = c.fields.size() == 1 && c.fields[0] == "-";
    const UniString where = c.where ? U(c.where) : UniString();
    return U8(BuildSQLSelectStatment(env, U(""), U("ZQV Audit Log"), &c.criteria, statement,
                                     noList ? nullptr : &fields, &c.sort, false, false, c.rowid, c.caseSensitive,
                                     c.where ? &where : nullptr));
  }

  // The statement is preset to "left over" so an error case proves the builder clears its output.
  // A successful build must match the expected text exactly and is then run, with runs telling
  // whether the host should accept it.
  void Check(const std::vector<stcCase>& cases) {
    for (const stcCase& c : cases) {
      SCOPED_TRACE(c.expected);
      UniString statement = U("left over");
      const std::string error = Build(c, &statement);
      if (error.empty()) {
        EXPECT_EQ(U8(statement), c.expected);
        UniString answer;
        // Some cases build without error yet make a statement the host refuses. runs is false for
        // those, so a build success alone is not taken as proof of a valid statement.
        const std::string hostError = U8(DoSQL(env, statement, &answer, 44, 13, false, false));
        EXPECT_EQ(hostError.empty(), c.runs) << hostError;
      } else {
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(U8(statement), "");
      }
    }
  }
};

// A single "-" entry, which Build turns into a null field list.
const std::vector<std::string> kNoList = {"-"};

TEST_F(SelectStatements, CriteriaFieldsAndOrder) {
  std::vector<stcCase> cases;
  // where is the last parameter and defaults to null, and runs defaults to true, so most cases
  // give only the expected text. The push_back reorders the arguments into stcCase's field order,
  // where comes before expected.
  auto add = [&cases](clsMultiVar criteria, std::vector<std::string> fields, clsMultiVar sort, bool rowid,
                      bool caseSensitive, const char* expected, bool runs = true, const char* where = nullptr) {
    cases.push_back({std::move(criteria), std::move(fields), std::move(sort), rowid, caseSensitive, where, expected, runs});
  };
  // The worked example: a number, a begins-with, one field, the newest first.
  add(Vars({Int("Table ID", 5), Text("::BEGINS-WITH::User Name", "ad")}), {"Field Value"},
      Vars({Text("Host Timestamp", "desc")}), true, false,
      "select rowid, \"Field Value\" from \"ZQV Audit Log\" where \"Table ID\" = cast('5' as numeric) and "
      "upper(\"User Name\") like upper('ad%') order by \"Host Timestamp\" DESC");
  // Every column.
  add(Vars({}), kNoList, Vars({}), false, false, "select * from \"ZQV Audit Log\"");
  // An empty field list builds the same select * as no list at all.
  add(Vars({}), {}, Vars({}), false, false, "select * from \"ZQV Audit Log\"");
  // With rowid and no list, the other columns are qualified by the table name, as "table".*, after
  // rowid.
  add(Vars({}), kNoList, Vars({}), true, false, "select rowid, \"ZQV Audit Log\".* from \"ZQV Audit Log\"");
  // Texts without case: the host folds both sides.
  add(Vars({Text("User Name", "e")}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where upper(\"User Name\") = upper('e')");
  // A list value becomes an in-list with each item folded, "a|b" giving two upper() entries.
  add(Vars({Lines("User Name", "a|b")}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where upper(\"User Name\") in (upper('a'), upper('b'))");
  // Both the column and the pattern are wrapped in returns. "e" therefore matches only a whole
  // return-separated line equal to e, never part of a line.
  add(Vars({Text("::CONTAINS-VALUE::User Name", "e")}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where '\r' + upper(\"User Name\") + '\r' like upper('%\re\r%')");
  // Quotes inside the pattern are doubled like any text literal, while % and _ from the value go
  // into the pattern unchanged.
  add(Vars({Text("::Contains::User Name", "it's"), Text("::ends-with::Field Value", "5%_x")}), kNoList, Vars({}),
      false, false,
      "select * from \"ZQV Audit Log\" where upper(\"User Name\") like upper('%it''s%') and "
      "upper(\"Field Value\") like upper('%5%_x')");
  // A list with begins-with becomes one like per item, joined by or inside parentheses so it
  // combines with other criteria by and.
  add(Vars({Lines("::begins-with::User Name", "a|b")}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where (upper(\"User Name\") like upper('a%') or upper(\"User Name\") like "
      "upper('b%'))");
  // Texts as they are.
  add(Vars({Text("user name", "E"), Text("::CONTAINS::Field Value", "x"), Text("::CONTAINS-VALUE::Quote \"Me\"", "y"),
            Lines("Field Value", "a|b")}),
      kNoList, Vars({}), false, true,
      "select * from \"ZQV Audit Log\" where \"user name\" = 'E' and \"Field Value\" like '%x%' and '\r' + "
      "\"Quote \"\"Me\"\"\" + '\r' like '%\ry\r%' and \"Field Value\" in ('a', 'b')");
  // Typed fields compare with casts; date-time values with literals, never upper-cased.
  add(Vars({Lines("Table ID", "1|2"), Text("Born", "2009-03-05"), Text("Alarm", "07:04:09"),
            Text("Host Timestamp", "2009-03-05 07:04:09")}),
      kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where \"Table ID\" in (cast('1' as numeric), cast('2' as numeric)) and "
      "\"Born\" = cast('2009-03-05' as date) and \"Alarm\" = cast('07:04:09' as time) and \"Host Timestamp\" = "
      "cast('2009-03-05 07:04:09' as timestamp)");
  // The date-time literal follows the column's class. The text column User Name gets the timestamp
  // form, as in the literal cases.
  add(Vars({When("Born"), When("Alarm"), When("Host Timestamp"), When("User Name")}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where \"Born\" = date '2009-03-05' and \"Alarm\" = time '07:04:09' and "
      "\"Host Timestamp\" = timestamp '2009-03-05 07:04:09' and \"User Name\" = timestamp '2009-03-05 07:04:09'");
  // The record ID: a whole number, written in decimal.
  add(Vars({Text("rowid", "17")}), {"rowid", "Field Value"}, Vars({}), false, false,
      "select rowid, \"Field Value\" from \"ZQV Audit Log\" where rowid = 17");
  // The rowid name matches in any case. The text " +017 " is parsed and written back as 17, and an
  // Int value goes in as its number.
  add(Vars({Text("ROWID", " +017 "), Int("RowId", -3)}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where rowid = 17 and rowid = -3");
  // Order: empty entries left out, unknown directions ascending, names quoted.
  add(Vars({}), kNoList, Vars({Text("User Name", ""), Int("Table ID", 0), Text("Born", "sideways"), Text("rowid", "Desc")}),
      false, false, "select * from \"ZQV Audit Log\" order by \"Born\" ASC, \"rowid\" DESC");
  // A ready condition replaces the criteria, even invalid ones; an empty one does not.
  add(Vars({Text("Nope", "x"), Text("rowid", "5 or 1=1")}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where rowid > 1", true, "rowid > 1");
  // The previous case's criteria, an unknown field and a non-numeric rowid, would each be errors,
  // yet a ready condition skips them. An empty condition here falls back to building, and
  // checking, the criteria.
  add(Vars({Text("User Name", "x")}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where upper(\"User Name\") = upper('x')", true, "");
  // Empty lists: nothing to compare with, which the host refuses.
  add(Vars({Lines("User Name", "")}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where upper(\"User Name\") in ()", false);
  // An empty contains list leaves nothing between the parentheses, and the builder still reports
  // success.
  add(Vars({Lines("::CONTAINS::User Name", "")}), kNoList, Vars({}), false, false,
      "select * from \"ZQV Audit Log\" where ()", false);
  // Errors: nothing is built.
  add(Vars({Text("::CONTAINS::", "x")}), kNoList, Vars({}), false, false,
      "A Field named \"\" does not exist in \"ZQV Audit Log\".");
  // An operator prefix with no name after it is reported like any field missing from the table.
  add(Vars({Text("Nope", "x")}), kNoList, Vars({}), false, false,
      "A Field named \"Nope\" does not exist in \"ZQV Audit Log\".");
  // Output field names are checked against the table as criteria names are.
  add(Vars({}), {"User Name", "Nope"}, Vars({}), false, false,
      "A Field named \"Nope\" does not exist in \"ZQV Audit Log\".");
  // Each of these texts fails ParseRecordID, the empty one and the one with a statement after the
  // number included. They all get the same message and no statement.
  for (const char* rowid : {"5 or 1=1", "1.5", "", "17; drop table \"Contacts\""})
    add(Vars({Text("rowid", rowid)}), kNoList, Vars({}), false, false, "The rowid Criteria must be a whole number.");
  // A list for rowid is refused even though each of its lines is a whole number.
  add(Vars({Lines("rowid", "1|2")}), kNoList, Vars({}), false, false, "The rowid Criteria must be a whole number.");
  add(Vars({Text("::CONTAINS::Table ID", "5")}), kNoList, Vars({}), false, false,
      "You can only use Begins-With, Ends-With, and Contains with Text fields.");
  // The text-only rule holds with case-sensitive comparison too, and for a date column.
  add(Vars({Text("::BEGINS-WITH::Born", "2009")}), kNoList, Vars({}), false, true,
      "You can only use Begins-With, Ends-With, and Contains with Text fields.");
  // Contains-Value has its own message, separate from the other three operators.
  add(Vars({Text("::CONTAINS-VALUE::Alarm", "7")}), kNoList, Vars({}), false, false,
      "You can only use Contains-Value with Text fields.");
  Check(cases);
}

// For each profile the value is inserted through SQLText, then selected back under both case
// settings and all three operators. The answer must be the exact value. Contains-Value searches
// for "c" because the value's lines are "It's a\b" and "c", and that operator only matches a whole
// line.
TEST_F(SelectStatements, ValuesComeBackThroughTheirOwnCriteria) {
  // A value with a quote, a backslash and a return finds its record on every
  // host, compared as it is and without case.
  const std::string awkward = "It's a\\b\rc";
  for (const std::string& profile : hostdatatest::AllProfiles()) {
    SCOPED_TRACE(profile);
    // The profile changes how SQLText and the literals write a backslash, so the insert and the
    // search are quoted under the same profile.
    UseProfile(profile);
    UniString answer;
    ASSERT_EQ(U8(DoSQL(env, U("insert into \"ZQV Audit Log\" (\"User Name\") values (") + SQLText(U(awkward)) + U(")"),
                       &answer, 44, 13, false, false)),
              "");
    for (bool caseSensitive : {true, false}) {
      for (const char* name : {"User Name", "::BEGINS-WITH::User Name", "::CONTAINS-VALUE::User Name"}) {
        SCOPED_TRACE(name);
        const clsMultiVar criteria = Vars({Text(name, std::string(name).find("VALUE") != std::string::npos ? "c" : awkward)});
        const UniStringList fields = hostdatatest::ListOf({"User Name"});
        UniString statement;
        ASSERT_EQ(U8(BuildSQLSelectStatment(env, U(""), U("ZQV Audit Log"), &criteria, &statement, &fields, nullptr,
                                            false, false, false, caseSensitive, nullptr)),
                  "");
        ASSERT_EQ(U8(DoSQL(env, statement, &answer, 0xE700, 0xE701, false, false)), "");
        EXPECT_EQ(U8(answer), awkward);
      }
    }
    // Renames every row already inserted, so the next profile's search finds only its own new row
    // and its answer holds a single value.
    ASSERT_EQ(U8(DoSQL(env, U("update \"ZQV Audit Log\" set \"User Name\" = 'done'"), &answer, 44, 13, false, false)),
              "");
  }
}

// On profile 8.0, a listed first column is written as ''+column unless rowid comes first, and a
// select * is left as it is. Profile 8.5 lists the columns plainly.
TEST_F(SelectStatements, OnHost8_0v2AListedFirstColumnFollowsAText) {
  UseProfile("8.0");
  const clsMultiVar none;
  UniString statement;
  const UniStringList fields = hostdatatest::ListOf({"Field Value", "Table ID"});
  struct {
    const UniStringList* fields;
    bool rowid;
    const char* expected;
  } const cases[] = {
      {&fields, false, "select ''+\"Field Value\", \"Table ID\" from \"ZQV Audit Log\""},
      {&fields, true, "select rowid, \"Field Value\", \"Table ID\" from \"ZQV Audit Log\""},
      {nullptr, false, "select * from \"ZQV Audit Log\""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(U8(BuildSQLSelectStatment(env, U(""), U("ZQV Audit Log"), &none, &statement, c.fields, nullptr, false,
                                        false, c.rowid, false, nullptr)),
              "");
    EXPECT_EQ(U8(statement), c.expected);
    UniString answer;
    // Each form, the ''+ prefix included, must run on the 8.0 host without error.
    EXPECT_EQ(U8(DoSQL(env, statement, &answer, 44, 13, false, false)), "");
  }
  UseProfile("8.5");
  ASSERT_EQ(U8(BuildSQLSelectStatment(env, U(""), U("ZQV Audit Log"), &none, &statement, &fields, nullptr, false, false,
                                      false, false, nullptr)),
            "");
  EXPECT_EQ(U8(statement), "select \"Field Value\", \"Table ID\" from \"ZQV Audit Log\"");
}

// A table name of only whitespace, an unknown table, null criteria and a null output each get
// their own message.
TEST_F(SelectStatements, ArgumentsAndTheCallersFieldTypes) {
  const clsMultiVar none;
  UniString statement = U("untouched");
  struct {
    UniString error;
    const char* expected;
  } const cases[] = {
      {BuildSQLSelectStatment(env, U(""), U(" \t"), &none, &statement, nullptr, nullptr, false, false, false, false,
                              nullptr),
       "You must specify the Name of the Table to Find Records in."},
      {BuildSQLSelectStatment(env, U(""), U("Nope"), &none, &statement, nullptr, nullptr, false, false, false, false,
                              nullptr),
       "A Table named \"Nope\" does not exist."},
      {BuildSQLSelectStatment(env, U(""), U("Contacts"), nullptr, &statement, nullptr, nullptr, false, false, false,
                              false, nullptr),
       "The Find Criteria is NULL."},
      {BuildSQLSelectStatment(env, U(""), U("Contacts"), &none, nullptr, nullptr, nullptr, false, false, false, false,
                              nullptr),
       "The Output is NULL."},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(c.error), c.expected);
  // None of the four refusals wrote to the statement.
  EXPECT_EQ(U8(statement), "untouched");

  // With the caller's field types the host is not asked: a table it does not
  // know is built from the list alone.
  const UniStringList types = hostdatatest::ListOf({"Size=Number", "Day=Global Date"});
  const clsMultiVar criteria = Vars({Int("size", 5), Text("Day", "2024-06-15")});
  // Captures the log at full debug level, so any call to the host's type query would be recorded.
  hostdatatest::XDebugCapture log(dlFull);
  ASSERT_EQ(U8(BuildSQLSelectStatment(env, U(""), U(" Elsewhere "), &criteria, &statement, nullptr, nullptr, true,
                                      false, false, false, nullptr, &types)),
            "");
  EXPECT_EQ(U8(statement),
            "select * from \"Elsewhere\" where \"size\" = cast('5' as numeric) and \"Day\" = cast('2024-06-15' as date)");
  // GetFieldTypes never appears in the log, so the types came from the list alone.
  EXPECT_EQ(log.Text().find("GetFieldTypes"), std::string::npos);
}

}  // namespace
