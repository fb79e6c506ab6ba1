#include "core/UniConverter.h"

#include <cstring>
#include <new>

#include "core/CharsetResource.h"

UniConverter* g_udtTopUniConverter = nullptr;

namespace {
CharsetResourceSource m_pfnCharsetResourceSource = nullptr;

inline int Min(int a, int b) { return a < b ? a : b; }

// Shifts right, giving 0 once every bit has gone (a plain shift by the width or
// more would be undefined).
template <typename T>
inline T ShiftRight(T value, int bits) {
  return bits >= static_cast<int>(sizeof(T) * 8) ? T(0) : T(value >> bits);
}
}  // namespace

CharsetResourceSource SetCharsetResourceSource(CharsetResourceSource source) {
  CharsetResourceSource previous = m_pfnCharsetResourceSource;
  m_pfnCharsetResourceSource = source;
  return previous;
}

UniConverter::UniConverter() noexcept {
  std::memset(m_udtByteIndex, 0, sizeof m_udtByteIndex);
  std::memset(m_udtUnitIndex, 0, sizeof m_udtUnitIndex);
}

UniConverter::~UniConverter() { FreeItems(); }

void UniConverter::FreeItems() noexcept {
  for (stcConvItem* item = m_udtFirstItem; item;) {
    stcConvItem* next = item->udtNext;
    delete item;
    item = next;
  }
  m_udtFirstItem = m_udtCurrentItem = nullptr;
  std::memset(m_udtByteIndex, 0, sizeof m_udtByteIndex);
  std::memset(m_udtUnitIndex, 0, sizeof m_udtUnitIndex);
}

bool UniConverter::NewConvItem() {
  stcConvItem* item = new (std::nothrow) stcConvItem();
  if (!item) return false;
  if (m_udtCurrentItem)
    m_udtCurrentItem->udtNext = item;
  else
    m_udtFirstItem = item;
  m_udtCurrentItem = item;
  return true;
}

// Enters the item in both indexes wherever the entry is still empty. An item
// that cannot convert in a direction (no bytes or units on the side it starts
// from, or more than can be stored) is not entered for that direction. The loops
// count in int so that ranges reaching 0xFF or 0xFFFF end.
void UniConverter::IndexItem(stcConvItem* item) {
  const int n = item->bytByteCount, m = item->bytUnitCount;
  const int max = stcConvItem::kMaxCount;
  int firstByte = item->bytFirstBytes[0], lastByte = firstByte;
  int firstUnit = item->uniFirstUnits[0], lastUnit = firstUnit;
  if (item->bytKind == stcConvItem::kRange) {
    lastByte = item->bytLastBytes[0];
    lastUnit = item->uniLastUnits[0];
  }
  if (n >= 1 && n <= max && m <= max)
    for (int b = firstByte; b <= lastByte; ++b)
      if (!m_udtByteIndex[b]) m_udtByteIndex[b] = item;
  if (m >= 1 && m <= max && n <= max)
    for (int u = firstUnit; u <= lastUnit; ++u)
      if (!m_udtUnitIndex[u]) m_udtUnitIndex[u] = item;
}

bool UniConverter::LoadFromResource(int charset) {
  stcCharsetResource resource;
  const CharsetResourceSource source =
      m_pfnCharsetResourceSource ? m_pfnCharsetResourceSource : GetCharsetResource;
  if (!source(charset, &resource) || (!resource.bytData && resource.intSize)) return false;
  // A table in the Windows resource form (little-endian) holds at least a
  // kind word and a count pair; a shorter one is no table there.
  if (resource.bolLittleEndian && resource.intSize < 6) return false;
  FreeItems();
  m_intCharset = charset;

  // Reads word by word within the data; a record cut short by the end of the
  // data is dropped and loading ends there, as it does at an end record.
  unsigned char const* data = resource.bytData;
  const size_t words = resource.intSize / 2;
  const size_t high = resource.bolLittleEndian ? 1 : 0;  // the byte of the high half
  auto word = [data, high](size_t i) -> unsigned {
    return (unsigned(data[2 * i + high]) << 8) | data[2 * i + 1 - high];
  };
  size_t pos = 0;
  while (pos < words) {
    const unsigned kind = word(pos++);
    if (kind == 0) return true;
    if (kind != stcConvItem::kSingle && kind != stcConvItem::kRange) continue;
    if (words - pos < 2) break;
    const size_t n = word(pos), m = word(pos + 1);
    pos += 2;
    const size_t need = kind == stcConvItem::kSingle ? n + m : 2 * (n + m);
    if (words - pos < need) break;
    if (!NewConvItem()) return true;
    stcConvItem* item = m_udtCurrentItem;
    item->bytKind = static_cast<unsigned char>(kind);
    item->bytByteCount = static_cast<unsigned char>(n > 255 ? 255 : n);
    item->bytUnitCount = static_cast<unsigned char>(m > 255 ? 255 : m);
    const size_t keepBytes = n < stcConvItem::kMaxCount ? n : stcConvItem::kMaxCount;
    const size_t keepUnits = m < stcConvItem::kMaxCount ? m : stcConvItem::kMaxCount;
    for (size_t i = 0; i < keepBytes; ++i) item->bytFirstBytes[i] = word(pos + i) & 0xFF;
    for (size_t i = 0; i < keepUnits; ++i) item->uniFirstUnits[i] = static_cast<unsigned short>(word(pos + n + i));
    if (kind == stcConvItem::kRange) {
      for (size_t i = 0; i < keepBytes; ++i) item->bytLastBytes[i] = word(pos + n + m + i) & 0xFF;
      for (size_t i = 0; i < keepUnits; ++i)
        item->uniLastUnits[i] = static_cast<unsigned short>(word(pos + 2 * n + m + i));
    }
    pos += need;
    IndexItem(item);
  }
  return true;
}

