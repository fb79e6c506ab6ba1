// The test environment on POSIX: a private folder under /tmp holding HOME,
// the XDG folders and TMPDIR; TZ is UTC; a test that holds an X display as a
// ctest resource (scripts/gui-ctest.sh) runs on that display.
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace zqvtest {

std::string& TempRootStorage();

void SetEnvironmentValue(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

// The display number a test was given: ctest names its resource "id:N,slots:1".
void UseGivenDisplay() {
  const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAY");
  if (!given) return;
  std::string id(given);
  if (id.compare(0, 3, "id:") != 0) return;
  id = id.substr(3, id.find(',') == std::string::npos ? std::string::npos : id.find(',') - 3);
  setenv("DISPLAY", (":" + id).c_str(), 1);
}

void InitTestEnvironment() {
  UseGivenDisplay();
  char pattern[] = "/tmp/zqv-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("cannot create the test folder");
  TempRootStorage() = pattern;
  const fs::path root(pattern);
  const struct {
    const char* name;
    const char* sub;
  } vars[] = {{"HOME", "home"},          {"XDG_CONFIG_HOME", "home/.config"},
              {"XDG_DATA_HOME", "home/.local/share"}, {"XDG_CACHE_HOME", "home/.cache"},
              {"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "tmp"}};
  for (const auto& v : vars) {
    fs::create_directories(root / v.sub);
    setenv(v.name, (root / v.sub).c_str(), 1);
  }
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  unsetenv("XDG_DESKTOP_DIR");
  unsetenv("XDG_DOCUMENTS_DIR");
  setenv("TZ", "UTC", 1);
  tzset();
}

void CleanTestEnvironment() {
  std::error_code ec;
  if (!TempRootStorage().empty()) fs::remove_all(TempRootStorage(), ec);
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  const char* old = std::getenv("TZ");
  m_hadPrevious = old != nullptr;
  if (old) m_previous = old;
  setenv("TZ", tz, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (m_hadPrevious)
    setenv("TZ", m_previous.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

namespace {

// The folder holding the built locale (LOCPATH); empty when it cannot be built.
const std::string& DecimalCommaLocaleFolder() {
  static const std::string folder = [] {
    const std::string dir = MakeTempDir("locale");
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? dir : std::string();
  }();
  return folder;
}

}  // namespace

ScopedDecimalCommaLocale::ScopedDecimalCommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr)) {
  const std::string& folder = DecimalCommaLocaleFolder();
  if (folder.empty()) return;
  m_locPath.emplace("LOCPATH", folder.c_str());
  m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
             std::string(std::localeconv()->decimal_point) == ",";
}

ScopedDecimalCommaLocale::~ScopedDecimalCommaLocale() {
  std::setlocale(LC_ALL, m_previous.c_str());
  m_locPath.reset();
}

ScopedNoDisplay::ScopedNoDisplay() { m_display.emplace("DISPLAY", nullptr); }

ScopedNoDisplay::~ScopedNoDisplay() = default;

}  // namespace zqvtest
