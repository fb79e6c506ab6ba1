// The host's local time stamps on Windows come from the system's zone, by its
// rule at the stamp's own date. Run as the test host_tests.Berlin, with
// TZ=Europe/Berlin (a Windows process keeps the zone it started with); in the
// other runs the test skips.
#include <windows.h>

#include <gtest/gtest.h>

#include "host/HostSettings.h"

TEST(HostSettingsInBerlin, LocalTimeStampTakesTheRuleOfItsDate) {
  TIME_ZONE_INFORMATION zone{};
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID || zone.Bias != -60 || zone.DaylightBias != -60)
    GTEST_SKIP() << "not in the zone of Berlin";
  zqvhost::clsHostSettings settings;
  settings.SetClock(1704501000);  // 2024-01-06 00:30:00 UTC, winter time
  fmx::DateTime local = settings.LocalTimeStamp();
  EXPECT_EQ(local.GetDay(), 6);
  EXPECT_EQ(local.GetHour(), 1);
  settings.SetClock(1719828000);  // 2024-07-01 10:00:00 UTC, summer time
  local = settings.LocalTimeStamp();
  EXPECT_EQ(local.GetHour(), 12);
  EXPECT_EQ(local.GetMinute(), 0);
}
