// The run's lock file on Windows: a byte-range lock (LockFileEx), which the
// system releases when the process ends.
#include <windows.h>

#include <atomic>

#include "audit/structure/PluginRun.h"

namespace {

// Set by SetRunLockFault and read by Open and Lock, which then give the failure of a full disk or
// of a volume without locks in place of calling the system; atomic, so setting it from one thread
// while another takes a lock is no data race.
std::atomic<int> g_intFault{rlfNone};

// ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers name.
constexpr DWORD kDiskQuotaExceeded = 1295;

// Sorts a Windows error into the fault kinds while keeping its code; any error not listed here
// counts as rfOther.
stcRunFault FaultOf(DWORD error) {
  stcRunFault fault;
  fault.code = long(error);
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      fault.kind = rfInTheWay;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      fault.kind = rfNotWritable;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      fault.kind = rfFull;
      break;
    default:
      fault.kind = rfOther;
      break;
  }
  return fault;
}

// CreateFileW, or the failure a full disk gives when the file is to be made.
HANDLE Open(const std::wstring& path, DWORD access, DWORD disposition) {
  // The full disk is given only when the file may be made (any disposition but OPEN_EXISTING) and
  // no file of the name exists yet; an existing file opens as usual.
  if (g_intFault == rlfNoSpace && disposition != OPEN_EXISTING &&
      GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    SetLastError(ERROR_DISK_FULL);
    return INVALID_HANDLE_VALUE;
  }
  // Reading, writing and deletion are all shared, so every run can open the same lock file and
  // DeleteFileW can mark it while another handle is open; only the byte lock keeps runs apart.
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// LockFileEx, or the failure a volume without locks gives.
BOOL Lock(HANDLE file, OVERLAPPED* at) {
  if (g_intFault == rlfNoLocks) {
    // ERROR_NOT_SUPPORTED is neither a lock violation nor pending, so TakeRunLock answers
    // rlUnsupported for it.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // One byte at offset 0 (the zeroed OVERLAPPED), exclusive and without waiting: a second handle
  // fails at once with ERROR_LOCK_VIOLATION, and the lock lasts as long as this handle stays open.
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, at);
}

// The first call sizes the result, the second fills it; empty input or a failed sizing gives an
// empty name.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(std::size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], length);
  return wide;
}

std::string Narrow(const wchar_t* wide) {
  // With -1 the count includes the closing 0, so 1 or less means an empty name or a failure, and
  // the string gets one character fewer.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return std::string();
  std::string utf8(std::size_t(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], length, nullptr, nullptr);
  return utf8;
}

// Whether the open file is about to go (removed while open).
bool DeletePending(HANDLE file) {
  FILE_STANDARD_INFO info;
  // A failed query counts as not pending.
  if (!GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info)) return false;
  return info.DeletePending != FALSE;
}

}  // namespace

void SetRunLockFault(enumRunLockFault fault) noexcept { g_intFault = fault; }

// Unlike the POSIX lock there is no retry: a file found being removed is answered as missing, or
// refused when it was to be made. A handle is stored only with rlTaken, for ReleaseRunLock to
// close.
enumRunLock TakeRunLock(const std::string& path, bool create, std::intptr_t* handle, stcRunFault* fault) noexcept {
  try {
    const HANDLE file = Open(Wide(path), GENERIC_READ | GENERIC_WRITE, create ? OPEN_ALWAYS : OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (!create && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) return rlMissing;
      // A file being removed cannot be opened: its run may still hold it.
      if (!create && error == ERROR_ACCESS_DENIED) return rlBusy;
      *fault = FaultOf(error);
      return rlRefused;
    }
    OVERLAPPED at = {};
    if (!Lock(file, &at)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      // ERROR_IO_PENDING counts as busy too; any other failure means the volume gives no locks.
      return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? rlBusy : rlUnsupported;
    }
    // ReleaseRunLock deletes before it closes, so a file this handle locked after its old holder
    // let go may be pending deletion; holding it would hold a name about to vanish.
    if (DeletePending(file)) {
      CloseHandle(file);
      if (!create) return rlMissing;
      *fault = FaultOf(ERROR_ACCESS_DENIED);
      return rlRefused;
    }
    *handle = reinterpret_cast<std::intptr_t>(file);
    return rlTaken;
  } catch (...) {
    // Only the kind is set here; the fault's code stays as it was.
    fault->kind = rfOther;
    return rlRefused;
  }
}

