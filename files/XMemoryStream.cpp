/*
 * Keeps the stream's bytes in one heap buffer whose capacity grows in 1024-byte steps, while size
 * and position stay in the base stream's fields. SetSize, the reads, the writes and the searches
 * clear the texts first and report failure through the error text with 0, false or -1. Growth goes
 * through Grow, which copies the live bytes into a new buffer and can hand back the old one so
 * that a source inside it stays readable. Insert copies such a source before moving bytes, and
 * Replace builds a whole new buffer that it swaps in at the end. Find and Replace share FindBytes
 * for forward sequence search.
 */
#include "files/XMemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

namespace {

// Capacity granularity: ComputeFullSize rounds up to it, so 1500 bytes take 2048.
constexpr std::int64_t kBlock = 1024;

char const kResizeFailed[] = "Could not resize Memory Stream.";

// |value| without overflow, LONG_MIN included.
unsigned long Magnitude(std::int64_t value) {
  return value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
}

// The first place of bytes[0..length) in data[0..size), or null (memmem is
// not on every platform).
unsigned char const* FindBytes(unsigned char const* data, std::int64_t size, unsigned char const* bytes, std::int64_t length) {
  unsigned char const* const end = data + size;
  unsigned char const* const hit =
      std::search(data, end, std::boyer_moore_horspool_searcher<unsigned char const*>(bytes, bytes + length));
  // std::search answers end both for no match and for an empty pattern over empty data; the length
  // test keeps the latter a hit at the start.
  return hit == end && length > 0 ? nullptr : hit;
}

}  // namespace

XMemoryStream::XMemoryStream(std::int64_t size) {
  // No buffer is made here, so capacity stays 0 until the first growth.
  if (size <= 0) return;
  std::int64_t const capacity = ComputeFullSize(size);
  // The rounding overflowed; a constructor has no error text to set, so it throws as the header
  // promises. The () below zero-fills the buffer.
  if (capacity < 0) throw std::bad_alloc();
  m_udtBuffer.reset(new unsigned char[capacity]());
  m_lngCapacity = capacity;
  m_lngSize = size;
}

XMemoryStream::~XMemoryStream() = default;

std::int64_t XMemoryStream::ComputeFullSize(std::int64_t n) {
  if (n <= 0) return 0;
  // Keeps n + 1023 from overflowing. For example, n = 1 gives 1024 and n = 1025 gives 2048.
  if (n > LONG_MAX - (kBlock - 1)) return -1;
  return (n + kBlock - 1) / kBlock * kBlock;
}

bool XMemoryStream::IsOwnBuffer(unsigned char const* bytes) const {
  auto const start = reinterpret_cast<std::uintptr_t>(m_udtBuffer.get());
  auto const at = reinterpret_cast<std::uintptr_t>(bytes);
  // Compared as integers; an address below start wraps to a huge unsigned difference and fails the
  // < test.
  return m_udtBuffer && at >= start && at - start < static_cast<std::uintptr_t>(m_lngCapacity);
}

bool XMemoryStream::Grow(std::int64_t n, bool ahead, std::unique_ptr<unsigned char[]>* previous) {
  if (n <= m_lngCapacity) return true;
  std::int64_t capacity = -1;
  // Growth ahead asks for one and a half times the capacity unless n is larger. For example,
  // capacity 4096 and n = 4100 give 6144. The LONG_MAX / 3 bound keeps that sum from overflowing;
  // otherwise n is rounded exactly.
  if (ahead && m_lngCapacity > 0 && m_lngCapacity < LONG_MAX / 3) {
    std::int64_t const wanted = m_lngCapacity + m_lngCapacity / 2;
    capacity = ComputeFullSize(n > wanted ? n : wanted);
  }
  if (capacity < 0) capacity = ComputeFullSize(n);
  if (capacity < 0) return false;
  std::unique_ptr<unsigned char[]> grown(new (std::nothrow) unsigned char[capacity]);
  if (!grown) return false;
  // Only the live bytes are copied, and the rest of the new buffer is uninitialized, so SetSize
  // zeroes what it exposes.
  if (m_lngSize > 0) std::memcpy(grown.get(), m_udtBuffer.get(), m_lngSize);
  std::swap(m_udtBuffer, grown);
  // Without a previous slot, grown now holds the old buffer and frees it on return.
  if (previous != nullptr) *previous = std::move(grown);
  m_lngCapacity = capacity;
  return true;
}

void XMemoryStream::Reserve(std::int64_t n) {
  if (n < m_lngCapacity) return;
  if (!Grow(n, false)) m_ustrError = UniString("Could not Reserve more memory for Memory Stream.", 1, -1);
}

