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

#include "host/SqlAst.h"
#include "host/SqlError.h"

namespace zqvhost {

class XSqlParser {
 public:
  // `backslashEscapes`: read texts as hosts before version 11 do (SqlLexer.h).
  static stcSqlError Parse(const std::string& sql, stcSqlStatement& statement,
                           bool backslashEscapes = false);
};

}  // namespace zqvhost
