#include <cstdint>
#include "files/XStream.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "core/UTF8Codec.h"

namespace {

constexpr unsigned kCR = 0x0D;
constexpr unsigned kLF = 0x0A;

// ReadLine converts what it gathers in pieces of 64 bytes (32 UTF-16 units).
// The buffer holds 68 bytes: a full piece and the up to three bytes of a UTF-8
// sequence that the piece would cut, carried into the next piece.
constexpr std::int64_t kPieceBytes = 64;
constexpr std::int64_t kPieceUnits = 32;
constexpr std::int64_t kReadLineBufferUnits = 34;

UniString Text(char const* text) { return UniString(text, 1, -1); }

// Number of bytes at the end of bytes[0..count) that begin a UTF-8 sequence
// running past the end. Looks back over continuation bytes (at most three) to
// the nearest other byte; when that is a lead byte whose sequence does not fit,
// it and the continuation bytes after it are the carry.
std::int64_t Utf8CarryLength(unsigned char const* bytes, std::int64_t count) {
  for (std::int64_t back = 1; back <= 3 && back <= count; ++back) {
    unsigned char const byte = bytes[count - back];
    if (byte >= 0x80 && byte <= 0xBF) continue;
    std::int64_t const need = UTF8SequenceLength(byte);
    return need > back ? back : 0;
  }
  return 0;
}

// Gathers the characters of one line and converts them piece by piece into a
// growing buffer of units; the line is made from the buffer once, at the end,
// so that a line costs time in proportion to its length. Each piece is
// converted as a zero-terminated text, so a NUL byte (a 0 unit for UTF-16)
// ends the text of its piece.
class LineAssembler {
 public:
  LineAssembler(unsigned short* store, int charset)
      : m_units(store), m_bytes(reinterpret_cast<unsigned char*>(store)), m_charset(charset) {}

  void Put(unsigned unit) {
    ++m_count;
    if (m_charset == 0) {
      m_units[m_held++] = static_cast<unsigned short>(unit);
      if (m_held == kPieceUnits) Convert(m_held);
    } else {
      m_bytes[m_held++] = static_cast<unsigned char>(unit);
      if (m_held == kPieceBytes) {
        // A UTF-8 sequence is never cut: its first bytes wait for the next piece.
        std::int64_t const carry = (m_charset == 1 || m_charset == 101)
                               ? Utf8CarryLength(m_bytes, m_held) : 0;
        Convert(m_held - carry);
      }
    }
  }

  // Converts everything still held and makes the line.
  void Finish(UniString* line) {
    Convert(m_held);
    MakeLine(line);
  }

  // Makes the line of the pieces converted so far (what a failed read keeps).
  void MakeLine(UniString* line) const {
    if (m_line.empty()) {
      line->Clear();
    } else {
      if (m_line.size() > static_cast<size_t>(INT_MAX - 16)) throw std::bad_alloc();
      line->Assign(m_line.data(), static_cast<int>(m_line.size()));
    }
  }

  std::int64_t Count() const { return m_count; }

 private:
  // Converts the first `count` bytes or units held and keeps the rest at the start.
  void Convert(std::int64_t count) {
    if (m_charset == 0) {
      std::int64_t length = 0;
      while (length < count && m_units[length] != 0) ++length;
      m_line.insert(m_line.end(), m_units, m_units + length);
      std::memmove(m_units, m_units + count, (m_held - count) * sizeof(unsigned short));
    } else {
      std::int64_t length = 0;
      while (length < count && m_bytes[length] != 0) ++length;
      if (length > 0) {
        const UniString piece(static_cast<unsigned char const*>(m_bytes), m_charset, static_cast<int>(length));
        if (piece.Length() > 0) m_line.insert(m_line.end(), piece.GetBytes(), piece.GetBytes() + piece.Length());
      }
      std::memmove(m_bytes, m_bytes + count, m_held - count);
    }
    m_held -= count;
  }

  unsigned short* m_units;
  unsigned char* m_bytes;
  int m_charset;
  std::vector<unsigned short> m_line;  // the units of the line so far
  std::int64_t m_held = 0;   // bytes (charset 0: units) waiting in the buffer
  std::int64_t m_count = 0;  // bytes (units) put into the line so far
};

}  // namespace

XStream::XStream() = default;

XStream::~XStream() = default;

void XStream::ClearTexts() {
  m_ustrError.Clear();
  m_ustrWarning.Clear();
}

void XStream::SetError(char const* text) {
  m_ustrError = Text(text);
  m_ustrWarning.Clear();
}

