// POSIX body of the OS version text: uname's system name, the leading
// numbers of its release and the machine.
#include "core/OSVersion.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>

AnsiString GetOSVersionText(int* major, int* minor, int* patch) {
  int numbers[3] = {0, 0, 0};
  if (major) *major = 0;
  if (minor) *minor = 0;
  if (patch) *patch = 0;
  utsname info{};
  if (uname(&info) != 0) return AnsiString();
  // The release begins with dotted numbers ("6.1.0-18-amd64"); read up to three.
  const char* cursor = info.release;
  for (int i = 0; i < 3; ++i) {
    if (*cursor < '0' || *cursor > '9') break;
    char* end = nullptr;
    const long value = std::strtol(cursor, &end, 10);
    numbers[i] = value > 99999 ? 99999 : static_cast<int>(value);
    cursor = end;
    if (*cursor != '.') break;
    ++cursor;
  }
  char text[sizeof info.sysname + sizeof info.machine + 64];
  std::snprintf(text, sizeof text, "%s %d.%d.%d (%s)", info.sysname, numbers[0], numbers[1],
                numbers[2], info.machine);
  if (major) *major = numbers[0];
  if (minor) *minor = numbers[1];
  if (patch) *patch = numbers[2];
  return AnsiString(text);
}
