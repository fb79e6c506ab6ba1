// The host's SQL on database files: every statement form that the plug-in
// sends, with the answers it reads, and the statements the host refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/Fixtures.h"
#include "host/HostTextCase.h"
#include "host/SqlExecutor.h"
#include "tests/support/TestEnv.h"

using namespace zqvhost;

namespace {

// One statement and what the host answers: the error code and, on success,
// the rows joined with a comma between values and a carriage return between rows.
struct stcStep {
  const char* sql;
  int code;
  const char* answer;
};

class SqlExecutorTest : public ::testing::Test {
 protected:
  void Open(enumFixture fixture) {
    static int count = 0;
    const std::string path = zqvtest::MakeTempDir("sql") + "/file" + std::to_string(++count) + ".zqv";
    m_sql.reset();  // before the file it works on
    const std::string error = CreateFixture(fixture, path, &m_file);
    ASSERT_EQ(error, "");
    m_sql = std::make_unique<clsSqlExecutor>(*m_file);
    // A fixed clock, so that the auto-entered modification time stamps are known.
    m_sql->Pipeline().SetClock([]() { return clsHostValue::Text("2024-06-15 14:05:09").ConvertTo(kValueTimestamp); });
  }

  // Runs a statement; answers its code and, for code 0, its joined answer.
  std::string Run(const std::string& sql, int* code = nullptr, char16_t column = u',', char16_t row = u'\r') {
    stcSqlResult result;
    const stcSqlError err = m_sql->Execute(sql, result);
    if (code) *code = err.code;
    if (err.Failed()) return "ERROR " + std::to_string(err.code) + ": " + err.message;
    return HostUtf16ToUtf8(result.Join(column, row));
  }

  void RunSteps(const stcStep* steps, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      int code = -1;
      const std::string answer = Run(steps[i].sql, &code);
      EXPECT_EQ(code, steps[i].code) << steps[i].sql << "\n" << answer;
      if (steps[i].code == 0 && code == 0) {
        EXPECT_EQ(answer, steps[i].answer) << steps[i].sql;
      }
    }
  }

  std::unique_ptr<clsDatabaseFile> m_file;
  std::unique_ptr<clsSqlExecutor> m_sql;  // after the file: ends before the connection closes
};

// The plug-in's tables, created as the plug-in creates them.
const char* const kCreateAuditLog =
    R"(create table "ZQV Audit Log" ("ID" varchar, "Local Timestamp" timestamp, "Host Timestamp" timestamp, )"
    R"("User Name" varchar, "Account Name" varchar, "Privilege Set" varchar, "Action" varchar, "Field Name" varchar, )"
    R"("Field ID" numeric, "Field Type" varchar, "Field Value" varchar, "Record ID" numeric, "File Name" varchar, )"
    R"("Table Name" varchar, "Table ID" numeric, "Layout Name" varchar, "Layout ID" numeric, "Machine Address" varchar))";
const char* const kCreateAccessLog =
    R"(create table "ZQV Access Log" ("ID" varchar, "Local Timestamp" timestamp, "Host Timestamp" timestamp, )"
    R"("User Name" varchar, "Account Name" varchar, "Privilege Set" varchar, "Action" varchar, "Notes" varchar, )"
    R"("Record ID" numeric, "File Name" varchar, "Table Name" varchar, "Table ID" numeric, "Layout Name" varchar, )"
    R"("Layout ID" numeric, "Machine Address" varchar))";
const char* const kCreatePrefs =
    R"(create table "ZQV Audit Prefs" ("Table Names" varchar, "Table IDs" varchar, "Audit Type" varchar, )"
    R"("Layout Name" varchar, "Pattern Choice" varchar, "Pattern Type" varchar, "Pattern" varchar, )"
    R"("User Fields" varchar, "Custom Fields" varchar, "Ignore Layout Name Conflicts" varchar global))";

