// The host's local time stamps follow TZ as it is when they are taken.
#include <gtest/gtest.h>

#include "host/HostSettings.h"
#include "tests/support/TestEnv.h"

TEST(HostSettingsZone, LocalTimeStampFollowsTheZoneOfTheMoment) {
  zqvtest::ScopedTimeZone plusOne("XYZ-1");  // one hour east of UTC
  zqvhost::clsHostSettings settings;
  settings.SetClock(1704501000);  // 2024-01-06 00:30:00 UTC
  EXPECT_EQ(settings.LocalTimeStamp().GetHour(), 1);
}