bool XMemoryStream::SetSize(std::int64_t size, int origin) {
  ClearTexts();
  // The raw argument is compared with the size before the origin is applied.
  if (size == m_lngSize) {
    SetWarning("New Size equals Old Size");
    return true;
  }
  std::int64_t newSize = m_lngSize;
  switch (origin) {
    case kStreamFromStart:
      newSize = size <= 0 ? 0 : size;
      break;
    case kStreamFromEnd: {
      // The sign is ignored: a size of 3 or -3 both shrink a 10-byte stream to 7, and a magnitude
      // at or above the size gives 0.
      unsigned long const magnitude = Magnitude(size);
      newSize = magnitude < static_cast<unsigned long>(m_lngSize) ? m_lngSize - static_cast<std::int64_t>(magnitude) : 0;
      break;
    }
    case kStreamFromCurrent: {
      std::int64_t target;
      // An overflow upward fails; an overflow downward clamps to 0.
      if (__builtin_add_overflow(m_lngPosition, size, &target)) {
        if (size > 0) {
          SetError(kResizeFailed);
          return false;
        }
        target = 0;
      }
      newSize = target <= 0 ? 0 : target;
      break;
    }
    // An unknown origin keeps the current size, so Grow does nothing and the call answers true.
    default:
      break;
  }
  if (!Grow(newSize, false)) {
    SetError(kResizeFailed);
    return false;
  }
  // Bytes that the new size exposes read as zero, never as stale or undefined data.
  if (newSize > m_lngSize) std::memset(m_udtBuffer.get() + m_lngSize, 0, newSize - m_lngSize);
  m_lngSize = newSize;
  // SetPos (the base rule) clears the texts again, which loses nothing on this path.
  if (m_lngSize < m_lngPosition) SetPos(m_lngSize, kStreamFromStart);
  return true;
}

std::int64_t XMemoryStream::CopyOut(unsigned char* dest, std::int64_t count, bool advance) {
  ClearTexts();
  if (dest == nullptr) {
    SetError("Output Buffer is NULL!");
    return 0;
  }
  if (count <= 0) {
    SetWarning("Nothing to Read");
    return 0;
  }
  if (!m_udtBuffer) {
    SetWarning("No Buffer to Read");
    return 0;
  }
  // This is 0 when the position is at the end, and the call then answers 0 without a warning.
  std::int64_t const available = m_lngSize - m_lngPosition;
  std::int64_t const copied = count < available ? count : available;
  if (copied <= 0) return 0;
  std::memcpy(dest, m_udtBuffer.get() + m_lngPosition, copied);
  if (advance) m_lngPosition += copied;
  return copied;
}

std::int64_t XMemoryStream::ReadBytes(unsigned char* dest, std::int64_t count) { return CopyOut(dest, count, true); }

std::int64_t XMemoryStream::PeekBytes(unsigned char* dest, std::int64_t count) { return CopyOut(dest, count, false); }

std::int64_t XMemoryStream::WriteBytes(unsigned char const* src, std::int64_t count) {
  ClearTexts();
  if (src == nullptr) {
    SetError("Input Buffer is NULL!");
    return 0;
  }
  if (count <= 0) {
    SetWarning("Nothing to Write");
    return 0;
  }
  std::int64_t end;
  std::unique_ptr<unsigned char[]> previous;  // keeps a source inside the old buffer readable
  // The position is always within 0..size, so a write either overwrites or extends with no gap.
  // For example, size 10, position 8 and count 5 give end 13 and size 13.
  if (__builtin_add_overflow(m_lngPosition, count, &end) || !Grow(end, true, &previous)) {
    SetError(kResizeFailed);
    return 0;
  }
  // memmove because, without growth, the source may overlap the destination in the same buffer.
  std::memmove(m_udtBuffer.get() + m_lngPosition, src, count);
  m_lngPosition = end;
  if (m_lngSize < end) m_lngSize = end;
  return count;
}

