// The buffered layer of XFileStream: attaching, the block buffer, positioning,
// reading, writing, sizing and searching. The fork access it stands on is the
// platform's (posix/FileFork.cpp).
#include <cstdint>
#include "files/XFileStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr char kNotAttached[] = "Not attached to any file.";
constexpr char kNoBytesLeft[] = "No bytes left to read";
// The windows through which Find reads the file are multiples of this.
constexpr std::int64_t kFindWindow = 16384;

// Takes the absolute value in unsigned arithmetic, so the most negative 64-bit value yields its
// magnitude without signed overflow where unsigned long is 64 bits wide; for example, -30 gives
// 30.
unsigned long Magnitude(std::int64_t value) {
  return value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
}

}  // namespace

// A buffer that is not positive in size, or that fails to allocate, leaves m_udtBuffer null. Every
// method checks that pointer and then goes straight to the fork, so the stream still works, only
// unbuffered. m_lngBufferSize is set only when the allocation succeeded.
XFileStream::XFileStream(std::int64_t bufferSize) {
  if (bufferSize > 0) {
    m_udtBuffer.reset(new (std::nothrow) unsigned char[bufferSize]);
    if (m_udtBuffer) m_lngBufferSize = bufferSize;
  }
}

// Flushing comes before closing, so that bytes still held in the block reach the fork while its
// descriptor is open.
XFileStream::~XFileStream() {
  // A destructor never throws: what cannot be written is lost, and the
  // descriptor is released before any error text is built.
  try {
    FlushBuffered();
  } catch (...) {
  }
  try {
    CloseFork();
  } catch (...) {
  }
}

// Returns the position, block and mode fields to the detached state. It keeps the allocated buffer
// and m_udtFile. Setting m_intFork to -1 only forgets the descriptor, so callers close the fork
// first.
void XFileStream::Reset() {
  m_intFork = -1;
  m_strNativePath.clear();
  m_lngMark = 0;
  m_intMode = fmRead;
  m_bolAttached = false;
  m_bolDirty = false;
  m_lngSize = 0;
  m_lngPosition = 0;
  m_lngBlockStart = m_lngBlockEnd = m_lngOffsetInBlock = m_lngBytesInBlock = 0;
}

// ------------------------------------------------------------------ attaching

bool XFileStream::AttachToFile(XFileSpec file, int mode, UniString fork) {
  // The old file is flushed and closed before Reset, because Reset discards the position and block
  // fields that FlushBuffered needs. The second ClearTexts drops any error left by that old file,
  // so it is not reported as this attach's failure.
  ClearTexts();
  FlushBuffered();
  CloseFork();
  Reset();
  ClearTexts();
  if (mode != fmRead && mode != fmWrite && mode != fmReadWrite) {
    // Checked before anything is made: an unknown mode opens nothing.
    m_ustrError = UniString("Could not open file; MacError: ") + XFileSpec::GetMacError(-50);
    return false;
  }
  // A missing file is an error in read mode. The write modes create it first.
  if (!file.XFileExists(UniString())) {
    if (mode == fmRead) {
      SetError("File does not exist.");
      return false;
    }
    if (!file.XCreateFile(UniString(), 0, 0, true)) {
      m_ustrError = UniString("Could not create file: ") + file.ErrorString();
      return false;
    }
  }
  m_udtFile = file;
  m_intMode = mode;
  if (!OpenFork(fork)) {
    Reset();
    return false;
  }
  m_bolAttached = true;
  // Write-only streams preload nothing, because in fmWrite the buffer holds only bytes waiting to
  // be written. Other modes load the first block, and if that fails the fork is closed and the
  // fields reset, so the stream is never left half attached.
  if (m_udtBuffer && mode != fmWrite && !LoadBlock(0)) {
    CloseFork();
    Reset();
    return false;
  }
  m_lngPosition = 0;
  m_lngOffsetInBlock = 0;
  return true;
}

// Keeps the file and mode but reopens another fork. Reset sets the mode to fmRead, so the mode is
// saved across it and restored. The new fork starts at position 0.
bool XFileStream::SwitchForks(UniString fork) {
  ClearTexts();
  if (!m_bolAttached) {
    SetError(kNotAttached);
    return false;
  }
  FlushBuffered();
  CloseFork();
  const int mode = m_intMode;
  Reset();
  ClearTexts();
  m_intMode = mode;
  if (!OpenFork(fork)) {
    Reset();
    return false;
  }
  m_bolAttached = true;
  if (m_udtBuffer && mode != fmWrite && !LoadBlock(0)) {
    CloseFork();
    Reset();
    return false;
  }
  return true;
}

