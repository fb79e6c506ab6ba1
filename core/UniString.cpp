/*
 * Implements UniString, a length-counted string of 16-bit units. Its buffer keeps a length marker
 * in unit 0, the text in units 1..length and a 0 unit after it, so units are addressed 1-based
 * throughout. Short texts sit in an inline array and longer ones on the heap. Allocate, Release
 * and Take keep m_uniBuffer, m_intLength and that array consistent, and the other methods build
 * their results through them. Searching and integer reading go through the shared TextSearch
 * templates, and case changes touch ASCII letters only. Number formatting and parsing use
 * std::to_chars and std::from_chars, so the process locale plays no part.
 */
#include "core/UniString.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "core/PlatformCharset.h"
#include "core/TextSearch.h"

using namespace zqv_text_detail;

namespace {
// Unit 0 of the buffer holds the length, capped at this value.
constexpr int kLengthUnitCap = 511;

// Writes the number as ASCII into text (room for 32 bytes) and answers the count.
int FormatLong(long number, char* text) {
  // Digits are filled from the end of the array backwards, so no reversal is needed; 32 bytes hold
  // any 64-bit long with its sign.
  char digits[32];
  int pos = sizeof digits;
  // The magnitude is taken in unsigned arithmetic so that the most negative long, whose negation
  // overflows as a signed value, still gives its digits.
  unsigned long magnitude =
      number < 0 ? 0ul - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
  do {
    digits[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (number < 0) digits[--pos] = '-';
  const int length = static_cast<int>(sizeof digits) - pos;
  std::memcpy(text, digits + pos, length);
  return length;
}
}  // namespace

int UniCharArrayLength(unsigned short const* units, unsigned short terminator) noexcept {
  // The units must contain the terminator; a null pointer counts as length 0.
  if (!units) return 0;
  int n = 0;
  while (units[n] != terminator) ++n;
  return n;
}

int CharArrayLength(unsigned char const* bytes, unsigned char terminator) noexcept {
  if (!bytes) return 0;
  // For a 0 terminator, strlen does the scan.
  if (terminator == 0) return static_cast<int>(std::strlen(reinterpret_cast<char const*>(bytes)));
  int n = 0;
  while (bytes[n] != terminator) ++n;
  return n;
}

// ---- storage ---------------------------------------------------------------

bool UniString::Allocate(int length) noexcept {
  // The previous buffer is freed first, so the old contents are gone even when the new allocation
  // fails.
  Release();
  if (length < 0) return false;
  // A heap buffer holds length + 2 units: the length marker at index 0, the text at 1..length and
  // a 0 at length + 1.
  m_uniBuffer = length <= kInlineUnits ? m_uniInline : new (std::nothrow) unsigned short[static_cast<size_t>(length) + 2];
  if (!m_uniBuffer) return false;
  m_intLength = length;
  // Unit 0 records the length only up to kLengthUnitCap, while m_intLength keeps the real length:
  // a 600-unit string stores 511 there.
  m_uniBuffer[0] = static_cast<unsigned short>(length > kLengthUnitCap ? kLengthUnitCap : length);
  m_uniBuffer[length + 1] = 0;
  return true;
}

void UniString::Release() noexcept {
  // Only a heap buffer is deleted; the inline array is part of the object.
  if (!IsInline()) delete[] m_uniBuffer;
  m_uniBuffer = nullptr;
  m_intLength = 0;
}

void UniString::Take(UniString& other) noexcept {
  // An inline buffer cannot be handed over, so its length + 2 units are copied into this object's
  // own inline array. A heap buffer is simply adopted.
  if (other.IsInline()) {
    std::memcpy(m_uniInline, other.m_uniInline, sizeof(unsigned short) * (static_cast<size_t>(other.m_intLength) + 2));
    m_uniBuffer = m_uniInline;
  } else {
    m_uniBuffer = other.m_uniBuffer;
  }
  m_intLength = other.m_intLength;
  // The source is left empty so that its destructor frees nothing.
  other.m_uniBuffer = nullptr;
  other.m_intLength = 0;
}

void UniString::Clear() noexcept { Release(); }

UniString::~UniString() { Release(); }

UniString::UniString(UniString const& other) {
  // Copying an empty string (null buffer) leaves this one empty, and so does a failed allocation.
  if (other.m_uniBuffer && Allocate(other.m_intLength))
    std::memcpy(m_uniBuffer + 1, other.m_uniBuffer + 1, sizeof(unsigned short) * other.m_intLength);
}

UniString::UniString(UniString&& other) noexcept { Take(other); }

UniString& UniString::operator=(UniString const& other) {
  if (this != &other) {
    // Copies first and then moves, so a copy that could not be allocated leaves this string empty
    // rather than half written.
    UniString copy(other);
    *this = std::move(copy);
  }
  return *this;
}

UniString& UniString::operator=(UniString&& other) noexcept {
  if (this != &other) {
    // Self-move is skipped because Release would destroy the source before Take reads it.
    Release();
    Take(other);
  }
  return *this;
}

UniString::UniString(unsigned short const* units, int length) { Assign(units, length); }

UniString::UniString(unsigned short unit) {
  if (Allocate(1)) m_uniBuffer[1] = unit;
}

UniString::UniString(long number) {
  char text[32];
  const int length = FormatLong(number, text);
  if (Allocate(length))
    for (int i = 0; i < length; ++i) m_uniBuffer[i + 1] = static_cast<unsigned char>(text[i]);
}

UniString::UniString(double number) {
  // std::to_chars ignores the process locale, so the decimal point stays a point
  // after a GUI toolkit has called setlocale.
  char text[400];
  // Fixed notation with four decimals: 2.5 gives "2.5000". Fixed form of the largest double needs
  // a few more than 300 characters, so 400 bytes hold any finite value.
  const auto res = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, 4);
  // On a conversion error the string stays empty.
  if (res.ec != std::errc()) return;
  const int length = static_cast<int>(res.ptr - text);
  if (Allocate(length))
    for (int i = 0; i < length; ++i) m_uniBuffer[i + 1] = static_cast<unsigned char>(text[i]);
}

UniString::UniString(char const* bytes, int charset, int length) {
  Decode(reinterpret_cast<unsigned char const*>(bytes), charset, length);
}

UniString::UniString(unsigned char const* bytes, int charset, int length) {
  Decode(bytes, charset, length);
}

UniString::UniString(AnsiString const& text) { DecodePlatformText(text.c_str(), this); }

void UniString::Assign(unsigned short const* units, int count) {
  if (!units) {
    Release();
    return;
  }
  // A negative count means up to the first 0 unit; a count of 0 leaves the string empty with a
  // null buffer.
  if (count < 0) count = UniCharArrayLength(units);
  if (count == 0) {
    Release();
    return;
  }
  // The units may lie in this string's own buffer: a heap buffer is freed
  // only after the copy, and units of the inline one are copied out first.
  unsigned short saved[kInlineUnits + 2];
  // Units inside the inline array would be overwritten by Allocate, so they are copied to saved
  // first. The count is cut to what the array holds from that point on.
  if (IsInline() && units >= m_uniInline && units < m_uniInline + kInlineUnits + 2) {
    const int room = static_cast<int>(m_uniInline + kInlineUnits + 2 - units);
    if (count > room) count = room;
    std::memcpy(saved, units, sizeof(unsigned short) * static_cast<size_t>(count));
    units = saved;
  }
  // A heap buffer is detached before Allocate, whose Release would otherwise delete it while units
  // may still point into it. It is freed only after the copy.
  unsigned short* old = IsInline() ? nullptr : m_uniBuffer;
  m_uniBuffer = nullptr;
  if (Allocate(count)) std::memcpy(m_uniBuffer + 1, units, sizeof(unsigned short) * count);
  delete[] old;
}

void UniString::Assign(wchar_t const* chars, int count) {
  if (!chars) {
    Release();
    return;
  }
  if (count < 0) {
    count = 0;
    while (chars[count] != 0) ++count;
  }
  // An empty input or a failed allocation leaves the string empty.
  if (count == 0 || !Allocate(count)) {
    Release();
    return;
  }
  // Each wchar_t becomes exactly one unit through the cast.
  for (int i = 0; i < count; ++i) m_uniBuffer[i + 1] = static_cast<unsigned short>(chars[i]);
}

// ---- access ----------------------------------------------------------------

int UniString::GetBytes(unsigned short* dest) const noexcept {
  // Copies only the text, without the length marker or the closing 0; dest needs room for Length()
  // units.
  if (!dest) return 0;
  if (m_intLength) std::memcpy(dest, m_uniBuffer + 1, sizeof(unsigned short) * m_intLength);
  return m_intLength;
}

wchar_t* UniString::GetWCStr() const {
  if (!m_uniBuffer) return nullptr;
  // The caller owns the returned 0-terminated array and frees it with delete[].
  wchar_t* result = new (std::nothrow) wchar_t[static_cast<size_t>(m_intLength) + 1];
  if (!result) return nullptr;
  for (int i = 0; i < m_intLength; ++i) result[i] = static_cast<wchar_t>(m_uniBuffer[i + 1]);
  result[m_intLength] = 0;
  return result;
}

unsigned short& UniString::operator[](int index) {
  // Because the buffer is 1-based, index 0 (the length marker) and length + 1 (the closing 0) are
  // reachable too. Any other index, or an empty string, throws the int 1.
  if (!m_uniBuffer || index < 0 || index > m_intLength + 1) throw 1;
  return m_uniBuffer[index];
}

// ---- comparison and joining --------------------------------------------------

bool UniString::operator==(UniString const& other) const noexcept {
  // Two empty strings compare equal without touching their null buffers.
  return m_intLength == other.m_intLength &&
         (m_intLength == 0 ||
          std::memcmp(m_uniBuffer + 1, other.m_uniBuffer + 1, sizeof(unsigned short) * m_intLength) == 0);
}

bool UniString::operator<(UniString const& other) const noexcept {
  const int common = m_intLength < other.m_intLength ? m_intLength : other.m_intLength;
  // Compares unit by unit as unsigned numbers; when one string is a prefix of the other, the
  // shorter sorts first, so "ab" < "abc".
  for (int i = 1; i <= common; ++i)
    if (m_uniBuffer[i] != other.m_uniBuffer[i]) return m_uniBuffer[i] < other.m_uniBuffer[i];
  return m_intLength < other.m_intLength;
}

UniString UniString::operator+(UniString const& other) const {
  // Joining with an empty string answers a copy of the other operand.
  if (!other.m_uniBuffer) return *this;
  if (!m_uniBuffer) return other;
  UniString result;
  // When the allocation fails, the result is empty.
  if (result.Allocate(m_intLength + other.m_intLength)) {
    std::memcpy(result.m_uniBuffer + 1, m_uniBuffer + 1, sizeof(unsigned short) * m_intLength);
    std::memcpy(result.m_uniBuffer + 1 + m_intLength, other.m_uniBuffer + 1,
                sizeof(unsigned short) * other.m_intLength);
  }
  return result;
}

UniString& UniString::operator+=(UniString const& other) {
  // The joined string is built in full before it is moved in, so appending a string to itself
  // reads the old contents.
  if (other.m_intLength == 0) return *this;
  *this = *this + other;
  return *this;
}

// ---- search ----------------------------------------------------------------

int UniString::Pos(unsigned short unit, bool ignoreCase, int start, int occurrence) const noexcept {
  // Positions are 1-based and 0 means not found; a negative occurrence walks backwards from start.
  return PosOfUnit(Chars(), m_intLength, unit, ignoreCase, start, occurrence);
}

int UniString::Pos(UniString const& text, bool ignoreCase, int start, int occurrence) const noexcept {
  // An empty text still needs a valid pointer; with length 0, PosOfText matches at every position.
  static const unsigned short empty[1] = {0};
  return PosOfText(Chars(), m_intLength, text.m_uniBuffer ? text.m_uniBuffer + 1 : empty,
                   text.m_intLength, ignoreCase, start, occurrence);
}

int UniString::PosOfAnyChar(UniString const& set, bool ignoreCase, int start, int occurrence) const noexcept {
  // An empty set makes the inner loop find no member, so every position fails.
  if (occurrence == 0 || !m_uniBuffer || m_intLength == 0) return 0;
  start = ClampStart(start, m_intLength);
  unsigned short const* chars = m_uniBuffer + 1;
  unsigned short const* members = set.Chars();
  const int count = set.m_intLength;
  return WalkPositions(start, m_intLength, occurrence, [&](int p) {
    const unsigned short c = ignoreCase ? AsciiUpper(chars[p - 1]) : chars[p - 1];
    for (int i = 0; i < count; ++i)
      if ((ignoreCase ? AsciiUpper(members[i]) : members[i]) == c) return true;
    return false;
  });
}

// ---- pieces ----------------------------------------------------------------

UniString UniString::Rebuild(int first, int last) const {
  // Copies units first..last but stops at the first 0 unit. A 0 inside the text therefore cuts the
  // result there, and a last past the length stops at the closing 0.
  UniString result;
  if (!m_uniBuffer || first > last) return result;
  int end = first;
  while (end <= last && m_uniBuffer[end] != 0) ++end;
  if (end > first && result.Allocate(end - first))
    std::memcpy(result.m_uniBuffer + 1, m_uniBuffer + first, sizeof(unsigned short) * (end - first));
  return result;
}

UniString UniString::SubString(int start, int count) const {
  if (!m_uniBuffer) return UniString();
  // A negative count means to the end, and a start of 0 or less counts from 1.
  if (count < 0) count = m_intLength;
  if (start <= 0) start = 1;
  // The sum is taken in long long so that a huge count cannot overflow: SubString(3, INT_MAX) on a
  // 10-unit string gives count 8, units 3..10.
  if (static_cast<long long>(start) + count > m_intLength) count = m_intLength - start + 1;
  if (count <= 0) return UniString();
  return Rebuild(start, start + count - 1);
}

UniString UniString::GetName(unsigned short delimiter) const {
  // Answers the trimmed text before the first delimiter; without a delimiter the name is empty.
  const int p = Pos(delimiter);
  return p ? SubString(1, p - 1).Trim() : UniString();
}

UniString UniString::GetValue(unsigned short delimiter) const {
  // Answers everything after the first delimiter, untrimmed.
  const int p = Pos(delimiter);
  return p ? SubString(p + 1, -1) : UniString();
}

UniString UniString::Trim() const {
  // On an empty string last is 0, so neither loop reads the null buffer.
  int first = 1, last = m_intLength;
  while (first <= last && IsBlank(m_uniBuffer[first])) ++first;
  while (last >= first && IsBlank(m_uniBuffer[last])) --last;
  return Rebuild(first, last);
}

UniString UniString::TrimLeft() const {
  int first = 1;
  while (first <= m_intLength && IsBlank(m_uniBuffer[first])) ++first;
  return Rebuild(first, m_intLength);
}

UniString UniString::TrimRight() const {
  int last = m_intLength;
  while (last >= 1 && IsBlank(m_uniBuffer[last])) --last;
  return Rebuild(1, last);
}

// ---- case, replacement, filtering --------------------------------------------

template <typename Map>
UniString UniString::MapUnits(Map map) const {
  // Rebuild gives a private copy, so mapping in place leaves this string unchanged.
  UniString result = Rebuild(1, m_intLength);
  for (int i = 1; i <= result.m_intLength; ++i) result.m_uniBuffer[i] = map(result.m_uniBuffer[i]);
  return result;
}

UniString UniString::UpperCase() const {
  return MapUnits([](unsigned short c) { return AsciiUpper(c); });
}

UniString UniString::LowerCase() const {
  return MapUnits([](unsigned short c) { return AsciiLower(c); });
}

UniString UniString::TitleCase() const {
  // wordStart is captured by reference, so state carries from one unit to the next: "hELLO wORLD"
  // gives "Hello World".
  bool wordStart = true;
  return MapUnits([&wordStart](unsigned short c) {
    if (IsBlank(c)) {
      wordStart = true;
      return c;
    }
    if (wordStart) {
      wordStart = false;
      return AsciiUpper(c);
    }
    return AsciiLower(c);
  });
}

UniString UniString::StrSub(unsigned short find, unsigned short replacement, bool ignoreCase) const {
  UniString result(*this);
  // When find does not occur, the unchanged copy is answered.
  if (!Pos(find, ignoreCase)) return result;
  // With ignoreCase, units compare by their ASCII upper case, so 'a' and 'A' are both replaced.
  const unsigned short upper = AsciiUpper(find);
  for (int i = 1; i <= result.m_intLength; ++i) {
    unsigned short& c = result.m_uniBuffer[i];
    if (c == find || (ignoreCase && AsciiUpper(c) == upper)) c = replacement;
  }
  return result;
}

UniString UniString::StrSub(UniString const& find, UniString const& replacement, bool ignoreCase) const {
  // An empty find would match everywhere, so the text is answered unchanged.
  if (find.IsEmpty()) return *this;
  int p = Pos(find, ignoreCase);
  if (!p) return *this;
  // Gather the matches first so that the result is allocated once.
  const int findLength = find.m_intLength;
  UniString result;
  int matches = 0;
  // Counts matches that do not overlap: each search resumes after the previous match, so "aa" in
  // "aaa" counts once.
  for (int q = p; q;) {
    ++matches;
    const int next = q + findLength;
    // A further search runs only while a full match still fits before the end.
    q = next <= m_intLength - findLength + 1 ? Pos(find, ignoreCase, next) : 0;
  }
  // For example, "a-b-c" with "-" replaced by "--" gives 5 + 2 * (2 - 1) = 7 units.
  const long long total = static_cast<long long>(m_intLength) +
                          static_cast<long long>(matches) * (replacement.m_intLength - findLength);
  if (total > 0x7ffffff0 || !result.Allocate(static_cast<int>(total))) return UniString();
  unsigned short* out = result.m_uniBuffer + 1;
  int from = 1;
  while (p) {
    const int before = p - from;
    std::memcpy(out, m_uniBuffer + from, sizeof(unsigned short) * before);
    out += before;
    if (replacement.m_intLength) {
      std::memcpy(out, replacement.m_uniBuffer + 1, sizeof(unsigned short) * replacement.m_intLength);
      out += replacement.m_intLength;
    }
    from = p + findLength;
    p = (from <= m_intLength - findLength + 1) ? Pos(find, ignoreCase, from) : 0;
  }
  // Copies the tail after the last match: m_intLength - from + 1 units, which is none when the
  // match ended the text.
  std::memcpy(out, m_uniBuffer + from, sizeof(unsigned short) * (m_intLength - from + 1));
  // A result of length 0 (every unit replaced by nothing) is released, so it holds no buffer, like
  // other empty strings.
  if (result.m_intLength == 0) result.Release();
  return result;
}

UniString UniString::Filter(UniString const& allowed, bool ignoreCase) const {
  // Works on a copy cut at the first 0 unit; the result is allocated at full length and later cut
  // to the kept count.
  UniString source = Rebuild(1, m_intLength);
  UniString result;
  if (source.IsEmpty() || !result.Allocate(source.m_intLength)) return result;
  int count = 0;
  for (int i = 1; i <= source.m_intLength; ++i) {
    const unsigned short c = source.m_uniBuffer[i];
    const unsigned short key = ignoreCase ? AsciiUpper(c) : c;
    for (int j = 1; j <= allowed.m_intLength; ++j) {
      const unsigned short a = allowed.m_uniBuffer[j];
      if ((ignoreCase ? AsciiUpper(a) : a) == key) {
        result.m_uniBuffer[++count] = c;
        break;
      }
    }
  }
  if (count == 0) return UniString();
  return result.Rebuild(1, count);
}

UniString UniString::StringOfChar(unsigned short unit, int count) {
  UniString result;
  // A count of 0 or less, or a 0 unit, gives an empty string.
  if (count <= 0 || unit == 0 || !result.Allocate(count)) return result;
  for (int i = 1; i <= count; ++i) result.m_uniBuffer[i] = unit;
  return result;
}

// ---- numbers and character classes --------------------------------------------

long UniString::ToInt() const noexcept {
  // Trims blanks at both ends, then ReadInt32 reads the 1-based buffer from first to last + 1: "
  // -12x " gives -12 and "0x1F" gives 31.
  int first = 1, last = m_intLength;
  while (first <= last && IsBlank(m_uniBuffer[first])) ++first;
  while (last >= first && IsBlank(m_uniBuffer[last])) --last;
  if (first > last) return 0;
  return ReadInt32(m_uniBuffer, first, last + 1);
}

double UniString::ToFloat() const {
  // "%lf" reading: skip leading white space, an optional sign, then the longest
  // prefix that forms a number (decimal, hexadecimal after "0x", inf, nan).
  // std::from_chars does the conversion without regard to the process locale.
  char* text = GetCString(1);
  // The array from GetCString is freed with delete[] before every later return.
  if (!text) return 0.0;
  char const* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  // The sign is taken here and applied at the end.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // std::from_chars takes a minus sign of its own; "%lf" takes one sign only.
  auto const isSign = [](char c) { return c == '+' || c == '-'; };
  char const* end = p + std::strlen(p);
  double value = 0.0;
  bool read = false;
  if (isSign(*p)) {
    // A second sign: nothing can be read.
  } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // Without hexadecimal digits after it, the "0" before the x is the number.
    if (isSign(p[2]) || std::from_chars(p + 2, end, value, std::chars_format::hex).ec != std::errc())
      value = 0.0;
    read = true;
  } else {
    const auto res = std::from_chars(p, end, value, std::chars_format::general);
    if (res.ec == std::errc()) {
      read = true;
    } else if (res.ec == std::errc::result_out_of_range) {
      // Out of range for double: the text is read again as long double and narrowed to double.
      long double wide = 0.0L;
      const auto wideRes = std::from_chars(p, end, wide, std::chars_format::general);
      if (wideRes.ec == std::errc()) {
        value = static_cast<double>(wide);
      } else {
        // Beyond even long double: infinity unless the exponent is negative.
        char const* e = p;
        while (e < res.ptr && *e != 'e' && *e != 'E') ++e;
        // When even long double fails, a minus right after the exponent mark means the value
        // shrank toward 0; otherwise it overflowed. For example, "1e-99999" gives 0.
        value = (e + 1 < res.ptr && e[1] == '-') ? 0.0 : std::numeric_limits<double>::infinity();
      }
      read = true;
    }
  }
  delete[] text;
  // Nothing read answers 0.0; this includes text with two signs, so "+-1" gives 0.
  if (!read) return 0.0;
  return negative ? -value : value;
}