// Every statement form of the plug-in, in the order a file meets them, on the
// fixture "Invoices" (occurrences "Invoices" and "Invoice Archive" of one
// base table, records 1 "Ada" and 2 "Charles") and "Notes".
TEST_F(SqlExecutorTest, StatementFormsOfThePlugIn) {
  Open(kFixtureTwoOccurrences);
  const stcStep steps[] = {
      // Schema queries over the system tables.
      {R"(select "TableName" from "FileMaker_Tables")", 0, "Invoices\rInvoice Archive\rNotes"},
      {R"(select "FieldName" from "FileMaker_Fields" where upper("TableName")='INVOICE ARCHIVE')", 0,
       "Number\rCustomer\rTotal\rZQV Audit Timestamp\rZQV Audit Trigger"},
      {R"(select * from "FileMaker_Fields" where upper("TableName") = 'NOTES' and upper("FieldName") = 'NOTE')", 0,
       "Notes,Note,varchar,Normal"},
      {R"(select * from "FileMaker_Fields" where upper("TableName") = 'NOTES' and upper("FieldName") = 'NOTHING')", 0,
       ""},
      {R"(select "FieldName", "FieldType", "FieldClass" from "FileMaker_Fields" where upper("TableName")='INVOICES')", 0,
       "Number,decimal,Normal\rCustomer,varchar,Normal\rTotal,decimal,Normal\r"
       "ZQV Audit Timestamp,timestamp,Normal\rZQV Audit Trigger,varchar,Normal"},
      {R"(select "Total" from "Invoices" where rowid=1)", 0, "250"},
      {R"(select "Rebate" from "Invoices" where rowid=1)", 102, ""},

      // The plug-in's tables: created, completed, refused when there already.
      {kCreateAuditLog, 0, ""},
      {kCreateAccessLog, 0, ""},
      {kCreatePrefs, 0, ""},
      {kCreateAuditLog, 12, ""},
      {R"(alter table "ZQV Audit Log" add "Note" VARCHAR)", 0, ""},
      {R"(alter table "ZQV Audit Log" add "note" varchar)", 12, ""},
      {R"(alter table "ZQV Audit Trail" add "Note" varchar)", 106, ""},
      {R"(select "FieldType", "FieldClass" from "FileMaker_Fields" where upper("TableName")='ZQV AUDIT PREFS' and upper("FieldName")='IGNORE LAYOUT NAME CONFLICTS')",
       0, "global varchar,Normal"},
      {R"(select count from "FileMaker_Tables")", 102, ""},
      {R"(drop table "ZQV Access Log")", 0, ""},
      {R"(select * from "ZQV Access Log")", 106, ""},
      {R"(drop table "ZQV Access Log")", 106, ""},
      {kCreateAccessLog, 0, ""},
      // A name holding a schema word is a name like any other.
      {R"(create table "DROP Table Created" ("Date Created" date, "Alter" varchar))", 0, ""},
      {R"(select "FieldName" from "FileMaker_Fields" where upper("TableName")='DROP TABLE CREATED')", 0,
       "Date Created\rAlter"},

      // Adding records: one, several, every value a typed literal.
      {R"(insert into "ZQV Audit Log" ("ID", "Local Timestamp", "Host Timestamp", "User Name", "Account Name", "Privilege Set", "Action", "Field Name", "Field ID", "Field Type", "Field Value", "Record ID", "File Name", "Table Name", "Table ID", "Layout Name", "Layout ID", "Machine Address", "Note") values ('20240615140509.A1B2.000001', timestamp '2024-06-15 14:05:09', timestamp '2024-06-15 14:05:10', 'Admin', 'admin', '[Full Access]', 'Change', 'Customer', cast('2' as numeric), 'Text', 'Ada', cast('1' as numeric), 'Invoices', 'Invoices', cast('1000001' as numeric), 'Invoices', cast('2000001' as numeric), '00:11:22:33:44:55', 'a)"
       "\r"
       R"(b'))",
       0, ""},
      {R"(insert into "ZQV Audit Log" ("ID", "Host Timestamp", "User Name", "Action", "Field ID", "Field Value", "Record ID", "Table ID") values ('20240615140600.A1B2.000002', timestamp '2024-06-15 14:06:00', 'Adam', 'Change', cast('2' as numeric), 'Ada L.', cast('1' as numeric), cast('1000002' as numeric)), ('20240615140700.A1B2.000003', timestamp '2024-06-15 14:07:00', 'Bob', 'Change', cast('2' as numeric), 'drop table "Invoices"; create table x', cast('2' as numeric), cast('1000001' as numeric)))",
       0, ""},
      {R"(insert into "ZQV Audit Log" ("Action", "Record ID", "Table ID", "Field ID", "Field Value") values ('DELETE', cast('' as numeric), cast('1000001' as numeric), cast('' as numeric), ''))",
       0, ""},
      {R"(select rowid, ZQV Audit Log.* from "ZQV Audit Log" where rowid = 1)", 0,
       "1,20240615140509.A1B2.000001,2024-06-15 14:05:09,2024-06-15 14:05:10,Admin,admin,[Full Access],Change,"
       "Customer,2,Text,Ada,1,Invoices,Invoices,1000001,Invoices,2000001,00:11:22:33:44:55,a\rb"},
      {R"(select rowid, "Field ID", "Record ID", "Field Value" from "ZQV Audit Log" where "Action" = 'DELETE')", 0,
       "4,,,"},

      // Finding records: the history of one field over every occurrence of a
      // base table, newest first.
      {R"(select rowid, "Field Value" from "ZQV Audit Log" where "Field ID" = cast('2' as numeric) and "Record ID" = cast('1' as numeric) and "Table ID" in (cast('1000001' as numeric), cast('1000002' as numeric)) order by "Host Timestamp" DESC)",
       0, "2,Ada L.\r1,Ada"},
      {R"(select rowid, "Field Value" from "ZQV Audit Log" where "Field ID" = cast('2' as numeric) and "Table ID" = cast('1000001' as numeric) order by "Host Timestamp" DESC)",
       0, "3,drop table \"Invoices\"; create table x\r1,Ada"},
      {R"(select rowid, "Field Value" from "ZQV Audit Log" where upper("User Name") in ('ADMIN', 'BOB') order by "rowid" DESC)",
       0, "3,drop table \"Invoices\"; create table x\r1,Ada"},
      {R"(select rowid from "ZQV Audit Log" where upper("User Name") like '%DA%' or upper("User Name") like 'BO%')", 0,
       "2\r3"},
      {R"(select rowid from "ZQV Audit Log" where "User Name" like 'ad%')", 0, ""},
      {R"(select rowid from "ZQV Audit Log" where "Host Timestamp" = timestamp '2024-06-15 14:06:00')", 0, "2"},
      {R"(select rowid from "ZQV Audit Log" where "Host Timestamp" = cast('2024-06-15 14:07:00' as timestamp))", 0, "3"},
      {R"(select rowid from "ZQV Audit Log" where "Field Value" = timestamp '2024-06-15 14:06:00')", 0, ""},
      {R"(select "ID" from "ZQV Audit Log" where "ID" = '20240615140600.A1B2.000002')", 0, "20240615140600.A1B2.000002"},
      // The older hosts' form: an empty text before the first column.
      {R"(select ''+"Customer", "Total" from "Invoices" where rowid=2)", 0, "Charles,99.95"},
      // Whether a record exists.
      {R"(SELECT rowid FROM "Invoices" WHERE rowid=2)", 0, "2"},
      {R"(select rowid from "Invoice Archive" where rowid=17)", 0, ""},

      // The table preferences: a global flag and one record per base table,
      // found by a line of a multi-line field.
      {R"(update "ZQV Audit Prefs" set "Ignore Layout Name Conflicts" = 'Yes')", 0, ""},
      {R"(insert into "ZQV Audit Prefs" ("Audit Type", "Layout Name", "Pattern Choice", "Pattern Type", "Pattern", "User Fields", "Custom Fields", "Table Names", "Table IDs") values ('Active Layout', '', 'do', 'begin with', '', '', '', 'Invoices)"
       "\r"
       R"(Invoice Archive', '1000001)"
       "\r"
       R"(1000002'))",
       0, ""},
      {"select rowid from \"ZQV Audit Prefs\" where '\r' + upper(\"Table IDs\") + '\r' like '%\r1000002\r%'", 0, "1"},
      {"select rowid from \"ZQV Audit Prefs\" where '\r' + upper(\"Table IDs\") + '\r' like '%\r100000\r%'", 0, ""},
      {R"(select rowid, "Audit Type", "Ignore Layout Name Conflicts" from "ZQV Audit Prefs")", 0,
       "1,Active Layout,Yes"},
      {R"(update "ZQV Audit Prefs" set "Audit Type" = 'User Defined', "User Fields" = 'Number)"
       "\r"
       R"(Total' where rowid=1)",
       0, ""},
      {R"(select "Audit Type", "User Fields" from "ZQV Audit Prefs" where rowid=1)", 0, "User Defined,Number\rTotal"},

      // The trigger and time stamp queries of the capture functions.
      {R"(update "Invoices" set "ZQV Audit Trigger" = 'New Portal Record' where rowid=1)", 0, ""},
      {"select distinct 'Invoices='+(select \"ZQV Audit Trigger\" from \"Invoices\" where rowid=1)+'\xC2\xB6'+"
       "'Invoice Archive='+(select \"ZQV Audit Trigger\" from \"Invoice Archive\" where rowid=1) from \"Invoices\"",
       0, "Invoices=New Portal Record\xC2\xB6Invoice Archive=New Portal Record"},
      {"select distinct 'Invoices='+(select \"ZQV Audit Timestamp\" from \"Invoices\" where rowid=1)+'\xC2\xB6'+"
       "'Invoice Archive='+(select \"ZQV Audit Timestamp\" from \"Invoice Archive\" where rowid=2) from \"Invoice Archive\"",
       0, "Invoices=2024-06-15 14:05:09\xC2\xB6Invoice Archive="},
      {"select distinct 'Notes='+(select \"Note\" from \"Notes\" where rowid=1) from \"DROP Table Created\"", 0, ""},

      // The search of the initial audit: records never audited.
      {R"(insert into "Invoices" ("Number", "ZQV Audit Trigger") values (cast('1003' as numeric), '?'), (cast('1004' as numeric), 'Last Audit Timestamp: 06/15/2024 14:05:09'))",
       0, ""},
      {R"(select rowid, "Number" from "Invoices" where (rowid not in select rowid from "Invoices" where length("ZQV Audit Trigger")>0) or ("ZQV Audit Trigger"='?') or ("ZQV Audit Trigger" like 'New Portal Record%'))",
       0, "1,1001\r2,1002\r3,1003"},

      // Rolling back: a change written back, a deleted record made anew and found by its marker.
      {R"(update "Invoice Archive" set "Customer"='Ada' where rowid=2)", 0, ""},
      {R"(insert into "Invoice Archive" ("ZQV Audit Trigger") values ('ERROR: Undeleted Record.  UniqueID: 20240615.1.2'))", 0,
       ""},
      {R"(select rowid from "Invoice Archive" where "ZQV Audit Trigger" = 'ERROR: Undeleted Record.  UniqueID: 20240615.1.2')",
       0, "5"},
      {R"(update "Invoice Archive" set "ZQV Audit Trigger" = '', "Customer" = 'Ada', "Total" = cast('250' as numeric), "ZQV Audit Timestamp" = timestamp '2024-06-15 14:05:09' where rowid=5)",
       0, ""},
      {R"(select rowid, * from "Invoices" where rowid >= 2)", 0,
       "2,1002,Ada,99.95,2024-06-15 14:05:09,\r3,1003,,,2024-06-15 14:05:09,?\r"
       "4,1004,,,2024-06-15 14:05:09,Last Audit Timestamp: 06/15/2024 14:05:09\r5,,Ada,250,2024-06-15 14:05:09,"},
  };
  RunSteps(steps, sizeof steps / sizeof steps[0]);
}

