// The run's lock file on Windows: a byte-range lock (LockFileEx), which the
// system releases when the process ends.
#include <windows.h>

#include "audit/structure/PluginRun.h"

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(std::size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], length);
  return wide;
}

std::string Narrow(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return std::string();
  std::string utf8(std::size_t(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], length, nullptr, nullptr);
  return utf8;
}

// Whether the open file is about to go (removed while open).
bool DeletePending(HANDLE file) {
  FILE_STANDARD_INFO info;
  if (!GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info)) return false;
  return info.DeletePending != FALSE;
}

}  // namespace

enumRunLock TakeRunLock(const std::string& path, bool create, std::intptr_t* handle) noexcept {
  try {
    const std::wstring wide = Wide(path);
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (!create && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) return rlMissing;
      // A file being removed cannot be opened: its run may still hold it.
      return error == ERROR_ACCESS_DENIED ? rlBusy : rlUnsupported;
    }
    OVERLAPPED at = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? rlBusy : rlUnsupported;
    }
    if (DeletePending(file)) {
      CloseHandle(file);
      return create ? rlUnsupported : rlMissing;
    }
    *handle = reinterpret_cast<std::intptr_t>(file);
    return rlTaken;
  } catch (...) {
    return rlUnsupported;
  }
}

void ReleaseRunLock(std::intptr_t handle, const std::string& path, bool remove) noexcept {
  try {
    if (remove) DeleteFileW(Wide(path).c_str());
  } catch (...) {
  }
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

void TouchRunFile(const std::string& path) noexcept {
  try {
    const HANDLE file = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SetFileTime(file, nullptr, nullptr, &now);
    CloseHandle(file);
  } catch (...) {
  }
}

void ListRunFiles(const std::string& folder, std::map<std::string, bool>* names) noexcept {
  try {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Wide(folder + "*.run").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) (*names)[Narrow(found.cFileName)] = true;
    } while (FindNextFileW(search, &found));
    FindClose(search);
  } catch (...) {
  }
}

std::string MakeRunFolder(const std::string& cacheFolder) noexcept {
  try {
    std::string folder = cacheFolder;
    if (folder.empty()) return std::string();
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    folder += "Runs";
    const std::wstring wide = Wide(folder);
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::string();
    return folder + "\\";
  } catch (...) {
    return std::string();
  }
}
