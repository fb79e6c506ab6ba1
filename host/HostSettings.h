// What the emulated host knows about itself and its user: the host profile
// (plug-in API version, application type, version text), the user, account
// and privilege set, the machine's network addresses and the clock.
//
// The clock is the system clock until a test sets it; a set clock stands
// still until it is stepped. The host clock is the local clock plus an
// offset, as for a database hosted on another machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/FMXDateTime.h"
#include "sdk/FMXTypes.h"

namespace zqvhost {

// Application types the host reports at Init: 0 to 2 are desktop
// applications, 3 and above server or web publishing engines.
enum enumAppType : std::uint8_t {
  kAppType_Developer = 0,
  kAppType_Pro = 1,
  kAppType_Runtime = 2,
  kAppType_Server = 3,
  kAppType_WebPublishing = 4,
};

// A consistent pair of plug-in API version and version text.
struct stcHostProfile {
  const char* name;        // what --profile takes, e.g. "11"
  fmx::int16 apiVersion;
  const char* versionText;
};

class clsHostSettings {
 public:
  clsHostSettings();

  // The profiles the host can take on, oldest first.
  static const std::vector<stcHostProfile>& Profiles();
  // Takes on a profile by name; answers an error text, empty on success.
  std::string ApplyProfile(const std::string& name);

  fmx::int16 apiVersion;
  std::uint8_t appType;
  std::string versionText;  // UTF-8

  std::string userName;
  std::string accountName;
  std::string privilegeSet;

  // Network card addresses, then IP addresses, in the order the host lists them.
  std::vector<std::string> nicAddresses;
  std::vector<std::string> ipAddresses;

  // Seconds the host clock runs ahead of the local clock (negative: behind).
  std::int64_t hostClockOffsetSeconds;

  // Fixes the clock at a moment (seconds and microseconds since 1970 UTC).
  void SetClock(std::int64_t unixSeconds, std::int32_t microseconds = 0);
  // Moves the clock on (or back); a running system clock is fixed first.
  void StepClock(std::int64_t seconds, std::int32_t microseconds = 0);
  // Returns to the system clock.
  void UseSystemClock();
  bool IsClockFixed() const { return m_clockFixed; }

  // Microseconds since 1970 UTC.
  std::int64_t NowUnixMicros() const;
  // The local time stamp in the process's time zone (TZ).
  fmx::DateTime LocalTimeStamp() const;
  // The host's time stamp: the local one moved by the host-clock offset.
  fmx::DateTime HostTimeStamp() const;

 private:
  bool m_clockFixed;
  std::int64_t m_fixedMicros;
};

// A local time stamp of a moment given in microseconds since 1970 UTC.
fmx::DateTime LocalTimeStampOf(std::int64_t unixMicros);

}  // namespace zqvhost