// Returns true at once when nothing is attached. Otherwise it flushes, syncs only if asked and the
// flush worked, and then always closes the fork.
bool XFileStream::Detach(bool sync) {
  ClearTexts();
  if (!m_bolAttached) return true;
  bool ok = FlushBuffered();
  if (ok && sync) ok = SyncFork();
  // Close in every case; the first failure is the one reported.
  const UniString firstError = m_ustrError;
  // If the close fails after an earlier failure, the earlier error text is put back, since
  // CloseFork may have overwritten it.
  if (!CloseFork()) {
    if (ok) ok = false;
    else m_ustrError = firstError;
  }
  Reset();
  return ok;
}

// ------------------------------------------------------------------ the block

bool XFileStream::FlushBuffered() {
  // The buffer means different things by mode. In fmWrite it holds m_lngOffsetInBlock bytes that
  // end at m_lngPosition. In fmReadWrite it is a copy of the file from m_lngBlockStart, written
  // back only when dirty. In fmRead there is nothing to write.
  if (!m_bolAttached || !m_udtBuffer) return true;
  if (m_intMode == fmWrite) {
    const std::int64_t waiting = m_lngOffsetInBlock;
    if (waiting <= 0) return true;
    // The waiting bytes start this far before the logical position; for example, position 100 with
    // 30 waiting are written from offset 70.
    m_lngMark = m_lngPosition - waiting;
    const std::int64_t put = InternalWriteBytes(m_udtBuffer.get(), waiting);
    if (put < waiting) {
      // What could not be written stays waiting, so that nothing is dropped
      // silently; the error text says why.
      if (put > 0) std::memmove(m_udtBuffer.get(), m_udtBuffer.get() + put, waiting - put);
      // For example, with 30 waiting and 10 written, the remaining 20 move to offset 0 and stay
      // counted as waiting.
      m_lngOffsetInBlock = waiting - (put > 0 ? put : 0);
      return false;
    }
    m_lngOffsetInBlock = 0;
    return true;
  }
  if (m_intMode == fmReadWrite && m_bolDirty) {
    m_lngMark = m_lngBlockStart;
    // The whole loaded block is written back at its start, not only the changed bytes. On a short
    // write m_bolDirty stays true, so a later flush tries again.
    if (InternalWriteBytes(m_udtBuffer.get(), m_lngBytesInBlock) < m_lngBytesInBlock) return false;
    m_bolDirty = false;
  }
  return true;
}

// The flush result is discarded here, so a failure shows only through the error text.
void XFileStream::FlushWriteBuffer() {
  ClearTexts();
  FlushBuffered();
}

// Makes a zero-length block at the current position. Any later SetPos then misses the block and
// loads afresh, so stale bytes are never served after a failed transfer.
void XFileStream::EmptyBlockAtPosition() {
  m_lngBlockStart = m_lngBlockEnd = m_lngPosition;
  m_lngBytesInBlock = m_lngOffsetInBlock = 0;
  m_bolDirty = false;
}

// Reads at most one buffer's worth and never past m_lngSize; for example, size 40000, buffer 16384
// and start 32768 read 7232 bytes. Failure is judged by the error text, not by a short count. A
// short read without an error simply gives a smaller block.
bool XFileStream::LoadBlock(std::int64_t start) {
  // At the end of the file there is nothing to read: the block is empty
  // there, and reading or writing on from it works as anywhere else.
  std::int64_t count = m_lngSize - start;
  if (count > m_lngBufferSize) count = m_lngBufferSize;
  std::int64_t got = 0;
  if (count > 0) {
    m_lngMark = start;
    got = InternalReadBytes(m_udtBuffer.get(), count);
    if (m_ustrError.IsNotEmpty()) {
      EmptyBlockAtPosition();
      return false;
    }
  }
  m_lngBlockStart = start;
  m_lngBytesInBlock = got;
  m_lngBlockEnd = start + got;
  m_lngOffsetInBlock = 0;
  m_bolDirty = false;
  return true;
}

