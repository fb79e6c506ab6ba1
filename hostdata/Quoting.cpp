#include "hostdata/Quoting.h"

#include <limits>
#include <new>
#include <vector>

#include "hostdata/HostVersion.h"

namespace {

constexpr unsigned short kDoubleQuote = '"';
constexpr unsigned short kSingleQuote = '\'';
constexpr unsigned short kBackslash = '\\';
constexpr unsigned short kPilcrow = 0x00B6;

// `open`, the text with every unit for which `doubled` holds written twice
// and every unit for which `escaped` holds preceded by a backslash, `close`
// (a close of 0 writes none). One pass, one allocation.
template <typename Doubled, typename Escaped>
UniString Quote(const UniString& text, unsigned short open, unsigned short close, Doubled doubled,
                Escaped escaped) {
  const unsigned short* units = text.GetBytes();
  const int length = text.Length();
  std::vector<unsigned short> out;
  out.reserve(static_cast<size_t>(length) + 2);
  if (open) out.push_back(open);
  for (int i = 0; i < length; ++i) {
    const unsigned short unit = units[i];
    if (escaped(unit)) out.push_back(kBackslash);
    out.push_back(unit);
    if (doubled(unit)) out.push_back(unit);
  }
  if (close) out.push_back(close);
  // A UniString counts its units in an int.
  if (out.size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw std::bad_alloc();
  return UniString(out.data(), static_cast<int>(out.size()));
}

const auto kNone = [](unsigned short) { return false; };

}  // namespace

UniString SQLName(const UniString& name) {
  return Quote(name, kDoubleQuote, kDoubleQuote, [](unsigned short u) { return u == kDoubleQuote; },
               kNone);
}

UniString EscapeSQL(const UniString& text) {
  if (text.IsEmpty()) return UniString();
  if (RunningUnderFM_11_0_Plus())
    return Quote(text, 0, 0, [](unsigned short u) { return u == kSingleQuote; }, kNone);
  return Quote(text, 0, 0, [](unsigned short u) { return u == kSingleQuote || u == kBackslash; },
               kNone);
}

UniString SQLText(const UniString& text) {
  return UniString("'") + EscapeSQL(text) + UniString("'");
}

UniString CalcText(const UniString& text) {
  return Quote(text, kDoubleQuote, kDoubleQuote, kNone, [](unsigned short u) {
    return u == kBackslash || u == kDoubleQuote || u == kPilcrow;
  });
}
