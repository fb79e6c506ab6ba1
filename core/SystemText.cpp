/*
 * Converts between UniString's 16-bit units and standard UTF-8 by walking one code point at a time
 * through the UTF8Codec functions. The public conversions wrap the strict encoder and decoder in
 * the anonymous namespace and turn std::bad_alloc into an empty result, so callers never see the
 * exception. IsValidUTF8 runs the same sequence reader as the decoder but stops at the first
 * ill-formed part instead of replacing it.
 */
#include "core/SystemText.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/UTF8Codec.h"

namespace {

constexpr unsigned short kReplacement = 0xFFFD;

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
  // Reserves 1.5 bytes per unit as a first guess; the string still grows past it when the text
  // needs more.
  out.reserve(static_cast<size_t>(length) + length / 2);
  char bytes[4];
  for (int i = 0; i < length; ++i) {
    unsigned cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A high surrogate (D800 to DBFF) followed by a low one (DC00 to DFFF) joins into one code
      // point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes. A
      // lone or reversed surrogate becomes U+FFFD.
      if (cp <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    }
    out.append(bytes, static_cast<size_t>(UTF8WriteCodePoint(cp, bytes)));
  }
  return out;
}

UniString DecodeStrict(char const* bytes, int length) {
  if (!bytes) return UniString();
  const size_t size = length < 0 ? std::strlen(bytes) : static_cast<size_t>(length);
  if (size == 0) return UniString();
  std::vector<unsigned short> units;
  // Each byte yields at most one unit, and a four-byte sequence yields two, so the unit count
  // never exceeds the byte count.
  units.reserve(size);
  auto p = reinterpret_cast<unsigned char const*>(bytes);
  size_t at = 0;
  while (at < size) {
    unsigned cp;
    int bad = 0;
    // A used of 0 marks an ill-formed part; bad then holds its length, at least 1, so the loop
    // always advances.
    const int used = UTF8ReadSequence(p + at, size - at, &cp, &bad);
    if (used == 0) {
      units.push_back(kReplacement);
      at += static_cast<size_t>(bad);
    } else if (cp >= 0x10000) {
      // A code point past the BMP is split back into a surrogate pair: 0x1F600 gives D800 | 0x3D =
      // D83D and DC00 | 0x200 = DE00.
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
  // A null pointer counts as valid only for a length of 0.
  if (!bytes) return length == 0;
  auto p = reinterpret_cast<unsigned char const*>(bytes);
  for (size_t at = 0; at < length;) {
    unsigned cp;
    int bad = 0;
    const int used = UTF8ReadSequence(p + at, length - at, &cp, &bad);
    if (used == 0) return false;
    at += static_cast<size_t>(used);
  }
  return true;
}
