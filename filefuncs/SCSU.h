// The Standard Compression Scheme for Unicode: a compact byte form of UTF-16
// text, used inside the file reference stream of container values.
//
// The compressed form is read byte by byte by a small state machine: in
// single-byte mode a byte stands for an ASCII character or for a character of
// the active "dynamic window" (a run of 128 code points that tags can move);
// tags quote single characters, define and select windows, and switch to
// Unicode mode, where each character takes two bytes (high byte first).
//
// Every text starts from the scheme's initial state: single-byte mode, dynamic
// window 0 active, the dynamic windows at their initial offsets.
#pragma once

#include <cstddef>
#include <vector>

namespace SCSU {

// Tags of single-byte mode.
constexpr unsigned char kSQ0 = 0x01;  // SQ0..SQ7: quote one character from window n
constexpr unsigned char kSDX = 0x0B;  // define a window beyond U+FFFF
constexpr unsigned char kSQU = 0x0E;  // quote one UTF-16 unit
constexpr unsigned char kSCU = 0x0F;  // change to Unicode mode
constexpr unsigned char kSC0 = 0x10;  // SC0..SC7: make window n active
constexpr unsigned char kSD0 = 0x18;  // SD0..SD7: define window n and make it active

// Tags of Unicode mode.
constexpr unsigned char kUC0 = 0xE0;  // UC0..UC7: make window n active, back to single-byte mode
constexpr unsigned char kUD0 = 0xE8;  // UD0..UD7: define window n, back to single-byte mode
constexpr unsigned char kUQU = 0xF0;  // quote one UTF-16 unit
constexpr unsigned char kUDX = 0xF1;  // define a window beyond U+FFFF, back to single-byte mode

// The first code point of each dynamic window at the start of a text.
extern const unsigned long kInitialWindows[8];
// The first code point of each static window (SQn with a byte below 0x80).
extern const unsigned long kStaticWindows[8];

// The window offset that a window byte of SDn or UDn selects; false for the
// reserved bytes (0x00 and 0xA8..0xF8), which leave a window where it is.
bool WindowOffset(unsigned char windowByte, unsigned long* offset);

// Units that single-byte mode writes as themselves in every window: 0x00,
// tab, line feed, carriage return and 0x20..0x7F.
inline bool IsPlainByte(unsigned short unit) {
  return unit == 0x00 || unit == 0x09 || unit == 0x0A || unit == 0x0D || (unit >= 0x20 && unit <= 0x7F);
}

// Decodes one compressed text from `bytes` until at least `count` UTF-16
// units are produced (a character beyond U+FFFF gives a surrogate pair and may
// end one unit past count). Every byte is combined with `mask` by exclusive or
// before it is read. Never reads past `available` bytes: when the bytes end
// before the text does, answers false. On success *units holds the units and
// *consumed the number of bytes read.
bool Decode(const unsigned char* bytes, std::size_t available, unsigned count, unsigned char mask,
            std::vector<unsigned short>* units, std::size_t* consumed);

}  // namespace SCSU