// The worked examples: a select built from criteria, fields and a sort
// order, and an insert of a number and a text with a single quote.
TEST_F(SqlExecutorTest, WorkedExamplesRunAndReadBack) {
  Open(kFixtureTwoOccurrences);
  ASSERT_EQ(Run(kCreateAuditLog), "");
  ASSERT_EQ(Run(R"(insert into "ZQV Audit Log" ("Table ID", "Field Value") values (cast('5' as numeric), 'it''s'))"), "");
  EXPECT_EQ(Run(R"(select rowid, "Table ID", "Field Value" from "ZQV Audit Log")"), "1,5,it's");

  ASSERT_EQ(Run(R"(insert into "ZQV Audit Log" ("Table ID", "User Name", "Host Timestamp", "Field Value") values )"
                R"((cast('5' as numeric), 'Admin', timestamp '2009-03-05 07:04:09', 'older'), )"
                R"((cast('5' as numeric), 'adam', timestamp '2009-03-05 07:04:10', 'newer'), )"
                R"((cast('6' as numeric), 'Admin', timestamp '2009-03-05 07:04:11', 'other table'), )"
                R"((cast('5' as numeric), 'Bob', timestamp '2009-03-05 07:04:12', 'other user'))"),
            "");
  EXPECT_EQ(Run(R"(select rowid, "Field Value" from "ZQV Audit Log" where "Table ID" = cast('5' as numeric) and upper("User Name") like 'AD%' order by "Host Timestamp" DESC)"),
            "3,newer\r2,older");

  // Several records in one statement; values go by position.
  ASSERT_EQ(Run(R"(insert into "ZQV Audit Log" ("Field Name", "Field Value") values ('A', '1'), ('B', '2'))"), "");
  EXPECT_EQ(Run(R"(select "Field Name", "Field Value" from "ZQV Audit Log" where rowid > 5)"), "A,1\rB,2");
}

