// Parser of the host's SQL dialect: statement text to tree.
//
// Statements: select, insert (one or several rows), update, create table,
// alter table ... add, drop table. A value of insert or update may be the
// keyword null, the empty value of any field type; "x is null" and "x is not null"
// test for it in any expression. Anything else is refused: delete and the
// other statements outside the dialect with error 1223, malformed text with
// error 5, each with a description that names the place of the fault.
#pragma once

#include <string>
#include <vector>

#include "host/SqlAst.h"
#include "host/SqlError.h"

namespace zqvhost {

// A value handed with a statement for one of its "?" placeholders: a number
// (its text as a numeric literal reads) or a text.
struct stcSqlParameter {
  bool number = false;
  std::string text;
};

class XSqlParser {
 public:
  // `backslashEscapes`: read texts as hosts before version 11 do (SqlLexer.h).
  // `parameters`: the values of the statement's "?" placeholders, in order;
  // each placeholder reads as the literal of its value. Without them (hosts
  // before version 11, whose SQL takes no values beside the statement) a
  // placeholder is a fault, and so is one that has no value.
  static stcSqlError Parse(const std::string& sql, stcSqlStatement& statement,
                           bool backslashEscapes = false,
                           const std::vector<stcSqlParameter>* parameters = nullptr);
};

}  // namespace zqvhost
