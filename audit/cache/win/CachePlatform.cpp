#include "audit/cache/CachePlatform.h"

#include <windows.h>

#include <vector>

#include "files/win/FilePlatform.h"

bool CacheFileMovesWhileOpen() noexcept { return false; }

enumPathStyle CachePathStyle() noexcept { return psWindows; }

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(std::size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], length);
  return wide;
}

// A path as the wide-character calls take it: the long-path form, so that a
// deep folder is reached too.
std::wstring SystemPath(const std::string& utf8) {
  const std::wstring path = Wide(utf8);
  return path.empty() ? path : FilePlatform::LongPath(path);
}

bool IsNotFound(unsigned long code) { return code == ERROR_FILE_NOT_FOUND; }

}  // namespace

bool CacheFolderIsRemote(const std::string& folder) noexcept {
  try {
    const std::wstring path = Wide(folder);
    if (path.empty()) return false;
    // The root of the volume that holds the folder (a drive, a mounted
    // folder or a share's "\\server\share\"), as GetDriveTypeW wants it.
    std::vector<wchar_t> root(path.size() + 2, L'\0');
    if (!GetVolumePathNameW(path.c_str(), root.data(), DWORD(root.size()))) return false;
    return GetDriveTypeW(root.data()) == DRIVE_REMOTE;
  } catch (...) {
    return false;
  }
}

bool SyncCacheFolder(const std::string& folder) noexcept {
  try {
    const std::wstring path = SystemPath(folder);
    if (path.empty() || WinCalls::Injected(WinCalls::wcFlush, path) != 0) return false;
    // NTFS keeps a folder's entries in its journal; flushing the folder,
    // opened for writing (a folder opens only with backup semantics), writes
    // them out. File systems that refuse (FAT) have nothing more to offer:
    // their entries are written when the system writes its caches.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(handle) != FALSE;
    CloseHandle(handle);
    return flushed;
  } catch (...) {
    return false;
  }
}

enumCachePlacing PlaceCacheFile(const std::string& from, const std::string& to) noexcept {
  try {
    const std::wstring source = SystemPath(from), target = SystemPath(to);
    if (source.empty() || target.empty()) return cpFailed;
    if (const unsigned long injected = WinCalls::Injected(WinCalls::wcMoveFile, source))
      return injected == ERROR_ALREADY_EXISTS || injected == ERROR_FILE_EXISTS ? cpTaken : cpFailed;
    // Without MOVEFILE_REPLACE_EXISTING the move never replaces an entry;
    // with MOVEFILE_WRITE_THROUGH it returns once the new name is on the disk.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return cpPlaced;
    const DWORD code = GetLastError();
    return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? cpTaken : cpFailed;
  } catch (...) {
    return cpFailed;
  }
}

enumFilePresence CacheFilePresence(const std::string& path, const std::string& folder) noexcept {
  try {
    const std::wstring file = Wide(path), place = Wide(folder);
    if (file.empty() || place.empty()) return fpUnknown;
    unsigned long code = WinCalls::EntryInfo(file, nullptr);
    if (code == 0) return fpFound;
    // Only "file not found" says that nothing is there, and only when the
    // folder is there and can be listed: a missing folder or drive, a share
    // that cannot be reached and a refused folder tell nothing.
    if (!IsNotFound(code)) return fpUnknown;
    WinCalls::stcEntryInfo about;
    if (WinCalls::EntryInfo(place, &about) != 0 || !(about.attributes & FILE_ATTRIBUTE_DIRECTORY)) return fpUnknown;
    std::wstring pattern = FilePlatform::LongPath(place);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE listing = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (listing == INVALID_HANDLE_VALUE) return fpUnknown;
    FindClose(listing);
    code = WinCalls::EntryInfo(file, nullptr);
    if (code == 0) return fpFound;
    return IsNotFound(code) ? fpGone : fpUnknown;
  } catch (...) {
    return fpUnknown;
  }
}