TEST_F(SqlExecutorTest, RefusalsAnswerCodesAndChangeNothing) {
  Open(kFixtureTwoOccurrences);
  const std::string before = Run(R"(select rowid, * from "Invoices")");
  const stcStep refusals[] = {
      {R"(create table "Empty" ())", 5, ""},
      {R"(insert into "Invoices" () values ())", 5, ""},
      {R"(update "Invoices" set )", 5, ""},
      {R"(select * from "Invoices" where "Number" in ())", 5, ""},
      {R"(select "Custmer" from "Invoices")", 102, ""},
      {R"(select Custmer from "Invoices")", 102, ""},
      {R"(select * from "Invoices" where "Custmer" = 'Ada')", 102, ""},
      {R"(select * from "Invoices" where "Ada" = "Customer")", 102, ""},
      {R"(select * from "Invoices" order by "Custmer")", 102, ""},
      {R"(update "Invoices" set "Custmer" = 'x')", 102, ""},
      {R"(insert into "Invoices" ("Number", "Custmer") values (1, 'x'))", 102, ""},
      {R"(create table "Invoices" ("A" varchar))", 12, ""},
      {R"(create table "invoice archive" ("A" varchar))", 12, ""},
      {R"(create table "FileMaker_Tables" ("A" varchar))", 12, ""},
      {R"(create table "New" ("A" varchar, "a" numeric))", 12, ""},
      {R"(create table "" ("A" varchar))", 11, ""},
      {R"(create table "Shelves" ("Row" varchar, "Shelf::Row" varchar))", 11, ""},
      {R"(select * from "Invoicez")", 106, ""},
      {R"(select Invoicez.* from "Invoices")", 106, ""},
      {R"(select * from "Invoices" where rowid in (select "Note" from "Notez"))", 106, ""},
      {R"(update "FileMaker_Tables" set "TableName" = 'x')", 201, ""},
      {R"(drop table "FileMaker_Fields")", 201, ""},
      {R"(update "Invoices" set rowid = 7)", 201, ""},
      {R"(insert into "Invoices" ("Number", "Number") values (1, 2))", 5, ""},
      {R"(update "Invoices" set "Total" = 'a lot' where rowid=1)", 408, ""},
      {R"(insert into "Invoices" ("Number") values ('1'), ('one'))", 408, ""},
      {R"(select * from "Invoices" where "Total" = 'a lot')", 408, ""},
      {R"(select * from "Invoices" where "ZQV Audit Timestamp" = date '2024-02-30')", 408, ""},
      {R"(select * from "Invoices" where "ZQV Audit Timestamp" = timestamp '2024-06-15 25:00:00')", 408, ""},
      {R"(select cast('noon' as time) from "Invoices")", 408, ""},
      {R"(select "Total" - 'x' from "Invoices")", 408, ""},
      {R"(select * from "Invoices" where "Total" = "ZQV Audit Timestamp")", 408, ""},
      {R"(select * from "Invoices" where rowid in (select rowid, "Number" from "Invoices"))", 5, ""},
      {R"(delete from "Invoices" where rowid=1)", 1223, ""},
      {R"(create index "By Number" on "Invoices" ("Number"))", 1223, ""},
  };
  RunSteps(refusals, sizeof refusals / sizeof refusals[0]);
  EXPECT_EQ(Run(R"(select rowid, * from "Invoices")"), before);
  EXPECT_EQ(Run(R"(select "TableName" from "FileMaker_Tables")"), "Invoices\rInvoice Archive\rNotes");
}