// Reads at an absolute offset for peeking and Find. It saves and then restores m_lngMark, even
// when the read fails, so the stream's own mark is left unchanged.
std::int64_t XFileStream::ReadAt(std::int64_t offset, unsigned char* dest, std::int64_t count) {
  const std::int64_t mark = m_lngMark;
  m_lngMark = offset;
  const std::int64_t got = InternalReadBytes(dest, count);
  m_lngMark = mark;
  return got;
}

// ------------------------------------------------------------------ positioning

// The mark within the open fork: the same on every system, clamped to the
// fork's size; only CheckFork asks the system.
std::int64_t XFileStream::InternalGetFilePos() {
  if (!CheckFork()) return 0;
  return m_lngMark;
}

// Moves only m_lngMark, clamped to [0, m_lngSize]. From the end, the sign of offset is ignored:
// with size 100, both -30 and 30 give 70. An unknown origin leaves the mark as it was and still
// returns true.
bool XFileStream::InternalSetFilePos(std::int64_t offset, int origin) {
  if (!CheckFork()) return false;
  switch (origin) {
    case kStreamFromStart:
      m_lngMark = offset < 0 ? 0 : offset > m_lngSize ? m_lngSize : offset;
      break;
    case kStreamFromEnd: {
      const std::uint64_t magnitude =
          offset < 0 ? 0ULL - static_cast<std::uint64_t>(offset) : static_cast<std::uint64_t>(offset);
      m_lngMark = magnitude > static_cast<std::uint64_t>(m_lngSize) ? 0
                                                                     : m_lngSize - static_cast<std::int64_t>(magnitude);
      break;
    }
    case kStreamFromCurrent: {
      std::int64_t target;
      // If the sum overflows, the target saturates toward the direction of offset, and the clamp
      // below then gives 0 or m_lngSize.
      if (__builtin_add_overflow(m_lngMark, offset, &target)) target = offset < 0 ? 0 : m_lngSize;
      m_lngMark = target < 0 ? 0 : target > m_lngSize ? m_lngSize : target;
      break;
    }
    default:
      break;
  }
  return true;
}

// Uses the same arithmetic as InternalSetFilePos but counts from the logical position and changes
// nothing. From the end, an offset whose magnitude is not below the size gives 0; for example,
// size 100 and offset 100 give 0.
std::int64_t XFileStream::Target(std::int64_t offset, int origin) const {
  switch (origin) {
    case kStreamFromStart:
      return offset < 0 ? 0 : std::min(offset, m_lngSize);
    case kStreamFromEnd: {
      const unsigned long magnitude = Magnitude(offset);
      return magnitude < static_cast<unsigned long>(m_lngSize) ? m_lngSize - static_cast<std::int64_t>(magnitude) : 0;
    }
    case kStreamFromCurrent: {
      std::int64_t target;
      if (__builtin_add_overflow(m_lngPosition, offset, &target)) target = offset < 0 ? 0 : m_lngSize;
      return target < 0 ? 0 : std::min(target, m_lngSize);
    }
    default:
      return m_lngPosition;
  }
}

bool XFileStream::SetPos(std::int64_t offset, int origin) {
  ClearTexts();
  if (!m_bolAttached) {
    SetError(kNotAttached);
    return false;
  }
  // Without a usable block, pending bytes are written at the old position first. The seek then
  // goes through the mark, and the error text decides success, since InternalGetFilePos returns 0
  // on failure.
  if (m_intMode == fmWrite || !m_udtBuffer) {
    if (!FlushBuffered()) return false;
    m_lngMark = m_lngPosition;
    if (!InternalSetFilePos(offset, origin)) return false;
    m_lngPosition = InternalGetFilePos();
    return m_ustrError.IsEmpty();
  }
  const std::int64_t target = Target(offset, origin);
  // The block is half-open, so a target equal to m_lngBlockEnd counts as outside it and causes a
  // reload.
  if (target >= m_lngBlockStart && target < m_lngBlockEnd) {
    m_lngPosition = target;
    m_lngOffsetInBlock = target - m_lngBlockStart;
    return true;
  }
  if (!FlushBuffered()) return false;
  // Blocks are aligned to the buffer size; for example, with a buffer of 4096, target 10000 loads
  // the block at 8192 with an in-block offset of 1808.
  if (!LoadBlock(target - target % m_lngBufferSize)) return false;
  m_lngPosition = target;
  m_lngOffsetInBlock = target - m_lngBlockStart;
  return true;
}

// ------------------------------------------------------------------ reading

