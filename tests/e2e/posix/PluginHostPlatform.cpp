#include <cstdlib>

#include "tests/e2e/PluginHost.h"
#include "tests/support/TestEnv.h"

namespace e2e {

const char kHelpLineEnd[] = "\r";
const char kPrefsLineEnd[] = "\n";

namespace {

// The variables of the folders, in the order of m_previous.
const char* const kFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_DESKTOP_DIR"};

}  // namespace

// The desktop too: the debug log goes there, and a test that reads its lines
// must find only its own (the programs run many tests in one process).
XScopedUserFolders::XScopedUserFolders(const std::string& config, const std::string& desktop) {
  const std::string values[] = {config, desktop};
  for (int i = 0; i < 2; ++i) {
    const char* old = std::getenv(kFolderVariables[i]);
    m_hadPrevious[i] = old != nullptr;
    if (old) m_previous[i] = old;
    zqvtest::SetEnvironmentValue(kFolderVariables[i], values[i].c_str());
  }
}

XScopedUserFolders::~XScopedUserFolders() {
  for (int i = 0; i < 2; ++i)
    zqvtest::SetEnvironmentValue(kFolderVariables[i], m_hadPrevious[i] ? m_previous[i].c_str() : nullptr);
}

}  // namespace e2e