// What the dialect means where SQLite alone would mean something else.
TEST_F(SqlExecutorTest, DialectMeanings) {
  Open(kFixtureTwoOccurrences);
  ASSERT_EQ(Run(R"(insert into "Notes" ("Note") values ('50% *off* [now]?'), ('ABC'), ('abc'), ('é'))"), "");
  const stcStep steps[] = {
      // like is case-sensitive; % and _ are its only wildcards.
      {R"(select "Note" from "Notes" where "Note" like 'a%')", 0, "abc"},
      {R"(select "Note" from "Notes" where "Note" like '_BC')", 0, "ABC"},
      {R"(select "Note" from "Notes" where "Note" like '50\% *off* [now]?')", 0, ""},
      {R"(select "Note" from "Notes" where "Note" like '50% *off* [now]?')", 0, "50% *off* [now]?"},
      {R"(select "Note" from "Notes" where "Note" like '%[now]_')", 0, "50% *off* [now]?"},
      {R"(select "Note" from "Notes" where "Note" like '%*%' or "Note" like 'AB?')", 0, "50% *off* [now]?"},
      {R"(select "Note" from "Notes" where "Note" not like '%b%' and rowid > 1)", 0, "50% *off* [now]?\rABC\ré"},
      {R"(select "Note" from "Notes" where upper("Note") like 'ab%')", 0, ""},
      {R"(select "Note" from "Notes" where upper("Note") = 'ABC')", 0, "ABC\rabc"},
      // = on texts is case-sensitive; an empty field equals the empty text.
      {R"(select rowid from "Notes" where "Note" = 'abc')", 0, "4"},
      {R"(select rowid from "Invoices" where "ZQV Audit Trigger" = '')", 0, "1\r2"},
      {R"(select rowid from "Invoices" where not ("ZQV Audit Trigger" = 'x'))", 0, "1\r2"},
      // + joins texts, with an empty operand as empty text; adds numbers.
      {R"(select 'x' + "ZQV Audit Trigger" + 'y', "Total" + 1, "Number" + "Customer" from "Invoices")", 0,
       "xy,251,1001Ada\rxy,100.95,1002Charles"},
      {R"(select 'Total: ' + "Total" from "Invoices" where rowid = 2)", 0, "Total: 99.95"},
      {R"(select '' + "Total" * 2 + ';' + 1 / 4 + ';' + "Number" / 7 from "Invoices" where rowid = 1)", 0,
       "500;0.25;143"},
      // upper() changes ASCII letters only; length() counts characters.
      {R"(select upper("Note"), length("Note") from "Notes" where rowid >= 4)", 0, "ABC,3\ré,1"},
      {R"(select length("ZQV Audit Trigger") from "Invoices" where rowid = 1)", 0, "0"},
      // chr() makes the character of a code point: a line break, a letter,
      // one beyond 16 bits, one from a field; a code that names none fails.
      {R"(select length('a' + chr(13) + 'b'), chr('233'), length(chr(128512)), chr("Number" - 936) from "Invoices")",
       0, "3,\xC3\xA9,1,A\r3,\xC3\xA9,1,B"},
      {R"(select rowid from "Notes" where "Note" = 'AB' + chr(67))", 0, "3"},
      {R"(select chr(0) from "Invoices")", 408, ""},
      {R"(select chr(55296) from "Invoices")", 408, ""},
      {R"(select chr(1114112) from "Invoices")", 408, ""},
      {R"(select chr(65.5) from "Invoices")", 408, ""},
      {R"(select chr('A') from "Invoices")", 408, ""},
      {R"(select chr("Customer") from "Invoices")", 408, ""},
      // Numbers plain, whole numbers without decimals.
      {R"(select "Total" / 2, "Number" * 1.5, 10 / 4, 1 / 3, -"Total" from "Invoices" where rowid = 1)", 0,
       "125,1501.5,2.5,0.333333333333333,-250"},
      // Casts and typed literals, written back in their answer forms.
      {R"(select cast("Total" as varchar) + '!', cast('0042.50' as numeric), cast(' 7:04:09' as time), cast('2009-03-05 07:04:09' as date), cast(date '2009-03-05' as timestamp), time '7:04', timestamp '2009-3-5 7:04:09' from "Invoices" where rowid = 2)",
       0, "99.95!,42.5,07:04:09,2009-03-05,2009-03-05 00:00:00,07:04:00,2009-03-05 07:04:09"},
      // A literal compared with a field is read as the field's type.
      {R"(select rowid from "Invoices" where "Total" = '250' or "Number" = ' 1002 ')", 0, "1\r2"},
      {R"(select rowid from "Invoices" where rowid in ('2', 3))", 0, "2"},
      {R"(select rowid from "Invoices" where "Customer" in (select "Note" from "Notes") or "Number" in select "Number" from "Invoice Archive" where "Total" < 100)",
       0, "2"},
      // distinct and order.
      {R"(select distinct upper("Note") from "Notes" where rowid > 1 order by upper("Note") DESC)", 0,
       "é\rABC\r50% *OFF* [NOW]?"},
      {R"(select "Customer" from "Invoices" order by "Total" ASC)", 0, "Charles\rAda"},
      // Names and keywords in any case; names quoted or bare.
      {R"(SELECT Total FROM Invoices WHERE ROWID = 1)", 0, "250"},
      {R"(select "total" from "INVOICES" where "rowid" = 1)", 0, "250"},
      {R"(select "Invoices".* from "invoices" where rowid = 2)", 0, "1002,Charles,99.95,,"},
  };
  RunSteps(steps, sizeof steps / sizeof steps[0]);
}

// The trigger query of a layout with many related occurrences: one long
// chain of + that SQLite gets as a flat chain.
TEST_F(SqlExecutorTest, LongChainsOfSubSelectsRun) {
  Open(kFixtureTwoOccurrences);
  std::string sql = "select distinct ";
  std::string expected;
  for (int i = 0; i < 80; ++i) {
    const char* table = i % 2 ? "Invoice Archive" : "Invoices";
    if (i) {
      sql += "+'\xC2\xB6'+";
      expected += "\xC2\xB6";
    }
    sql += std::string("'") + table + "='+(select \"Customer\" from \"" + table + "\" where rowid=" + std::to_string(i % 3) + ")";
    expected += std::string(table) + "=" + (i % 3 == 1 ? "Ada" : i % 3 == 2 ? "Charles" : "");
  }
  sql += " from \"Invoices\" where rowid = 1 or rowid = 2 or rowid = 3 or rowid = 4 or rowid = 5 or rowid = 6";
  for (int i = 7; i < 200; ++i) sql += " or rowid = " + std::to_string(i);
  EXPECT_EQ(Run(sql), expected);
}

