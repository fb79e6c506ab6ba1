// Constant values of the host's SQL dialect and their conversions.
//
// A constant has a type and either is empty or holds its storage form: texts
// as they are, numbers as double, dates "YYYY-MM-DD", times "HH:MM:SS",
// time stamps "YYYY-MM-DD HH:MM:SS" (seconds may carry a fraction). These
// are the forms kept in the data tables and answered by SQL, so that dates,
// times and time stamps compare correctly as texts.
#pragma once

#include <string>

#include "host/SqlAst.h"
#include "host/SqlError.h"

namespace zqvhost {

struct stcSqlConst {
  enumSqlType type = enumSqlType::Text;
  bool empty = true;
  std::string text;   // storage form of texts, dates, times, time stamps, containers
  double number = 0;  // numbers

  static stcSqlConst Empty(enumSqlType type);
  static stcSqlConst Text(std::string text);  // an empty text is the empty value
  static stcSqlConst Number(double number);

  // The value as text: texts as they are, numbers plain, the others in their
  // storage form; empty for the empty value.
  std::string AsText() const;
};

// Converts `value` to `type` as a literal, a cast or a write into a field of
// that type does. A text that does not read as the wanted type, or a value
// that the type cannot take, answers error 408; the empty value converts to
// the empty value of any type.
stcSqlError SqlConvert(const stcSqlConst& value, enumSqlType type, stcSqlConst& out);

// A number written as the host writes it (HostNumberText); empty for what is
// not a number.
std::string SqlNumberText(double number);

// The storage forms, validated (month and day in range, minutes and seconds
// below 60): false when `text` is not of the form. Blanks around are allowed.
bool SqlParseNumber(const std::string& text, double& number);
bool SqlParseDate(const std::string& text, std::string& storage);
bool SqlParseTime(const std::string& text, std::string& storage);
bool SqlParseTimestamp(const std::string& text, std::string& storage);

}  // namespace zqvhost
