// Platform seams of the emulated host: each platform supplies the bodies in
// host/posix/ or host/win/.
#pragma once

#include <cstdint>
#include <string>

namespace zqvhost {

// Calendar fields of one moment in the machine's time zone.
struct stcLocalTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;
  int second = 0;
};

// The moment `unixSeconds` (seconds since 1970 UTC) in local time, by the
// zone's rule at that date (POSIX: TZ as it is now; Windows: the system's
// zone). False when the moment cannot be expressed; the fields then hold
// 1970-01-01 00:00:00.
bool LocalTimeOf(std::int64_t unixSeconds, stcLocalTime* local);

// The host's reference to a database file, as Get(FilePath) answers it: "file:"
// and the full path of the file with "/" between the names ("file:/home/x.fmp"
// on POSIX, "file:/C:/dir/x.fmp" on Windows).
std::string FilePathReference(const std::string& path);

// The process's environment variable (UTF-8); false when it is not set.
bool GetEnvironmentText(const std::string& name, std::string* value);
// Sets an environment variable of the process, or removes it (`set` false).
void SetEnvironmentText(const std::string& name, const std::string& value, bool set = true);

// The folder of the running program (UTF-8); empty when it cannot be found.
std::string ProgramFolder();
// The file name of the plug-in module a build ships: "ZQV_Audit.so", on
// Windows the DLL "ZQV_Audit_WIN.fmx".
extern const char kShippedModuleName[];

}  // namespace zqvhost