// A statement of a few thousand chained operators is refused with error 5
// and the file goes on answering; a chain within the budget runs.
TEST_F(SqlExecutorTest, LongOperatorChainsAreRefusedOrRun) {
  Open(kFixtureTwoOccurrences);
  auto chain = [](const char* op, int operators) {
    std::string sql = "select rowid from \"Invoices\" where \"Total\" = 250";
    for (int i = 0; i < operators; ++i) sql += std::string(op) + "\"Total\" = " + std::to_string(i);
    return sql;
  };
  int code = -1;
  Run(chain(" or ", 5000), &code);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(Run(chain(" or ", 900)), "1");
  EXPECT_EQ(Run(chain(" and ", 900)), "");
  std::string sum = "select \"Total\"";
  for (int i = 0; i < 900; ++i) sum += i % 2 ? " - 1" : " + 1";
  EXPECT_EQ(Run(sum + " from \"Invoices\" where rowid = 1"), "250");
  std::string product = "select \"Total\"";
  for (int i = 0; i < 900; ++i) product += i % 2 ? " / 2" : " * 2";
  EXPECT_EQ(Run(product + " / 4 from \"Invoices\" where rowid = 1"), "62.5");
}

TEST_F(SqlExecutorTest, AnswersUseTheCallersSeparators) {
  Open(kFixtureTwoOccurrences);
  int code = -1;
  EXPECT_EQ(Run(R"(select "Number", "Customer" from "Invoices")", &code, u'\uE700', u'\uE701'),
            "1001\xEE\x9C\x80" "Ada\xEE\x9C\x81" "1002\xEE\x9C\x80" "Charles");
  EXPECT_EQ(Run(R"(select "Number", "Customer" from "Invoices")", &code, u';', u'|'), "1001;Ada|1002;Charles");
  EXPECT_EQ(Run(R"(select "ZQV Audit Trigger" from "Invoices" where rowid = 1)"), "");
}

