// Regular expressions: an expression in any syntax, with or without case, and
// a text matched against it. A hostile expression gives up with an error
// instead of running for seconds, however long it is.
//
// The text is bounded at 8,000 characters (the plug-in matches field names):
// the engine gives up after a fixed number of states, but under the
// sanitizers each state costs many times what it costs in the product, and a
// few of the engine's steps grow with the text.
#include <string>

#include "core/RegEx.h"
#include "core/SystemText.h"
#include "fuzz/FuzzSupport.h"

namespace {
constexpr std::size_t kMaxText = 8000;  // bytes of UTF-8, so at most as many characters
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto syntax = static_cast<enumRegExSyntax>(data[0] % 8);  // 7: outside the list, read as Perl
  const bool ignoreCase = data[0] & 0x80;
  const std::string rest = zqvfuzz::Bytes(data + 1, size - 1);
  const size_t newline = rest.find('\n');
  const std::string expression = rest.substr(0, newline);
  const std::string text = newline == std::string::npos ? std::string() : rest.substr(newline + 1, kMaxText);
  clsRegEx regex;
  if (regex.SetExpression(UTF8ToUniString(expression), syntax, ignoreCase)) {
    regex.Match(UTF8ToUniString(text));
    regex.MatchParts();
  }
  return 0;
}
