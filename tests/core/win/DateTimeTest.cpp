// clsDateTime on Windows: local wall-clock time in days since 1899-12-30, the
// seconds form from that origin, encoding from the clock, the text forms, and
// file times converted by the zone's rule at their own date.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/DateTime.h"

namespace {

std::string Text(const clsDateTime& value) { return value.GetAsString().c_str(); }

clsDateTime At(unsigned short year, unsigned short month, unsigned short day, unsigned short hour = 0,
               unsigned short minute = 0, unsigned short second = 0) {
  clsDateTime value;
  value.EncodeDateTime(year, month, day, hour, minute, second);
  return value;
}

// A UTC calendar time as a file time.
FILETIME FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD millis = 0) {
  SYSTEMTIME utc{};
  utc.wYear = year;
  utc.wMonth = month;
  utc.wDay = day;
  utc.wHour = hour;
  utc.wMinute = minute;
  utc.wSecond = second;
  utc.wMilliseconds = millis;
  FILETIME file{};
  EXPECT_TRUE(SystemTimeToFileTime(&utc, &file));
  return file;
}

// Today's local date as "MM/DD/YYYY".
std::string Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%u", now.wMonth, now.wDay, now.wYear);
  return text;
}

// The local clock's time of day as "hh:nn:ss".
std::string ClockTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
  return text;
}

// Runs an action that reads the clock and compares its text with the
// expectation made from the clock before or after it (the clock may tick in
// between).
void ExpectWithClock(const std::function<std::string()>& actual, const std::function<std::string()>& expected) {
  const std::string before = expected();
  const std::string got = actual();
  const std::string after = expected();
  EXPECT_TRUE(got == before || got == after) << got << " is neither " << before << " nor " << after;
}

}  // namespace