std::int64_t XMemoryStream::Find(unsigned char const* bytes, std::int64_t length, bool anyOfSet, std::int64_t start,
                         std::int64_t occurrence) {
  ClearTexts();
  if (bytes == nullptr || length <= 0) {
    SetError("Find Buffer is NULL or has Zero Length!");
    return -1;
  }
  if (!m_udtBuffer || m_lngSize == 0) {
    SetWarning("No Buffer to Search");
    return -1;
  }
  if (start < 0) start = 0;
  // Clamps into 0..size-1, so a backward search from past the end starts at the last byte.
  if (start >= m_lngSize) start = m_lngSize - 1;
  if (occurrence == 0) {
    SetWarning("Occurrence 0 does not exist");
    return -1;
  }
  bool const forward = occurrence > 0;
  // Occurrence -2, for example, counts backward from start and answers the second match.
  unsigned long remaining = Magnitude(occurrence);
  unsigned char const* const data = m_udtBuffer.get();

  if (anyOfSet) {
    bool inSet[256] = {};
    // Each stream byte that is in the set counts as one match.
    for (std::int64_t i = 0; i < length; ++i) inSet[bytes[i]] = true;
    for (std::int64_t p = start; p >= 0 && p < m_lngSize; p += forward ? 1 : -1)
      if (inSet[data[p]] && --remaining == 0) return p;
    return -1;
  }

  if (length > m_lngSize) {
    SetWarning("Length of Find was greater than Length of Bytes");
    return -1;
  }
  std::int64_t const last = m_lngSize - length;
  // last is the final place a whole match can start. For example, size 10 and length 3 give 7, so
  // start 9 becomes 7.
  std::int64_t p = start < last ? start : last;
  if (forward) {
    // Matches may overlap: after each one the search goes on one byte further.
    while (p <= last) {
      unsigned char const* hit = FindBytes(data + p, m_lngSize - p, bytes, length);
      if (hit == nullptr) return -1;
      p = hit - data;
      if (--remaining == 0) return p;
      ++p;
    }
  } else {
    // Each place down to 0 is compared in full, with the first byte tested first to skip most
    // memcmp calls.
    for (; p >= 0; --p)
      if (data[p] == bytes[0] && std::memcmp(data + p, bytes, length) == 0 && --remaining == 0)
        return p;
  }
  return -1;
}

std::int64_t XMemoryStream::Insert(unsigned char const* bytes, std::int64_t length, std::int64_t position,
                           std::int64_t replaceLength) {
  ClearTexts();
  if (bytes == nullptr || length <= 0) {
    SetError("Data Buffer is NULL or has Zero Length!");
    return 0;
  }
  // -1 (or any position outside the bytes) appends.
  if (position < 0 || position > m_lngSize) position = m_lngSize;
  if (replaceLength < 0) replaceLength = 0;
  // Clipped to the bytes after the position. For example, size 10, position 8 and replaceLength 5
  // give 2.
  if (replaceLength > m_lngSize - position) replaceLength = m_lngSize - position;

  std::int64_t newSize;
  // For example, size 10, replaceLength 2 and length 4 give 12.
  if (__builtin_add_overflow(m_lngSize - replaceLength, length, &newSize)) {
    SetError(kResizeFailed);
    return 0;
  }
  // Moving the tail may overwrite data that lies inside this stream: copy it first.
  std::unique_ptr<unsigned char[]> copy;
  if (IsOwnBuffer(bytes)) {
    copy.reset(new (std::nothrow) unsigned char[length]);
    if (!copy) {
      SetError("Could not allocate memory for buffer to move existing data out of the way.");
      return 0;
    }
    std::memcpy(copy.get(), bytes, length);
    bytes = copy.get();
  }
  // The old buffer is freed here, which is why an own-buffer source was copied above.
  if (!Grow(newSize, true)) {
    SetError(kResizeFailed);
    return 0;
  }
  unsigned char* const data = m_udtBuffer.get();
  std::int64_t const tail = position + replaceLength;
  // The tail moves to where the inserted bytes will end; this is skipped for an overwrite of equal
  // length or when nothing follows.
  if (length != replaceLength && tail < m_lngSize)
    std::memmove(data + position + length, data + tail, m_lngSize - tail);
  std::memcpy(data + position, bytes, length);
  m_lngSize = newSize;
  // The position is left just after the inserted bytes.
  m_lngPosition = position + length;
  return length;
}

bool XMemoryStream::Match(unsigned char const* bytes, std::int64_t length) {
  ClearTexts();
  // The whole stream is compared, so length must equal its size; an empty stream matches length 0
  // even with null bytes.
  if (length != m_lngSize) {
    SetError("Match Buffer Length does not match.");
    return false;
  }
  if (m_lngSize == 0) return true;
  if (bytes == nullptr) {
    SetError("Match Buffer is NULL or has Zero Length!");
    return false;
  }
  if (!m_udtBuffer) {
    SetWarning("No Buffer to Match");
    return false;
  }
  return std::memcmp(m_udtBuffer.get(), bytes, length) == 0;
}

