// clsFNAMParser: the "FNAM" stream of a container value, which records the
// file the container's data came from as three texts: the protocol (for
// example "filemac"), the folder path and the file name.
//
// The stream, byte by byte (x, y, z: the lengths of the three encoded texts):
//   0      4  number of file references, big-endian; written as 1; a reader
//             needs at least one and reads the first
//   4      1  number of UTF-16 units of the protocol (at most 255)
//   5      x  the protocol, encoded
//   5+x    1  number of units of the path
//   6+x    y  the path, encoded; each "/" is carried as U+E000
//   6+x+y  1  number of units of the file name
//   7+x+y  z  the file name, encoded
// A text is encoded by compressing it with SCSU (SCSU.h), each text from the
// scheme's initial state, and then combining every compressed byte with 0x5A
// by exclusive or. The count bytes and the reference count are not masked.
//
// The writer uses a small part of the scheme: the path begins with SD3 and
// the window byte 0x68, which moves window 3 to U+E000 and makes it active,
// so that every "/" (as U+E000) takes the byte 0x80; ASCII and, in the
// protocol and the file name, U+0080..U+00FF (window 0) take one byte; every
// other unit is quoted with SQU as two bytes.
#pragma once

#include <memory>
#include <vector>

#include "core/AnsiString.h"
#include "sdk/FMXText.h"

class clsFNAMParser {
 public:
  clsFNAMParser() = default;
  clsFNAMParser(const clsFNAMParser&) = delete;
  clsFNAMParser& operator=(const clsFNAMParser&) = delete;

  // Reads a stream of `length` bytes into the three texts. A stream without a
  // file reference, one that ends before its texts do, or a null stream
  // answers false with the reason in the error text and leaves the texts as
  // they were. Bytes after the first reference are not read.
  bool Set(const unsigned char* stream, unsigned long length);
  // Builds the stream from the three texts and puts its length into *length.
  // A text of more than 255 units (a count byte cannot hold it) and a stream
  // for which memory cannot be had answer null, *length 0 and the reason in
  // the error text.
  std::unique_ptr<unsigned char[]> Get(unsigned* length);

  // Decodes one encoded (masked) text at `bytes` until `count` units are
  // produced, reading at most `available` bytes; answers false when they end
  // first. *consumed receives the bytes read.
  static bool DecodeUnicode(const unsigned char* bytes, unsigned long available, unsigned count,
                            std::vector<unsigned short>* units, unsigned* consumed);

  // The three texts, read and written by the parser's users directly.
  fmx::Text& Protocol() { return m_udtProtocol; }
  fmx::Text& Path() { return m_udtPath; }
  fmx::Text& FileName() { return m_udtFileName; }

  // The reason of the last failure of Set or Get; empty after a success.
  const AnsiString& ErrorString() const { return m_astrError; }

 private:
  fmx::TextAutoPtr m_udtProtocol;
  fmx::TextAutoPtr m_udtPath;
  fmx::TextAutoPtr m_udtFileName;
  AnsiString m_astrError;
};
