#include "tests/audit_cache/CacheTestSupport.h"

namespace cachetest {

const unsigned long long kSecondsBefore1970 = 0ULL;

XScopedPreferencesFolder::XScopedPreferencesFolder(const std::string& folder)
    : m_udtEnv(new zqvtest::ScopedEnv("XDG_CONFIG_HOME", folder.c_str())) {}

XScopedPreferencesFolder::~XScopedPreferencesFolder() = default;

}  // namespace cachetest
