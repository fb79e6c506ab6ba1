/*
 * Implements fmx::Text over a std::u16string of UTF-16 units; 8-bit input is widened byte by byte
 * for ISO 8859-1 or decoded by utf::Utf8ToUtf16. Range operations bound their position and size
 * first, mostly through Clamp, so out-of-range arguments shrink instead of reaching
 * std::u16string's own checks.
 */
#include "sdk/FMXText.h"

#include <algorithm>
#include <cstring>

#include "sdk/Utf.h"

namespace fmx {

namespace {

// The part [position, position + size) of a text of `length` units, clamped.
void Clamp(std::size_t length, uint32& position, uint32& size) {
  // Position is bounded first so that rest cannot underflow; for example, length 5, position 3 and
  // size kSize_End give size 2, while position 9 becomes 5 with size 0.
  if (position > length) position = static_cast<uint32>(length);
  std::size_t rest = length - position;
  if (size > rest) size = static_cast<uint32>(rest);
}

std::u16string FromUnits(const unichar16* text, std::size_t length) {
  std::u16string units(length, u'\0');
  // unichar16 and char16_t are both 16 bits wide, so the units are copied bit for bit; a length of
  // 0 skips memcpy.
  if (length) std::memcpy(&units[0], text, length * sizeof(unichar16));
  return units;
}

}  // namespace

Text::Text() = default;
Text::Text(const Text& other) = default;
Text::Text(Text&& other) noexcept = default;
Text& Text::operator=(const Text& other) = default;
Text& Text::operator=(Text&& other) noexcept = default;
Text::~Text() = default;

uint32 Text::GetSize() const { return static_cast<uint32>(m_units.size()); }

bool Text::IsEmpty() const { return m_units.empty(); }

void Text::Assign(const char* text, Encoding encoding) {
  Assign(text, text ? static_cast<uint32>(std::strlen(text)) : 0, encoding);
}

void Text::Assign(const char* text, uint32 byteCount, Encoding encoding) {
  if (!text) {
    m_units.clear();
    return;
  }
  if (encoding == kEncoding_ISO_8859_1) {
    std::u16string units(byteCount, u'\0');
    // Each ISO 8859-1 byte is the code point of the same value; the unsigned char cast keeps 0xE9
    // as U+00E9 rather than a negative value.
    for (uint32 i = 0; i < byteCount; ++i) units[i] = static_cast<unsigned char>(text[i]);
    m_units.swap(units);
  } else {
    m_units = utf::Utf8ToUtf16(text, byteCount);
  }
}

void Text::AssignUnicode(const unichar16* text) {
  if (!text) {
    m_units.clear();
    return;
  }
  std::size_t length = 0;
  while (text[length]) ++length;
  m_units = FromUnits(text, length);
}

void Text::AssignUnicode(const char16_t* text) {
  if (text) {
    m_units.assign(text);
  } else {
    m_units.clear();
  }
}

void Text::AssignUnicode(const unichar16* text, uint32 length) {
  m_units = text ? FromUnits(text, length) : std::u16string();
}

void Text::SetText(const Text& other, uint32 position, uint32 size) {
  Clamp(other.m_units.size(), position, size);
  m_units = other.m_units.substr(position, size);
}

void Text::AppendText(const Text& other, uint32 position, uint32 size) {
  Clamp(other.m_units.size(), position, size);
  m_units.append(other.m_units, position, size);
}

void Text::InsertText(const Text& other, uint32 position) {
  if (position > m_units.size()) position = static_cast<uint32>(m_units.size());
  m_units.insert(position, other.m_units);
}

void Text::DeleteText(uint32 position, uint32 size) {
  Clamp(m_units.size(), position, size);
  m_units.erase(position, size);
}

uint32 Text::Find(const Text& other, uint32 position) const {
  // Without this check, std::u16string::find would report an empty other as found at position; a
  // position at or past the end finds nothing.
  if (other.m_units.empty() || position >= m_units.size()) return kSize_Invalid;
  std::size_t found = m_units.find(other.m_units, position);
  return found == std::u16string::npos ? kSize_Invalid : static_cast<uint32>(found);
}

uint32 Text::GetUnicode(unichar16* buffer, uint32 position, uint32 size) const {
  Clamp(m_units.size(), position, size);
  if (!buffer || size == 0) return 0;
  std::memcpy(buffer, m_units.data() + position, size * sizeof(unichar16));
  return size;
}

uint32 Text::GetBytes(char* buffer, uint32 bufferSize, uint32 position, uint32 size,
                      Encoding encoding) const {
  if (!buffer || bufferSize == 0) return 0;
  Clamp(m_units.size(), position, size);
  uint32 written = 0;
  // One byte is held back for the terminating 0, so a buffer of 1 byte answers 0 with only the
  // terminator written.
  const uint32 room = bufferSize - 1;
  for (uint32 i = position; i < position + size;) {
    // One character: a surrogate pair counts as one.
    uint32 unitCount = 1;
    char16_t u = m_units[i];
    // A high surrogate pairs only with a low surrogate that lies inside the requested range; a
    // pair cut by size is converted unit by unit.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < position + size && m_units[i + 1] >= 0xDC00 &&
        m_units[i + 1] <= 0xDFFF) {
      unitCount = 2;
    }
    std::string bytes;
    if (encoding == kEncoding_ISO_8859_1) {
      bytes.push_back(unitCount == 1 && u <= 0xFF ? static_cast<char>(u) : '?');
    } else {
      bytes = utf::Utf16ToUtf8(m_units.data() + i, unitCount);
    }
    // A character whose bytes do not all fit ends the output, so UTF-8 characters are never split;
    // with bufferSize 3 (room 2), 'a' fits, then 'é' would need 3 bytes, so the call answers 1.
    if (written + bytes.size() > room) break;
    std::memcpy(buffer + written, bytes.data(), bytes.size());
    written += static_cast<uint32>(bytes.size());
    i += unitCount;
  }
  buffer[written] = '\0';
  return written;
}

std::string Text::GetUTF8() const { return utf::Utf16ToUtf8(m_units.data(), m_units.size()); }

std::u16string Text::GetUTF16() const { return m_units; }

bool Text::operator==(const Text& other) const { return m_units == other.m_units; }

// Units compare as unsigned 16-bit values, so a character above U+FFFF, stored from 0xD800, sorts
// before U+E000 through U+FFFF.
bool Text::operator<(const Text& other) const { return m_units < other.m_units; }

}  // namespace fmx
