// The SQL dialect's tokenizer and parser: every statement form that the
// plug-in sends parses to the tree it means, and malformed or foreign
// statements are refused with an error code and a place.
#include <gtest/gtest.h>

#include <string>

#include "host/SqlParser.h"

using namespace zqvhost;

namespace {

// Declared ahead because expression printing and select printing call each other: an IN sub-select
// or a scalar sub-select prints a whole select, and its items and where clause print expressions.
std::string Show(const stcSqlSelect& s);

// A quoted name is shown in double quotes and a bare one as it is, so a tree tells "rowid" from
// rowid. Quotes inside the text are not doubled again, so the tree shows the name's text exactly
// as the parser stored it.
std::string ShowName(const stcSqlName& n) { return n.quoted ? "\"" + n.text + "\"" : n.text; }

// Prints an expression in prefix form, with every operator node in parentheses and its operator
// first, so a tree shows precedence and grouping directly: a = 1 or b prints as (or (= a 1) b).
// Texts are shown in single quotes without doubling, so 'it''s' appears as 'it's'.
std::string Show(const stcSqlExpr& e) {
  // Indexed by the integer value of e.op, so the names must stay in the order of the binary
  // operator values: the two logical ones, then the six comparisons, then the four arithmetic
  // ones. Both <> and != print as <>, as the mixed-case form shows.
  static const char* const kOps[] = {"or", "and", "=", "<>", "<", "<=", ">", ">=", "+", "-", "*", "/"};
  switch (e.kind) {
    case enumSqlExpr::Text: return "'" + e.text + "'";
    case enumSqlExpr::Number: return e.text;
    // A typed literal prints its type name right against the quoted text, as date'2009-03-05'.
    // That keeps it apart from a cast, which prints as (cast '2009-03-05' date).
    case enumSqlExpr::TypedLiteral: return std::string(SqlTypeName(e.type)) + "'" + e.text + "'";
    case enumSqlExpr::Column: return ShowName(e.name);
    // Unary minus has one operand, so -2 * 3 prints as (* (- 2) 3), while a binary minus prints
    // two operands, as (- a b).
    case enumSqlExpr::Negate: return "(- " + Show(*e.left) + ")";
    case enumSqlExpr::Not: return "(not " + Show(*e.left) + ")";
    case enumSqlExpr::Binary:
      return "(" + std::string(kOps[static_cast<int>(e.op)]) + " " + Show(*e.left) + " " + Show(*e.right) + ")";
    case enumSqlExpr::Like:
      // The negated flag chooses the name, so "x" not like 'a' prints as (notlike "x" 'a').
      return std::string(e.negated ? "(notlike " : "(like ") + Show(*e.left) + " " + Show(*e.right) + ")";
    case enumSqlExpr::InList: {
      // The left operand comes first and each listed value follows it, as in (in (upper "A") 'X'
      // 'Y').
      std::string s = std::string(e.negated ? "(notin " : "(in ") + Show(*e.left);
      for (const auto& i : e.list) s += " " + Show(*i);
      return s + ")";
    }
    case enumSqlExpr::InSelect:
      // Uses the same in and notin names as a value list, but the right side is a brace-wrapped
      // select tree instead of a run of values.
      return std::string(e.negated ? "(notin " : "(in ") + Show(*e.left) + " " + Show(*e.select) + ")";
    case enumSqlExpr::Function:
      // Prints only the first argument, and any function other than Upper or Length prints as chr.
      return std::string(e.function == enumSqlFunction::Upper    ? "(upper "
                         : e.function == enumSqlFunction::Length ? "(length "
                                                                 : "(chr ") +
             Show(*e.list[0]) + ")";
    // The operand comes before the target type, so cast('5' as numeric) prints as (cast '5'
    // numeric).
    case enumSqlExpr::Cast: return "(cast " + Show(*e.left) + " " + SqlTypeName(e.type) + ")";
    // A scalar sub-select prints as its own brace tree with no wrapper, as in the trigger query
    // joined by +.
    case enumSqlExpr::SubSelect: return Show(*e.select);
    case enumSqlExpr::Null: return "null";
    case enumSqlExpr::IsNull: return std::string(e.negated ? "(isnotnull " : "(isnull ") + Show(*e.left) + ")";
  }
  // Reached only for a kind the switch does not list. The string keeps the function defined for
  // every input and makes such a tree differ from any expected one.
  return "?";
}

// Joins the parts of a select with " | ": the items, the table, then the where clause and the sort
// keys only when present. For example: {select rowid | from "T" | where (= rowid 17)}.
std::string Show(const stcSqlSelect& s) {
  std::string out = s.distinct ? "{select distinct" : "{select";
  for (size_t i = 0; i < s.items.size(); ++i) {
    const auto& item = s.items[i];
    out += i ? ", " : " ";
    if (item.kind == enumSqlSelectItem::Star) out += "*";
    // The table prefix goes through ShowName, so a bare prefix with spaces stays bare, as in ZQV
    // Audit Log.*.
    if (item.kind == enumSqlSelectItem::TableStar) out += ShowName(item.table) + ".*";
    if (item.kind == enumSqlSelectItem::Expr) out += Show(*item.expr);
  }
  out += " | from " + ShowName(s.table);
  if (s.where) out += " | where " + Show(*s.where);
  for (size_t i = 0; i < s.orderBy.size(); ++i) {
    // " | order " opens the first key and ", " separates later ones. Each key shows its direction
    // in lower case, so ASC and DESC print as asc and desc.
    out += i ? ", " : " | order ";
    out += Show(*s.orderBy[i].expr) + (s.orderBy[i].descending ? " desc" : " asc");
  }
  return out + "}";
}

// Shows the parsed type and the global flag, then the type text as written, in brackets, so a case
// checks both. VARCHAR prints as varchar [VARCHAR], and varchar GLOBAL prints as varchar global
// [varchar GLOBAL].
std::string ShowColumn(const stcSqlColumnDef& c) {
  return ShowName(c.name) + " " + SqlTypeName(c.type) + (c.global ? " global" : "") + " [" + c.typeText + "]";
}

std::string Show(const stcSqlStatement& st) {
  switch (st.kind) {
    case enumSqlStatement::Select: return Show(*st.select);
    case enumSqlStatement::Insert: {
      std::string out = "{insert " + ShowName(st.insert->table) + " (";
      // The column list goes in parentheses, then each row of values in its own parentheses, so a
      // two-row insert prints two value groups after the columns.
      for (size_t i = 0; i < st.insert->columns.size(); ++i) out += (i ? ", " : "") + ShowName(st.insert->columns[i]);
      out += ")";
      for (const auto& row : st.insert->rows) {
        out += " (";
        for (size_t i = 0; i < row.size(); ++i) out += (i ? ", " : "") + Show(*row[i]);
        out += ")";
      }
      return out + "}";
    }
    case enumSqlStatement::Update: {
      std::string out = "{update " + ShowName(st.update->table) + " set";
      for (size_t i = 0; i < st.update->assignments.size(); ++i) {
        const auto& a = st.update->assignments[i];
        out += (i ? ", " : " ") + ShowName(a.column) + " = " + Show(*a.value);
      }
      if (st.update->where) out += " | where " + Show(*st.update->where);
      return out + "}";
    }
    case enumSqlStatement::CreateTable: {
      std::string out = "{create " + ShowName(st.create->table) + " (";
      for (size_t i = 0; i < st.create->columns.size(); ++i) out += (i ? ", " : "") + ShowColumn(st.create->columns[i]);
      return out + ")}";
    }
    case enumSqlStatement::AlterAdd:
      return "{alter " + ShowName(st.alter->table) + " add " + ShowColumn(st.alter->column) + "}";
    case enumSqlStatement::DropTable: return "{drop " + ShowName(st.drop->table) + "}";
  }
  return "?";
}

// One statement in the plug-in's spelling, with the exact text Show must print for its parsed
// tree.
struct stcParseCase {
  const char* sql;
  const char* tree;
};

// The statements the plug-in builds, written as it writes them.
const stcParseCase kForms[] = {
    // Schema queries over the system tables.
    {R"(select "TableName" from "FileMaker_Tables")", R"({select "TableName" | from "FileMaker_Tables"})"},
    {R"(select "FieldName" from "FileMaker_Fields" where upper("TableName")='ZQV AUDIT LOG')",
     R"({select "FieldName" | from "FileMaker_Fields" | where (= (upper "TableName") 'ZQV AUDIT LOG')})"},
    {R"(select * from "FileMaker_Fields" where upper("TableName") = 'T' and upper("FieldName") = 'F')",
     R"({select * | from "FileMaker_Fields" | where (and (= (upper "TableName") 'T') (= (upper "FieldName") 'F'))})"},
    {R"(select "FieldName", "FieldType", "FieldClass" from "FileMaker_Fields" where upper("TableName")='T')",
     R"({select "FieldName", "FieldType", "FieldClass" | from "FileMaker_Fields" | where (= (upper "TableName") 'T')})"},
    {R"(select "Name" from "Contacts" where rowid=1)", R"({select "Name" | from "Contacts" | where (= rowid 1)})"},
    // Schema changes.
    {R"(create table "ZQV Audit Prefs" ("Table Names" varchar, "Record ID" numeric, "Host Timestamp" timestamp, "Ignore Layout Name Conflicts" varchar global))",
     R"({create "ZQV Audit Prefs" ("Table Names" varchar [varchar], "Record ID" numeric [numeric], "Host Timestamp" timestamp [timestamp], "Ignore Layout Name Conflicts" varchar global [varchar global])})"},
    {R"(create table "T" ("D" date, "T" time, "B" longvarbinary))",
     R"({create "T" ("D" date [date], "T" time [time], "B" longvarbinary [longvarbinary])})"},
    {R"(alter table "ZQV Audit Log" add "Machine Address" VARCHAR)",
     R"({alter "ZQV Audit Log" add "Machine Address" varchar [VARCHAR]})"},
    {R"(alter table "P" add "Ignore Layout Name Conflicts" varchar GLOBAL)",
     R"({alter "P" add "Ignore Layout Name Conflicts" varchar global [varchar GLOBAL]})"},
    {R"(drop table "ZQV Audit Log")", R"({drop "ZQV Audit Log"})"},
    // Select statements of the record finders.
    {R"(select rowid, "Field Value" from "ZQV Audit Log" where "Table ID" = cast('5' as numeric) and upper("User Name") like 'AD%' order by "Host Timestamp" DESC)",
     R"({select rowid, "Field Value" | from "ZQV Audit Log" | where (and (= "Table ID" (cast '5' numeric)) (like (upper "User Name") 'AD%')) | order "Host Timestamp" desc})"},
    {R"(select rowid, ZQV Audit Log.* from "ZQV Audit Log")", R"({select rowid, ZQV Audit Log.* | from "ZQV Audit Log"})"},
    {R"(select rowid, Contacts.* from "Contacts")", R"({select rowid, Contacts.* | from "Contacts"})"},
    {R"(select "T".* from "T")", R"({select "T".* | from "T"})"},
    {R"(select ''+"Name" from "Contacts")", R"({select (+ '' "Name") | from "Contacts"})"},
    {R"(select * from "T" where "D" = date '2009-03-05' and "T" = time '07:04:09' and "S" = timestamp '2009-03-05 07:04:09')",
     R"({select * | from "T" | where (and (and (= "D" date'2009-03-05') (= "T" time'07:04:09')) (= "S" timestamp'2009-03-05 07:04:09'))})"},
    {R"(select * from "T" where "D" = cast('2009-03-05' as date) and "T" = cast('x' as time) and "S" = cast('' as timestamp))",
     R"({select * | from "T" | where (and (and (= "D" (cast '2009-03-05' date)) (= "T" (cast 'x' time))) (= "S" (cast '' timestamp)))})"},
    {R"(select * from "T" where upper("A") in ('X', 'Y') and "N" in (cast('1' as numeric), cast('2' as numeric)))",
     R"({select * | from "T" | where (and (in (upper "A") 'X' 'Y') (in "N" (cast '1' numeric) (cast '2' numeric)))})"},
    {"select rowid from \"P\" where '\r' + upper(\"Table IDs\") + '\r' like '%\r129\r%'",
     "{select rowid | from \"P\" | where (like (+ (+ '\r' (upper \"Table IDs\")) '\r') '%\r129\r%')}"},
    {R"(select * from "T" where (upper("A") like '%X%' or upper("A") like '%Y%') and "B" like 'y%')",
     R"({select * | from "T" | where (and (or (like (upper "A") '%X%') (like (upper "A") '%Y%')) (like "B" 'y%'))})"},
    {R"(select "A" from "T" order by "rowid" ASC, "B" DESC)", R"({select "A" | from "T" | order "rowid" asc, "B" desc})"},
    {R"(select * from "T" where rowid = 17)", R"({select * | from "T" | where (= rowid 17)})"},
    // Updates and inserts.
    {R"(update "T" set "A" = 'it''s', "N" = cast('5' as numeric) where rowid=17)",
     R"({update "T" set "A" = 'it's', "N" = (cast '5' numeric) | where (= rowid 17)})"},
    {R"(update "ZQV Audit Prefs" set "Ignore Layout Name Conflicts" = 'Yes')",
     R"({update "ZQV Audit Prefs" set "Ignore Layout Name Conflicts" = 'Yes'})"},
    {R"(update "T" set "F"='value' where rowid=3)", R"({update "T" set "F" = 'value' | where (= rowid 3)})"},
    {R"(insert into "ZQV Audit Log" ("Table ID", "Field Value") values (cast('5' as numeric), 'it''s'))",
     R"({insert "ZQV Audit Log" ("Table ID", "Field Value") ((cast '5' numeric), 'it's')})"},
    {R"(insert into "T" ("A", "B") values ('1', timestamp '2009-03-05 07:04:09'), ('2', '3'))",
     R"({insert "T" ("A", "B") ('1', timestamp'2009-03-05 07:04:09') ('2', '3')})"},
    // null: the empty value of a field of any type.
    {R"(insert into "T" ("N", "D") values (NULL, cast('5' as numeric)), ('', null))",
     R"({insert "T" ("N", "D") (null, (cast '5' numeric)) ('', null)})"},
    {R"(update "T" set "N" = null, "A" = 'null' where rowid=17)",
     R"({update "T" set "N" = null, "A" = 'null' | where (= rowid 17)})"},
    // The trigger and time stamp queries: scalar sub-selects joined by +.
    {"select distinct 'A='+(select \"ZQV Audit Trigger\" from \"A\" where rowid=17)+'\xC2\xB6'+'B='+(select \"ZQV Audit Trigger\" from \"B\" where rowid=17) from \"A\"",
     "{select distinct (+ (+ (+ (+ 'A=' {select \"ZQV Audit Trigger\" | from \"A\" | where (= rowid 17)}) '\xC2\xB6') 'B=') "
     "{select \"ZQV Audit Trigger\" | from \"B\" | where (= rowid 17)}) | from \"A\"}"},
    // The record search of the initial audit: "in select" without parentheses.
    {R"(select rowid, "Name" from "T" where (rowid not in select rowid from "T" where length("ZQV Audit Trigger")>0) or ("ZQV Audit Trigger"='?') or ("ZQV Audit Trigger" like 'New Portal Record%'))",
     R"({select rowid, "Name" | from "T" | where (or (or (notin rowid {select rowid | from "T" | where (> (length "ZQV Audit Trigger") 0)}) (= "ZQV Audit Trigger" '?')) (like "ZQV Audit Trigger" 'New Portal Record%'))})"},
    {R"(select "A" from "T" where rowid in (select rowid from "T" where "A" <> 'x'))",
     R"({select "A" | from "T" | where (in rowid {select rowid | from "T" | where (<> "A" 'x')})})"},
    // is [not] null: binds like a comparison, looser than + and tighter than not.
    {R"(select rowid from "T" where "N" is null or not "A" + 'x' IS NOT NULL and rowid + 1 is not null)",
     R"({select rowid | from "T" | where (or (isnull "N") (and (not (isnotnull (+ "A" 'x'))) (isnotnull (+ rowid 1))))})"},
    // Keywords in any case, names bare or quoted, operators and precedence.
    {R"(SeLeCt DISTINCT a, "b c" FrOm t WHERE NOT a = 1 OR b != -2 * 3 + 4 / 5 - 6;)",
     R"({select distinct a, "b c" | from t | where (or (not (= a 1)) (<> b (- (+ (* (- 2) 3) (/ 4 5)) 6)))})"},
    {R"(select * from "odd ;,.'()name" where "x" not like 'a' and "x" <= 1 and "x" >= .5 and "x" < 1e3 and "x" > 2.25)",
     R"({select * | from "odd ;,.'()name" | where (and (and (and (and (notlike "x" 'a') (<= "x" 1)) (>= "x" .5)) (< "x" 1e3)) (> "x" 2.25))})"},
};

// ASSERT ends the test at the first statement that fails to parse, before Show reads its tree. The
// failing statement and the parser's message go into the report.
TEST(SqlParser, EveryFormOfThePlugInParsesToItsTree) {
  for (const auto& c : kForms) {
    // A fresh statement for each case, so no part of an earlier tree can show up in a later one.
    stcSqlStatement st;
    const stcSqlError err = XSqlParser::Parse(c.sql, st);
    ASSERT_FALSE(err.Failed()) << c.sql << "\n" << err.message;
    EXPECT_EQ(Show(st), c.tree) << c.sql;
  }
}

// A statement the parser must refuse, the error code it must return, and a piece of its message.
// In the table, 1223 marks the DELETE, CREATE INDEX, DROP INDEX and ALTER ... DROP forms; every
// other case expects 5.
struct stcRefusal {
  const char* sql;
  int code;
  const char* message;  // a part of the description
};

// Positions are 1-based offsets into the statement. In select * from "T" where "A" = # the # is
// the 31st character, and in select * from "T" extra the word extra starts at the 19th. An error
// at the end of input says "at the end" instead of giving a position. One trailing semicolon is
// accepted, as the forms show, but a second is not. null is read only as a whole written value, so
// in null + 'x' the + is left over.
const stcRefusal kRefusals[] = {
    {"", 5, "The statement is empty"},
    {"   ", 5, "The statement is empty"},
    {R"(create table "T" ())", 5, "column list is empty"},
    {R"(insert into "T" () values ())", 5, "column list is empty"},
    {R"(insert into "T" ("A") values ())", 5, "row of values is empty"},
    {R"(insert into "T" ("A", "B") values ('1'))", 5, "1 values for 2 columns"},
    {R"(update "T" set )", 5, "Nothing to set"},
    {R"(update "T" set where rowid=1)", 5, "Nothing to set"},
    {R"(select * from "T" where "A" in ())", 5, "value list after IN is empty"},
    {R"(select * from "T" where "A" in)", 5, "Expected \"(\" or SELECT"},
    {R"(delete from "T" where rowid=1)", 1223, "DELETE"},
    {R"(create index "I" on "T" ("A"))", 1223, "CREATE TABLE"},
    {R"(drop index "I")", 1223, "DROP TABLE"},
    {R"(alter table "T" drop "A")", 1223, "ADD"},
    {R"(pragma table_info("T"))", 5, "Expected SELECT"},
    {R"(select * from "T" where "A" = 'open)", 5, "Text constant must end"},
    {R"(select "A from "T")", 5, "position"},
    {R"(select * from "T" where "A" = 1x)", 5, "Malformed number"},
    {R"(select * from "T" where "A" = #)", 5, "Unexpected character (position 31)"},
    {R"(select * from "T" extra)", 5, "Unexpected near extra (position 19)"},
    {R"(select * from "T";;)", 5, "Unexpected"},
    {R"(select from "T")", 5, "Expected a value"},
    {R"(select * "T")", 5, "Expected FROM"},
    {R"(select * from)", 5, "Expected a table name at the end"},
    {R"(select * from "T" where substr("A", 1) = 'x')", 5, "Unknown function"},
    {R"(select * from "T" where upper("A", "B") = 'x')", 5, "Too many arguments"},
    {R"(select cast("A" as blob) from "T")", 5, "Expected VARCHAR"},
    {R"(create table "T" ("A" text))", 5, "Unknown field type"},
    {R"(alter table "T" add "A")", 5, "Expected a field type"},
    {R"(select * from "T" where ("A" = 1)", 5, "Expected \")\""},
    {R"(select * from "T" order "A")", 5, "Expected BY"},
    {R"(update "T" set "A" 'x')", 5, "Expected \"=\""},
    // null stands only as a whole value of a write.
    {R"(select * from "T" where "A" = null)", 5, "Expected a value"},
    {R"(select null from "T")", 5, "Expected a value"},
    {R"(update "T" set "A" = null + 'x')", 5, "Unexpected near +"},
    {R"(insert into "T" (null) values ('x'))", 5, "Expected a column name"},
    {R"(select * from "T" where "A" is 'x')", 5, "Expected NULL after IS"},
    {R"(select * from "T" where "A" is not)", 5, "Expected NULL after IS NOT"},
    {R"(select * from "T" where "A" not is null)", 5, "Unexpected near not"},
};

// EXPECT rather than ASSERT, so every refusal is checked even after one fails. The fragment may
// appear anywhere in the message.
TEST(SqlParser, RefusesMalformedAndForeignStatementsWithCodeAndPlace) {
  for (const auto& c : kRefusals) {
    stcSqlStatement st;
    const stcSqlError err = XSqlParser::Parse(c.sql, st);
    EXPECT_EQ(err.code, c.code) << c.sql << "\n" << err.message;
    EXPECT_NE(err.message.find(c.message), std::string::npos) << c.sql << "\n" << err.message;
  }
}

// 100000 levels of nesting must end in code 5, not a crash. The parentheses are never closed and
// only the code is checked, so the test passes as long as the parser stops before its stack runs
// out, whatever error it reports.
TEST(SqlParser, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::string sql = "select * from \"T\" where ";
  for (int i = 0; i < 100000; ++i) sql += "(";
  sql += "1";
  stcSqlStatement st;
  EXPECT_EQ(XSqlParser::Parse(sql, st).code, 5);

  std::string nots = "select * from \"T\" where ";
  // Alternating not and unary minus nests prefix operators without any parentheses, so depth is
  // bounded for prefix operators too, not only for parentheses.
  for (int i = 0; i < 100000; ++i) nots += "not -";
  nots += "1";
  EXPECT_EQ(XSqlParser::Parse(nots, st).code, 5);
}

// A chain of one operator makes a tree as deep as the chain is long: past the
// budget it is refused as deep nesting is, and the refused tree is torn down
// without exhausting the stack. A chain within the budget parses.
TEST(SqlParser, LongOperatorChainsAreRefusedWithoutExhaustingTheStack) {
  // For each binary operator, a chain of 5000 is refused and one of 900 parses, so for every
  // operator the depth budget lies between those lengths.
  for (const char* op : {" OR ", " AND ", " + ", " - ", " * ", " / "}) {
    // chain(n) appends n copies of the operator and an operand, giving n operators over n + 1
    // operands. For example, chain(2) with " OR " is "Amount" OR "Amount" OR "Amount".
    auto chain = [op](int operators) {
      std::string sql = "select * from \"T\" where \"Amount\"";
      for (int i = 0; i < operators; ++i) sql += op + std::string("\"Amount\"");
      return sql;
    };
    stcSqlStatement st;
    const stcSqlError refused = XSqlParser::Parse(chain(5000), st);
    EXPECT_EQ(refused.code, 5) << op;
    EXPECT_NE(refused.message.find("nested too deeply"), std::string::npos) << op << refused.message;
    // A refused parse leaves no select in the statement, so a caller cannot read a half-built
    // tree.
    EXPECT_EQ(st.select, nullptr);
    EXPECT_FALSE(XSqlParser::Parse(chain(900), st).Failed()) << op;
  }
  // Nested chains share the budget.
  std::string nested = "select * from \"T\" where ";
  // Each of the 100 levels opens a parenthesis and adds 21 ORs: 20 within it and one joining the
  // next level. Each level alone is far inside the 900 a flat chain may have, but together they
  // make 2100 ORs under 100 parentheses.
  for (int level = 0; level < 100; ++level) {
    nested += "(\"A\"";
    for (int i = 0; i < 20; ++i) nested += " OR \"A\"";
    nested += " OR ";
  }
  // The last operand and 100 closing parentheses balance the statement, so it is well formed and
  // the refusal reflects its depth.
  nested += "\"A\"" + std::string(100, ')');
  stcSqlStatement st;
  EXPECT_EQ(XSqlParser::Parse(nested, st).code, 5);
}

TEST(SqlParser, TextsAndNamesKeepEveryCharacter) {
  stcSqlStatement st;
  // A quoted name and a text each double their own quote; a backslash is an
  // ordinary character.
  ASSERT_FALSE(XSqlParser::Parse("select 'a''b''''\\' from \"x'y\t\xC3\xA9\"\"\\\" where \"\" = '\r\n'", st).Failed());
  const auto& item = *st.select->items[0].expr;
  // In 'a''b''''\' each doubled quote becomes one quote, the backslash is kept, and the final
  // quote closes the text, giving a'b''\.
  EXPECT_EQ(item.text, "a'b''\\");
  // The doubled double quote in the name becomes one, and the single quote, tab and non-ASCII
  // bytes pass through. The backslash before the closing quote does not escape it.
  EXPECT_EQ(st.select->table.text, "x'y\t\xC3\xA9\"\\");
  EXPECT_TRUE(st.select->table.quoted);
  EXPECT_EQ(st.select->where->left->name.text, "");
  // A carriage return and line feed inside a text are kept as they are.
  EXPECT_EQ(st.select->where->right->text, "\r\n");
  // Six double quotes are an opening quote, two doubled quotes and a closing one, so the name is
  // two quote characters. Likewise "Say ""Hi""" gives Say "Hi".
  ASSERT_FALSE(XSqlParser::Parse("select \"\"\"\"\"\" from \"Say \"\"Hi\"\"\"", st).Failed());
  EXPECT_EQ(st.select->items[0].expr->name.text, "\"\"");
  EXPECT_EQ(st.select->table.text, "Say \"Hi\"");
  // In "a"" the doubled quote is read as a quote inside the name, so the name never closes and the
  // statement is refused.
  const stcSqlError open = XSqlParser::Parse("select \"a\"\" from T", st);
  EXPECT_EQ(open.code, 5);
  EXPECT_NE(open.message.find("Name must end with a double quote"), std::string::npos) << open.message;
}

TEST(SqlParser, HostsBefore11ReadABackslashInATextAsAnEscape) {
  struct {
    const char* sql;
    const char* text;
  } const cases[] = {
      {"select 'a\\\\b' from \"T\"", "a\\b"},
      {"select 'it\\'s' from \"T\"", "it's"},
      {"select 'it''s \\\\' from \"T\"", "it's \\"},
      {"select '\\x' from \"T\"", "x"},
  };
  for (const auto& c : cases) {
    stcSqlStatement st;
    ASSERT_FALSE(XSqlParser::Parse(c.sql, st, true).Failed()) << c.sql;
    EXPECT_EQ(st.select->items[0].expr->text, c.text) << c.sql;
  }
  stcSqlStatement st;
  // In a name the backslash stays an ordinary character.
  ASSERT_FALSE(XSqlParser::Parse("select 'a' from \"T\\\"", st, true).Failed());
  EXPECT_EQ(st.select->table.text, "T\\");
  // An escaped closing quote leaves the text open.
  EXPECT_EQ(XSqlParser::Parse("select 'a\\' from \"T\"", st, true).code, 5);
}

}  // namespace
