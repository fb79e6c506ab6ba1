/*
 * Gives each test a temp root with its own config and desktop folders, points the plug-in's user
 * folders there and hides the display. It creates a one-table fixture database and hands it to the
 * open-files list. Every load copies the module into a new numbered folder and loads that copy,
 * and the Init variants return Init's answer. Eval turns a failed evaluation into "? error N". The
 * destructor shuts down a running plug-in and checks that no registered function is left behind.
 */
#include "tests/e2e/PluginHost.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/Fixtures.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Creates the folder before returning its path, so the folder exists by the time m_userFolders is
// built from it in the constructor's initializer list.
std::string MadeFolder(const std::string& path) {
  fs::create_directories(fs::u8path(path));
  return path;
}

}  // namespace

// The initializers depend on member order: m_root and m_config are declared before m_userFolders,
// so both are set before MadeFolder uses them.
PluginHost::PluginHost()
    : m_root(zqvtest::MakeTempDir("e2e")),
      m_config(zqvtest::NativeJoin(m_root, "config")),
      m_userFolders(MadeFolder(m_config), MadeFolder(zqvtest::NativeJoin(m_root, "desktop"))) {
  m_noDisplay.emplace();
  std::unique_ptr<zqvhost::clsDatabaseFile> file;
  // A failed fixture is recorded with EXPECT rather than ASSERT, so construction still finishes
  // and the test reports the failure.
  EXPECT_EQ(zqvhost::CreateFixture(zqvhost::kFixtureOneTable, m_root + "/Contacts.zqvdb", &file), "");
  EXPECT_EQ(files.Adopt(std::move(file)), "");
}

PluginHost::~PluginHost() {
  // Shutdown is sent only to a running plug-in; a refused Init or a test's own Shutdown leaves
  // nothing to stop.
  if (driver.State() == zqvhost::kPluginState_Running) {
    EXPECT_EQ(driver.Shutdown(), "");
  }
  EXPECT_EQ(driver.LeftoverFunctions(), 0u);
}

void PluginHost::LoadCopy(const std::string& module, const std::string& name) {
  // The counter makes plugin1, plugin2 and so on, so copy_file never meets an existing target and
  // no load shares a folder with an earlier one.
  m_moduleFolder = m_root + "/plugin" + std::to_string(++m_loads);
  fs::create_directories(m_moduleFolder);
  const std::string copy = m_moduleFolder + "/" + name;
  fs::copy_file(module, copy);
  // Remembered so that ReloadPlugin loads this same copy again.
  m_modulePath = copy;
  ASSERT_EQ(driver.Load(copy), "");
}

int PluginHost::ReloadPlugin() {
  EXPECT_EQ(driver.Shutdown(), "");
  EXPECT_EQ(driver.Load(m_modulePath), "");
  // Starts at 0 so that a failed Init call, which sends nothing back, yields 0.
  fmx::int32 answer = 0;
  EXPECT_EQ(driver.Init(&answer), "");
  return answer;
}

void PluginHost::Load() { LoadCopy(ZQV_AUDIT_MODULE, fs::u8path(ZQV_AUDIT_MODULE).filename().u8string()); }

int PluginHost::LoadAndInit() {
  Load();
  fmx::int32 answer = 0;
  EXPECT_EQ(driver.Init(&answer), "");
  return answer;
}

void PluginHost::LoadTestBuild() {
#ifdef ZQV_AUDIT_TEST_MODULE
  LoadCopy(ZQV_AUDIT_TEST_MODULE, fs::u8path(ZQV_AUDIT_TEST_MODULE).filename().u8string());
#else
  FAIL() << "This build has no test build of the plug-in.";
#endif
}

int PluginHost::LoadTestBuildAndInit() {
  LoadTestBuild();
  fmx::int32 answer = 0;
  EXPECT_EQ(driver.Init(&answer), "");
  return answer;
}

std::string PluginHost::Eval(const std::string& calculation) {
  zqvhost::clsHostValue result;
  const int code = calc.EvaluateInFront(calculation, &result);
  if (code) return "? error " + std::to_string(code);
  return result.AsText();
}

std::string PluginHost::Call(const std::string& name, const std::vector<std::string>& arguments) {
  return registry.CallWithTexts(name, arguments);
}

void PluginHost::WriteSystemPrefs(const std::vector<std::string>& lines) {
  fs::create_directories(SystemPrefsFolder());
  std::ofstream out(SystemPrefsFile(), std::ios::binary | std::ios::trunc);
  // The preferences text begins with the UTF-8 byte order mark, and each line ends with "\n".
  out << "\xEF\xBB\xBF";
  for (const std::string& line : lines) out << line << "\n";
}

std::string PluginHost::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PluginHost::Exists(const std::string& path) { return fs::exists(path); }

}  // namespace e2e
