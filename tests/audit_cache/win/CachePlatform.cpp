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
    if (which != sfPreferences) return FilePlatform::RealResolveFolder(which, out);
    *out = path;
    return true;
  });
  FilePlatform::ResetVolumeCaches();
}

XScopedPreferencesFolder::~XScopedPreferencesFolder() {
  FilePlatform::SetFolderResolver(nullptr);
  FilePlatform::ResetVolumeCaches();
}

}  // namespace cachetest