// The checks every read and peek makes first; false (with the error text set)
// when nothing may be read.
bool XFileStream::StartRead(const unsigned char* dest) {
  ClearTexts();
  if (dest == nullptr) {
    SetError("Output Buffer is NULL!");
    return false;
  }
  if (!m_bolAttached) {
    SetError(kNotAttached);
    return false;
  }
  if (m_intMode == fmWrite) {
    SetError("File is not in Read or Read/Write Mode.");
    return false;
  }
  return true;
}

std::int64_t XFileStream::ReadBytes(unsigned char* dest, std::int64_t count) {
  if (!StartRead(dest)) return 0;
  if (count <= 0) return 0;
  // The request is clamped to the bytes left before the end, so the paths below never read past
  // m_lngSize.
  count = std::min(count, m_lngSize - m_lngPosition);

  if (!m_udtBuffer) {
    if (count <= 0) return 0;
    m_lngMark = m_lngPosition;
    const std::int64_t got = InternalReadBytes(dest, count);
    m_lngPosition += got;
    return got;
  }

  // From the block.
  const std::int64_t inBlock = m_lngBlockEnd - m_lngPosition;
  // The comparison is strict, so a request that exactly empties the block goes on below, which
  // loads the next block ahead with nothing left to copy.
  if (count < inBlock) {
    std::memcpy(dest, m_udtBuffer.get() + m_lngOffsetInBlock, count);
    m_lngPosition += count;
    m_lngOffsetInBlock += count;
    return count;
  }
  std::int64_t done = inBlock > 0 ? inBlock : 0;
  if (done > 0) std::memcpy(dest, m_udtBuffer.get() + m_lngOffsetInBlock, done);
  m_lngPosition += done;
  m_lngOffsetInBlock += done;
  // This warning is set whenever this path reaches the end of the file, even when every requested
  // byte was delivered.
  if (m_lngPosition >= m_lngSize) {
    SetWarning(kNoBytesLeft);
    return done;
  }
  // The block is about to be replaced by LoadBlock, so a dirty one is written back first, or its
  // changes would be lost.
  if (!FlushBuffered()) return done;

  // Whole blocks straight into dest, then the next block for the rest.
  const std::int64_t rest = count - done;
  // For example, with a buffer of 4096 and 10000 bytes still wanted, 8192 bytes are read straight
  // into dest and 1808 come from the freshly loaded block.
  const std::int64_t direct = rest - rest % m_lngBufferSize;
  if (direct > 0) {
    m_lngMark = m_lngPosition;
    const std::int64_t got = InternalReadBytes(dest + done, direct);
    done += got;
    m_lngPosition += got;
    // After a short direct read the position stops where the bytes ran out, and an empty block
    // there forces a reload on the next access.
    if (got < direct) {
      EmptyBlockAtPosition();
      return done;
    }
  }
  if (!LoadBlock(m_lngPosition)) return done;
  // The count is clamped to the bytes the new block actually holds, in case it loaded fewer than
  // asked.
  const std::int64_t last = std::min(rest - direct, m_lngBytesInBlock);
  if (last > 0) std::memcpy(dest + done, m_udtBuffer.get(), last);
  done += last;
  m_lngPosition += last;
  m_lngOffsetInBlock = last;
  return done;
}

// Does the same as ReadBytes but moves neither the position nor the block. That is why a request
// equal to the bytes left in the block is served from it with <=.
std::int64_t XFileStream::PeekBytes(unsigned char* dest, std::int64_t count) {
  if (!StartRead(dest)) return 0;
  if (count <= 0) return 0;
  count = std::min(count, m_lngSize - m_lngPosition);

  if (!m_udtBuffer) return count > 0 ? ReadAt(m_lngPosition, dest, count) : 0;

  const std::int64_t inBlock = m_lngBlockEnd - m_lngPosition;
  if (count <= inBlock) {
    std::memcpy(dest, m_udtBuffer.get() + m_lngOffsetInBlock, count);
    return count;
  }
  const std::int64_t done = inBlock > 0 ? inBlock : 0;
  if (done > 0) std::memcpy(dest, m_udtBuffer.get() + m_lngOffsetInBlock, done);
  if (m_lngPosition + done >= m_lngSize) {
    SetWarning(kNoBytesLeft);
    return done;
  }
  // The bytes after the block are the file's own (only the block can be dirty).
  return done + ReadAt(m_lngBlockEnd, dest + done, count - done);
}

// ------------------------------------------------------------------ writing