void ReleaseRunLock(std::intptr_t handle, const std::string& path, bool remove) noexcept {
  try {
    // With FILE_SHARE_DELETE the deletion only marks the file while this handle and its lock
    // remain, so a run opening it meanwhile sees DeletePending; an exception is swallowed so the
    // handle is still closed.
    if (remove) DeleteFileW(Wide(path).c_str());
  } catch (...) {
  }
  // Both 0 and INVALID_HANDLE_VALUE (-1) count as no handle.
  if (handle != -1 && handle != 0) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

bool RunFileTouched(const std::string& path, std::int64_t* seconds) noexcept {
  try {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return false;
    ULARGE_INTEGER time;
    time.LowPart = data.ftLastWriteTime.dwLowDateTime;
    time.HighPart = data.ftLastWriteTime.dwHighDateTime;
    // 100-nanosecond steps since 1601 to seconds since 1970.
    *seconds = std::int64_t(time.QuadPart / 10000000ULL) - 11644473600LL;
    return true;
  } catch (...) {
    return false;
  }
}

bool TouchRunFile(const std::string& path) noexcept {
  try {
    // FILE_WRITE_ATTRIBUTES is enough for SetFileTime; OPEN_ALWAYS makes the file when it is
    // missing, and only its last write time is set.
    const HANDLE file = Open(Wide(path), FILE_WRITE_ATTRIBUTES, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return false;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const bool touched = SetFileTime(file, nullptr, nullptr, &now) != FALSE;
    CloseHandle(file);
    return touched;
  } catch (...) {
    return false;
  }
}

void ListRunFiles(const std::string& folder, const char* suffix, std::map<std::string, bool>* names) noexcept {
  try {
    WIN32_FIND_DATAW found;
    // The folder must already end in a separator, as MakeRunFolder gives it; when nothing matches,
    // names is left as it was.
    const HANDLE search = FindFirstFileW(Wide(folder + "*" + suffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      // The pattern also finds longer suffixes that begin alike (8.3 names):
      // the name is checked.
      const std::string name = Narrow(found.cFileName);
      const std::string end = suffix;
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() > end.size() &&
          name.compare(name.size() - end.size(), end.size(), end) == 0)
        (*names)[name] = true;
    } while (FindNextFileW(search, &found));
    FindClose(search);
  } catch (...) {
  }
}

bool MakeRunFolder(const std::string& cacheFolder, std::string* folder, stcRunFault* fault) noexcept {
  try {
    *folder = cacheFolder;
    // Either slash is taken as a separator; an empty cache folder gives a relative "Runs".
    if (!folder->empty() && folder->back() != '\\' && folder->back() != '/') *folder += '\\';
    *folder += "Runs";
    const std::wstring wide = Wide(*folder);
    *folder += '\\';
    if (!CreateDirectoryW(wide.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      // An existing name is accepted here; if it is a file, the attribute check below answers
      // ERROR_DIRECTORY, which counts as rfInTheWay.
      if (error != ERROR_ALREADY_EXISTS) {
        *fault = FaultOf(error);
        return false;
      }
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *fault = FaultOf(ERROR_DIRECTORY);
      return false;
    }
    return true;
  } catch (...) {
    fault->kind = rfOther;
    return false;
  }
}

bool WriteSmallFile(const std::string& path, const std::string& text) noexcept {
  try {
    // The text goes to path plus ".new" and is flushed before it replaces the path, so the named
    // file holds either the old text or all of the new; on any failure the ".new" file is deleted.
    const std::wstring made = Wide(path + ".new");
    const HANDLE file = Open(made, GENERIC_WRITE, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A single write: one that writes less than all of the text counts as a failure.
    const bool whole = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) &&
                       written == DWORD(text.size()) && FlushFileBuffers(file);
    CloseHandle(file);
    if (whole && MoveFileExW(made.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DeleteFileW(made.c_str());
    return false;
  } catch (...) {
    return false;
  }
}

bool ReadSmallFile(const std::string& path, std::string* text) noexcept {
  try {
    // The name itself, not where a link or junction points; anything but a
    // file on a disk (a folder, a link, a device or pipe) is not read.
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION about;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &about) ||
        (about.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      CloseHandle(file);
      return false;
    }
    char chunk[4096];
    DWORD read = 0;
    // One read into the buffer: a file that fills it is not read (4095 bytes are returned, 4096
    // are not).
    const bool whole = ReadFile(file, chunk, DWORD(sizeof chunk), &read, nullptr) && read < sizeof chunk;
    CloseHandle(file);
    if (!whole) return false;
    // The text is changed only when the whole file was read.
    text->assign(chunk, read);
    return true;
  } catch (...) {
    return false;
  }
}

bool RemoveSmallFile(const std::string& path) noexcept {
  try {
    if (DeleteFileW(Wide(path).c_str())) return true;
    const DWORD error = GetLastError();
    // A file or folder already absent counts as removed.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  } catch (...) {
    return false;
  }
}

bool RenameSmallFile(const std::string& from, const std::string& to) noexcept {
  try {
    return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           FALSE;
  } catch (...) {
    return false;
  }
}
