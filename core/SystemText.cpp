#include "core/SystemText.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr unsigned short kReplacement = 0xFFFD;

// Length of the well-formed sequence at p (at most `left` bytes) and its code
// point in *cp; 0 when the sequence is ill-formed, with *bad set to the length
// of its maximal ill-formed part (at least 1).
int ReadSequence(unsigned char const* p, size_t left, unsigned* cp, int* bad) {
  const unsigned b = p[0];
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  int need;
  unsigned lo = 0x80, hi = 0xBF, value;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    value = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    value = b & 0x07;
    if (b == 0xF0) lo = 0x90;  // no overlong forms
    if (b == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    *bad = 1;
    return 0;
  }
  for (int i = 1; i <= need; ++i) {
    if (static_cast<size_t>(i) >= left || p[i] < lo || p[i] > hi) {
      *bad = i;
      return 0;
    }
    value = (value << 6) | (p[i] & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  *cp = value;
  return need + 1;
}

std::string EncodeStrict(UniString const& text);
UniString DecodeStrict(char const* bytes, int length);

}  // namespace

std::string UniStringToUTF8(UniString const& text) {
  try {
    return EncodeStrict(text);
  } catch (std::bad_alloc const&) {
    return std::string();
  }
}

UniString UTF8ToUniString(char const* bytes, int length) {
  try {
    return DecodeStrict(bytes, length);
  } catch (std::bad_alloc const&) {
    return UniString();
  }
}

namespace {

std::string EncodeStrict(UniString const& text) {
  std::string out;
  unsigned short const* units = text.GetBytes();
  const int length = text.Length();
  out.reserve(static_cast<size_t>(length) + length / 2);
  for (int i = 0; i < length; ++i) {
    unsigned cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (cp <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

UniString DecodeStrict(char const* bytes, int length) {
  if (!bytes) return UniString();
  const size_t size = length < 0 ? std::strlen(bytes) : static_cast<size_t>(length);
  if (size == 0) return UniString();
  std::vector<unsigned short> units;
  units.reserve(size);
  auto p = reinterpret_cast<unsigned char const*>(bytes);
  size_t at = 0;
  while (at < size) {
    unsigned cp;
    int bad = 0;
    const int used = ReadSequence(p + at, size - at, &cp, &bad);
    if (used == 0) {
      units.push_back(kReplacement);
      at += static_cast<size_t>(bad);
    } else if (cp >= 0x10000) {
      units.push_back(static_cast<unsigned short>(0xD800 | ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<unsigned short>(0xDC00 | ((cp - 0x10000) & 0x3FF)));
      at += static_cast<size_t>(used);
    } else {
      units.push_back(static_cast<unsigned short>(cp));
      at += static_cast<size_t>(used);
    }
  }
  return UniString(units.data(), static_cast<int>(units.size()));
}

}  // namespace

UniString UTF8ToUniString(std::string const& bytes) {
  return UTF8ToUniString(bytes.data(), static_cast<int>(bytes.size()));
}

bool IsValidUTF8(char const* bytes, size_t length) {
  if (!bytes) return length == 0;
  auto p = reinterpret_cast<unsigned char const*>(bytes);
  for (size_t at = 0; at < length;) {
    unsigned cp;
    int bad = 0;
    const int used = ReadSequence(p + at, length - at, &cp, &bad);
    if (used == 0) return false;
    at += static_cast<size_t>(used);
  }
  return true;
}