int UniConverter::ToUnicode(unsigned char const* bytes, unsigned short* dest, int* count,
                            int available) const {
  if (!count) return 0;
  const int room = *count;
  *count = 0;
  if (!bytes || !dest || room <= 0 || available <= 0 || bytes[0] == 0) return 0;
  for (stcConvItem const* item = m_udtByteIndex[bytes[0]]; item; item = item->udtNext) {
    const int n = item->bytByteCount, m = item->bytUnitCount;
    if (n < 1 || n > stcConvItem::kMaxCount || m > stcConvItem::kMaxCount || n > available) continue;
    const int written = Min(room, m);
    if (item->bytKind == stcConvItem::kSingle) {
      if (std::memcmp(bytes, item->bytFirstBytes, n) != 0) continue;
      for (int j = 0; j < written; ++j) dest[j] = item->uniFirstUnits[j];
    } else if (item->bytKind == stcConvItem::kRange) {
      // The offsets of the positions form one number, 256 per position.
      unsigned long long offset = 0;
      bool inside = true;
      for (int j = 0; j < n && inside; ++j) {
        inside = bytes[j] >= item->bytFirstBytes[j] && bytes[j] <= item->bytLastBytes[j];
        offset = (offset << 8) | unsigned(bytes[j] - item->bytFirstBytes[j]);
      }
      if (!inside) continue;
      for (int j = 0; j < written; ++j)
        dest[j] = static_cast<unsigned short>(item->uniFirstUnits[j] +
                                              ShiftRight(offset, 16 * (written - 1 - j)));
    } else {
      continue;
    }
    *count = written;
    return n;
  }
  return 0;
}

int UniConverter::FromUnicode(unsigned short const* units, unsigned char* dest, int* count,
                              int available) const {
  if (!count) return 0;
  const int room = *count;
  *count = 0;
  if (!units || !dest || room <= 0 || available <= 0 || units[0] == 0) return 0;
  for (stcConvItem const* item = m_udtUnitIndex[units[0]]; item; item = item->udtNext) {
    const int n = item->bytByteCount, m = item->bytUnitCount;
    if (m < 1 || m > stcConvItem::kMaxCount || n > stcConvItem::kMaxCount || m > available) continue;
    const int written = Min(room, n);
    if (item->bytKind == stcConvItem::kSingle) {
      if (std::memcmp(units, item->uniFirstUnits, sizeof(unsigned short) * m) != 0) continue;
      for (int j = 0; j < written; ++j) dest[j] = item->bytFirstBytes[j];
    } else if (item->bytKind == stcConvItem::kRange) {
      // The offsets of the positions form one number, 65536 per position.
      __extension__ typedef unsigned __int128 Wide;
      Wide offset = 0;
      bool inside = true;
      for (int j = 0; j < m && inside; ++j) {
        inside = units[j] >= item->uniFirstUnits[j] && units[j] <= item->uniLastUnits[j];
        offset = (offset << 16) | unsigned(units[j] - item->uniFirstUnits[j]);
      }
      if (!inside) continue;
      for (int j = 0; j < written; ++j)
        dest[j] = static_cast<unsigned char>(item->bytFirstBytes[j] +
                                             static_cast<unsigned>(ShiftRight(offset, 8 * (written - 1 - j))));
    } else {
      continue;
    }
    *count = written;
    return m;
  }
  return 0;
}

UniConverter* GetUniConverter(int charset) {
  UniConverter* last = nullptr;
  for (UniConverter* table = g_udtTopUniConverter; table; table = table->m_udtNext) {
    if (table->GetCharset() == charset) return table;
    last = table;
  }
  UniConverter* table = new (std::nothrow) UniConverter();
  if (!table) return nullptr;
  if (last)
    last->m_udtNext = table;
  else
    g_udtTopUniConverter = table;
  if (table->LoadFromResource(charset)) return table;
  if (last)
    last->m_udtNext = nullptr;
  else
    g_udtTopUniConverter = nullptr;
  delete table;
  return nullptr;
}

void FreeUniConverters() {
  for (UniConverter* table = g_udtTopUniConverter; table;) {
    UniConverter* next = table->m_udtNext;
    delete table;
    table = next;
  }
  g_udtTopUniConverter = nullptr;
}