std::int64_t XFileStream::WriteBytes(unsigned char const* src, std::int64_t count) {
  ClearTexts();
  if (src == nullptr) {
    SetError("Input Buffer is NULL!");
    return 0;
  }
  if (!m_bolAttached) {
    SetError(kNotAttached);
    return 0;
  }
  if (count <= 0) return 0;
  if (m_intMode == fmRead) {
    SetError("File is not in Write or Read/Write Mode.");
    return 0;
  }
  // Advances the logical position and grows the recorded size when a write extends past the
  // current end.
  auto advance = [this](std::int64_t bytes) {
    m_lngPosition += bytes;
    if (m_lngPosition > m_lngSize) m_lngSize = m_lngPosition;
  };

  if (!m_udtBuffer) {
    m_lngMark = m_lngPosition;
    const std::int64_t put = InternalWriteBytes(src, count);
    advance(put);
    return put;
  }

  unsigned char* const buffer = m_udtBuffer.get();
  if (m_intMode == fmWrite) {
    // For example, with a buffer of 4096, an offset of 3000 and 2000 new bytes, the 3000 are
    // flushed and the 2000 are copied in at offset 0. A request larger than the buffer bypasses it
    // after the flush.
    if (m_lngOffsetInBlock + count > m_lngBufferSize) {
      // If the flush fails, none of src is taken and 0 is returned.
      if (!FlushBuffered()) return 0;
      if (count > m_lngBufferSize) {
        m_lngMark = m_lngPosition;
        const std::int64_t put = InternalWriteBytes(src, count);
        advance(put);
        return put;
      }
    }
    std::memcpy(buffer + m_lngOffsetInBlock, src, count);
    m_lngOffsetInBlock += count;
    advance(count);
    return count;
  }

  // Read-write: into the block, which becomes dirty.
  auto intoBlock = [&](unsigned char const* bytes, std::int64_t length) {
    std::memcpy(buffer + m_lngOffsetInBlock, bytes, length);
    m_lngOffsetInBlock += length;
    if (m_lngOffsetInBlock > m_lngBytesInBlock) m_lngBytesInBlock = m_lngOffsetInBlock;
    m_lngBlockEnd = m_lngBlockStart + m_lngBytesInBlock;
    m_bolDirty = true;
    advance(length);
  };
  if (m_lngOffsetInBlock + count <= m_lngBufferSize) {
    intoBlock(src, count);
    return count;
  }
  // Fill the block and write it back, write whole blocks straight to the
  // file so that 1 to a block's size of bytes remain, and put those at the
  // start of the next block.
  const std::int64_t first = m_lngBufferSize - m_lngOffsetInBlock;
  intoBlock(src, first);
  // If the write-back fails, the bytes already in the block still count as written.
  if (!FlushBuffered()) return first;
  const std::int64_t rest = count - first;
  const std::int64_t direct = rest > m_lngBufferSize ? ((rest - 1) / m_lngBufferSize) * m_lngBufferSize : 0;
  if (direct > 0) {
    m_lngMark = m_lngPosition;
    const std::int64_t put = InternalWriteBytes(src + first, direct);
    advance(put);
    if (put < direct) {
      EmptyBlockAtPosition();
      return first + put;
    }
  }
  // When overwriting inside the file, the next block is loaded so that it holds the file's bytes
  // beyond the written part. At the end of the file an empty block is enough.
  if (m_lngPosition < m_lngSize) {
    if (!LoadBlock(m_lngPosition)) return first + direct;
  } else {
    EmptyBlockAtPosition();
  }
  intoBlock(src + first + direct, rest - direct);
  return count;
}

std::int64_t XFileStream::Insert(unsigned char const* bytes, std::int64_t length, std::int64_t position, std::int64_t replaceLength) {
  ClearTexts();
  if (bytes == nullptr || length <= 0) {
    SetError("Data Buffer is NULL or has Zero Length!");
    return 0;
  }
  if (!m_bolAttached) {
    SetError(kNotAttached);
    return 0;
  }
  if (m_intFork < 0) {
    SetError("File Fork is not open!");
    return 0;
  }
  if (m_intMode != fmReadWrite) {
    SetError("Can only Insert data in a File in Read/Write Mode.");
    return 0;
  }
  // A position outside the file appends at the end, and a negative replaceLength counts as 0.
  if (position < 0 || position > m_lngSize) position = m_lngSize;
  if (replaceLength < 0) replaceLength = 0;
  // Only a replacement of equal length goes on, as an overwrite at position through SetPos and
  // WriteBytes. Any other replaceLength returns 0 without setting an error text.
  if (replaceLength != length) return 0;
  if (!SetPos(position, kStreamFromStart)) return 0;
  return WriteBytes(bytes, length);
}

