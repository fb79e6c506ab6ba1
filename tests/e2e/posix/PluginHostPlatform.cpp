#include <cstdlib>

#include "tests/e2e/PluginHost.h"
#include "tests/support/TestEnv.h"

namespace e2e {

const char kHelpLineEnd[] = "\r";
const char kPrefsLineEnd[] = "\n";

XScopedUserPrefsFolder::XScopedUserPrefsFolder(const std::string& folder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  m_hadPrevious = old != nullptr;
  if (old) m_previous = old;
  zqvtest::SetEnvironmentValue("XDG_CONFIG_HOME", folder.c_str());
}

XScopedUserPrefsFolder::~XScopedUserPrefsFolder() {
  zqvtest::SetEnvironmentValue("XDG_CONFIG_HOME", m_hadPrevious ? m_previous.c_str() : nullptr);
}

}  // namespace e2e
