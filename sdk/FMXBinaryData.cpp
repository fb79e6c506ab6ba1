/*
 * Implements the four-character code and the ordered stream list of a container value. QuadChar
 * keeps four raw bytes and packs them into a number with the first byte highest, so ordering by
 * code is numeric ordering. BinaryData keeps its streams in a vector in the order they were added.
 * Add looks up the code through GetIndex first, so each code names at most one stream. Reads check
 * the index and the range before touching bytes, and answer zero, an all-zero code or an error
 * code instead.
 */
#include "sdk/FMXBinaryData.h"

#include <cstring>

namespace fmx {

QuadChar::QuadChar() : m_chars{0, 0, 0, 0} {}

QuadChar::QuadChar(char c0, char c1, char c2, char c3)
    : m_chars{static_cast<unsigned char>(c0), static_cast<unsigned char>(c1),
              static_cast<unsigned char>(c2), static_cast<unsigned char>(c3)} {}

unsigned char QuadChar::operator[](int index) const {
  // An index outside 0..3 answers 0 instead of reading beyond the four bytes.
  return index >= 0 && index < 4 ? m_chars[index] : 0;
}

// Example: bytes 0x01, 0x02, 0x03, 0x04 give 0x01020304.
uint32 QuadChar::GetMacType() const {
  return (static_cast<uint32>(m_chars[0]) << 24) | (static_cast<uint32>(m_chars[1]) << 16) |
         (static_cast<uint32>(m_chars[2]) << 8) | static_cast<uint32>(m_chars[3]);
}

// The inverse of GetMacType: each cast keeps only the low eight bits of the shifted value.
void QuadChar::SetMacType(uint32 type) {
  m_chars[0] = static_cast<unsigned char>(type >> 24);
  m_chars[1] = static_cast<unsigned char>(type >> 16);
  m_chars[2] = static_cast<unsigned char>(type >> 8);
  m_chars[3] = static_cast<unsigned char>(type);
}

std::string QuadChar::GetString() const {
  return std::string(reinterpret_cast<const char*>(m_chars), 4);
}

bool QuadChar::operator==(const QuadChar& other) const {
  return std::memcmp(m_chars, other.m_chars, 4) == 0;
}

bool QuadChar::operator<(const QuadChar& other) const { return GetMacType() < other.GetMacType(); }

BinaryData::BinaryData() = default;
BinaryData::BinaryData(const BinaryData& other) = default;
BinaryData& BinaryData::operator=(const BinaryData& other) = default;
BinaryData::~BinaryData() = default;

// Streams are compared index by index, so the same streams added in a different order compare
// unequal.
bool BinaryData::operator==(const BinaryData& other) const {
  if (m_streams.size() != other.m_streams.size()) return false;
  for (std::size_t i = 0; i < m_streams.size(); ++i) {
    if (m_streams[i].type != other.m_streams[i].type ||
        m_streams[i].bytes != other.m_streams[i].bytes) {
      return false;
    }
  }
  return true;
}

int32 BinaryData::GetCount() const { return static_cast<int32>(m_streams.size()); }

int32 BinaryData::GetIndex(const QuadChar& dataType) const {
  for (std::size_t i = 0; i < m_streams.size(); ++i) {
    if (m_streams[i].type == dataType) return static_cast<int32>(i);
  }
  return -1;
}

void BinaryData::GetType(int32 index, QuadChar& dataType) const {
  dataType = index >= 0 && index < GetCount() ? m_streams[index].type : QuadChar();
}

uint32 BinaryData::GetSize(int32 index) const {
  return index >= 0 && index < GetCount() ? static_cast<uint32>(m_streams[index].bytes.size())
                                          : 0;
}

uint32 BinaryData::GetTotalSize() const {
  uint32 total = 0;
  for (const Stream& s : m_streams) total += static_cast<uint32>(s.bytes.size());
  return total;
}

errcode BinaryData::GetData(int32 index, uint32 offset, uint32 amount, void* buffer) const {
  if (index < 0 || index >= GetCount()) return kErrStreamMissing;
  const std::vector<unsigned char>& bytes = m_streams[index].bytes;
  // The second test is written as a subtraction so that offset plus amount cannot overflow.
  // Example: size 10, offset 8, amount 3 gives 3 > 2, so the read is refused.
  if (offset > bytes.size() || amount > bytes.size() - offset) return kErrStreamMissing;
  // A zero-length read inside the range succeeds even with a null buffer.
  if (amount == 0) return kErrNone;
  if (!buffer) return kErrBadArgument;
  std::memcpy(buffer, bytes.data() + offset, amount);
  return kErrNone;
}

errcode BinaryData::Add(const QuadChar& dataType, uint32 amount, const void* buffer) {
  // The duplicate test comes first, so a taken code answers kErrStreamExists even when the buffer
  // is also missing.
  if (GetIndex(dataType) >= 0) return kErrStreamExists;
  if (amount > 0 && !buffer) return kErrBadArgument;
  Stream stream;
  stream.type = dataType;
  if (amount > 0) {
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    stream.bytes.assign(p, p + amount);
  }
  m_streams.push_back(std::move(stream));
  return kErrNone;
}

bool BinaryData::Remove(const QuadChar& dataType) {
  int32 index = GetIndex(dataType);
  if (index < 0) return false;
  // Erasing keeps the remaining streams in order, and each later index shifts down by one.
  m_streams.erase(m_streams.begin() + index);
  return true;
}

void BinaryData::RemoveAll() { m_streams.clear(); }

}  // namespace fmx
