/*
 * Decodes SCSU-compressed text into UTF-16 units. Decode clears the output and runs a Decoder
 * until enough units exist. The Decoder reads each byte through Next, which applies the mask and
 * stops at the end of the available bytes, and passes it to SingleByte or UnicodeByte according to
 * the current mode. Window tags change m_windows and m_active, which later bytes of the same text
 * use. Any failed read ends the run with false.
 */
#include "filefuncs/SCSU.h"

namespace SCSU {

const unsigned long kInitialWindows[8] = {0x0080, 0x00C0, 0x0400, 0x0600, 0x0900, 0x3040, 0x30A0, 0xFF00};
const unsigned long kStaticWindows[8] = {0x0000, 0x0080, 0x0100, 0x0300, 0x2000, 0x2080, 0x2100, 0x3000};

bool WindowOffset(unsigned char windowByte, unsigned long* offset) {
  // Windows that the table does not reach by a multiple of 0x80.
  static const unsigned long kSpecial[7] = {0x00C0, 0x0250, 0x0370, 0x0530, 0x3040, 0x30A0, 0xFF60};
  if (windowByte >= 0x01 && windowByte <= 0x67) {
    *offset = windowByte * 0x80UL;
  } else if (windowByte >= 0x68 && windowByte <= 0xA7) {
    *offset = windowByte * 0x80UL + 0xAC00;
  } else if (windowByte >= 0xF9) {
    *offset = kSpecial[windowByte - 0xF9];
  } else {
    return false;
  }
  return true;
}

namespace {

// The reading state of one text.
class Decoder {
 public:
  Decoder(const unsigned char* bytes, std::size_t available, unsigned char mask, std::vector<unsigned short>* units)
      : m_bytes(bytes), m_available(available), m_mask(mask), m_units(units) {
    for (int n = 0; n < 8; ++n) m_windows[n] = kInitialWindows[n];
  }

  bool Run(unsigned count) {
    // A count of 0 succeeds without reading a byte. The size check comes before each read, so a
    // surrogate pair can carry the size one past count.
    while (m_units->size() < count) {
      unsigned char byte;
      if (!Next(&byte)) return false;
      if (!(m_unicodeMode ? UnicodeByte(byte) : SingleByte(byte))) return false;
    }
    return true;
  }

  std::size_t Consumed() const { return m_position; }

 private:
  bool Next(unsigned char* byte) {
    if (m_position >= m_available) return false;
    *byte = static_cast<unsigned char>(m_bytes[m_position++] ^ m_mask);
    return true;
  }

  bool NextUnit(unsigned short* unit) {
    unsigned char high, low;
    if (!Next(&high) || !Next(&low)) return false;
    *unit = static_cast<unsigned short>((high << 8) | low);
    return true;
  }

  void Emit(unsigned long codePoint) {
    // Example: U+1F600 less 0x10000 is 0xF600, which gives the high unit 0xD800 + 0x3D = 0xD83D
    // and the low unit 0xDC00 + 0x200 = 0xDE00.
    if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      m_units->push_back(static_cast<unsigned short>(0xD800 + (codePoint >> 10)));
      m_units->push_back(static_cast<unsigned short>(0xDC00 + (codePoint & 0x3FF)));
    } else {
      m_units->push_back(static_cast<unsigned short>(codePoint));
    }
  }

  // SDX and UDX: three bits of window number, thirteen bits of offset beyond U+FFFF.
  bool DefineExtended() {
    unsigned char high, low;
    if (!Next(&high) || !Next(&low)) return false;
    m_active = high >> 5;
    // Example: high 0x20 and low 0x01 select window 1 at 0x10000 + 0x80 * 1 = 0x10080.
    m_windows[m_active] = 0x10000UL + 0x80UL * ((static_cast<unsigned long>(high & 0x1F) << 8) | low);
    return true;
  }

  bool Define(int window) {
    unsigned char windowByte;
    if (!Next(&windowByte)) return false;
    unsigned long offset;
    // A reserved window byte keeps the old offset, but the window still becomes active.
    if (WindowOffset(windowByte, &offset)) m_windows[window] = offset;
    m_active = window;
    return true;
  }

  bool SingleByte(unsigned char byte) {
    if (byte >= 0x80) {
      // Example: with window 0 at its initial 0x0080, byte 0xE9 gives 0x0080 + 0x69 = U+00E9.
      Emit(m_windows[m_active] + (byte - 0x80));
    } else if (IsPlainByte(byte)) {
      Emit(byte);
    } else if (byte >= kSQ0 && byte < kSQ0 + 8) {
      unsigned char quoted;
      if (!Next(&quoted)) return false;
      const int window = byte - kSQ0;
      // A quoted byte below 0x80 reads from the fixed static window, and one from 0x80 up reads
      // from the dynamic window of the same number.
      Emit(quoted < 0x80 ? kStaticWindows[window] + quoted : m_windows[window] + (quoted - 0x80));
    } else if (byte == kSDX) {
      return DefineExtended();
    } else if (byte == kSQU) {
      unsigned short unit;
      if (!NextUnit(&unit)) return false;
      m_units->push_back(unit);
    } else if (byte == kSCU) {
      m_unicodeMode = true;
    } else if (byte >= kSC0 && byte < kSC0 + 8) {
      m_active = byte - kSC0;
    } else if (byte >= kSD0 && byte < kSD0 + 8) {
      return Define(byte - kSD0);
    }
    // 0x0C is reserved and skipped.
    return true;
  }

  bool UnicodeByte(unsigned char byte) {
    if (byte >= kUC0 && byte < kUC0 + 8) {
      m_active = byte - kUC0;
      m_unicodeMode = false;
    } else if (byte >= kUD0 && byte < kUD0 + 8) {
      if (!Define(byte - kUD0)) return false;
      m_unicodeMode = false;
    } else if (byte == kUQU) {
      unsigned short unit;
      if (!NextUnit(&unit)) return false;
      m_units->push_back(unit);
    } else if (byte == kUDX) {
      if (!DefineExtended()) return false;
      m_unicodeMode = false;
    } else if (byte == 0xF2) {
      // reserved, skipped
    } else {
      unsigned char low;
      if (!Next(&low)) return false;
      // Any byte that is not a tag is the high byte of a unit, so bytes 0x30 0x42 give U+3042. A
      // unit whose high byte is 0xE0..0xF2 can only arrive through UQU.
      m_units->push_back(static_cast<unsigned short>((byte << 8) | low));
    }
    return true;
  }

  const unsigned char* m_bytes;
  std::size_t m_available;
  unsigned char m_mask;
  std::vector<unsigned short>* m_units;
  std::size_t m_position = 0;
  unsigned long m_windows[8];
  int m_active = 0;
  bool m_unicodeMode = false;
};

}  // namespace

bool Decode(const unsigned char* bytes, std::size_t available, unsigned count, unsigned char mask,
            std::vector<unsigned short>* units, std::size_t* consumed) {
  units->clear();
  *consumed = 0;
  // Null bytes count as empty input, so only a count of 0 can succeed.
  if (!bytes) available = 0;
  Decoder decoder(bytes, available, mask, units);
  if (!decoder.Run(count)) return false;
  *consumed = decoder.Consumed();
  return true;
}

}  // namespace SCSU
