// AnsiString: the 8-bit string through which text passes as bytes (date-time
// texts, zero-terminated byte interfaces such as file paths and SQLite, small
// number texts). It has no charset of its own; UniString::GetAnsiString makes
// one and UniString(AnsiString) reads one back in the platform's encoding
// (UTF-8 on POSIX, the ANSI code page on Windows).
//
// Layout: an owned buffer whose byte 0 holds min(length, 255), bytes 1..length
// the characters and byte length + 1 a closing 0. No buffer means empty.
// Positions are 1-based; case folding touches the ASCII letters only.
#pragma once

class AnsiString {
 public:
  AnsiString() noexcept = default;
  AnsiString(char const* text);           // up to the first 0 byte; null gives empty
  AnsiString(unsigned char const* text);  // the same for unsigned bytes
  AnsiString(AnsiString const& other);
  AnsiString(AnsiString&& other) noexcept;
  explicit AnsiString(int number);  // decimal text, as "%d"
  explicit AnsiString(char byte);   // the one-byte string holding that byte
  ~AnsiString();

  AnsiString& operator=(AnsiString const& other);
  AnsiString& operator=(AnsiString&& other) noexcept;

  // The characters, zero-terminated; a static empty text when there is no buffer.
  char const* c_str() const noexcept;
  int Length() const noexcept { return m_intLength; }

  bool operator==(AnsiString const& other) const noexcept;
  bool operator!=(AnsiString const& other) const noexcept { return !(*this == other); }
  AnsiString operator+(AnsiString const& other) const;
  AnsiString& operator+=(AnsiString const& other);

  // 1..Length() are the characters, 0 the length byte; any other index, or a
  // string without buffer, throws the int 1.
  char& operator[](int index);

  // (start, count): count bytes from the 1-based start; a start below 1 means 1,
  // a count past the end is cut; a count of 0 or less gives an empty string.
  AnsiString SubString(int start, int count) const;
  AnsiString Trim() const;  // without blank bytes (isBlank) at both ends
  static bool isBlank(char byte) noexcept;  // space, tab, LF, CR or 0
  AnsiString UpperCase() const;             // a-z to A-Z
  // The number in the trimmed text: "0x" and hexadecimal digits, or an optional
  // minus sign and decimal digits, up to the first other byte; wraps at 32 bits.
  int ToInt() const noexcept;

  // Position of the occurrence-th match, by the search rules of UniString::Pos:
  // occurrence 0 answers 0, a negative occurrence searches backward from start.
  int Pos(AnsiString const& text, bool ignoreCase = false, int start = 1,
          int occurrence = 1) const noexcept;
  int Pos(char byte, bool ignoreCase = false, int start = 1, int occurrence = 1) const noexcept;

 private:
  bool Allocate(int length) noexcept;  // buffer for length bytes; empty on failure
  void Release() noexcept;

  unsigned char* m_bytBuffer = nullptr;
  int m_intLength = 0;
};

// Number of bytes before the first 0 byte (0 for a null pointer).
int StringLength(char const* text) noexcept;
