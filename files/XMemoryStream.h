// XMemoryStream: an XStream over a growable byte buffer in memory.
//
// The buffer is made when something first needs room. Its capacity is 0 or a
// multiple of 1024 bytes; bytes that growing the stream exposes are zero.
// Positioning follows the base rule of XStream.
#pragma once

#include <memory>

#include "files/XStream.h"

class XMemoryStream : public XStream {
 public:
  // A stream of `size` zero bytes (no buffer for a size of 0 or less), at position 0.
  // Throws std::bad_alloc when that buffer cannot be made.
  explicit XMemoryStream(long size = 0);
  ~XMemoryStream() override;

  // The bytes (null while there is no buffer); the stream keeps owning them.
  unsigned char* GetBuffer() { return m_udtBuffer.get(); }
  long Capacity() const { return m_lngCapacity; }

  // Makes room for n bytes. Does not clear the texts; a failure sets the error
  // text "Could not Reserve more memory for Memory Stream.".
  void Reserve(long n);

  // The capacity that holds n bytes: 0 for n <= 0, else the smallest multiple of
  // 1024 not below n; -1 when no such capacity fits in a long.
  static long ComputeFullSize(long n);

  bool SetSize(long size, int origin) override;
  long ReadBytes(unsigned char* dest, long count) override;
  long PeekBytes(unsigned char* dest, long count) override;
  long WriteBytes(unsigned char const* src, long count) override;
  long Find(unsigned char const* bytes, long length, bool anyOfSet, long start,
            long occurrence) override;
  long Insert(unsigned char const* bytes, long length, long position,
              long replaceLength) override;
  bool Match(unsigned char const* bytes, long length) override;
  long Remove(long position, long length) override;
  void Replace(unsigned char const* find, long findLength, unsigned char const* replacement,
               long replacementLength) override;

 private:
  // Makes the capacity hold n bytes. `ahead` lets a growth by writing take
  // more room than asked, so that a stream written piece by piece is not
  // copied again for every 1024 bytes. The old buffer goes to *previous when
  // given (a source inside it stays readable), else it is freed. On failure
  // nothing changes.
  bool Grow(long n, bool ahead, std::unique_ptr<unsigned char[]>* previous = nullptr);
  long CopyOut(unsigned char* dest, long count, bool advance);
  // Whether the bytes lie inside this stream's own buffer.
  bool IsOwnBuffer(unsigned char const* bytes) const;

  std::unique_ptr<unsigned char[]> m_udtBuffer;
  long m_lngCapacity = 0;
};
