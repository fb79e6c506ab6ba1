// POSIX bodies of the host's platform seams.
#include "host/HostPlatform.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/posix/SysClock.h"

namespace zqvhost {

// Resets *local first, so a failure leaves it in its default state; on success it copies the
// fields of the clock's local-time breakdown.
bool LocalTimeOf(std::int64_t unixSeconds, stcLocalTime* local) {
  *local = stcLocalTime();
  // The plug-in's own reading of the zone: both sides see one local time.
  stcSysLocalTime fields;
  if (!SysLocalTime(unixSeconds, &fields)) return false;
  local->year = static_cast<int>(fields.year);
  local->month = fields.month;
  local->day = fields.day;
  local->hour = fields.hour;
  local->minute = fields.minute;
  local->second = fields.second;
  return true;
}

std::string FilePathReference(const std::string& path) {
  std::string full = path;
  // Given null, realpath allocates its result, which is freed here; when resolving fails, as for a
  // missing file, the path is used as given.
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    full = resolved;
    std::free(resolved);
  }
  // Example: "x.db" resolving to an absolute path gives "file:" followed by that path.
  return "file:" + full;
}

bool GetEnvironmentText(const std::string& name, std::string* value) {
  const char* text = std::getenv(name.c_str());
  if (!text) return false;
  *value = text;
  return true;
}

void SetEnvironmentText(const std::string& name, const std::string& value, bool set) {
  // With set false the variable is removed whatever value is passed; setenv overwrites an existing
  // value.
  if (set)
    ::setenv(name.c_str(), value.c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

const char kShippedModuleName[] = "ZQV_Audit.so";

std::string ProgramFolder() {
  std::error_code ec;
  // The answer is empty when the /proc/self/exe link cannot be read.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.parent_path().u8string();
}

}  // namespace zqvhost
