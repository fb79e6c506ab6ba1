// UniString <-> bytes in a charset: UTF-16 in memory order (0), UTF-8 (1),
// lenient UTF-8 (101, decoding only) and the table charsets 2 to 5.
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/PlatformCharset.h"
#include "core/UniConverter.h"
#include "core/UniString.h"

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The codec of charsets 1 and 101, apart from the strict one (UTF8Codec.h) on
// purpose: the bytes the system stores and reads back define it.
//
// Decodes UTF-8 from in[0..length) into out, answering the units written (at
// most length). A valid sequence of two to four bytes gives its character (a
// four-byte one as a surrogate pair); three-byte forms of surrogates are taken as
// they are, so a pair written as two three-byte sequences comes back as the
// pair. Every other byte (a lone continuation byte, C0, C1, F5 to FF, an overlong
// or cut-short sequence) is invalid on its own: it becomes "?" or, when
// keepInvalid is set, the unit of the same value, and decoding goes on with the
// next byte.
int DecodeUTF8(unsigned char const* in, int length, unsigned short* out, bool keepInvalid) {
  unsigned char const* p = in;
  unsigned char const* const end = in + length;
  unsigned short* const start = out;
  while (p < end) {
    // Runs of ASCII go eight bytes at a time.
    while (end - p >= 8) {
      uint64_t block;
      std::memcpy(&block, p, 8);
      if (block & kHighBits) break;
      for (int i = 0; i < 8; ++i) out[i] = p[i];
      p += 8;
      out += 8;
    }
    if (p >= end) break;
    const unsigned b = *p;
    if (b < 0x80) {
      *out++ = static_cast<unsigned short>(b);
      ++p;
      continue;
    }
    const ptrdiff_t left = end - p;
    if (b >= 0xC2 && b <= 0xDF) {
      if (left >= 2 && IsContinuation(p[1])) {
        *out++ = static_cast<unsigned short>(((b & 0x1F) << 6) | (p[1] & 0x3F));
        p += 2;
        continue;
      }
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (left >= 3 && IsContinuation(p[1]) && IsContinuation(p[2]) && (b != 0xE0 || p[1] >= 0xA0)) {
        *out++ = static_cast<unsigned short>(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        p += 3;
        continue;
      }
    } else if (b >= 0xF0 && b <= 0xF4) {
      if (left >= 4 && IsContinuation(p[1]) && IsContinuation(p[2]) && IsContinuation(p[3]) &&
          (b != 0xF0 || p[1] >= 0x90) && (b != 0xF4 || p[1] <= 0x8F)) {
        const uint32_t cp = ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                            (p[3] & 0x3Fu);
        const uint32_t v = cp - 0x10000;
        out[0] = static_cast<unsigned short>(0xD800 | (v >> 10));
        out[1] = static_cast<unsigned short>(0xDC00 | (v & 0x3FF));
        out += 2;
        p += 4;
        continue;
      }
    }
    *out++ = keepInvalid ? static_cast<unsigned short>(b) : static_cast<unsigned short>('?');
    ++p;
  }
  return static_cast<int>(out - start);
}

// Bytes of the UTF-8 form of units[0..length): one byte below 0x80, two below
// 0x800, three for every other unit (surrogates included, one by one).
size_t UTF8Size(unsigned short const* units, int length) {
  size_t size = static_cast<size_t>(length);
  for (int i = 0; i < length; ++i) size += (units[i] >= 0x80) + (units[i] >= 0x800);
  return size;
}

inline int EncodeUnitUTF8(unsigned short u, unsigned char* out) {
  if (u < 0x80) {
    out[0] = static_cast<unsigned char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 2;
  }
  out[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
  out[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
  return 3;
}

unsigned char* EncodeUTF8(unsigned short const* units, int length, unsigned char* out) {
  int i = 0;
  while (i < length) {
    // Runs of ASCII go four units at a time.
    while (length - i >= 4) {
      uint64_t block;
      std::memcpy(&block, units + i, 8);
      if (block & 0xFF80FF80FF80FF80ull) break;
      out[0] = static_cast<unsigned char>(units[i]);
      out[1] = static_cast<unsigned char>(units[i + 1]);
      out[2] = static_cast<unsigned char>(units[i + 2]);
      out[3] = static_cast<unsigned char>(units[i + 3]);
      out += 4;
      i += 4;
    }
    if (i >= length) break;
    out += EncodeUnitUTF8(units[i++], out);
  }
  return out;
}

bool IsTableCharset(int charset) { return charset >= 2 && charset <= 5; }

}  // namespace

void UniString::Decode(unsigned char const* bytes, int charset, int length) {
  Release();
  if (!bytes || length == 0) return;
  if (charset == 0) {
    // UTF-16 in memory order: up to length bytes (two per unit) or the first 0
    // unit, whichever comes first. The bytes need not be aligned.
    const int limit = length < 0 ? -1 : length / 2;
    int count = 0;
    for (;; ++count) {
      if (limit >= 0 && count >= limit) break;
      unsigned short u;
      std::memcpy(&u, bytes + 2 * static_cast<size_t>(count), 2);
      if (u == 0) break;
    }
    if (count && Allocate(count)) std::memcpy(m_uniBuffer + 1, bytes, 2 * static_cast<size_t>(count));
    return;
  }
  if (length < 0) length = CharArrayLength(bytes);
  if (length == 0) return;
  if (charset == 1 || charset == 101) {
    if (!Allocate(length)) return;
    const int count = DecodeUTF8(bytes, length, m_uniBuffer + 1, charset == 101);
    if (count < length / 2 && length > 256) {
      UniString tight(m_uniBuffer + 1, count);
      *this = std::move(tight);
      return;
    }
    m_intLength = count;
    m_uniBuffer[0] = static_cast<unsigned short>(count > 511 ? 511 : count);
    m_uniBuffer[count + 1] = 0;
    return;
  }
  if (!IsTableCharset(charset)) return;
  UniConverter* table = GetUniConverter(charset);
  if (!table) return;
  try {
    std::vector<unsigned short> units;
    units.reserve(static_cast<size_t>(length));
    unsigned short piece[stcConvItem::kMaxCount];
    int at = 0;
    while (at < length) {
      int count = stcConvItem::kMaxCount;
      const int used = table->ToUnicode(bytes + at, piece, &count, length - at);
      if (used > 0) {
        units.insert(units.end(), piece, piece + count);
        at += used;
      } else {
        units.push_back('?');
        ++at;
      }
    }
    Assign(units.data(), static_cast<int>(units.size()));
  } catch (std::bad_alloc const&) {
    Release();
  }
}

char* UniString::GetCString(int charset) const {
  if (m_intLength == 0) return new (std::nothrow) char[1]{0};
  unsigned short const* units = m_uniBuffer + 1;
  if (charset == 0) {
    const size_t size = 2 * static_cast<size_t>(m_intLength);
    char* result = new (std::nothrow) char[size + 1];
    if (!result) return nullptr;
    std::memcpy(result, units, size);
    result[size] = 0;
    return result;
  }
  if (charset == 1) {
    const size_t size = UTF8Size(units, m_intLength);
    char* result = new (std::nothrow) char[size + 1];
    if (!result) return nullptr;
    unsigned char* end = EncodeUTF8(units, m_intLength, reinterpret_cast<unsigned char*>(result));
    *end = 0;
    return result;
  }
  if (!IsTableCharset(charset)) return nullptr;
  UniConverter* table = GetUniConverter(charset);
  if (!table) return nullptr;
  try {
    std::vector<char> bytes;
    bytes.reserve(static_cast<size_t>(m_intLength) + 1);
    unsigned char piece[stcConvItem::kMaxCount];
    int at = 0;
    while (at < m_intLength) {
      int count = stcConvItem::kMaxCount;
      const int used = table->FromUnicode(units + at, piece, &count, m_intLength - at);
      if (used > 0) {
        bytes.insert(bytes.end(), piece, piece + count);
        at += used;
      } else {
        bytes.push_back('?');
        ++at;
      }
    }
    char* result = new char[bytes.size() + 1];
    std::memcpy(result, bytes.data(), bytes.size());
    result[bytes.size()] = 0;
    return result;
  } catch (std::bad_alloc const&) {
    return nullptr;
  }
}

int UniString::GetCString(unsigned char* dest, int capacity, int charset) const {
  if (!dest || capacity < 0) return 0;
  if (m_intLength == 0) {
    dest[0] = 0;
    return 0;
  }
  unsigned short const* units = m_uniBuffer + 1;
  int written = 0;
  if (charset == 0) {
    // Whole units only: an odd capacity leaves its last byte unused.
    const long long all = 2LL * m_intLength;
    written = static_cast<int>(all < (capacity & ~1) ? all : (capacity & ~1));
    std::memcpy(dest, units, static_cast<size_t>(written));
  } else if (charset == 1) {
    unsigned char piece[3];
    for (int i = 0; i < m_intLength; ++i) {
      const int size = EncodeUnitUTF8(units[i], piece);
      if (size > capacity - written) break;
      std::memcpy(dest + written, piece, static_cast<size_t>(size));
      written += size;
    }
  } else if (IsTableCharset(charset)) {
    UniConverter* table = GetUniConverter(charset);
    if (!table) return 0;
    unsigned char piece[stcConvItem::kMaxCount];
    int at = 0;
    while (at < m_intLength) {
      int count = stcConvItem::kMaxCount;
      int used = table->FromUnicode(units + at, piece, &count, m_intLength - at);
      if (used <= 0) {
        piece[0] = '?';
        count = 1;
        used = 1;
      }
      if (count > capacity - written) break;
      std::memcpy(dest + written, piece, static_cast<size_t>(count));
      written += count;
      at += used;
    }
  } else {
    return 0;
  }
  dest[written] = 0;
  return written;
}

AnsiString UniString::GetAnsiString(int charset) const {
  if (charset == -1) return EncodePlatformText(*this);
  char* bytes = GetCString(charset);
  if (!bytes) return AnsiString();
  AnsiString result(bytes);
  delete[] bytes;
  return result;
}
