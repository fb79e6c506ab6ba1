// The translator on its own: what reaches SQLite for a statement of the dialect.
#include <gtest/gtest.h>

#include <string>

#include "host/SqlParser.h"
#include "host/SqlLexer.h"
#include "host/SqlTranslator.h"

using namespace zqvhost;

namespace {

// A schema of one table, T, with a text field A and a number field N. FindTable matches the name
// without regard to case and returns null for any other name.
class clsOneTable : public XSqlSchema {
 public:
  clsOneTable() {
    m_table.name = "T";
    m_table.source = "data_1";
    m_table.idColumn = "zqv_rid";
    AddField(1, "A", enumSqlType::Text);
    AddField(2, "N", enumSqlType::Number);
  }
  const stcSqlTable* FindTable(const std::string& name) override {
    return SqlEqualsNoCase(name, m_table.name) ? &m_table : nullptr;
  }

 private:
  void AddField(long id, const char* name, enumSqlType type) {
    stcSqlField f;
    f.id = id;
    f.name = name;
    f.type = type;
    // The column expression keeps the {t} marker as written; for example, field 2 maps to
    // "{t}.f2".
    f.column = "{t}.f" + std::to_string(id);
    m_table.fields.push_back(f);
  }
  stcSqlTable m_table;
};

// Parses and translates a select against a fresh one-table schema, expecting both steps to
// succeed.
stcSqlQuery Translate(const std::string& sql) {
  stcSqlStatement st;
  EXPECT_FALSE(XSqlParser::Parse(sql, st).Failed()) << sql;
  clsOneTable schema;
  XSqlTranslator translator(schema);
  stcSqlQuery query;
  EXPECT_FALSE(translator.TranslateSelect(*st.select, query).Failed()) << sql;
  return query;
}

// No literal value may appear in the SQL text, not even the converted pattern x*. Each one becomes
// one of the five parameters, in order.
TEST(SqlTranslator, LiteralsBecomeParametersNeverText) {
  const stcSqlQuery q = Translate(
      R"(select "A" from "T" where "A" = 'it''s; drop' and "N" in (17, '18') and "A" like 'x%' and "N" = cast('2.5' as numeric))");
  for (const char* literal : {"it", "drop", "17", "18", "x%", "x*", "2.5"}) {
    EXPECT_EQ(q.sql.find(literal), std::string::npos) << literal << " in " << q.sql;
  }
  ASSERT_EQ(q.params.size(), 5u);
  EXPECT_EQ(q.params[0].text, "it's; drop");
  EXPECT_EQ(q.params[1].number, 17);
  EXPECT_EQ(q.params[2].type, enumSqlType::Number);  // '18' read as the field's type
  EXPECT_EQ(q.params[2].number, 18);
  EXPECT_EQ(q.params[3].text, "x*");  // the like pattern as SQLite's glob pattern
  EXPECT_EQ(q.params[4].number, 2.5);
}

// Nesting and long chains keep the SQLite text in proportion to the statement.
TEST(SqlTranslator, TextGrowsInProportionToTheStatement) {
  // nested(d) wraps "N" in length('' + ...) d times. Doubling the depth must less than triple the
  // text, so each level adds a bounded amount.
  auto nested = [](int depth) {
    std::string e = "\"N\"";
    for (int i = 0; i < depth; ++i) e = "length('' + " + e + ")";
    return Translate("select " + e + " from \"T\"").sql.size();
  };
  EXPECT_LT(nested(20), 3 * nested(10));

  std::string chain = "select 'a'";
  for (int i = 0; i < 100; ++i) chain += " + \"A\"";
  const std::string sql = Translate(chain + " from \"T\" where \"N\" = 1 or \"N\" = 2 or \"N\" = 3").sql;
  size_t open = 0;
  for (char c : sql) open += c == '(';
  // The chain has 100 + operators and two ORs, so fewer than 120 '(' means most operators add
  // none.
  EXPECT_LT(open, 120u) << sql;  // no parenthesis per operator
}

// % becomes * and _ becomes ?, while *, ? and [ are bracketed so they match themselves. ] needs no
// bracket, so "*?[]" gives "[*][?][[]]".
TEST(SqlTranslator, LikePatternsBecomeGlobPatterns) {
  EXPECT_EQ(SqlLikeToGlob("a%b_c"), "a*b?c");
  EXPECT_EQ(SqlLikeToGlob("*?[]"), "[*][?][[]]");
  EXPECT_EQ(SqlLikeToGlob(""), "");
}

}  // namespace
