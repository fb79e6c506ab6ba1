// Host values as the tests hand them to the plug-in or the host: a text made
// from UTF-8 and a number, each as an fmx::Data.
#pragma once

#include <string>

#include "sdk/FMXData.h"
#include "sdk/FMXFixPt.h"
#include "sdk/FMXText.h"

namespace zqvtest {

// A text value (lines separated by carriage returns).
inline fmx::Data TextValue(const std::string& utf8) {
  fmx::Text text;
  text.Assign(utf8.c_str(), fmx::Text::kEncoding_UTF8);
  fmx::Data value;
  value.SetAsText(text, fmx::Locale());
  return value;
}

inline fmx::Data NumberValue(double number) {
  fmx::FixPt fixed;
  fixed.AssignDouble(number);
  fmx::Data value;
  value.SetAsNumber(fixed);
  return value;
}

}  // namespace zqvtest
