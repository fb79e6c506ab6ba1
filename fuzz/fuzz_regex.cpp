// Regular expressions: an expression in any syntax, with or without case, and
// a text matched against it. A hostile expression gives up with an error
// instead of running for seconds.
#include <string>

#include "core/RegEx.h"
#include "core/SystemText.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto syntax = static_cast<enumRegExSyntax>(data[0] % 8);  // 7: outside the list, read as Perl
  const bool ignoreCase = data[0] & 0x80;
  const std::string rest = zqvfuzz::Bytes(data + 1, size - 1);
  const size_t newline = rest.find('\n');
  const std::string expression = rest.substr(0, newline);
  const std::string text = newline == std::string::npos ? std::string() : rest.substr(newline + 1);
  clsRegEx regex;
  if (regex.SetExpression(UTF8ToUniString(expression), syntax, ignoreCase)) {
    regex.Match(UTF8ToUniString(text));
    regex.MatchParts();
  }
  return 0;
}
