// Test environment shared by every test program.
//
// Before any test runs, the test main points HOME, the XDG folders, TMPDIR and TZ
// at a fresh private folder (TZ at "UTC"), so that no test reads or writes the
// real home folder or the shared temporary folder: CI runs as root.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace zqvtest {

// The private folder of this test process (removed when the process ends).
const std::string& TempRoot();

// A new empty folder inside TempRoot(), named after `hint`.
std::string MakeTempDir(const std::string& hint);

// Sets (or, with null, removes) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_hadOld = old != nullptr;
    if (old) m_old = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_hadOld)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name, m_old;
  bool m_hadOld = false;
};

// Sets TZ for the current scope and restores the previous value afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string m_previous;
  bool m_hadPrevious;
};

// Sets the process locale (LC_ALL) to one whose decimal separator is a comma,
// as a GUI toolkit may set it from the environment, and puts the previous
// locale back afterwards. The locale is built into the private folder once per
// test process (localedef); Active() is false when it cannot be built or
// loaded here, and the test should then skip.
class ScopedDecimalCommaLocale {
 public:
  ScopedDecimalCommaLocale();
  ~ScopedDecimalCommaLocale();
  ScopedDecimalCommaLocale(const ScopedDecimalCommaLocale&) = delete;
  ScopedDecimalCommaLocale& operator=(const ScopedDecimalCommaLocale&) = delete;

  bool Active() const { return m_active; }

 private:
  std::string m_previous;
  std::optional<ScopedEnv> m_locPath;
  bool m_active = false;
};

}  // namespace zqvtest
