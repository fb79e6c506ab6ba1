// The fork access of XFileStream on this build: a file's contents are its one
// fork, reached through a handle opened without sharing (no other program
// writes or deletes the file while the stream holds it); the mark is kept
// here and every read and write names its 64-bit offset.
#include <windows.h>

#include "files/XFileStream.h"
#include "files/win/FilePlatform.h"

namespace {

UniString WinErrorText(unsigned long code) { return UniString("; WinError: ") + XFileSpec::GetWinError(code); }

// The stream keeps the handle as an integer in m_intFork, where -1 marks no open fork; OpenFork
// stores a handle only after CreateFileW succeeded, so the stored value is never
// INVALID_HANDLE_VALUE.
HANDLE AsHandle(std::intptr_t fork) { return reinterpret_cast<HANDLE>(fork); }

std::wstring WidePath(const std::string& utf8) { return FilePlatform::ToWide(UniString(utf8.c_str())); }

// Turns the wide path into the byte string kept in m_strNativePath, which WidePath turns back into
// a wide path for each later Injected call.
std::string Utf8Path(const std::wstring& wide) {
  const UniString text = FilePlatform::FromWide(wide);
  const AnsiString bytes = text.GetAnsiString(1);
  return std::string(bytes.c_str(), static_cast<size_t>(bytes.Length()));
}

// Splits the 64-bit offset into the two halves OVERLAPPED takes: offset 0x100000005 gives Offset 5
// and OffsetHigh 1. Each read and write names its offset this way, so the handle's own file
// pointer never decides where data goes.
OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return where;
}

// The code of a failed call, taken at once (never 0).
unsigned long LastCode() {
  const DWORD code = GetLastError();
  // Callers treat 0 as success, so a failure that left no code still counts as one.
  return code != 0 ? code : ERROR_GEN_FAILURE;
}

}  // namespace

