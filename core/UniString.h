// UniString: the system's one string type. It holds UTF-16 code units (a
// character outside the Basic Multilingual Plane takes two), counts positions
// from 1, and has value semantics: every operation that answers a string
// answers a new one.
//
// Layout: a buffer whose unit 0 holds min(length, 511), units 1..length the
// characters and unit length + 1 a closing 0, so GetBytes() can be handed to
// interfaces that expect zero-terminated UTF-16. No buffer means empty; an
// empty string may also hold a buffer (only GetBytes() tells them apart). A
// string of up to kInlineUnits units keeps its buffer inside the object (most
// names and values are short, and a heap block per string made allocation the
// larger part of a capture's work); a longer one owns a heap buffer. The
// pointer GetBytes() answers stays valid while the string is neither changed
// nor moved.
//
// Case conversion and case-insensitive comparison touch the ASCII letters only;
// comparisons are by unit value, without normalisation.
//
// Charset numbers of the byte conversions:
//    0  UTF-16 units in memory order       1  UTF-8
//  101  UTF-8 whose invalid bytes keep their Latin-1 value (decoding only)
//    2  ISO 8859-1   3  Mac Roman   4  ISO 8859-2   5  Mac Central European
//       (2 to 5 through the charset tables, see UniConverter.h)
//   -1  the platform's 8-bit encoding (GetAnsiString only; UTF-8 on POSIX,
//       the ANSI code page on Windows: core/PlatformCharset.h)
//
// Numbers: pass a long for the decimal text, a double for the four-decimal text
// and an unsigned short for the one-unit string.
#pragma once

#include <cstddef>

#include "core/AnsiString.h"

// Line endings of texts made of lines (string lists and streams). A value
// outside the list (they come from callers' numbers) writes no line ending;
// the fixed underlying type makes such a value a defined one.
enum enumLineEndingType : int {
  leNone = 0,  // no line ending is written; a reader accepts CR, LF and CR LF
  leCR = 1,
  leLF = 2,
  leCRLF = 3
};

class UniString {
 public:
  UniString() noexcept {}  // the inline units stay unset until used
  UniString(UniString const& other);
  UniString(UniString&& other) noexcept;
  // (units, length): the first length units; a negative length means up to the
  // first 0 unit; a null pointer or a length of 0 gives an empty string.
  UniString(unsigned short const* units, int length);
  explicit UniString(unsigned short unit);  // the one-unit string
  explicit UniString(long number);          // as "%ld", whatever the locale
  explicit UniString(double number);        // as "%.4lf" (2.5 gives "2.5000")
  // (bytes, charset, length): bytes decoded in a charset. A negative length
  // means up to the first 0 byte. For charset 0 the length counts bytes (two per
  // unit) and decoding also stops at the first 0 unit. Program literals are
  // UTF-8: UniString("text").
  UniString(char const* bytes, int charset = 1, int length = -1);
  UniString(unsigned char const* bytes, int charset = 1, int length = -1);
  // The bytes of the AnsiString, up to its first 0 byte, decoded from the
  // platform's 8-bit encoding (charset -1). Stored texts use charset 1 instead.
  explicit UniString(AnsiString const& text);
  ~UniString();

  UniString& operator=(UniString const& other);
  UniString& operator=(UniString&& other) noexcept;

  // (units, count): replaces the content; a null pointer empties the string and
  // a negative count means up to the first 0 unit.
  void Assign(unsigned short const* units, int count);
  // The same from wide characters, each cut to its low 16 bits (on Windows
  // they are the UTF-16 units themselves).
  void Assign(wchar_t const* chars, int count);
  void Clear() noexcept;  // frees the buffer

  int Length() const noexcept { return m_intLength; }
  bool IsEmpty() const noexcept { return m_intLength == 0; }
  bool IsNotEmpty() const noexcept { return m_intLength != 0; }

  // The characters, zero-terminated; null when there is no buffer.
  unsigned short const* GetBytes() const noexcept { return m_uniBuffer ? m_uniBuffer + 1 : nullptr; }
  // Copies the units (without terminator) to dest and answers their count; 0 for null.
  int GetBytes(unsigned short* dest) const noexcept;
  // A new zero-terminated wchar_t array of the units widened (free with
  // delete[]); null when there is no buffer or memory runs out.
  wchar_t* GetWCStr() const;

  // 1..Length() are the characters, 0 the length unit, Length() + 1 the closing 0;
  // any other index, or a string without buffer, throws the int 1.
  unsigned short& operator[](int index);

  // A new zero-terminated byte array in the charset (free with delete[]); an
  // empty string gives one 0 byte whatever the charset; null for a charset that
  // cannot be produced (101, -1, unknown, or a table that cannot be loaded).
  char* GetCString(int charset) const;
  // Writes at most capacity bytes of whole characters in the charset into dest,
  // then a 0 byte (dest holds capacity + 1 bytes), and answers the bytes written
  // before the 0. Charset 0 copies an even number of bytes.
  int GetCString(unsigned char* dest, int capacity, int charset) const;
  // The bytes of GetCString(charset) as an AnsiString; -1 is the platform's
  // 8-bit encoding.
  AnsiString GetAnsiString(int charset) const;

