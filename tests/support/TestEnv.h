// Test environment shared by every test program.
//
// Before any test runs, the test main points HOME, the XDG folders, TMPDIR and TZ
// at a fresh private folder (TZ at "UTC"), so that no test reads or writes the
// real home folder or the shared temporary folder: CI runs as root.
//
// The platform halves (tests/support/posix, tests/support/win) set the
// environment up. On Windows the private folder lies under %TEMP% and the
// local time zone is the system's, fixed for the process: scripts/wine-ctest.sh
// runs the tests in UTC, and a test of another zone is a ctest test of its own
// with TZ in its ENVIRONMENT.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace zqvtest {

// The private folder of this test process (removed when the process ends).
const std::string& TempRoot();

// A new empty folder inside TempRoot(), named after `hint`.
std::string MakeTempDir(const std::string& hint);

// `folder` and `name` ("a/b" allowed) joined into one path with the
// platform's own separators: the form a location's text must have to be
// parsed as a path of this platform.
std::string NativeJoin(const std::string& folder, const std::string& name);

// Sets (or, with null, removes) an environment variable of the process.
void SetEnvironmentValue(const char* name, const char* value);

// Sets (or, with null, removes) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_hadOld = old != nullptr;
    if (old) m_old = old;
    SetEnvironmentValue(name, value);
  }
  ~ScopedEnv() { SetEnvironmentValue(m_name.c_str(), m_hadOld ? m_old.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name, m_old;
  bool m_hadOld = false;
};

// No window can open for the scope, as when a program runs without a
// display: dialogs take their "cannot be shown" road instead of waiting for a
// user. On POSIX DISPLAY is removed (child processes inherit that); on Windows
// a hook of the calling thread refuses every window the thread would create
// (the plug-in's windows are made on the thread that calls into it).
class ScopedNoDisplay {
 public:
  ScopedNoDisplay();
  ~ScopedNoDisplay();
  ScopedNoDisplay(const ScopedNoDisplay&) = delete;
  ScopedNoDisplay& operator=(const ScopedNoDisplay&) = delete;

 private:
  std::optional<ScopedEnv> m_display;  // POSIX
  void* m_hook = nullptr;              // Windows: the thread's hook
};

// Sets TZ for the current scope and restores the previous value afterwards.
// POSIX only: the Windows zone cannot change inside a process.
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
