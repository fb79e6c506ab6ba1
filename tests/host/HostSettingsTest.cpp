// Host profiles and the host's clocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/HostSettings.h"
#include "tests/support/TestEnv.h"

namespace {

using zqvhost::clsHostSettings;

TEST(HostSettings, ProfilesPairApiVersionsWithTheirVersionTexts) {
  clsHostSettings settings;
  for (const zqvhost::stcHostProfile& p : clsHostSettings::Profiles()) {
    ASSERT_EQ(settings.ApplyProfile(p.name), "");
    // The version word of the text begins with the profile's major version.
    std::string text = settings.versionText;
    std::string version = text.substr(text.rfind(' ') + 1);
    EXPECT_EQ(version.compare(0, std::strlen(p.name), p.name), 0) << text;
    int major = std::stoi(version);
    // API 52 and above belong to version 11 and later, 51 and below to older.
    EXPECT_EQ(settings.apiVersion > 51, major >= 11) << text;
    EXPECT_GE(settings.apiVersion, 50);
  }
  ASSERT_EQ(settings.ApplyProfile("10"), "");
  EXPECT_EQ(settings.apiVersion, 51);
  EXPECT_EQ(settings.versionText, "ZQVHost Pro 10.0v3");
  EXPECT_NE(settings.ApplyProfile("9"), "");
  EXPECT_EQ(settings.apiVersion, 51);  // unchanged by a failed choice
}

TEST(HostSettings, FixedClockStepsAndHostClockCarriesItsOffset) {
  zqvtest::ScopedTimeZone zone("UTC");
  clsHostSettings settings;
  EXPECT_FALSE(settings.IsClockFixed());
  settings.SetClock(1704450600);  // 2024-01-05 10:30:00 UTC
  settings.hostClockOffsetSeconds = -3600;
  fmx::DateTime local = settings.LocalTimeStamp();
  EXPECT_EQ(local.GetYear(), 2024);
  EXPECT_EQ(local.GetMonth(), 1);
  EXPECT_EQ(local.GetDay(), 5);
  EXPECT_EQ(local.GetHour(), 10);
  EXPECT_EQ(settings.HostTimeStamp().GetHour(), 9);

  settings.StepClock(14 * 3600, 500);  // past midnight
  local = settings.LocalTimeStamp();
  EXPECT_EQ(local.GetDay(), 6);
  EXPECT_EQ(local.GetHour(), 0);
  EXPECT_EQ(local.GetUSec(), 500);
  EXPECT_EQ(settings.HostTimeStamp().GetDay(), 5);

  settings.UseSystemClock();
  EXPECT_FALSE(settings.IsClockFixed());
  EXPECT_GT(settings.NowUnixMicros(), 1704450600LL * 1000000);
}

}  // namespace