  bool operator==(UniString const& other) const noexcept;
  bool operator!=(UniString const& other) const noexcept { return !(*this == other); }
  // Unit-by-unit order of the unsigned values; a prefix sorts before the longer.
  bool operator<(UniString const& other) const noexcept;
  UniString operator+(UniString const& other) const;
  UniString& operator+=(UniString const& other);

  // Searches answer a 1-based position, 0 when not found. start 0 or less means
  // 1 and a start beyond the last possible position is moved back to it; a
  // positive occurrence n answers the n-th match going forward from start, a
  // negative one the n-th match going backward (start is the first candidate in
  // both directions); occurrence 0 answers 0. Matches of a text may overlap.
  int Pos(unsigned short unit, bool ignoreCase = false, int start = 1, int occurrence = 1) const noexcept;
  int Pos(UniString const& text, bool ignoreCase = false, int start = 1, int occurrence = 1) const noexcept;
  // Position of the occurrence-th unit that occurs anywhere in the set.
  int PosOfAnyChar(UniString const& set, bool ignoreCase = false, int start = 1,
                   int occurrence = 1) const noexcept;

  // (start, count): count units from the 1-based start; a negative count means
  // the whole length, a start of 0 or less means 1, a count past the end is cut.
  UniString SubString(int start, int count) const;
  UniString Left(int count) const { return SubString(1, count); }
  // A count of 0 or less would start past the end: an empty string (and no
  // overflow of the start for a large negative count).
  UniString Right(int count) const {
    return count <= 0 ? UniString() : SubString(m_intLength - count + 1, count);
  }
  // The trimmed text before the first delimiter / the untrimmed text after it;
  // empty when the delimiter does not occur.
  UniString GetName(unsigned short delimiter) const;
  UniString GetValue(unsigned short delimiter) const;
  UniString Trim() const;
  UniString TrimLeft() const;
  UniString TrimRight() const;
  static bool IsBlank(unsigned short unit) noexcept {
    return unit == 32 || unit == 9 || unit == 13 || unit == 10;
  }
  static bool IsWhitespace(unsigned short unit) noexcept { return IsBlank(unit); }

  UniString UpperCase() const;
  UniString LowerCase() const;
  // The first unit of every blank-separated word upper-cased, every other unit
  // lower-cased (ASCII letters only).
  UniString TitleCase() const;
  // Every unit equal to find replaced by the replacement unit.
  UniString StrSub(unsigned short find, unsigned short replacement, bool ignoreCase = false) const;
  // Every non-overlapping match of find, left to right, replaced; replaced text is
  // not searched again. An empty find answers an unchanged copy.
  UniString StrSub(UniString const& find, UniString const& replacement, bool ignoreCase = false) const;
  // Only the units that occur in the allowed text, in their order and case.
  UniString Filter(UniString const& allowed, bool ignoreCase = false) const;
  static UniString StringOfChar(unsigned short unit, int count);

  // The number in the trimmed text: "0x" and hexadecimal digits, or an optional
  // minus sign and decimal digits, up to the first other unit; 0 without digits.
  // The value wraps at 32 bits.
  long ToInt() const noexcept;
  // The number read from the UTF-8 form as "%lf" reads it in the C locale; 0.0
  // when nothing can be read.
  double ToFloat() const;
  static bool IsDigit(unsigned short unit) noexcept;  // decimal digits of several scripts
  bool HasDigits() const noexcept;
  // The whole non-empty string consists of digits and, as allowed, points (one,
  // or several) and blanks.
  bool IsNumeric(bool allowPoint, bool allowBlanks, bool allowSeveralPoints) const noexcept;

 private:
  bool Allocate(int length) noexcept;  // fresh buffer for length units; empty on failure
  void Release() noexcept;
  unsigned short const* Chars() const noexcept { return m_uniBuffer ? m_uniBuffer + 1 : nullptr; }
  // The units first..last (1-based), ended at the first 0 unit among them.
  UniString Rebuild(int first, int last) const;
  template <typename Map>
  UniString MapUnits(Map map) const;
  void Decode(unsigned char const* bytes, int charset, int length);

  static constexpr int kInlineUnits = 22;
  bool IsInline() const noexcept { return m_uniBuffer == m_uniInline; }
  // Takes over other's buffer (copied when it is inline); other is left empty.
  void Take(UniString& other) noexcept;

  unsigned short* m_uniBuffer = nullptr;
  int m_intLength = 0;
  unsigned short m_uniInline[kInlineUnits + 2];
};

// The number of units before the first unit equal to terminator; 0 for null.
int UniCharArrayLength(unsigned short const* units, unsigned short terminator = 0) noexcept;
// The same over bytes.
int CharArrayLength(unsigned char const* bytes, unsigned char terminator = 0) noexcept;
