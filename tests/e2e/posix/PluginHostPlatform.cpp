#include <cstdlib>

#include "tests/e2e/PluginHost.h"
#include "tests/support/TestEnv.h"

namespace e2e {

const char kHelpLineEnd[] = "\r";
const char kPrefsLineEnd[] = "\n";

XScopedUserFolders::XScopedUserFolders(const std::string& config, const std::string&) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  m_hadPrevious[0] = old != nullptr;
  if (old) m_previous[0] = old;
  zqvtest::SetEnvironmentValue("XDG_CONFIG_HOME", config.c_str());
}

XScopedUserFolders::~XScopedUserFolders() {
  zqvtest::SetEnvironmentValue("XDG_CONFIG_HOME", m_hadPrevious[0] ? m_previous[0].c_str() : nullptr);
}

}  // namespace e2e
