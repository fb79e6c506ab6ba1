// Helpers of the named-value tests: UTF-8 views of strings and a one-line
// description of a set of variables.
#pragma once

#include <string>

#include "core/NamedValues.h"

inline std::string S(const UniString& text) { return text.GetAnsiString(1).c_str(); }

// "name:type:text form" per variable, joined by " | "; line breaks in values
// show as "\r" and "\n".
inline std::string Describe(const clsMultiVar& set) {
  std::string out;
  for (const clsSingleVar& variable : set) {
    if (!out.empty()) out += " | ";
    std::string value = S(variable.GetValue_AsString());
    std::string shown;
    for (char c : value) shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    out += S(variable.GetName()) + ":" + std::to_string(variable.GetType()) + ":" + shown;
  }
  return out;
}
