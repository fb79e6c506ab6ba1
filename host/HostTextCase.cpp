/*
 * Implements the host's case and conversion functions on the SDK layer's fmx::Text. UTF-8 and
 * UTF-16 convert through fmx::Text in both directions, and the code-point forms are made by
 * joining or splitting surrogate pairs around those two calls. Case mapping and comparison work on
 * the code points from HostUtf8ToUtf32; pure ASCII text skips the SDK layer.
 */
#include "host/HostTextCase.h"

#include "sdk/FMXText.h"

namespace zqvhost {

const char* const kHostPilcrow = "\xC2\xB6";

std::string HostAsciiUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool HostNamesEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// UTF-8 goes through the SDK layer's text both ways, so that the host and the
// plug-in read a malformed text as the same characters.
std::u16string HostUtf8ToUtf16(const std::string& text) {
  // Each call uses a fresh fmx::Text and returns its UTF-16 units, surrogate pairs included.
  fmx::Text units;
  units.Assign(text.data(), static_cast<fmx::uint32>(text.size()), fmx::Text::kEncoding_UTF8);
  return units.GetUTF16();
}

// Pure ASCII text needs no SDK call, since each byte is its own code point. Otherwise the UTF-16
// units are walked and pairs joined, and a unit outside a pair is kept as it is.
std::u32string HostUtf8ToUtf32(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    for (char c : text) out += static_cast<char32_t>(c);
    return out;
  }
  const std::u16string units = HostUtf8ToUtf16(text);
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // The ++i consumes the low unit, so D83D DE00 yields the single code point U+1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    out += c;
  }
  return out;
}

std::string HostUtf16ToUtf8(const std::u16string& text) {
  fmx::Text units;
  // The reinterpret_cast hands the char16_t storage to the SDK layer as fmx::unichar16 units.
  units.AssignUnicode(reinterpret_cast<const fmx::unichar16*>(text.data()), static_cast<fmx::uint32>(text.size()));
  return units.GetUTF8();
}

std::string HostUtf32ToUtf8(const std::u32string& text) {
  std::u16string units;
  units.reserve(text.size());
  // U+10000 to U+10FFFF become a pair: U+1F600 gives D83D DE00. Everything else up to U+10FFFF,
  // surrogates included, becomes a single unit.
  for (char32_t c : text) {
    if (c >= 0x10000 && c <= 0x10FFFF) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      // A surrogate on its own becomes U+FFFD in the SDK layer's UTF-8.
      units += c > 0x10FFFF ? u'\uFFFD' : static_cast<char16_t>(c);
    }
  }
  return HostUtf16ToUtf8(units);
}

char32_t HostUpperChar(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c < 0xB5) return c;
  if (c == 0xB5) return 0x39C;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Here the capital is the odd code point of each pair, so 0x13A gives 0x139; elsewhere in
    // 0x100 to 0x17F an odd small letter drops by one.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

char32_t HostLowerChar(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    // The same shifted pairing as in HostUpperChar: an odd capital such as 0x139 gives 0x13A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

namespace {
// Non-ASCII text goes through code points and back through the SDK layer, so a malformed sequence
// comes out as U+FFFD.
template <typename Map>
std::string MapCase(const std::string& text, Map map) {
  std::string out;
  out.reserve(text.size());
  bool ascii = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  if (ascii) {
    for (char c : text) out += static_cast<char>(map(static_cast<char32_t>(c)));
    return out;
  }
  std::u32string chars = HostUtf8ToUtf32(text);
  for (char32_t& c : chars) c = map(c);
  return HostUtf32ToUtf8(chars);
}
}  // namespace

std::string HostUpper(const std::string& text) { return MapCase(text, HostUpperChar); }
std::string HostLower(const std::string& text) { return MapCase(text, HostLowerChar); }

// Both sides are lowered one code point at a time, and the shorter text sorts first when one is a
// prefix of the other.
int HostCompareText(const std::string& a, const std::string& b) {
  std::u32string x = HostUtf8ToUtf32(a), y = HostUtf8ToUtf32(b);
  size_t n = x.size() < y.size() ? x.size() : y.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t p = HostLowerChar(x[i]), q = HostLowerChar(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

}  // namespace zqvhost
