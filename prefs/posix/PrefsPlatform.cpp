// The preferences store's seam on POSIX: LF between lines, the monotonic clock.
#include "prefs/PrefsPlatform.h"

#include <ctime>

enumPathStyle PrefsPathStyle() noexcept { return psPosix; }

enumLineEndingType PrefsFileLineEnding() noexcept { return leLF; }

unsigned long long PrefsSteadySeconds() noexcept {
  struct timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return static_cast<unsigned long long>(now.tv_sec);
}
