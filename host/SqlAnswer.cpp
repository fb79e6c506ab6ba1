/*
 * Joins a select's cells into one UTF-16 text, with the caller's column and row separators.
 */
#include "host/SqlAnswer.h"

#include "host/HostTextCase.h"

namespace zqvhost {

std::u16string stcSqlResult::Join(char16_t columnSeparator, char16_t rowSeparator) const {
  std::u16string out;
  size_t bytes = 0;
  for (const auto& row : rows) {
    // Counts UTF-8 bytes plus one per cell; UTF-16 never needs more units than UTF-8 bytes, so the
    // reserve covers text and separators.
    for (const auto& cell : row) bytes += cell.text.size() + 1;
  }
  out.reserve(bytes);
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += rowSeparator;
    const auto& row = rows[r];
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += columnSeparator;
      out += HostUtf8ToUtf16(row[c].text);
    }
  }
  return out;
}

}  // namespace zqvhost
