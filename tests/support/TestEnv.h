// Test environment shared by every test program.
//
// Before any test runs, the test main points HOME, the XDG folders, TMPDIR and TZ
// at a fresh private folder (TZ at "UTC"), so that no test reads or writes the
// real home folder or the shared temporary folder: CI runs as root.
#pragma once

#include <string>

namespace zqvtest {

// The private folder of this test process (removed when the process ends).
const std::string& TempRoot();

// A new empty folder inside TempRoot(), named after `hint`.
std::string MakeTempDir(const std::string& hint);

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

}  // namespace zqvtest
