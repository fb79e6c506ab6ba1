// Translator of the host's SQL dialect to SQLite SQL.
//
// Works on the parser's tree and the file's schema: names are resolved to
// the data tables and columns that SQLite keeps (unknown ones are errors,
// never texts), every literal becomes a bound parameter, and the dialect's
// own meanings are spelled out for SQLite: + between texts concatenates with
// an empty operand as empty text, like is case-sensitive, = on texts compares
// case-sensitively with an empty field equal to the empty text, a literal
// compared with a field is read as the field's type, and numbers written as
// text look as the host writes them.
#pragma once

#include <string>
#include <vector>

#include "host/SqlAst.h"
#include "host/SqlError.h"
#include "host/SqlSchema.h"
#include "host/SqlValue.h"

namespace zqvhost {

// A translated statement: SQLite text, the values for its ?1..?N, and the
// types of its result columns.
struct stcSqlQuery {
  std::string sql;
  std::vector<stcSqlConst> params;
  std::vector<enumSqlType> columns;
};

class XSqlTranslator {
 public:
  explicit XSqlTranslator(XSqlSchema& schema) : m_schema(schema) {}

  // A select statement.
  stcSqlError TranslateSelect(const stcSqlSelect& select, stcSqlQuery& out);

  // The records of `table` that `where` (null: every record) selects, as a
  // query answering the record id and then `values`, evaluated per record.
  stcSqlError TranslateRows(const stcSqlTable& table, const stcSqlExpr* where,
                            const std::vector<const stcSqlExpr*>& values, stcSqlQuery& out);

  // Values outside any table (the rows of an insert). When every value is a
  // constant they are answered in `constants` and `out.sql` stays empty;
  // otherwise `out` is a query without table that answers them in one row.
  stcSqlError TranslateValues(const std::vector<const stcSqlExpr*>& values,
                              std::vector<stcSqlConst>& constants, stcSqlQuery& out);

 private:
  XSqlSchema& m_schema;
};

// What a comparison of texts reads of a text value whose SQLite expression
// is `sql`: the value with no value at all taken as the empty text. A
// comparison of upper(x) reads SqlTextOrEmpty(SqlUpper(x)). An index on
// exactly this expression over a field's column serves finds by the field.
std::string SqlTextOrEmpty(const std::string& sql);
std::string SqlUpper(const std::string& sql);

// A like pattern (% any run, _ one character, case-sensitive) as an SQLite
// glob pattern that matches the same texts.
std::string SqlLikeToGlob(const std::string& pattern);

}  // namespace zqvhost