bool XFileStream::SetSize(std::int64_t size, int origin) {
  ClearTexts();
  if (!m_bolAttached) {
    SetError(kNotAttached);
    return false;
  }
  if (m_intFork < 0) {
    SetError("File Fork is not open!");
    return false;
  }
  if (m_intMode == fmRead) {
    SetError("Can only set the File size in Write or Read/Write Mode.");
    return false;
  }
  std::int64_t target;
  // From the end, the sign of size is ignored; for example, size 100 and -30 give 70. An unknown
  // origin changes nothing and returns true.
  switch (origin) {
    case kStreamFromStart:
      target = size < 0 ? 0 : size;
      break;
    case kStreamFromEnd: {
      const unsigned long magnitude = Magnitude(size);
      target = magnitude < static_cast<unsigned long>(m_lngSize) ? m_lngSize - static_cast<std::int64_t>(magnitude) : 0;
      break;
    }
    case kStreamFromCurrent:
      // Counted from the logical position, as for every other stream.
      if (__builtin_add_overflow(m_lngPosition, size, &target)) target = size < 0 ? 0 : LONG_MAX;
      if (target < 0) target = 0;
      break;
    default:
      return true;
  }
  if (target == m_lngSize) return true;
  // Bytes still in the buffer belong to the file before its size changes:
  // without this, emptying a file after buffered writes would leave them to
  // be written afterwards.
  if (!FlushBuffered()) return false;
  if (!InternalSetForkSize(target)) return false;
  // The size is read back from the fork, so m_lngSize follows what the fork reports rather than
  // the requested target.
  const std::int64_t actual = InternalGetFileSize();
  if (m_ustrError.IsNotEmpty()) return false;
  m_lngSize = actual;
  // A block reaching past a shrunken end is trimmed; for example, a block at 8192 with 4096 bytes
  // keeps 1808 when the size becomes 10000.
  if (m_udtBuffer && m_intMode == fmReadWrite && m_lngBlockEnd > m_lngSize) {
    m_lngBytesInBlock = m_lngSize > m_lngBlockStart ? m_lngSize - m_lngBlockStart : 0;
    m_lngBlockEnd = m_lngBlockStart + m_lngBytesInBlock;
  }
  // A position now past the end moves to the new end. In buffered mode this also reloads the
  // block.
  if (m_lngSize < m_lngPosition) return SetPos(m_lngSize, kStreamFromStart);
  return true;
}

// ------------------------------------------------------------------ searching

std::int64_t XFileStream::Find(unsigned char const* bytes, std::int64_t length, bool anyOfSet, std::int64_t start, std::int64_t occurrence) {
  ClearTexts();
  if (bytes == nullptr || length <= 0) {
    SetError("Find Buffer is NULL or has Zero Length!");
    return -1;
  }
  if (!m_bolAttached) {
    SetError(kNotAttached);
    return -1;
  }
  if (m_intFork < 0) {
    SetError("File Fork is not open!");
    return -1;
  }
  if (m_intMode == fmWrite) {
    SetError("Can only Find data in a File in Read or Read/Write Mode.");
    return -1;
  }
  if (m_lngSize == 0) {
    SetWarning("File is empty.");
    return -1;
  }
  // The sign of occurrence picks the direction and its magnitude the match wanted; for example, -2
  // finds the second match searching backward from start.
  if (occurrence == 0) {
    SetWarning("Occurrence 0 does not exist");
    return -1;
  }
  if (start < 0) start = 0;
  // start is clamped into [0, m_lngSize - 1], so every search begins at a byte of the file.
  if (start >= m_lngSize) start = m_lngSize - 1;
  // The search reads the file: a dirty block goes there first.
  if (!FlushBuffered()) return -1;
  const bool forward = occurrence > 0;
  if (anyOfSet) return FindAnyOf(bytes, length, start, forward, Magnitude(occurrence));
  // Only a sequence must fit in the file. A set of any length may still match single bytes.
  if (length > m_lngSize) {
    SetWarning("Length of Find was greater than Length of Bytes");
    return -1;
  }
  return FindSequence(bytes, length, start, forward, Magnitude(occurrence));
}

