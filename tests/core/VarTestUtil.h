// Helpers of the named-value tests: a one-line description of a set of
// variables (strings show through ShowUniString.h).
#pragma once

#include <string>

#include "core/NamedValues.h"
#include "tests/support/ShowUniString.h"

using zqvtest::Utf8;

// "name:type:text form" per variable, joined by " | "; line breaks in values
// show as "\r" and "\n".
inline std::string Describe(const clsMultiVar& set) {
  std::string out;
  for (const clsSingleVar& variable : set) {
    if (!out.empty()) out += " | ";
    std::string value = Utf8(variable.GetValue_AsString());
    std::string shown;
    for (char c : value) shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    out += Utf8(variable.GetName()) + ":" + std::to_string(variable.GetType()) + ":" + shown;
  }
  return out;
}

// Describe() that also opens arrays: "name:type:{...}" with every member
// described the same way.
inline std::string DescribeDeep(const clsMultiVar& set) {
  std::string out;
  for (const clsSingleVar& variable : set) {
    if (!out.empty()) out += " | ";
    clsMultiVar one;
    if (variable.GetType() == pvtArray) {
      const clsMultiVar* array = variable.GetArrayValue();
      out += Utf8(variable.GetName()) + ":5:{" + (array ? DescribeDeep(*array) : std::string()) + "}";
      continue;
    }
    one.AddVar(&variable, true);
    out += Describe(one);
  }
  return out;
}
