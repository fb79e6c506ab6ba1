// XFileStream: the XStream over the contents of one file.
//
// A stream is attached to a file in one of three modes (0 read, 1 write,
// 2 read-write), optionally with a block buffer. The file's contents are its
// data fork, named "XFSDataFork"; this build has no other forks, so
// "XFSResFork" and named forks cannot be opened.
//
// The buffered layer (this folder) keeps one block of the file in memory:
// - write mode gathers written bytes and writes them in one piece when the
//   buffer would overflow, the position is set, the size is changed, the
//   stream is flushed, re-attached, detached or destroyed;
// - read and read-write modes hold the block around the position; reads and
//   peeks inside it are served from memory, read-write writes change it and
//   mark it dirty until it is written back.
// The fork access (the unbuffered primitives, acting at the fork's mark, and
// opening and closing) is the platform's, in posix/ on this build.
//
// The stream's position is the logical position; the fork's mark may differ
// while a buffer is in use. Failures set the error text and answer 0, false or
// -1; conditions that are not failures go to the warning text.
#pragma once

#include <cstdint>

#include <memory>
#include <string>

#include "core/UniString.h"
#include "files/XFileSpec.h"
#include "files/XStream.h"

enum enumFileStreamMode {
  fmRead = 0,
  fmWrite = 1,
  fmReadWrite = 2,
};

class XFileStream : public XStream {
 public:
  // A stream that is not attached. A bufferSize above 0 asks for a block
  // buffer of that size (callers use 16384); when it cannot be had, the
  // stream works unbuffered.
  explicit XFileStream(std::int64_t bufferSize = 0);
  // Writes what waits in the buffer and closes the file; failures are lost
  // here, so callers that must know use Detach.
  ~XFileStream() override;

  // Attaches the stream to a fork of the file (after writing what waits and
  // closing the file attached before). A missing file fails in read mode with
  // "File does not exist." and is created in the other modes. An unknown mode
  // creates nothing and fails with the parameter error.
  bool AttachToFile(XFileSpec file, int mode, UniString fork);
  // The same file and mode, another fork.
  bool SwitchForks(UniString fork);
  // Writes the bytes waiting in the buffer (write mode) or the dirty block
  // (read-write mode) to the file.
  void FlushWriteBuffer();
  // Writes what waits, makes the file's contents durable when sync is set, and
  // closes the file. Answers false, with the reason in the error text, when
  // any of these fails. The stream is unattached afterwards in every case.
  bool Detach(bool sync);
  // For files in shared folders (the logs): the next attach opens the file
  // without following a symbolic link and accepts only a regular file owned
  // by the current user.
  void SetOwnFilesOnly(bool ownOnly) { m_bolOwnFilesOnly = ownOnly; }
  // For files named by a user (imports): the next attach opens the file
  // without waiting for a writer or a device, and accepts only a regular file,
  // so that a FIFO or a device is refused at once instead of hanging or
  // reading without end. Symbolic links are followed as usual.
  void SetRegularFilesOnly(bool regularOnly) { m_bolRegularFilesOnly = regularOnly; }

  bool IsAttached() const { return m_bolAttached; }
  std::int64_t BufferSize() const { return m_lngBufferSize; }

  bool SetSize(std::int64_t size, int origin) override;
  bool SetPos(std::int64_t offset, int origin) override;
  std::int64_t ReadBytes(unsigned char* dest, std::int64_t count) override;
  std::int64_t PeekBytes(unsigned char* dest, std::int64_t count) override;
  std::int64_t WriteBytes(unsigned char const* src, std::int64_t count) override;
  std::int64_t Find(unsigned char const* bytes, std::int64_t length, bool anyOfSet, std::int64_t start,
            std::int64_t occurrence) override;
  // Overwrites in place only: length bytes at the position (-1 or past the
  // end: the end), in read-write mode, when replaceLength equals length;
  // otherwise nothing happens and the answer is 0.
  std::int64_t Insert(unsigned char const* bytes, std::int64_t length, std::int64_t position,
              std::int64_t replaceLength) override;
  // Match, Remove and Replace answer as the base stream does.

  // Unbuffered primitives at the fork's mark. They set the error text on
  // failure and leave it as it is otherwise.
  std::int64_t InternalGetFileSize();
  std::int64_t InternalGetFilePos();
  bool InternalSetFilePos(std::int64_t offset, int origin);
  // Reads min(count, size - mark) bytes; "Already at end of file." when the
  // mark is at or past the end.
  bool StartRead(const unsigned char* dest);
  std::int64_t InternalReadBytes(unsigned char* dest, std::int64_t count);
  // Answers the bytes written (fewer than count only after a failure).
  std::int64_t InternalWriteBytes(unsigned char const* src, std::int64_t count);

 private:
  // ----- fork access (platform)
  // Opens the fork of the attached file in the mode and reads its size.
  bool OpenFork(const UniString& fork);
  // Closes the fork; answers false with the error text set when closing
  // reports a failure. The fork is released in every case.
  bool CloseFork();
  bool SyncFork();
  bool InternalSetForkSize(std::int64_t size);
  // "Not attached to any file." / "File Fork is not open!".
  bool CheckFork();
  // The checks before a read or a write at the fork's mark, alike on every
  // platform: the bytes a read takes, min(count, size - mark), 0 when it takes
  // none (the error set when the fork, the mode or the end refuses); whether a
  // write of count bytes may go ahead.
  std::int64_t ReadableCount(std::int64_t count);
  bool MayWrite(std::int64_t count);

  // ----- buffered layer
  // Back to the unattached state (the fork must be closed).
  void Reset();
  // Writes the waiting bytes or the dirty block without clearing the texts.
  bool FlushBuffered();
  // Makes the block start at `start` and holds the file's bytes from there
  // (none at the end of the file). False, with an empty block at the
  // position, when reading fails.
  bool LoadBlock(std::int64_t start);
  // An empty block at the position.
  void EmptyBlockAtPosition();
  // Reads bytes at an offset without moving the fork's mark.
  std::int64_t ReadAt(std::int64_t offset, unsigned char* dest, std::int64_t count);
  // The target of SetPos for an offset and origin, kept within 0..size.
  std::int64_t Target(std::int64_t offset, int origin) const;
  std::int64_t FindAnyOf(unsigned char const* bytes, std::int64_t length, std::int64_t start, bool forward, unsigned long wanted);
  std::int64_t FindSequence(unsigned char const* bytes, std::int64_t length, std::int64_t start, bool forward, unsigned long wanted);

  std::intptr_t m_intFork = -1;  // the open file (descriptor or handle); -1: none
  std::string m_strNativePath;  // the path it was opened at (for the system calls)
  std::int64_t m_lngMark = 0;           // the fork's mark
  XFileSpec m_udtFile;
  int m_intMode = fmRead;
  bool m_bolAttached = false;
  bool m_bolDirty = false;
  bool m_bolOwnFilesOnly = false;
  bool m_bolRegularFilesOnly = false;
  std::unique_ptr<unsigned char[]> m_udtBuffer;
  std::int64_t m_lngBufferSize = 0;
  std::int64_t m_lngBlockStart = 0;
  std::int64_t m_lngBlockEnd = 0;
  // Read and read-write modes: the position's offset within the block; write
  // mode: the number of bytes waiting in the buffer.
  std::int64_t m_lngOffsetInBlock = 0;
  std::int64_t m_lngBytesInBlock = 0;
};
