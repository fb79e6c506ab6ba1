// XStream: the abstract byte stream of the file layer.
//
// A stream is a sequence of bytes with a size and a current position. The two
// implementations are the file stream (XFileStream) and the memory stream
// (XMemoryStream); text files, the debug log and the crash log read and write
// lines through ReadLine and WriteLine, which are built on the virtual byte
// operations.
//
// Nothing here throws. Every reading, writing, positioning and searching
// operation first clears the error text and the warning text; a failure sets
// the error text and answers 0, false or -1. Conditions that are not failures
// (nothing left to read, a zero length) go to the warning text, so a caller that
// tests ErrorString() treats them as success.
#pragma once

#include <cstdint>

#include <memory>

#include "core/UniString.h"  // also enumLineEndingType

// Origins of SetPos and SetSize.
enum enumStreamOrigin {
  kStreamFromStart = 0,
  kStreamFromEnd = 1,  // the magnitude of the offset counts back from the size
  kStreamFromCurrent = 2
};

class XStream {
 public:
  XStream();
  virtual ~XStream();

  XStream(XStream const&) = delete;
  XStream& operator=(XStream const&) = delete;

  // Changes the size; a position past the new end moves to the end.
  // The base stores the new size whatever the origin.
  virtual bool SetSize(std::int64_t size, int origin);
  // Moves the position, kept within 0..size. Any other origin leaves it and
  // still answers true.
  virtual bool SetPos(std::int64_t offset, int origin);
  // Copies up to count bytes from the position and moves past them.
  virtual std::int64_t ReadBytes(unsigned char* dest, std::int64_t count);
  // As ReadBytes, without moving the position.
  virtual std::int64_t PeekBytes(unsigned char* dest, std::int64_t count);
  // Writes count bytes at the position and moves past them.
  virtual std::int64_t WriteBytes(unsigned char const* src, std::int64_t count);
  // Position of the occurrence-th match of the bytes (anyOfSet: of any one of
  // them) from start; a negative occurrence searches backward. -1 when none.
  virtual std::int64_t Find(unsigned char const* bytes, std::int64_t length, bool anyOfSet, std::int64_t start,
                    std::int64_t occurrence);
  // Puts the bytes at the position in place of replaceLength bytes.
  virtual std::int64_t Insert(unsigned char const* bytes, std::int64_t length, std::int64_t position,
                      std::int64_t replaceLength);
  // Whether the whole stream equals the bytes.
  virtual bool Match(unsigned char const* bytes, std::int64_t length);
  // Removes length bytes from the position (a negative length: the bytes that
  // end at the position).
  virtual std::int64_t Remove(std::int64_t position, std::int64_t length);
  // Replaces every match of find by the replacement.
  virtual void Replace(unsigned char const* find, std::int64_t findLength,
                       unsigned char const* replacement, std::int64_t replacementLength);

  std::int64_t GetSize() const { return m_lngSize; }
  std::int64_t GetPos() const { return m_lngPosition; }
  bool AtEnd() const { return m_lngPosition >= m_lngSize; }
  UniString ErrorString() const { return m_ustrError; }
  UniString WarningString() const { return m_ustrWarning; }

  // Reads one line into *line (emptied first). A line ends as `ending` says;
  // with dropEnding the line end is left out of the line. charset is a charset
  // number of the text layer; for charset 0 (UTF-16) littleEndian gives the byte
  // order. Answers the number of bytes (charset 0: units) put into the line;
  // 0 with the warning "No lines left to read" at the end of the stream.
  std::int64_t ReadLine(UniString* line, enumLineEndingType ending, int charset, bool littleEndian,
                bool dropEnding);
  // Writes the line in the charset followed by the line end (charset 0: UTF-16
  // in memory order, the line end too). Answers the number of bytes written.
  std::int64_t WriteLine(UniString* line, enumLineEndingType ending, int charset);

 protected:
  void ClearTexts();
  void SetError(char const* text);
  void SetWarning(char const* text);
  // The position rule shared by the streams that keep the base SetPos.
  void MovePosition(std::int64_t offset, int origin);

  std::int64_t m_lngSize = 0;
  std::int64_t m_lngPosition = 0;
  UniString m_ustrError;
  UniString m_ustrWarning;

 private:
  std::int64_t ReadLineInto(UniString* line, enumLineEndingType ending, int charset, bool littleEndian, bool dropEnding);

  // Bytes (charset 0: units) gathered by ReadLine before they are converted.
  std::unique_ptr<unsigned short[]> m_udtReadLineBuffer;
  std::unique_ptr<unsigned char[]> m_udtWriteLineBuffer;
  std::int64_t m_lngWriteLineCapacity = 0;
};
