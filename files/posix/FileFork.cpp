// The fork access of XFileStream on this build: a file's contents are its one
// fork, reached through a descriptor; the mark is kept here and every read
// and write names its offset.
#include <cstdint>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/XFileStream.h"
#include "files/posix/FileCalls.h"
#include "files/posix/FilePlatform.h"
#include "files/posix/PosixPath.h"

namespace {

constexpr long kFileNotFound = -43;
constexpr long kPermissionError = -54;
constexpr long kParamErr = -50;

UniString CodeText(long code) { return XFileSpec::GetMacError(code); }

long LastErrorCode() { return FilePlatform::MacErrorFromErrno(errno); }

}  // namespace

bool XFileStream::CheckFork() {
  if (!m_bolAttached) {
    SetError("Not attached to any file.");
    return false;
  }
  if (m_intFork < 0) {
    SetError("File Fork is not open!");
    return false;
  }
  return true;
}

bool XFileStream::OpenFork(const UniString& fork) {
  FSRef ref;
  if (!m_udtFile.GetFSRef(&ref, true)) {
    SetError("Could not get an FSRef.");
    return false;
  }
  // Only the data fork exists: the resource fork and named forks are not found.
  if (fork != UniString("XFSDataFork")) {
    m_ustrError = UniString("Could not open file; MacError: ") + CodeText(kFileNotFound);
    return false;
  }
  int flags = O_CLOEXEC | O_NOCTTY;
  flags |= m_intMode == fmRead ? O_RDONLY : m_intMode == fmWrite ? O_WRONLY : O_RDWR;
  if (m_bolOwnFilesOnly) flags |= O_NOFOLLOW;
  if (m_bolRegularFilesOnly) flags |= O_NONBLOCK;
  const int fd = FileCalls::Open(ref.path, flags);
  if (fd < 0) {
    m_ustrError = UniString("Could not open file; MacError: ") + CodeText(LastErrorCode());
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    m_ustrError = UniString("Could not get File Size; MacError: ") + CodeText(LastErrorCode());
    FileCalls::Close(fd, ref.path);
    return false;
  }
  if (m_bolOwnFilesOnly && (!S_ISREG(st.st_mode) || st.st_uid != geteuid())) {
    // A file planted by someone else (or a device, a pipe) is not written to.
    m_ustrError = UniString("Could not open file; MacError: ") + CodeText(kPermissionError);
    FileCalls::Close(fd, ref.path);
    return false;
  }
  if (m_bolRegularFilesOnly) {
    if (!S_ISREG(st.st_mode)) {
      // A FIFO, a device or a socket has no contents of a known size.
      m_ustrError = UniString("Could not open file; MacError: ") + CodeText(kParamErr);
      FileCalls::Close(fd, ref.path);
      return false;
    }
    // A regular file reads the same with or without waiting; the flag goes
    // so that later reads behave as on any other stream.
    const int status = fcntl(fd, F_GETFL);
    if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  m_intFork = fd;
  m_strNativePath = ref.path;
  m_lngMark = 0;
  m_lngSize = static_cast<std::int64_t>(st.st_size);
  return true;
}

bool XFileStream::CloseFork() {
  if (m_intFork < 0) return true;
  const int fd = m_intFork;
  m_intFork = -1;
  if (FileCalls::Close(fd, m_strNativePath) != 0) {
    m_ustrError = UniString("Could not close file; MacError: ") + CodeText(LastErrorCode());
    return false;
  }
  return true;
}

bool XFileStream::SyncFork() {
  if (!CheckFork()) return false;
  if (FileCalls::Sync(m_intFork, m_strNativePath) != 0) {
    m_ustrError = UniString("Could not write to file; MacError: ") + CodeText(LastErrorCode());
    return false;
  }
  return true;
}

bool XFileStream::InternalSetForkSize(std::int64_t size) {
  if (!CheckFork()) return false;
  if (FileCalls::Truncate(m_intFork, static_cast<off_t>(size), m_strNativePath) != 0) {
    m_ustrError = UniString("Could not set File Size; MacError: ") + CodeText(LastErrorCode());
    return false;
  }
  return true;
}

std::int64_t XFileStream::InternalGetFileSize() {
  if (!CheckFork()) return 0;
  struct stat st;
  if (fstat(m_intFork, &st) != 0) {
    m_ustrError = UniString("Could not get File Size; MacError:") + CodeText(LastErrorCode());
    return 0;
  }
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t XFileStream::InternalReadBytes(unsigned char* dest, std::int64_t count) {
  count = ReadableCount(count);
  if (count <= 0) return 0;
  const ssize_t got = FileCalls::ReadAt(m_intFork, dest, static_cast<size_t>(count), m_lngMark, m_strNativePath);
  if (got < 0) {
    m_ustrError = UniString("Could not read from file; MacError: ") + CodeText(LastErrorCode());
    return 0;
  }
  m_lngMark += got;
  return static_cast<std::int64_t>(got);
}

std::int64_t XFileStream::InternalWriteBytes(unsigned char const* src, std::int64_t count) {
  if (!MayWrite(count)) return 0;
  const ssize_t put = FileCalls::WriteAt(m_intFork, src, static_cast<size_t>(count), m_lngMark, m_strNativePath);
  if (put < count) {
    m_ustrError = UniString("Could not write to file; MacError: ") + CodeText(LastErrorCode());
    if (put <= 0) return 0;
  }
  m_lngMark += put;
  return static_cast<std::int64_t>(put);
}
