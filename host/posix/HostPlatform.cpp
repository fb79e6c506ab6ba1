// POSIX bodies of the host's platform seams.
#include "host/HostPlatform.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace zqvhost {

namespace {

// tzset reads the zone again on every call: with TZ unset it looks at the
// system's zone file each time, a file-system round trip. It runs here when
// TZ differs from what the last look saw, and otherwise at most once a
// second, so the many conversions of one call cost one look while a changed
// TZ still counts at once.
void FollowTimeZone() noexcept {
  static std::mutex s_lock;
  static bool s_looked = false;
  static bool s_hadTZ = false;
  static char s_lastTZ[256];
  static time_t s_lastLook = 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  std::lock_guard<std::mutex> guard(s_lock);
  const char* tz = std::getenv("TZ");
  const size_t length = tz ? std::strlen(tz) : 0;
  const bool kept = length < sizeof(s_lastTZ);
  const bool same = s_looked && s_hadTZ == (tz != nullptr) && (!tz || std::strcmp(s_lastTZ, tz) == 0);
  if (same && now.tv_sec == s_lastLook) return;
  tzset();
  // A TZ too long to keep is looked at on every call.
  s_looked = kept;
  s_hadTZ = tz != nullptr;
  if (tz && kept) std::memcpy(s_lastTZ, tz, length + 1);
  s_lastLook = now.tv_sec;
}

}  // namespace

bool LocalTimeOf(std::int64_t unixSeconds, stcLocalTime* local) {
  *local = stcLocalTime();
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  FollowTimeZone();  // follow a TZ changed since the last call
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
