/*
 * Implements the length-prefixed byte string. Each owned buffer comes from Allocate with two extra
 * bytes: a capped length in byte 0, the characters from byte 1 and a closing 0, so c_str can hand
 * out buffer + 1 directly. Copying allocates afresh, while moving hands the buffer over and leaves
 * the source empty. Concatenation, SubString and the number constructor each fill a fresh buffer
 * through Allocate, and a failed allocation leaves the string empty instead of throwing.
 */
#include "core/AnsiString.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/TextSearch.h"

using namespace zqv_text_detail;

namespace {
// Returned by c_str, and passed as the search text, when a string has no buffer, so callers never
// get a null pointer.
char const m_strEmptyText[1] = {0};

// Byte 0 holds one unsigned char, so a length of 300 is stored there as 255 while m_intLength
// keeps 300.
int CappedLength(int length) { return length > 255 ? 255 : length; }
}  // namespace

int StringLength(char const* text) noexcept {
  return text ? static_cast<int>(std::strlen(text)) : 0;
}

bool AnsiString::Allocate(int length) noexcept {
  // Release comes first, so the old text is gone even when the new allocation fails and the string
  // is then empty.
  Release();
  if (length < 0) return false;
  // Two extra bytes: the length byte in front and the closing 0 after the characters.
  m_bytBuffer = new (std::nothrow) unsigned char[static_cast<size_t>(length) + 2];
  if (!m_bytBuffer) return false;
  m_intLength = length;
  m_bytBuffer[0] = static_cast<unsigned char>(CappedLength(length));
  m_bytBuffer[length + 1] = 0;
  return true;
}

void AnsiString::Release() noexcept {
  delete[] m_bytBuffer;
  m_bytBuffer = nullptr;
  m_intLength = 0;
}

AnsiString::AnsiString(char const* text) {
  const int length = StringLength(text);
  if (length > 0 && Allocate(length)) std::memcpy(m_bytBuffer + 1, text, length);
}

AnsiString::AnsiString(unsigned char const* text)
    : AnsiString(reinterpret_cast<char const*>(text)) {}

AnsiString::AnsiString(AnsiString const& other) {
  if (other.m_bytBuffer && Allocate(other.m_intLength))
    std::memcpy(m_bytBuffer + 1, other.m_bytBuffer + 1, other.m_intLength);
}

AnsiString::AnsiString(AnsiString&& other) noexcept
    : m_bytBuffer(other.m_bytBuffer), m_intLength(other.m_intLength) {
  other.m_bytBuffer = nullptr;
  other.m_intLength = 0;
}