// The precondition of sync, resize and size: the stream is attached and a fork is open.
bool XFileStream::CheckFork() {
  if (!m_bolAttached) {
    SetError("Not attached to any file.");
    return false;
  }
  if (m_intFork == -1) {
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
  // Only the data fork exists: other forks are not found.
  if (fork != UniString("XFSDataFork")) {
    m_ustrError = UniString("Could not open file") + WinErrorText(ERROR_FILE_NOT_FOUND);
    return false;
  }
  const std::wstring path = FilePlatform::LongPath(ref.path);
  DWORD access = m_intMode == fmRead ? GENERIC_READ : m_intMode == fmWrite ? GENERIC_WRITE
                                                                           : GENERIC_READ | GENERIC_WRITE;
  // A file in a shared folder is opened as the entry itself, never through a
  // link or junction planted there.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (m_bolOwnFilesOnly ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE handle = INVALID_HANDLE_VALUE;
  // A nonzero code from Injected stands for the call's failure, and CreateFileW is then not made.
  unsigned long code = WinCalls::Injected(WinCalls::wcCreateFile, ref.path);
  if (code == 0) {
    handle = CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) code = LastCode();
  }
  if (code != 0) {
    m_ustrError = UniString("Could not open file") + WinErrorText(code);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  // The code is taken before CloseHandle, which could change the last error; the handle is closed
  // on every failure after it was opened.
  if (!GetFileInformationByHandle(handle, &info) || !GetFileSizeEx(handle, &size)) {
    code = LastCode();
    CloseHandle(handle);
    m_ustrError = UniString("Could not get File Size") + WinErrorText(code);
    return false;
  }
  const bool reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const bool regular = GetFileType(handle) == FILE_TYPE_DISK && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  // With m_bolOwnFilesOnly, a reparse point or anything but a disk file is refused; with
  // m_bolRegularFilesOnly, a folder or non-disk handle is refused. Both are reported as access
  // denied.
  if ((m_bolOwnFilesOnly && (reparse || !regular)) || (m_bolRegularFilesOnly && !regular)) {
    CloseHandle(handle);
    m_ustrError = UniString("Could not open file") + WinErrorText(ERROR_ACCESS_DENIED);
    return false;
  }
  // The stream's state changes only after every check passed, so a failed open leaves the fields
  // as they were.
  m_intFork = reinterpret_cast<std::intptr_t>(handle);
  m_strNativePath = Utf8Path(ref.path);
  m_lngMark = 0;
  m_lngSize = static_cast<std::int64_t>(size.QuadPart);
  return true;
}

bool XFileStream::CloseFork() {
  if (m_intFork == -1) return true;
  const HANDLE handle = AsHandle(m_intFork);
  // The fork is marked closed before CloseHandle, so a failed close still leaves no handle to
  // close a second time.
  m_intFork = -1;
  if (!CloseHandle(handle)) {
    m_ustrError = UniString("Could not close file") + WinErrorText(LastCode());
    return false;
  }
  return true;
}

bool XFileStream::SyncFork() {
  if (!CheckFork()) return false;
  unsigned long code = WinCalls::Injected(WinCalls::wcFlush, WidePath(m_strNativePath));
  if (code == 0 && !FlushFileBuffers(AsHandle(m_intFork))) code = LastCode();
  if (code != 0) {
    m_ustrError = UniString("Could not write to file") + WinErrorText(code);
    return false;
  }
  return true;
}

bool XFileStream::InternalSetForkSize(std::int64_t size) {
  if (!CheckFork()) return false;
  unsigned long code = WinCalls::Injected(WinCalls::wcSetEndOfFile, WidePath(m_strNativePath));
  if (code == 0) {
    LARGE_INTEGER end;
    end.QuadPart = size;
    // The handle's pointer moves only to mark the new end. Reads and writes name their offsets, so
    // m_lngMark is untouched.
    if (!SetFilePointerEx(AsHandle(m_intFork), end, nullptr, FILE_BEGIN) || !SetEndOfFile(AsHandle(m_intFork)))
      code = LastCode();
  }
  if (code != 0) {
    m_ustrError = UniString("Could not set File Size") + WinErrorText(code);
    return false;
  }
  return true;
}

std::int64_t XFileStream::InternalGetFileSize() {
  if (!CheckFork()) return 0;
  unsigned long code = WinCalls::Injected(WinCalls::wcSize, WidePath(m_strNativePath));
  LARGE_INTEGER size{};
  if (code == 0 && !GetFileSizeEx(AsHandle(m_intFork), &size)) code = LastCode();
  if (code != 0) {
    m_ustrError = UniString("Could not get File Size") + WinErrorText(code);
    return 0;
  }
  return static_cast<std::int64_t>(size.QuadPart);
}

std::int64_t XFileStream::InternalReadBytes(unsigned char* dest, std::int64_t count) {
  count = ReadableCount(count);
  if (count <= 0) return 0;
  std::int64_t done = 0;
  unsigned long code = WinCalls::Injected(WinCalls::wcRead, WidePath(m_strNativePath));
  while (code == 0 && done < count) {
    // ReadFile takes a DWORD length, so reads go in pieces of at most 1 << 30 bytes. A 3 GiB
    // request makes three calls.
    const DWORD chunk = static_cast<DWORD>(count - done > (1 << 30) ? (1 << 30) : count - done);
    OVERLAPPED where = At(m_lngMark + done);
    DWORD got = 0;
    if (!ReadFile(AsHandle(m_intFork), dest + done, chunk, &got, &where)) {
      code = LastCode();
      // Reading past the end is the end of the data, not a failure.
      if (code == ERROR_HANDLE_EOF) code = 0;
      break;
    }
    if (got == 0) break;
    done += got;
  }
  // A failure after some bytes arrived still answers those bytes, without error text. The mark
  // advances by what was read.
  if (code != 0 && done == 0) {
    m_ustrError = UniString("Could not read from file") + WinErrorText(code);
    return 0;
  }
  m_lngMark += done;
  return done;
}

std::int64_t XFileStream::InternalWriteBytes(unsigned char const* src, std::int64_t count) {
  if (!MayWrite(count)) return 0;
  std::int64_t done = 0;
  unsigned long code = WinCalls::Injected(WinCalls::wcWrite, WidePath(m_strNativePath));
  while (code == 0 && done < count) {
    const DWORD chunk = static_cast<DWORD>(count - done > (1 << 30) ? (1 << 30) : count - done);
    OVERLAPPED where = At(m_lngMark + done);
    DWORD put = 0;
    if (!WriteFile(AsHandle(m_intFork), src + done, chunk, &put, &where)) {
      code = LastCode();
      // Bytes the failed call did write still count toward the answer and the mark.
      done += put;
      break;
    }
    if (put == 0) {
      // A call that wrote nothing and reported no failure would loop forever, so it ends as a
      // write fault.
      code = ERROR_WRITE_FAULT;
      break;
    }
    done += put;
  }
  // A failure answers the bytes that did reach the file, with the reason.
  if (code != 0) m_ustrError = UniString("Could not write to file") + WinErrorText(code);
  // The mark advances by the bytes written even after a failure. m_lngSize is not changed here.
  m_lngMark += done;
  return done;
}