void XStream::SetWarning(char const* text) { m_ustrWarning = Text(text); }

void XStream::MovePosition(std::int64_t offset, int origin) {
  switch (origin) {
    case kStreamFromStart:
      m_lngPosition = offset < 0 ? 0 : offset > m_lngSize ? m_lngSize : offset;
      break;
    case kStreamFromEnd: {
      // The magnitude, whatever the sign; LONG_MIN has one too.
      unsigned long const magnitude =
          offset < 0 ? 0UL - static_cast<unsigned long>(offset) : static_cast<unsigned long>(offset);
      m_lngPosition = magnitude < static_cast<unsigned long>(m_lngSize)
                          ? m_lngSize - static_cast<std::int64_t>(magnitude) : 0;
      break;
    }
    case kStreamFromCurrent: {
      std::int64_t target;
      if (__builtin_add_overflow(m_lngPosition, offset, &target)) target = offset < 0 ? 0 : m_lngSize;
      m_lngPosition = target < 0 ? 0 : target > m_lngSize ? m_lngSize : target;
      break;
    }
    default:
      break;
  }
}

bool XStream::SetSize(std::int64_t size, int /*origin*/) {
  ClearTexts();
  if (size < 0) size = 0;
  if (size == m_lngSize) return true;
  m_lngSize = size;
  if (m_lngSize < m_lngPosition) SetPos(0, kStreamFromEnd);
  return true;
}

bool XStream::SetPos(std::int64_t offset, int origin) {
  ClearTexts();
  MovePosition(offset, origin);
  return true;
}

std::int64_t XStream::ReadBytes(unsigned char* /*dest*/, std::int64_t /*count*/) {
  SetError("ReadBytes() Base Function is not overridden!");
  return 0;
}

std::int64_t XStream::PeekBytes(unsigned char* /*dest*/, std::int64_t /*count*/) {
  SetError("PeekBytes() Base Function is not overridden!");
  return 0;
}

std::int64_t XStream::WriteBytes(unsigned char const* /*src*/, std::int64_t /*count*/) {
  SetError("WriteBytes() Base Function is not overridden!");
  return 0;
}

std::int64_t XStream::Find(unsigned char const* /*bytes*/, std::int64_t /*length*/, bool /*anyOfSet*/,
                   std::int64_t /*start*/, std::int64_t /*occurrence*/) {
  SetError("Find() Base Function is not overridden!");
  return -1;
}

std::int64_t XStream::Insert(unsigned char const* /*bytes*/, std::int64_t /*length*/, std::int64_t /*position*/,
                     std::int64_t /*replaceLength*/) {
  SetError("Insert() Base Function is not overridden!");
  return 0;
}

bool XStream::Match(unsigned char const* /*bytes*/, std::int64_t /*length*/) {
  SetError("Match() Base Function is not overridden!");
  return false;
}

std::int64_t XStream::Remove(std::int64_t /*position*/, std::int64_t /*length*/) {
  SetError("Remove() Base Function is not overridden!");
  return 0;
}

void XStream::Replace(unsigned char const* /*find*/, std::int64_t /*findLength*/,
                      unsigned char const* /*replacement*/, std::int64_t /*replacementLength*/) {
  SetError("Replace() Base Function is not overridden!");
}

std::int64_t XStream::WriteLine(UniString* line, enumLineEndingType ending, int charset) {
  ClearTexts();

  // The line end: bytes, or for UTF-16 units in memory order like the text.
  unsigned char end[4];
  std::int64_t endLength = 0;
  auto addEnd = [&](unsigned short unit) {
    if (charset == 0) {
      std::memcpy(end + endLength, &unit, sizeof unit);
      endLength += sizeof unit;
    } else {
      end[endLength++] = static_cast<unsigned char>(unit);
    }
  };
  switch (ending) {
    case leCR: addEnd(kCR); break;
    case leLF: addEnd(kLF); break;
    case leCRLF: addEnd(kCR); addEnd(kLF); break;
    default: break;
  }

  if (line == nullptr || line->IsEmpty()) return endLength > 0 ? WriteBytes(end, endLength) : 0;

  // Room for the worst case: two bytes a unit in UTF-16, three in UTF-8
  // (a character outside the BMP is two three-byte sequences), one otherwise.
  std::int64_t const perUnit = charset == 0 ? 2 : charset == 1 ? 3 : 1;
  std::int64_t const textRoom = static_cast<std::int64_t>(line->Length()) * perUnit;
  std::int64_t const room = textRoom + endLength;
  if (!m_udtWriteLineBuffer || m_lngWriteLineCapacity < room) {
    m_udtWriteLineBuffer.reset();
    m_lngWriteLineCapacity = 0;
    m_udtWriteLineBuffer.reset(new (std::nothrow) unsigned char[room + 2]);
    if (!m_udtWriteLineBuffer) {
      SetError("Could not allocate memory for Writing Lines to the Stream.");
      return 0;
    }
    m_lngWriteLineCapacity = room;
  }

  unsigned char* const buffer = m_udtWriteLineBuffer.get();
  int const capacity = textRoom > INT_MAX ? INT_MAX : static_cast<int>(textRoom);
  std::int64_t const produced = line->GetCString(buffer, capacity, charset);
  if (produced <= 0) {
    // A text that cannot be written in this charset must not look like a
    // written line: the caller (a file being saved) would lose it silently.
    m_ustrError = Text("Could not convert Line to Charset ") + UniString(static_cast<long>(charset)) +
                  Text(".");
    m_ustrWarning.Clear();
    return 0;
  }
  std::memcpy(buffer + produced, end, endLength);
  return WriteBytes(buffer, produced + endLength);
}