AnsiString::AnsiString(int number) {
  // Decimal digits by hand: the same text as "%d", whatever the process locale.
  char digits[16];
  int pos = sizeof digits;
  // Negating in unsigned arithmetic keeps INT_MIN representable: -2147483648 gives magnitude
  // 2147483648, whose ten digits plus the sign fit the 16-byte array.
  unsigned int magnitude = number < 0 ? 0u - static_cast<unsigned int>(number)
                                      : static_cast<unsigned int>(number);
  // Digits are written from the end backward; for -42 the loop writes '2' then '4', the sign
  // follows, pos ends at 13 and the length is 16 - 13 = 3.
  do {
    digits[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (number < 0) digits[--pos] = '-';
  const int length = static_cast<int>(sizeof digits) - pos;
  if (Allocate(length)) std::memcpy(m_bytBuffer + 1, digits + pos, length);
}

AnsiString::AnsiString(char byte) {
  if (Allocate(1)) m_bytBuffer[1] = static_cast<unsigned char>(byte);
}

AnsiString::~AnsiString() { Release(); }

AnsiString& AnsiString::operator=(AnsiString const& other) {
  if (this != &other) {
    // The new text is built in a separate copy before the move releases the old buffer.
    AnsiString copy(other);
    *this = std::move(copy);
  }
  return *this;
}

AnsiString& AnsiString::operator=(AnsiString&& other) noexcept {
  if (this != &other) {
    Release();
    m_bytBuffer = other.m_bytBuffer;
    m_intLength = other.m_intLength;
    other.m_bytBuffer = nullptr;
    other.m_intLength = 0;
  }
  return *this;
}

char const* AnsiString::c_str() const noexcept {
  return m_bytBuffer ? reinterpret_cast<char const*>(m_bytBuffer + 1) : m_strEmptyText;
}

bool AnsiString::operator==(AnsiString const& other) const noexcept {
  // Two strings of length 0 compare equal whether or not they own a buffer, since memcmp is
  // skipped.
  return m_intLength == other.m_intLength &&
         (m_intLength == 0 || std::memcmp(m_bytBuffer + 1, other.m_bytBuffer + 1, m_intLength) == 0);
}

AnsiString AnsiString::operator+(AnsiString const& other) const {
  AnsiString result;
  // A side without buffer yields a copy of the other side; only when both have one is a combined
  // buffer allocated.
  if (!m_bytBuffer) return other;
  if (!other.m_bytBuffer) return *this;
  if (result.Allocate(m_intLength + other.m_intLength)) {
    std::memcpy(result.m_bytBuffer + 1, m_bytBuffer + 1, m_intLength);
    std::memcpy(result.m_bytBuffer + 1 + m_intLength, other.m_bytBuffer + 1, other.m_intLength);
  }
  return result;
}

AnsiString& AnsiString::operator+=(AnsiString const& other) {
  // Appending an empty string keeps the current buffer; otherwise the concatenation replaces it
  // through move assignment.
  if (other.m_intLength == 0) return *this;
  *this = *this + other;
  return *this;
}

char& AnsiString::operator[](int index) {
  // Index 0 reaches the length byte and Length() the last character; the closing 0 at Length() + 1
  // is out of range.
  if (!m_bytBuffer || index < 0 || index > m_intLength) throw 1;
  return reinterpret_cast<char&>(m_bytBuffer[index]);
}

AnsiString AnsiString::SubString(int start, int count) const {
  AnsiString result;
  if (!m_bytBuffer) return result;
  if (start < 1) start = 1;
  // The sum is widened to long long so a large count cannot overflow; for "abcde", SubString(4, 5)
  // cuts the count to 5 - 4 + 1 = 2 and gives "de".
  if (static_cast<long long>(start) + count > m_intLength) count = m_intLength - start + 1;
  if (count <= 0) return result;
  if (result.Allocate(count)) std::memcpy(result.m_bytBuffer + 1, m_bytBuffer + start, count);
  return result;
}

bool AnsiString::isBlank(char byte) noexcept {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == 0;
}

AnsiString AnsiString::Trim() const {
  // For "  ab " first ends at 3 and last at 4, giving SubString(3, 2) = "ab"; without a buffer
  // last starts at 0, so neither loop reads the buffer.
  int first = 1;
  int last = m_intLength;
  while (first <= last && isBlank(static_cast<char>(m_bytBuffer[first]))) ++first;
  while (last >= first && isBlank(static_cast<char>(m_bytBuffer[last]))) --last;
  return SubString(first, last - first + 1);
}

AnsiString AnsiString::UpperCase() const {
  // The copy owns its own buffer, so folding it in place leaves this string unchanged.
  AnsiString result(*this);
  for (int i = 1; i <= result.m_intLength; ++i)
    result.m_bytBuffer[i] = AsciiUpper(result.m_bytBuffer[i]);
  return result;
}

int AnsiString::ToInt() const noexcept {
  // The same trimming as Trim, kept on the buffer; a blank or empty text answers 0, otherwise
  // ReadInt32 reads the half-open range from first to last + 1.
  int first = 1;
  int last = m_intLength;
  while (first <= last && isBlank(static_cast<char>(m_bytBuffer[first]))) ++first;
  while (last >= first && isBlank(static_cast<char>(m_bytBuffer[last]))) --last;
  if (first > last) return 0;
  return ReadInt32(m_bytBuffer, first, last + 1);
}

int AnsiString::Pos(AnsiString const& text, bool ignoreCase, int start, int occurrence) const noexcept {
  unsigned char const* chars = m_bytBuffer ? m_bytBuffer + 1 : nullptr;
  // A search text without buffer goes in as the static empty text with length 0, and this string
  // without buffer as null with length 0.
  unsigned char const* find =
      text.m_bytBuffer ? text.m_bytBuffer + 1 : reinterpret_cast<unsigned char const*>(m_strEmptyText);
  return PosOfText(chars, m_intLength, find, text.m_intLength, ignoreCase, start, occurrence);
}

int AnsiString::Pos(char byte, bool ignoreCase, int start, int occurrence) const noexcept {
  unsigned char const* chars = m_bytBuffer ? m_bytBuffer + 1 : nullptr;
  return PosOfUnit(chars, m_intLength, static_cast<unsigned char>(byte), ignoreCase, start,
                   occurrence);
}