std::int64_t XMemoryStream::Remove(std::int64_t position, std::int64_t length) {
  ClearTexts();
  if (length == 0) {
    SetWarning("Remove Length was Zero");
    return 0;
  }
  if (!m_udtBuffer) {
    SetWarning("Buffer is empty");
    return 0;
  }
  std::int64_t first;
  std::int64_t count;
  if (length > 0) {
    // From the position on; past the end the stream is cut at the position.
    if (position < 0) position = 0;
    // A position at or past the end removes nothing and answers 0 without a warning.
    if (position >= m_lngSize) return 0;
    first = position;
    // For example, size 10, position 7 and length 5 remove 3 bytes.
    count = length < m_lngSize - position ? length : m_lngSize - position;
  } else {
    // The bytes that end at the position, the position included.
    if (position >= m_lngSize) position = m_lngSize - 1;
    if (position < 0) return 0;
    std::int64_t const upTo = position + 1;
    // For example, position 4 with length -2 gives first 3 and count 2, removing bytes 3 and 4;
    // length -9 gives first 0 and count 5.
    first = length <= -upTo ? 0 : upTo + length;
    count = upTo - first;
  }
  unsigned char* const data = m_udtBuffer.get();
  std::memmove(data + first, data + first + count, m_lngSize - first - count);
  m_lngSize -= count;
  // Only a position past the new end moves; removing bytes before it does not shift it.
  if (m_lngPosition > m_lngSize) m_lngPosition = m_lngSize;
  return count;
}

void XMemoryStream::Replace(unsigned char const* find, std::int64_t findLength,
                            unsigned char const* replacement, std::int64_t replacementLength) {
  ClearTexts();
  if (find == nullptr || findLength <= 0) {
    SetError("Find Buffer is NULL or has Zero Length!");
    return;
  }
  if (!m_udtBuffer || m_lngSize == 0) {
    SetWarning("No Buffer to Search");
    return;
  }
  // The stream only keeps or gains length here; a shorter replacement is refused
  // and said so, rather than ignored in silence.
  if (replacementLength < findLength) {
    SetError("Replace Buffer is shorter than Find Buffer!");
    return;
  }
  if (replacement == nullptr) {
    SetError("Replace Buffer is NULL!");
    return;
  }
  if (m_lngSize < findLength) return;

  // Every match, left to right, without overlaps: a match is searched for
  // afresh after a partial one, so 'aab' is found in 'aaab'.
  unsigned char const* const data = m_udtBuffer.get();
  auto nextMatch = [&](std::int64_t from) -> std::int64_t {
    if (from > m_lngSize - findLength) return -1;
    unsigned char const* hit = FindBytes(data + from, m_lngSize - from, find, findLength);
    return hit == nullptr ? -1 : hit - data;
  };
  std::int64_t matches = 0;
  // The first pass counts the matches so that the new size is known before allocating; the second
  // pass below finds the same places, because nothing changes in between.
  for (std::int64_t at = nextMatch(0); at >= 0; at = nextMatch(at + findLength)) ++matches;
  if (matches == 0) return;

  std::int64_t growth;
  std::int64_t newSize;
  if (__builtin_mul_overflow(replacementLength - findLength, matches, &growth) ||
      __builtin_add_overflow(m_lngSize, growth, &newSize)) {
    SetError(kResizeFailed);
    return;
  }
  // An existing capacity that already holds the result is kept. For example, capacity 2048 with
  // newSize 1500 stays 2048.
  std::int64_t capacity = newSize > m_lngCapacity ? ComputeFullSize(newSize) : m_lngCapacity;
  std::unique_ptr<unsigned char[]> result;
  if (capacity > 0) result.reset(new (std::nothrow) unsigned char[capacity]);
  if (!result) {
    SetError("Could not allocate memory for moving data as it's replaced.");
    return;
  }
  // The old buffer stays until the end, so find and replacement may lie in it.
  unsigned char* out = result.get();
  std::int64_t copied = 0;
  // Each match copies the bytes since the previous match and then the replacement; copied marks
  // the first old byte not yet taken. For example, 'abab' with 'b' replaced by 'xy' becomes
  // 'axyaxy', size 6.
  for (std::int64_t at = nextMatch(0); at >= 0; at = nextMatch(at + findLength)) {
    std::memcpy(out, data + copied, at - copied);
    out += at - copied;
    std::memcpy(out, replacement, replacementLength);
    out += replacementLength;
    copied = at + findLength;
  }
  std::memcpy(out, data + copied, m_lngSize - copied);
  // The old buffer is freed only now, after the last read of find and replacement.
  m_udtBuffer = std::move(result);
  m_lngCapacity = capacity;
  m_lngSize = newSize;
}
