/*
 * Holds the identity the emulated host reports and the clock it reads. A named profile replaces
 * the API version and version text. The clock follows the system clock until SetClock or StepClock
 * fixes it; NowUnixMicros then answers the fixed value until UseSystemClock. Timestamps turn that
 * value into a local date and time with microseconds.
 */
#include "host/HostSettings.h"

#include <chrono>

#include "host/HostPlatform.h"

namespace zqvhost {

clsHostSettings::clsHostSettings()
    : apiVersion(52),
      appType(kAppType_Pro),
      versionText("ZQVHost Pro 11.0v1"),
      userName("Test User"),
      accountName("Admin"),
      privilegeSet("[Full Access]"),
      nicAddresses{"00:16:3e:5a:51:56", "00:16:3e:5a:51:57"},
      ipAddresses{"192.168.10.20", "10.0.0.20"},
      hostClockOffsetSeconds(0),
      m_clockFixed(false),
      m_fixedMicros(0) {}

const std::vector<stcHostProfile>& clsHostSettings::Profiles() {
  // Built once on first use; ApplyProfile matches names exactly.
  static const std::vector<stcHostProfile> profiles = {
      {"8.0", 50, "ZQVHost Pro 8.0v2"},  {"8.5", 50, "ZQVHost Pro 8.5v1"},
      {"10", 51, "ZQVHost Pro 10.0v3"},  {"11", 52, "ZQVHost Pro 11.0v1"},
      {"12", 53, "ZQVHost Pro 12.0v2"},
  };
  return profiles;
}

std::string clsHostSettings::ApplyProfile(const std::string& name) {
  for (const stcHostProfile& p : Profiles()) {
    if (name == p.name) {
      apiVersion = p.apiVersion;
      versionText = p.versionText;
      return std::string();
    }
  }
  // An unknown name leaves the settings as they were and lists the known names in table order.
  std::string known;
  for (const stcHostProfile& p : Profiles()) known += std::string(known.empty() ? "" : ", ") + p.name;
  return "Unknown host profile \"" + name + "\" (known: " + known + ").";
}

void clsHostSettings::SetClock(std::int64_t unixSeconds, std::int32_t microseconds) {
  m_clockFixed = true;
  m_fixedMicros = unixSeconds * 1000000 + microseconds;
}

void clsHostSettings::StepClock(std::int64_t seconds, std::int32_t microseconds) {
  // A clock not yet fixed is first fixed at the current system time, so a step moves on from now.
  if (!m_clockFixed) {
    m_fixedMicros = NowUnixMicros();
    m_clockFixed = true;
  }
  m_fixedMicros += seconds * 1000000 + microseconds;
}

void clsHostSettings::UseSystemClock() { m_clockFixed = false; }

std::int64_t clsHostSettings::NowUnixMicros() const {
  if (m_clockFixed) return m_fixedMicros;
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

fmx::DateTime clsHostSettings::LocalTimeStamp() const { return LocalTimeStampOf(NowUnixMicros()); }

fmx::DateTime clsHostSettings::HostTimeStamp() const {
  // The offset is whole seconds, scaled to microseconds before the conversion.
  return LocalTimeStampOf(NowUnixMicros() + hostClockOffsetSeconds * 1000000);
}

fmx::DateTime LocalTimeStampOf(std::int64_t unixMicros) {
  std::int64_t seconds = unixMicros / 1000000;
  std::int64_t micros = unixMicros % 1000000;
  // Division truncates toward zero, so -1 microsecond gives seconds 0 and micros -1; the
  // correction makes that second -1 and micros 999999.
  if (micros < 0) {
    micros += 1000000;
    --seconds;
  }
  stcLocalTime local;
  LocalTimeOf(seconds, &local);
  fmx::DateTime stamp;
  stamp.SetNormalizedDate(static_cast<fmx::int16>(local.month), static_cast<fmx::int16>(local.day),
                          static_cast<fmx::int16>(local.year));
  stamp.SetNormalizedTime(local.hour, local.minute, local.second, micros);
  return stamp;
}

}  // namespace zqvhost
