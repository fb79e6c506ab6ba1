// POSIX bodies of the host's platform seams.
#include "host/HostPlatform.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace zqvhost {

bool LocalTimeOf(std::int64_t unixSeconds, stcLocalTime* local) {
  *local = stcLocalTime();
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  tzset();  // follow a TZ changed since the last call
  if (localtime_r(&t, &parts) == nullptr) return false;
  local->year = parts.tm_year + 1900;
  local->month = parts.tm_mon + 1;
  local->day = parts.tm_mday;
  local->hour = parts.tm_hour;
  local->minute = parts.tm_min;
  local->second = parts.tm_sec;
  return true;
}

std::string FilePathReference(const std::string& path) {
  std::string full = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    full = resolved;
    std::free(resolved);
  }
  return "file:" + full;
}

bool GetEnvironmentText(const std::string& name, std::string* value) {
  const char* text = std::getenv(name.c_str());
  if (!text) return false;
  *value = text;
  return true;
}

void SetEnvironmentText(const std::string& name, const std::string& value, bool set) {
  if (set)
    ::setenv(name.c_str(), value.c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

const char kShippedModuleName[] = "ZQV_Audit.so";

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.parent_path().u8string();
}

}  // namespace zqvhost