bool UniString::IsDigit(unsigned short unit) noexcept {
  // The ranges of decimal digits of several scripts in the Basic Multilingual Plane, ASCII first.
  static const unsigned short ranges[][2] = {
      {0x0030, 0x0039}, {0x0660, 0x0669}, {0x06F0, 0x06F9}, {0x0966, 0x096F}, {0x09E6, 0x09EF},
      {0x0A66, 0x0A6F}, {0x0AE6, 0x0AEF}, {0x0B66, 0x0B6F}, {0x0BE7, 0x0BEF}, {0x0C66, 0x0C6F},
      {0x0CE6, 0x0CEF}, {0x0D66, 0x0D6F}, {0x0E50, 0x0E59}, {0x0ED0, 0x0ED9}, {0x0F20, 0x0F29}};
  // Quick rejection: every listed range lies within 0x30 to 0xF29.
  if (unit < 0x0030 || unit > 0x0F29) return false;
  for (auto const& r : ranges)
    if (unit >= r[0] && unit <= r[1]) return true;
  return false;
}

bool UniString::HasDigits() const noexcept {
  for (int i = 1; i <= m_intLength; ++i)
    if (IsDigit(m_uniBuffer[i])) return true;
  return false;
}

bool UniString::IsNumeric(bool allowPoint, bool allowBlanks, bool allowSeveralPoints) const noexcept {
  // An empty string is never numeric.
  if (m_intLength == 0) return false;
  bool sawPoint = false;
  for (int i = 1; i <= m_intLength; ++i) {
    const unsigned short c = m_uniBuffer[i];
    if (c == '.') {
      // With allowPoint set and allowSeveralPoints clear, "1.2.3" fails at its second point. When
      // blanks are allowed, they may stand anywhere.
      if (!allowPoint || (sawPoint && !allowSeveralPoints)) return false;
      sawPoint = true;
    } else if (IsBlank(c)) {
      if (!allowBlanks) return false;
    } else if (!IsDigit(c)) {
      return false;
    }
  }
  return true;
}