// Values are bound as parameters: no text of a value can change a statement.
TEST_F(SqlExecutorTest, ValuesNeverBecomeSqlText) {
  Open(kFixtureTwoOccurrences);
  const std::string nasty = "x'); drop table data_1; select ('";
  const std::string quoted = "x''); drop table data_1; select (''";
  ASSERT_EQ(Run("insert into \"Notes\" (\"Note\") values ('" + quoted + "')"), "");
  EXPECT_EQ(Run("select \"Note\" from \"Notes\" where \"Note\" = '" + quoted + "'"), nasty);
  EXPECT_EQ(Run("select rowid from \"Notes\" where \"Note\" like '%" + quoted + "'"), "2");
  EXPECT_EQ(Run("update \"Notes\" set \"Note\" = '" + quoted + "\"' where rowid = 1"), "");
  EXPECT_EQ(Run("select \"Note\" from \"Notes\" where rowid = 1"), nasty + "\"");
  // A name is a name, whatever it holds ("" inside it is one double quote).
  ASSERT_EQ(Run(R"(create table "a""); drop table data_1; --" ("x'y" varchar))"), "");
  ASSERT_EQ(Run(R"(insert into "a""); drop table data_1; --" ("x'y") values ('2'))"), "");
  EXPECT_EQ(Run(R"(select "x'y" from "a""); drop table data_1; --")"), "2");
  ASSERT_EQ(Run(R"(create table "a'); drop table data_1; --" ("x'y" varchar))"), "");
  ASSERT_EQ(Run(R"(insert into "a'); drop table data_1; --" ("x'y") values ('1'))"), "");
  EXPECT_EQ(Run(R"(select "x'y" from "a'); drop table data_1; --")"), "1");
  EXPECT_EQ(Run(R"(select "Customer" from "Invoices")"), "Ada\rCharles");
}

// Field kinds: globals hold one value for the table, calculations and
// summaries take no values, auto-entered time stamps follow every write.
TEST_F(SqlExecutorTest, FieldKindsGlobalsAndAutoEnteredTimeStamps) {
  Open(kFixtureOneTable);
  const stcBaseTable* contacts = m_file->Catalogue().FindBaseTable("Contacts");
  const long photo = m_file->Catalogue().FindField(contacts->id, "Photo")->id;
  // Kept with every stream, answered by its name.
  ASSERT_EQ(m_file->SetFields(contacts->id, 2,
                              {{photo, clsHostValue::Container("photo.png", {{"PNGf", "PNG bytes"}, {"FNAM", "x"}})}}),
            "");
  const stcStep steps[] = {
      {R"(select "First Name", "Born", "Alarm", "Amount", "Photo" from "Contacts")", 0,
       "Ada,1815-12-10,07:30:00,12.5,\rCharles,,,30,photo.png"},
      {R"(select rowid from "Contacts" where "Photo" = 'photo.png' and "Born" < date '1900-01-01' or "Alarm" = time '07:30:00')",
       0, "1"},
      // Calculations and summaries are computed for the row, and take no values.
      {R"(select "Full Name", "Total Amount" from "Contacts")", 0, "Ada Lovelace,42.5\rCharles Babbage,42.5"},
      {R"(select rowid from "Contacts" where "Full Name" like 'C%' and "Total Amount" > 40)", 0, "2"},
      {R"(update "Contacts" set "Full Name" = 'x')", 201, ""},
      {R"(insert into "Contacts" ("First Name", "Total Amount") values ('Grace', 1))", 201, ""},
      {R"(update "Contacts" set "Photo" = 'another.png' where rowid = 1)", 408, ""},
      // A global: set by an update, read by every record, also by one made later.
      {R"(update "Contacts" set "Greeting" = 'Hello' where rowid = 1)", 0, ""},
      {R"(insert into "Contacts" ("First Name") values ('Grace'))", 0, ""},
      {R"(select "First Name", "Greeting" from "Contacts")", 0, "Ada,Hello\rCharles,Hello\rGrace,Hello"},
      {R"(select "FieldType", "FieldClass" from "FileMaker_Fields" where upper("TableName") = 'CONTACTS' and "FieldName" in ('Greeting', 'Full Name', 'Total Amount', 'Photo', 'Born', 'Alarm'))",
       0, "date,Normal\rtime,Normal\rbinary,Normal\rvarchar,Calculated\rdecimal,Summary\rglobal varchar,Normal"},
      // The modification time stamp follows every write unless the write sets it.
      {R"(select rowid, "ZQV Audit Timestamp" from "Contacts")", 0,
       "1,2024-06-15 14:05:09\r2,\r3,2024-06-15 14:05:09"},
      {R"(update "Contacts" set "Last Name" = 'Byron', "ZQV Audit Timestamp" = timestamp '2000-01-02 03:04:05' where rowid = 2)",
       0, ""},
      {R"(select "Last Name", "ZQV Audit Timestamp" from "Contacts" where rowid = 2)", 0, "Byron,2000-01-02 03:04:05"},
      {R"(update "Contacts" set "Last Name" = "Full Name" + '?' where rowid = 2)", 0, ""},
      {R"(select * from "Contacts" where rowid = 2)", 0,
       "Charles,Charles Byron?,30,,,photo.png,Charles Charles Byron?,42.5,Hello,2024-06-15 14:05:09,"},
  };
  RunSteps(steps, sizeof steps / sizeof steps[0]);

  // An empty table: an update without condition still sets its global.
  ASSERT_EQ(Run(R"(create table "Prefs" ("Flag" varchar global, "Name" varchar))"), "");
  ASSERT_EQ(Run(R"(update "Prefs" set "Flag" = 'Yes')"), "");
  ASSERT_EQ(Run(R"(update "Prefs" set "Flag" = 'No' where rowid = 1)"), "");
  ASSERT_EQ(Run(R"(insert into "Prefs" ("Name") values ('a'))"), "");
  EXPECT_EQ(Run(R"(select "Name", "Flag" from "Prefs")"), "a,Yes");
}

// null writes the empty value into a field of any type.
TEST_F(SqlExecutorTest, NullIsTheEmptyValueOfEveryFieldType) {
  Open(kFixtureOneTable);
  const stcStep steps[] = {
      {R"(insert into "Contacts" ("First Name", "Amount", "Born", "Alarm", "Last Name") values ('Grace', null, NULL, null, 'Hopper'), (null, cast('3' as numeric), date '1906-12-09', null, null))",
       0, ""},
      {R"(select "First Name", "Last Name", "Amount", "Born", "Alarm" from "Contacts" where rowid > 2)", 0,
       "Grace,Hopper,,,\r,,3,1906-12-09,"},
      {R"(update "Contacts" set "Amount" = null, "Born" = null, "Alarm" = null, "First Name" = null, "Greeting" = null where rowid = 1)",
       0, ""},
      {R"(select "First Name", "Amount", "Born", "Alarm", "Greeting" from "Contacts" where rowid = 1)", 0, ",,,,"},
      {R"(select rowid from "Contacts" where length("Amount") = 0 or "First Name" = '')", 0, "1\r3\r4"},
      // is null finds the empty value of every type; is not null the others.
      {R"(select rowid from "Contacts" where "Amount" is null)", 0, "1\r3"},
      {R"(select rowid from "Contacts" where "First Name" IS NULL and "Born" is null and "Alarm" is null)", 0, "1"},
      {R"(select rowid from "Contacts" where "Born" is not null)", 0, "4"},
      {R"(select rowid from "Contacts" where "Last Name" is not null and not "Amount" is null)", 0, "2"},
      {R"(select rowid from "Contacts" where upper("First Name") + '' is null or rowid + 1 is null)", 0, "1\r4"},
      {R"(select count from "Contacts" where "Nothing" is null)", 102, ""},
  };
  RunSteps(steps, sizeof steps / sizeof steps[0]);
}

// A write may call a plug-in that sends SQL to the same file again, even the
// same statement, before the outer one has finished.
TEST_F(SqlExecutorTest, StatementsMayRunInsideAWrite) {
  Open(kFixtureTwoOccurrences);
  int calls = 0;
  m_sql->Pipeline().SetAutoEnterCalculations(
      [&](clsDatabaseFile&, const stcWriteOrigin&, long, int64_t recordId, bool, const std::vector<long>&) -> std::string {
        if (++calls > 1) return "";
        std::string seen = Run(R"(select "Customer" from "Invoices" where rowid = 1)");
        if (Run(R"(alter table "Notes" add "Seen" varchar)") != "") return "alter failed";
        if (Run("update \"Notes\" set \"Seen\" = '" + seen + "' where rowid = 1") != "") return "update failed";
        return recordId == 1 ? "" : "wrong record";
      });
  EXPECT_EQ(Run(R"(update "Invoices" set "Customer" = 'Ada King' where rowid = 1)"), "");
  EXPECT_EQ(calls, 2);  // the outer write and the nested one
  EXPECT_EQ(Run(R"(select "Note", "Seen" from "Notes")"), "First note,Ada King");
  EXPECT_EQ(Run(R"(select "Customer" from "Invoices" where rowid = 1)"), "Ada King");

  // An auto-enter failure undoes the whole write.
  m_sql->Pipeline().SetAutoEnterCalculations(
      [](clsDatabaseFile&, const stcWriteOrigin&, long, int64_t, bool, const std::vector<long>&) -> std::string {
        return "refused";
      });
  int code = 0;
  Run(R"(insert into "Invoices" ("Number") values (1), (2))", &code);
  EXPECT_NE(code, 0);
  EXPECT_EQ(Run(R"(select rowid from "Invoices")"), "1\r2");
}

// Another client of the file, reading its tables and fields at every moment
// at which a table of 400 fields is being made (whenever the maker's
// connection compiles a statement), sees the table with all its fields or
// not at all, and no read fails.
TEST_F(SqlExecutorTest, AnotherClientSeesANewTableWholeOrNotAtAll) {
  Open(kFixtureOneTable);
  std::unique_ptr<clsDatabaseFile> otherFile;
  ASSERT_EQ(clsDatabaseFile::Open(m_file->Path(), &otherFile), "");
  clsSqlExecutor other(*otherFile);
  std::string create = R"(create table "Shelves" ()";
  for (int i = 1; i <= 400; ++i)
    create += (i > 1 ? ", \"Field " : "\"Field ") + std::to_string(i) + (i % 2 ? "\" varchar" : "\" numeric");
  create += ")";
  std::vector<std::string> seen;
  const auto read = [&] {
    stcSqlResult tables, fields;
    const stcSqlError tablesError =
        other.Execute(R"(select "TableName" from "FileMaker_Tables" where "TableName" = 'Shelves')", tables);
    const stcSqlError fieldsError =
        other.Execute(R"(select "FieldName" from "FileMaker_Fields" where "TableName" = 'Shelves')", fields);
    const std::string refreshError = otherFile->RefreshCatalogue();
    const stcOccurrence* occurrence = otherFile->Catalogue().FindOccurrence("Shelves");
    const stcBaseTable* table = occurrence ? otherFile->Catalogue().BaseTableOf(*occurrence) : nullptr;
    seen.push_back(tablesError.message + fieldsError.message + refreshError + "tables " +
                   std::to_string(tables.rows.size()) + ", fields " + std::to_string(fields.rows.size()) +
                   ", catalogue " + (table ? std::to_string(table->fields.size()) : "none"));
  };
  m_file->Db().WatchCompiles(read);
  EXPECT_EQ(Run(create), "");
  m_file->Db().WatchCompiles(nullptr);
  read();
  const std::string before = "tables 0, fields 0, catalogue none", made = "tables 1, fields 400, catalogue 400";
  ASSERT_GT(seen.size(), 2u);
  for (const std::string& s : seen) EXPECT_TRUE(s == before || s == made) << s;
  EXPECT_EQ(seen.front(), before);
  EXPECT_EQ(seen.back(), made);
}

// A table dropped by the database layer itself leaves the executor's
// prepared statements and the system tables working.
TEST_F(SqlExecutorTest, KeepsWorkingWhenATableIsDroppedBehindItsBack) {
  Open(kFixtureTwoOccurrences);
  ASSERT_EQ(Run(R"(select "Note" from "Notes")"), "First note");
  ASSERT_EQ(Run(R"(select "TableName" from "FileMaker_Tables")"), "Invoices\rInvoice Archive\rNotes");
  ASSERT_EQ(m_file->DropTable(m_file->Catalogue().FindOccurrence("Notes")->baseTableId), "");
  EXPECT_EQ(Run(R"(select "TableName" from "FileMaker_Tables")"), "Invoices\rInvoice Archive");
  EXPECT_EQ(Run(R"(select "Customer" from "Invoices" where rowid = 2)"), "Charles");
  int code = 0;
  Run(R"(select "Note" from "Notes")", &code);
  EXPECT_EQ(code, 106);
}

}  // namespace

// A find is indexed the first time it runs: by the number fields it selects
// by equality, in their order, whether the number is written bare or as a
// cast text (the plug-in's form); a find by text fields alone by the texts as
// the translator compares them (the empty field as the empty text,
// upper-cased where the find says upper()). SQLite then finds through the
// index, and the answers are those of the find before the index.
TEST_F(SqlExecutorTest, FindsAreIndexed) {
  const struct {
    const char* where;
    const char* field;  // the field indexed
    const char* key;    // the index's expression, {c} standing for the field's column
  } cases[] = {
      {"\"Amount\" = 0", "Amount", "\"{c}\""},
      {"\"Amount\" = cast('0' as numeric) AND \"Last Name\" = 'Lovelace'", "Amount", "\"{c}\""},
      {"\"Last Name\" = 'Lovelace'", "Last Name", "coalesce(\"{c}\", '')"},
      {"upper(\"Last Name\") = upper('lovelace')", "Last Name", "coalesce(upper(\"{c}\"), '')"},
      {"upper(\"Last Name\") in (upper('x'), 'LOVELACE') and \"Last Name\" like 'L%'", "Last Name",
       "coalesce(upper(\"{c}\"), '')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Open(kFixtureOneTable);
    std::vector<std::string> plans;
    m_sql->WatchPlans([&plans](const std::string&, const std::string& plan) { plans.push_back(plan); });
    const std::string find = std::string("SELECT \"Last Name\" FROM Contacts WHERE ") + c.where;
    const std::string first = Run(find);
    EXPECT_EQ(Run(find), first);
    m_sql->WatchPlans(nullptr);
    XSqliteStmt indexes;
    ASSERT_EQ(m_file->Db().Prepare("SELECT group_concat(sql, ';') FROM sqlite_master WHERE type='index' AND name "
                                   "LIKE 'zqv_find_%'",
                                   &indexes),
              "");
    ASSERT_TRUE(indexes.Step());
    const stcField* stored = m_file->Catalogue().FindField(
        m_file->Catalogue().FindOccurrence("Contacts")->baseTableId, c.field);
    ASSERT_NE(stored, nullptr);
    const std::string data = m_file->Catalogue().BaseTableById(stored->baseTableId)->dataTable;
    std::string key = c.key;
    key.replace(key.find("{c}"), 3, stored->column);
    const std::string sql = indexes.ColumnText(0);
    EXPECT_EQ(sql.substr(sql.find(" ON ")), " ON " + data + " (" + key + ")");
    const std::string index = sql.substr(sql.find('"'), sql.find(" ON ") - sql.find('"'));
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_NE(plans[1].find("USING INDEX " + index.substr(1, index.size() - 2)), std::string::npos) << plans[1];
    EXPECT_EQ(plans[1].find("SCAN"), std::string::npos) << plans[1];
  }
}
