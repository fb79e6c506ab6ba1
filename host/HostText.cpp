/*
 * Keeps the host's texts in UTF-8 and turns them into code points or UTF-16 with its own decoder,
 * which every conversion and case function goes through. Case mapping works one code point at a
 * time, with a fast path that maps pure ASCII text byte by byte. Comparison lowers both sides and
 * orders them by code point, then by length. Name comparison folds only ASCII letters and compares
 * bytes.
 */
#include "host/HostText.h"

const char* const kHostPilcrow = "\xC2\xB6";

// Only the bytes a to z change; every byte of a multi-byte UTF-8 sequence is 0x80 or above and
// passes through, so valid UTF-8 stays valid.
std::string HostAsciiUpper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Lengths in bytes must match first, so "Name" equals "NAME" but an accented letter in one case
// never equals its other case.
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

namespace {

// Decodes UTF-8 and hands every code point to `emit`. An invalid or truncated
// sequence becomes one U+FFFD per maximal invalid part (overlong forms,
// encoded surrogates and code points above U+10FFFF included), the rule the
// SDK layer decodes by, so that host and plug-in count the same characters.
template <typename Emit>
void DecodeUtf8(const std::string& text, Emit emit) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      emit(static_cast<char32_t>(b));
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte.
    size_t length = 0;
    // The second byte's range is narrowed for E0 (no overlong three-byte form), ED (no encoded
    // surrogate), F0 (no overlong four-byte form) and F4 (nothing above U+10FFFF); later bytes
    // take 80 to BF.
    unsigned char low = 0x80, high = 0xBF;
    char32_t cp = 0;
    // C0 and C1 could only start overlong forms, so they fall to the else branch with F5 to FF and
    // stray continuation bytes.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      cp = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      cp = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      emit(U'\uFFFD');
      ++i;
      continue;
    }
    // The loop stops at the end of the text or at the first byte out of range, and that byte is
    // not consumed. For example, E2 82 41 yields one U+FFFD for E2 82, and 41 then decodes as 'A'.
    size_t used = 1;
    for (; used < length; ++used) {
      if (i + used >= n) break;
      const unsigned char c = static_cast<unsigned char>(text[i + used]);
      if (c < (used == 1 ? low : 0x80) || c > (used == 1 ? high : 0xBF)) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    emit(used == length ? cp : U'\uFFFD');
    i += used;
  }
}

}  // namespace

std::u32string HostUtf8ToUtf32(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  DecodeUtf8(text, [&out](char32_t c) { out += c; });
  return out;
}

std::u16string HostUtf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  DecodeUtf8(text, [&out](char32_t c) {
    // Above U+FFFF a surrogate pair is built: U+1F600 less 0x10000 is 0xF600, giving 0xD800 + 0x3D
    // = D83D and 0xDC00 + 0x200 = DE00.
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  });
  return out;
}

void HostAppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string HostUtf32ToUtf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) HostAppendUtf8(&out, c);
  return out;
}

std::string HostUtf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one joins into one code point and consumes both units:
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // an unpaired surrogate
    }
    HostAppendUtf8(&out, c);
  }
  return out;
}

char32_t HostUpperChar(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c < 0xB5) return c;
  if (c == 0xB5) return 0x39C;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  // In Latin Extended-A, capitals are even and small letters odd, except in 0x139 to 0x148 and
  // 0x179 to 0x17E, where capitals are odd. So 0x101 gives 0x100, but 0x13A gives 0x139.
  if (c >= 0x100 && c <= 0x17F) {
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
// The fast path is used only when no byte is 0x80 or above; otherwise the text is decoded, mapped
// and re-encoded, so invalid sequences come out as U+FFFD.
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
  for (char32_t c : HostUtf8ToUtf32(text)) HostAppendUtf8(&out, map(c));
  return out;
}
}  // namespace

std::string HostUpper(const std::string& text) { return MapCase(text, HostUpperChar); }
std::string HostLower(const std::string& text) { return MapCase(text, HostLowerChar); }

// The result orders texts by lowered code point, with no locale, and a prefix sorts first. For
// example, "abc" against "ABD" differs at c and d and gives -1.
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
