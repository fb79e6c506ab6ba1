#include "audit/cache/CachePlatform.h"

#include <windows.h>

#include <vector>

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
