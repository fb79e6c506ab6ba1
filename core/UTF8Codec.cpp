/*
 * Implements the strict codec one sequence at a time. The lead byte fixes the length, the reader
 * checks each continuation byte against an allowed range while rebuilding the code point, and the
 * writer emits the shortest form for the value. UTF8ReadSequence relies on UTF8SequenceLength to
 * reject every lead that has no valid length.
 */
#include "core/UTF8Codec.h"

int UTF8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

int UTF8ReadSequence(unsigned char const* bytes, size_t left, unsigned* codePoint, int* badLength) {
  const unsigned lead = bytes[0];
  const int length = UTF8SequenceLength(static_cast<unsigned char>(lead));
  if (length == 1) {
    *codePoint = lead;
    return 1;
  }
  if (length == 0) {
    *badLength = 1;
    return 0;
  }
  // The allowed range of the second byte rules out overlong forms, surrogates
  // and values past U+10FFFF.
  unsigned lo = 0x80, hi = 0xBF;
  if (lead == 0xE0) lo = 0xA0;
  if (lead == 0xED) hi = 0x9F;
  if (lead == 0xF0) lo = 0x90;
  if (lead == 0xF4) hi = 0x8F;
  // Keeps the payload bits of the lead: length 2 keeps 0x7F >> 2 = 0x1F (five bits), length 3
  // keeps 0x0F and length 4 keeps 0x07.
  unsigned value = lead & (0x7Fu >> length);
  for (int i = 1; i < length; ++i) {
    // A missing or out-of-range byte at index i ends the part there, and the i bytes before it
    // form the maximal ill-formed part. For E2 28, badLength is 1, and the 28 is read again as its
    // own sequence.
    if (static_cast<size_t>(i) >= left || bytes[i] < lo || bytes[i] > hi) {
      *badLength = i;
      return 0;
    }
    value = (value << 6) | (bytes[i] & 0x3Fu);
    // Only the second byte has a narrowed range; every later byte takes the plain 80 to BF.
    lo = 0x80;
    hi = 0xBF;
  }
  *codePoint = value;
  return length;
}

int UTF8WriteCodePoint(unsigned codePoint, char* out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}