std::int64_t XFileStream::FindAnyOf(unsigned char const* bytes, std::int64_t length, std::int64_t start, bool forward,
                            unsigned long wanted) {
  // Marks each byte value that occurs in the set, so duplicate set bytes are harmless.
  bool inSet[256] = {};
  for (std::int64_t i = 0; i < length; ++i) inSet[bytes[i]] = true;
  std::unique_ptr<unsigned char[]> window(new (std::nothrow) unsigned char[kFindWindow]);
  if (!window) {
    SetError("Could not allocate memory for Temporary Buffer.");
    return -1;
  }
  std::int64_t p = start;
  while (p >= 0 && p < m_lngSize) {
    // The window holds [low, high), p at one of its ends.
    const std::int64_t low = forward ? p : std::max<std::int64_t>(0, p - kFindWindow + 1);
    const std::int64_t high = forward ? std::min(m_lngSize, p + kFindWindow) : p + 1;
    if (ReadAt(low, window.get(), high - low) != high - low) return -1;
    if (forward) {
      for (std::int64_t q = low; q < high; ++q)
        if (inSet[window[q - low]] && --wanted == 0) return q;
      p = high;
    } else {
      for (std::int64_t q = high - 1; q >= low; --q)
        if (inSet[window[q - low]] && --wanted == 0) return q;
      p = low - 1;
    }
  }
  return -1;
}

std::int64_t XFileStream::FindSequence(unsigned char const* bytes, std::int64_t length, std::int64_t start, bool forward,
                               unsigned long wanted) {
  // Two windows of the smallest multiple of 16384 that holds the sequence,
  // so that a match may straddle the first window's end.
  const std::int64_t single = ((length + kFindWindow - 1) / kFindWindow) * kFindWindow;
  const std::int64_t span = 2 * single;
  std::unique_ptr<unsigned char[]> window(new (std::nothrow) unsigned char[span]);
  if (!window) {
    SetError("Could not allocate memory for Temporary Buffer.");
    return -1;
  }
  const std::int64_t last = m_lngSize - length;  // the last candidate position
  // A start too close to the end is pulled back to the last candidate whose bytes fit; for
  // example, size 1000, length 10 and start 995 give 990.
  std::int64_t p = std::min(start, last);
  // Each pass tests the candidates whose bytes lie in [low, high); matches may overlap.
  while (p >= 0 && p <= last) {
    const std::int64_t low = forward ? p : std::max<std::int64_t>(0, p + length - span);
    const std::int64_t high = forward ? std::min(m_lngSize, p + span) : p + length;
    if (ReadAt(low, window.get(), high - low) != high - low) return -1;
    const unsigned char* data = window.get();
    if (forward) {
      for (std::int64_t q = low; q + length <= high; ++q)
        if (data[q - low] == bytes[0] && std::memcmp(data + (q - low), bytes, length) == 0 && --wanted == 0)
          return q;
      // The next window starts at the first candidate this one could not fully hold, so no
      // position is tested twice or skipped.
      p = high - length + 1;
    } else {
      for (std::int64_t q = p; q >= low; --q)
        if (data[q - low] == bytes[0] && std::memcmp(data + (q - low), bytes, length) == 0 && --wanted == 0)
          return q;
      // Candidate low - 1 ends inside the next window, whose high is low - 1 + length, so the
      // backward passes also meet without a gap.
      p = low - 1;
    }
  }
  return -1;
}

// Clamps count to the bytes between the mark and the end; for example, size 100, mark 90 and count
// 50 give 10. A mark at or past the end is an error.
std::int64_t XFileStream::ReadableCount(std::int64_t count) {
  if (!CheckFork()) return 0;
  if (m_intMode == fmWrite) {
    SetError("File is not in Read or Read/Write Mode.");
    return 0;
  }
  if (count <= 0) return 0;
  if (m_lngMark >= m_lngSize) {
    SetError("Already at end of file.");
    return 0;
  }
  return count > m_lngSize - m_lngMark ? m_lngSize - m_lngMark : count;
}

// A count of 0 or less returns false without setting an error text.
bool XFileStream::MayWrite(std::int64_t count) {
  if (!CheckFork()) return false;
  if (m_intMode == fmRead) {
    SetError("File is not in Write Mode.");
    return false;
  }
  return count > 0;
}
