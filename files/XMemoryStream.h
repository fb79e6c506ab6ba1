// XMemoryStream: an XStream over a growable byte buffer in memory.
//
// The buffer is made when something first needs room. Its capacity is 0 or a
// multiple of 1024 bytes; bytes that growing the stream exposes are zero.
// Positioning follows the base rule of XStream.
#pragma once

#include <cstdint>

#include <memory>

#include "files/XStream.h"

class XMemoryStream : public XStream {
 public:
  // A stream of `size` zero bytes (no buffer for a size of 0 or less), at position 0.
  // Throws std::bad_alloc when that buffer cannot be made.
  explicit XMemoryStream(std::int64_t size = 0);
  ~XMemoryStream() override;

  // The bytes (null while there is no buffer); the stream keeps owning them.
  unsigned char* GetBuffer() { return m_udtBuffer.get(); }
  std::int64_t Capacity() const { return m_lngCapacity; }

  // Makes room for n bytes. Does not clear the texts; a failure sets the error
  // text "Could not Reserve more memory for Memory Stream.".
  void Reserve(std::int64_t n);

  // The capacity that holds n bytes: 0 for n <= 0, else the smallest multiple of
  // 1024 not below n; -1 when no such capacity fits in a long.
  static std::int64_t ComputeFullSize(std::int64_t n);

  bool SetSize(std::int64_t size, int origin) override;
  std::int64_t ReadBytes(unsigned char* dest, std::int64_t count) override;
  std::int64_t PeekBytes(unsigned char* dest, std::int64_t count) override;
  std::int64_t WriteBytes(unsigned char const* src, std::int64_t count) override;
  std::int64_t Find(unsigned char const* bytes, std::int64_t length, bool anyOfSet, std::int64_t start,
            std::int64_t occurrence) override;
  std::int64_t Insert(unsigned char const* bytes, std::int64_t length, std::int64_t position,
              std::int64_t replaceLength) override;
  bool Match(unsigned char const* bytes, std::int64_t length) override;
  std::int64_t Remove(std::int64_t position, std::int64_t length) override;
  void Replace(unsigned char const* find, std::int64_t findLength, unsigned char const* replacement,
               std::int64_t replacementLength) override;

 private:
  // Makes the capacity hold n bytes. `ahead` lets a growth by writing take
  // more room than asked, so that a stream written piece by piece is not
  // copied again for every 1024 bytes. The old buffer goes to *previous when
  // given (a source inside it stays readable), else it is freed. On failure
  // nothing changes.
  bool Grow(std::int64_t n, bool ahead, std::unique_ptr<unsigned char[]>* previous = nullptr);
  std::int64_t CopyOut(unsigned char* dest, std::int64_t count, bool advance);
  // Whether the bytes lie inside this stream's own buffer.
  bool IsOwnBuffer(unsigned char const* bytes) const;

  std::unique_ptr<unsigned char[]> m_udtBuffer;
  std::int64_t m_lngCapacity = 0;
};
