/*
 * Gives the cache tests their Windows forms: a folder resolver answers the preferences folder for
 * a scope, host paths become "file:/" drive paths with forward slashes, and a refused folder fails
 * attribute reads through the Windows call injector.
 */
#include <windows.h>

#include <filesystem>

#include "files/XFileSpec.h"
#include "files/win/FilePlatform.h"
#include "tests/audit_cache/CacheTestSupport.h"

namespace cachetest {

// Windows counts local seconds from 1899-12-30.
const unsigned long long kSecondsBefore1970 = 2209161600ULL;

XScopedPreferencesFolder::XScopedPreferencesFolder(const std::string& folder) {
  const std::wstring path = std::filesystem::u8path(folder).wstring();
  FilePlatform::SetFolderResolver([path](int which, std::wstring* out) {
    // Every folder but the preferences one still goes to the real resolver.
    if (which != sfPreferences) return FilePlatform::RealResolveFolder(which, out);
    *out = path;
    return true;
  });
  // Reset after each change of resolver, here and in the destructor, so volume look-ups made
  // before it are not reused.
  FilePlatform::ResetVolumeCaches();
}

XScopedPreferencesFolder::~XScopedPreferencesFolder() {
  FilePlatform::SetFolderResolver(nullptr);
  FilePlatform::ResetVolumeCaches();
}

std::string HostFilePath(const std::string& nativePath) {
  // "file:/C:/folder/name": the drive path with forward slashes.
  std::string path = nativePath;
  for (char& c : path)
    if (c == '\\') c = '/';
  return "file:/" + path;
}

XScopedRefusedFolder::XScopedRefusedFolder(const std::string& folder) {
  // Nothing in the folder, nor the folder itself, can be looked at.
  const std::wstring place = std::filesystem::u8path(folder).wstring();
  WinCalls::SetFaultInjector([place](WinCalls::enumWinCall call, const std::wstring& path) -> unsigned long {
    if (call != WinCalls::wcAttributes) return 0;
    std::wstring plain = path;
    // A "\\?\" long-path prefix is dropped so such paths compare with the plain folder.
    if (plain.compare(0, 4, L"\\\\?\\") == 0) plain = plain.substr(4);
    // Appending a backslash keeps a sibling such as "A2" from counting as inside "A".
    const bool inside = plain == place || plain.compare(0, place.size() + 1, place + L"\\") == 0;
    return inside ? ERROR_ACCESS_DENIED : 0;
  });
}

XScopedRefusedFolder::~XScopedRefusedFolder() { WinCalls::SetFaultInjector({}); }

}  // namespace cachetest
