// UniConverter: the conversion table of one 8-bit charset (2 ISO 8859-1,
// 3 Mac Roman, 4 ISO 8859-2, 5 Mac Central European) between bytes and UTF-16.
//
// A table is a chain of conversion items read from the charset's table resource
// (see CharsetResource.h for the record format), with two indexes that give, for
// each byte and each UTF-16 unit, the first item that can start with it. The
// tables live in one process-wide chain: GetUniConverter loads a charset's table
// on first request, FreeUniConverters drops them all at shutdown. The chain is
// not guarded: every caller runs on the host's thread.
#pragma once

#include <cstddef>

struct stcConvItem {
  enum { kSingle = 1, kRange = 2 };
  static constexpr int kMaxCount = 8;  // bytes and units stored per record

  unsigned char bytKind = 0;  // 1 single mapping, 2 range
  unsigned char bytByteCount = 0;
  unsigned char bytUnitCount = 0;
  unsigned char bytFirstBytes[kMaxCount] = {};  // single: the bytes; range: lowest per position
  unsigned char bytLastBytes[kMaxCount] = {};   // range: highest per position
  unsigned short uniFirstUnits[kMaxCount] = {};
  unsigned short uniLastUnits[kMaxCount] = {};
  stcConvItem* udtNext = nullptr;  // next item in loading order
};

class UniConverter {
 public:
  UniConverter() noexcept;  // no items, empty indexes, charset -1
  ~UniConverter();
  UniConverter(UniConverter const&) = delete;
  UniConverter& operator=(UniConverter const&) = delete;

  // Reads the table resource of the charset; true on success (also when memory
  // ran out part way: the items read so far stay). false when there is none.
  bool LoadFromResource(int charset);
  // Appends an empty item (kind 0, counts 0) and makes it the one being filled;
  // false when memory runs out.
  bool NewConvItem();

  // Converts the one byte sequence at the start of bytes[0..available). count
  // gives the room in dest (units) and receives the units written. Answers the
  // bytes consumed; 0 when nothing converts (a first byte 0 never does).
  int ToUnicode(unsigned char const* bytes, unsigned short* dest, int* count, int available) const;
  // The reverse over units[0..available): count gives the room in dest (bytes)
  // and receives the bytes written; answers the units consumed, 0 when nothing
  // converts (a first unit 0 never does).
  int FromUnicode(unsigned short const* units, unsigned char* dest, int* count, int available) const;

  int GetCharset() const noexcept { return m_intCharset; }
  stcConvItem const* FirstItem() const noexcept { return m_udtFirstItem; }

  UniConverter* m_udtNext = nullptr;  // next table of the process-wide chain

 private:
  void FreeItems() noexcept;
  void IndexItem(stcConvItem* item);

  stcConvItem* m_udtFirstItem = nullptr;
  stcConvItem* m_udtCurrentItem = nullptr;  // the last item, being filled
  stcConvItem* m_udtByteIndex[256];
  stcConvItem* m_udtUnitIndex[65536];
  int m_intCharset = -1;
};

// Head of the process-wide chain of loaded tables (at most one per charset).
extern UniConverter* g_udtTopUniConverter;

// The table of the charset, loaded on first request; null when it cannot be
// loaded (a failed charset is tried again on the next request).
UniConverter* GetUniConverter(int charset);
// Destroys every table of the chain; the next request loads afresh.
void FreeUniConverters();
