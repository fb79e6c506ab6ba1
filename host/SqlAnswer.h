// Answers of the host's SQL: result cells and their text forms.
//
// A select answers rows of cells. As one text (the plain SQL call) the values
// of a row are joined by the caller's column separator and the rows by the
// caller's row separator, with nothing after the last; as rows of values
// (the file SQL call) every cell keeps its type. Numbers are written plain
// ("17", "2.5"), dates "YYYY-MM-DD", times "HH:MM:SS", time stamps
// "YYYY-MM-DD HH:MM:SS", and an empty value is an empty text.
#pragma once

#include <string>
#include <vector>

#include "host/SqlAst.h"

namespace zqvhost {

struct stcSqlCell {
  enumSqlType type = enumSqlType::Text;
  std::string text;  // the value's text form as described above; empty when empty
};

struct stcSqlResult {
  std::vector<std::vector<stcSqlCell>> rows;
  long long changes = 0;  // records inserted or updated by a write

  // The whole answer as one text in UTF-16, joined with the caller's separators.
  std::u16string Join(char16_t columnSeparator, char16_t rowSeparator) const;
};

}  // namespace zqvhost
