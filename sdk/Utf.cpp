/*
 * Converts text between UTF-8 and UTF-16 with its own codec. The decoder reads each lead byte to
 * learn the sequence length and the allowed range of the second byte, and writes U+FFFD for every
 * invalid part. The encoder joins surrogate pairs and writes U+FFFD for a lone surrogate. Two
 * private helpers each append one code point in one encoding, and the public functions walk their
 * input and feed them.
 */
#include "sdk/Utf.h"

namespace fmx {
namespace utf {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// A code point from U+10000 up becomes a surrogate pair: subtract 0x10000, then add the high ten
// bits to 0xD800 and the low ten to 0xDC00. For example, U+1F600 leaves 0xF600, which gives 0xD83D
// and then 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Picks 1 to 4 bytes by range. For example, U+20AC is below 0x10000 and gives 0xE2 0x82 0xAC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(const char* bytes, std::size_t count) {
  std::u16string out;
  // The output never holds more units than the input holds bytes: a 4-byte sequence gives 2 units,
  // and every other byte gives at most 1.
  out.reserve(count);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t i = 0;
  while (i < count) {
    unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte, which
    // rules out overlong forms, surrogates and code points above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t cp = 0;
    // 0xC0 and 0xC1 could only start overlong forms, so like 0xF5 and up and stray continuation
    // bytes they fall to the single replacement below.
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
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t used = 1;
    bool valid = true;
    for (; used < length; ++used) {
      // A sequence cut off by the end of the input is invalid.
      if (i + used >= count) {
        valid = false;
        break;
      }
      unsigned char c = p[i + used];
      // Only the second byte uses the narrowed range. Later bytes accept any continuation byte.
      unsigned char lo = used == 1 ? low : 0x80;
      unsigned char hi = used == 1 ? high : 0xBF;
      if (c < lo || c > hi) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (valid) {
      AppendCodePoint(out, cp);
      i += length;
    } else {
      out.push_back(kReplacement);
      // Skips only the lead byte and the bytes accepted after it, so the offending byte is read
      // again as a new start. For example, E2 82 41 gives U+FFFD and then 'A'.
      i += used;
    }
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* units, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char32_t u = units[i];
    // A high surrogate followed by a low one combines. For example, D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      AppendUtf8(out, cp);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace utf
}  // namespace fmx