TEST(WinDateTime, FixedPartsSecondsAndTexts) {
  struct Case {
    const char* what;
    std::function<void(clsDateTime&)> act;
    const char* text;        // GetAsString afterwards
    unsigned long seconds;   // GetAsSeconds afterwards
  } const cases[] = {
      {"a new value is the origin", [](clsDateTime&) {}, "12/30/1899 00:00:00", 0},
      {"each midnight counts 86400 more", [](clsDateTime& v) { v = At(1899, 12, 31); }, "12/31/1899 00:00:00", 86400},
      {"a later date", [](clsDateTime& v) { v = At(2000, 1, 1); }, "01/01/2000 00:00:00", 36526UL * 86400},
      {"the seconds form counts local time of day",
       [](clsDateTime& v) { v = At(2024, 1, 2, 3, 4, 5); }, "01/02/2024 03:04:05", 45293UL * 86400 + 3 * 3600 + 4 * 60 + 5},
      {"SetAsSeconds is the inverse", [](clsDateTime& v) { v.SetAsSeconds(45293UL * 86400 + 11045); },
       "01/02/2024 03:04:05", 45293UL * 86400 + 11045},
      {"the last second that fits", [](clsDateTime& v) { v.SetAsSeconds(4294967295UL); }, "02/05/2036 06:28:15",
       4294967295UL},
      {"later dates are cut", [](clsDateTime& v) { v = At(2100, 1, 1); }, "01/01/2100 00:00:00", 4294967295UL},
      {"earlier dates are 0", [](clsDateTime& v) { v = At(1800, 1, 1); }, "01/01/1800 00:00:00", 0},
      {"the year is not padded", [](clsDateTime& v) { v = At(99, 12, 31, 23, 59, 59); }, "12/31/99 23:59:59", 0},
      // Invalid parts leave the value as it was.
      {"an invalid date changes nothing",
       [](clsDateTime& v) {
         v = At(2000, 1, 1);
         v.EncodeDate(2011, 2, 29);
         v.EncodeDate(2010, 13, 1);
         v.EncodeDate(2010, 257, 1);  // 1 if narrowed to eight bits
         v.EncodeDateTime(2000, 1, 32, 0, 0, 0);
         v.EncodeDateTime(0, 1, 1, 24, 0, 0);
       },
       "01/01/2000 00:00:00", 36526UL * 86400},
      {"an invalid time changes nothing",
       [](clsDateTime& v) {
         v = At(2012, 2, 29, 23, 59, 59);
         v.EncodeTime(24, 0, 0);
         v.EncodeTime(0, 60, 0);
         v.EncodeTime(0, 0, 60);
       },
       "02/29/2012 23:59:59", 40968UL * 86400 + 86399},
      // The text form read back.
      {"one-digit month, day and hour", [](clsDateTime& v) { v.SetAsString("1/2/2024 3:04:05", ""); },
       "01/02/2024 03:04:05", 45293UL * 86400 + 11045},
      {"two-digit month, day and hour", [](clsDateTime& v) { v.SetAsString("01/02/2024 03:04:05", ""); },
       "01/02/2024 03:04:05", 45293UL * 86400 + 11045},
      {"a date without a time changes nothing",
       [](clsDateTime& v) {
         v = At(2000, 1, 1);
         v.SetAsString("1/2/2024", "");
         v.SetAsString("", "");
         v.SetAsString("1", "");
       },
       "01/01/2000 00:00:00", 36526UL * 86400},
      {"parts that are no number take their defaults", [](clsDateTime& v) { v.SetAsString("xx/yy/zzzz ab:cd:ef", ""); },
       "01/01/2000 00:00:00", 36526UL * 86400},
      {"a text that forms no date changes nothing",
       [](clsDateTime& v) {
         v = At(2000, 1, 1);
         v.SetAsString("02/30/2024 00:00:00", "");
         v.SetAsString("2010-05-03 24:00:00", "YYYY-MM-DD HH:NN:SS");
       },
       "01/01/2000 00:00:00", 36526UL * 86400},
      {"a format with every code", [](clsDateTime& v) { v.SetAsString("2010-05-03 10:20:30", "yyyy-mm-dd hh:nn:ss"); },
       "05/03/2010 10:20:30", 40301UL * 86400 + 37230},
      {"a two-digit year below 50", [](clsDateTime& v) { v.SetAsString("24-12-31 10:20:30", "YY-MM-DD HH:NN:SS"); },
       "12/31/2024 10:20:30", 45657UL * 86400 + 37230},
      {"a two-digit year above 49", [](clsDateTime& v) { v.SetAsString("51-01-01 00:00:00", "YY-MM-DD HH:NN:SS"); },
       "01/01/1951 00:00:00", 18629UL * 86400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clsDateTime value;
    c.act(value);
    EXPECT_EQ(Text(value), c.text);
    EXPECT_EQ(value.GetAsSeconds(), c.seconds);
    // SetAsSeconds restores the value to the second, where the count is not cut.
    if (c.seconds != 0 && c.seconds != 4294967295UL) {
      clsDateTime copy;
      copy.SetAsSeconds(value.GetAsSeconds());
      EXPECT_EQ(Text(copy), c.text);
    }
  }
}

TEST(WinDateTime, EncodingTakesTheMissingPartsFromTheClock) {
  // No date: today with the given time.
  ExpectWithClock([] { return Text(At(0, 0, 0, 10, 30, 0)); }, [] { return Today() + " 10:30:00"; });
  ExpectWithClock([] { return Text(At(2000, 0, 1, 10, 30, 0)); }, [] { return Today() + " 10:30:00"; });
  ExpectWithClock(
      [] {
        clsDateTime value = At(2000, 1, 1, 7, 0, 0);
        value.EncodeTime(10, 30, 0);
        return Text(value);
      },
      [] { return Today() + " 10:30:00"; });
  // A date: the clock's time of day, not the value's own.
  ExpectWithClock(
      [] {
        clsDateTime value = At(2000, 1, 1, 7, 0, 0);
        value.EncodeDate(2010, 5, 3);
        return Text(value);
      },
      [] { return "05/03/2010 " + ClockTime(); });
  // A format fills the parts it has no code for from the clock.
  ExpectWithClock(
      [] {
        clsDateTime value;
        value.SetAsString("24-12-31", "YY-MM-DD");
        return Text(value);
      },
      [] { return "12/31/2024 " + ClockTime(); });
  ExpectWithClock(
      [] {
        clsDateTime value;
        value.SetToNow();
        return Text(value);
      },
      [] { return Today() + " " + ClockTime(); });
}

TEST(WinDateTime, TimeTextsAndMilliseconds) {
  // The test programs run in UTC: the file time's parts show as they are.
  clsDateTime value;
  ASSERT_TRUE(value.Assign(FileTimeOf(2024, 1, 2, 10, 20, 30, 7)));
  EXPECT_EQ(std::string(value.GetTimeAsString(true).c_str()), "10:20:30.007000");
  EXPECT_EQ(std::string(value.GetTimeAsString(false).c_str()), "10:20:30");  // ":" in this locale
  EXPECT_EQ(Text(value), "01/02/2024 10:20:30");
  value.EncodeTime(9, 5, 3);  // parts carry whole seconds
  EXPECT_EQ(std::string(value.GetTimeAsString(true).c_str()), "09:05:03.000000");
}

TEST(WinDateTime, AssignRefusesAZeroFileTime) {
  clsDateTime value = At(2000, 1, 1);
  EXPECT_FALSE(value.Assign(FILETIME{0, 0}));
  EXPECT_EQ(Text(value), "01/01/2000 00:00:00");
  EXPECT_TRUE(value.Assign(FILETIME{1, 0}));  // the first tick of 1601
  EXPECT_EQ(Text(value), "01/01/1601 00:00:00");
}

// Run as the test core_tests.Berlin, with TZ=Europe/Berlin (the zone of a
// Windows process is fixed when it starts). In the other runs they skip.
class WinDateTimeInBerlin : public testing::Test {
 protected:
  void SetUp() override {
    TIME_ZONE_INFORMATION zone{};
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID || zone.Bias != -60 || zone.DaylightBias != -60)
      GTEST_SKIP() << "not in the zone of Berlin";
  }
};

TEST_F(WinDateTimeInBerlin, FileTimesTakeTheRuleOfTheirOwnDate) {
  // Summer and winter time whatever today is: a June date read in December
  // is not an hour off.
  struct Case {
    FILETIME utc;
    const char* local;
  } const cases[] = {
      {FileTimeOf(2023, 6, 15, 10, 0, 0), "06/15/2023 12:00:00"},
      {FileTimeOf(2023, 12, 15, 10, 0, 0), "12/15/2023 11:00:00"},
      {FileTimeOf(2023, 3, 26, 0, 59, 59), "03/26/2023 01:59:59"},  // the last second of winter time
      {FileTimeOf(2023, 3, 26, 1, 0, 0), "03/26/2023 03:00:00"},
      {FileTimeOf(2023, 10, 29, 0, 30, 0), "10/29/2023 02:30:00"},  // the repeated hour, once
      {FileTimeOf(2023, 10, 29, 1, 30, 0), "10/29/2023 02:30:00"},  // and again
  };
  for (const Case& c : cases) {
    clsDateTime value;
    ASSERT_TRUE(value.Assign(c.utc));
    EXPECT_EQ(Text(value), c.local);
  }
  ExpectWithClock(
      [] {
        clsDateTime value;
        value.SetToNow();
        return Text(value);
      },
      [] { return Today() + " " + ClockTime(); });
}
