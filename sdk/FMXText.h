// fmx::Text: the host's text value, a sequence of UTF-16 code units.
//
// Positions and sizes count UTF-16 units from 0. Operations that take a
// position and a size clamp both to the text, so a position past the end
// selects nothing and kSize_End selects everything from the position on.
#pragma once

#include <string>

#include "sdk/FMXAutoPtr.h"
#include "sdk/FMXExport.h"
#include "sdk/FMXTypes.h"

namespace fmx {

class FMX_API Text {
 public:
  enum : uint32 {
    kSize_Invalid = 0xFFFFFFFFu,  // Find: not found
    kSize_End = 0xFFFFFFFFu,      // a size reaching to the end of the text
  };

  // 8-bit encodings for Assign and GetBytes. Native text is UTF-8 on this
  // platform.
  enum Encoding {
    kEncoding_Native = 0,
    kEncoding_UTF8 = 1,
    kEncoding_ISO_8859_1 = 2,
  };

  Text();
  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text();

  // Length in UTF-16 units.
  uint32 GetSize() const;
  bool IsEmpty() const;

  // Sets the text from zero-terminated 8-bit text. Invalid UTF-8 sequences
  // become U+FFFD; a null pointer empties the text.
  void Assign(const char* text, Encoding encoding = kEncoding_Native);
  // The same for exactly `byteCount` bytes (zero bytes included).
  void Assign(const char* text, uint32 byteCount, Encoding encoding);

  // Sets the text from zero-terminated UTF-16; a null pointer empties it.
  void AssignUnicode(const unichar16* text);
  void AssignUnicode(const char16_t* text);
  // Sets the text from exactly `length` UTF-16 units (zero units included).
  void AssignUnicode(const unichar16* text, uint32 length);

  // Sets the text to the part of `other` from `position`, `size` units long.
  void SetText(const Text& other, uint32 position = 0, uint32 size = kSize_End);
  // Appends the part of `other` from `position`, `size` units long.
  void AppendText(const Text& other, uint32 position = 0, uint32 size = kSize_End);
  // Inserts all of `other` before `position` (at the end when past it).
  void InsertText(const Text& other, uint32 position);
  // Removes `size` units from `position`.
  void DeleteText(uint32 position, uint32 size = kSize_End);

  // Position of the first occurrence of `other` at or after `position`, or
  // kSize_Invalid. An empty `other` is never found.
  uint32 Find(const Text& other, uint32 position = 0) const;

  // Copies `size` units from `position` into `buffer` (clamped to the text).
  // Nothing else is written: the caller closes the units with a 0 unit when it
  // needs one. Answers the number of units copied.
  uint32 GetUnicode(unichar16* buffer, uint32 position, uint32 size) const;

  // Writes the units from `position`, `size` units long, as zero-terminated
  // 8-bit text into `buffer` of `bufferSize` bytes, cut before the first
  // character that does not fit. Characters that ISO 8859-1 lacks become '?';
  // an unpaired surrogate becomes U+FFFD in UTF-8. Answers the bytes written
  // before the terminating 0.
  uint32 GetBytes(char* buffer, uint32 bufferSize, uint32 position = 0,
                  uint32 size = kSize_End, Encoding encoding = kEncoding_Native) const;

  // The whole text as UTF-8 (unpaired surrogates as U+FFFD).
  std::string GetUTF8() const;
  // The whole text as UTF-16.
  std::u16string GetUTF16() const;

  bool operator==(const Text& other) const;
  bool operator!=(const Text& other) const { return !(*this == other); }
  // Orders by UTF-16 unit values.
  bool operator<(const Text& other) const;

 private:
  std::u16string m_units;
};

typedef AutoPtr<Text> TextAutoPtr;

}  // namespace fmx