std::int64_t XStream::ReadLine(UniString* line, enumLineEndingType ending, int charset, bool littleEndian,
                       bool dropEnding) {
  ClearTexts();
  if (line == nullptr) {
    SetError("Output Line is NULL!");
    return 0;
  }
  line->Clear();
  if (AtEnd()) {
    SetWarning("No lines left to read");
    return 0;
  }
  if (!m_udtReadLineBuffer) {
    m_udtReadLineBuffer.reset(new (std::nothrow) unsigned short[kReadLineBufferUnits]);
    if (!m_udtReadLineBuffer) {
      SetError("Read Line Buffer is NULL!");
      return 0;
    }
  }

  // Memory for a long line may run out: the answer is an error, the line empty.
  try {
    return ReadLineInto(line, ending, charset, littleEndian, dropEnding);
  } catch (const std::bad_alloc&) {
    line->Clear();
    SetError("Could not allocate memory for Reading Lines from the Stream.");
    return 0;
  }
}

std::int64_t XStream::ReadLineInto(UniString* line, enumLineEndingType ending, int charset, bool littleEndian,
                           bool dropEnding) {
  // One character is one byte, or for UTF-16 one unit of two bytes in the
  // given byte order.
  std::int64_t const unitBytes = charset == 0 ? 2 : 1;
  auto takeUnit = [&](bool peek, unsigned* unit) {
    unsigned char bytes[2];
    std::int64_t const got = peek ? PeekBytes(bytes, unitBytes) : ReadBytes(bytes, unitBytes);
    if (got != unitBytes) return false;
    if (unitBytes == 1)
      *unit = bytes[0];
    else
      *unit = littleEndian ? (bytes[0] | bytes[1] << 8) : (bytes[0] << 8 | bytes[1]);
    return true;
  };

  LineAssembler assembler(m_udtReadLineBuffer.get(), charset);
  bool complete = false;
  while (!complete) {
    unsigned unit = 0;
    if (!takeUnit(false, &unit) || m_ustrError.IsNotEmpty()) break;

    if (unit == kLF) {
      // LF ends the line for "any ending" and for LF; otherwise it is text.
      if (ending == leNone || ending == leLF) {
        if (!dropEnding) assembler.Put(kLF);
        complete = true;
      } else {
        assembler.Put(kLF);
      }
    } else if (unit == kCR) {
      if (ending == leCR) {
        if (!dropEnding) assembler.Put(kCR);
        complete = true;
      } else {
        unsigned next = 0;
        bool const peeked = takeUnit(true, &next);
        if (m_ustrError.IsNotEmpty()) break;
        if (peeked && next == kLF) {
          takeUnit(false, &next);
          if (m_ustrError.IsNotEmpty()) break;
          if (!dropEnding) {
            assembler.Put(kCR);
            assembler.Put(kLF);
          }
          complete = true;
        } else if (ending == leNone) {
          if (!dropEnding) assembler.Put(kCR);
          complete = true;
        } else {
          // A CR that does not end the line is text; dropEnding drops only line ends.
          assembler.Put(kCR);
        }
      }
    } else {
      assembler.Put(unit);
    }
    if (AtEnd()) break;
  }

  if (m_ustrError.IsNotEmpty()) {
    assembler.MakeLine(line);
    return 0;
  }
  assembler.Finish(line);
  return assembler.Count();
}
