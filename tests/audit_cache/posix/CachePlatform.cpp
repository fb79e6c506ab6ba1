/*
 * Gives the cache tests their POSIX forms: seconds count from 1970, XDG_CONFIG_HOME points the
 * preferences folder elsewhere for a scope, host paths are "file:" before the native path, and a
 * refused folder fails opens and access checks until its scope ends.
 */
#include <errno.h>

#include "files/posix/FileCalls.h"
#include "tests/audit_cache/CacheTestSupport.h"

namespace cachetest {

const unsigned long long kSecondsBefore1970 = 0ULL;

XScopedPreferencesFolder::XScopedPreferencesFolder(const std::string& folder)
    : m_udtEnv(new zqvtest::ScopedEnv("XDG_CONFIG_HOME", folder.c_str())) {}

XScopedPreferencesFolder::~XScopedPreferencesFolder() = default;

std::string HostFilePath(const std::string& nativePath) { return "file:" + nativePath; }

XScopedRefusedFolder::XScopedRefusedFolder(const std::string& folder) {
  // The folder cannot be opened, and nothing in it can be looked at.
  FileCalls::SetFaultInjector([folder](FileCalls::enumFileCall call, const std::string& path) {
    // Comparing against the folder plus "/" keeps a sibling such as "A2" outside "A".
    const bool inside = path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
    return inside && (call == FileCalls::fcOpen || call == FileCalls::fcAccess) ? EACCES : 0;
  });
}

XScopedRefusedFolder::~XScopedRefusedFolder() { FileCalls::SetFaultInjector({}); }

}  // namespace cachetest
