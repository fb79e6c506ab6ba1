// Where the charset tables come from.
//
// Each table charset (2 to 5) has one table resource: a run of records made of
// 16-bit words, big-endian in the POSIX build (compiled in, numbered 128 +
// charset) and little-endian in the Windows build (RCDATA resources of the
// module, named "CS_ISO_8859_1", "CS_MacRoman", "CS_ISO_8859_2" and
// "CS_MacCentEurope"):
//
//   end             0
//   single mapping  1, n, m, n words (low byte: one byte of the sequence each),
//                   m words (one UTF-16 unit each)
//   range           2, n, m, n words: first byte of each position, m words: first
//                   unit of each position, n words: last byte of each position,
//                   m words: last unit of each position
//   anything else   the one word is skipped
//
// A little-endian table of fewer than 6 bytes does not load.
//
// The platform half (core/posix, core/win) supplies the tables. Tests and
// other callers may put their own source in front of it; the loader reads
// whatever the source gives through the same parsing code.
#pragma once

#include <cstddef>

struct stcCharsetResource {
  unsigned char const* bytData = nullptr;  // 16-bit words
  size_t intSize = 0;                      // in bytes
  bool bolLittleEndian = false;            // the byte order of the words
};

// Platform half: the built-in table resource of a charset; false when there is none.
bool GetCharsetResource(int charset, stcCharsetResource* resource);

// A source of table resources; answers false when it has none for the charset.
typedef bool (*CharsetResourceSource)(int charset, stcCharsetResource* resource);

// Makes source the one the loader reads from (null: the built-in tables) and
// answers the previous one. Tables already loaded stay loaded.
CharsetResourceSource SetCharsetResourceSource(CharsetResourceSource source);
