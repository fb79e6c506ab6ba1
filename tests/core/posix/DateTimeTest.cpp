// clsDateTime: calendar fields in local time, text forms, seconds, comparisons.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/DateTime.h"
#include "tests/support/TestEnv.h"

namespace {

// US Eastern rules written out, so that no zone database is needed.
constexpr char kEastern[] = "EST5EDT,M3.2.0,M11.1.0";

// Builds a value at an exact moment from Unix seconds and nanoseconds through Assign, failing the
// test if Assign returns anything but 0. Negative seconds are allowed, so the tests can place
// moments before 1970.
clsDateTime At(long unixSeconds, long nsec = 0) {
  clsDateTime value;
  std::timespec ts{};
  ts.tv_sec = unixSeconds;
  ts.tv_nsec = nsec;
  EXPECT_EQ(0, value.Assign(ts));
  return value;
}

// Copies the text form into a std::string so that EXPECT_EQ compares characters, not pointers.
std::string Text(const clsDateTime& value) { return value.GetAsString().c_str(); }

TEST(DateTimeValue, NewValueStartsAtTheOriginOfTheScale) {
  clsDateTime value;
  EXPECT_EQ(978307200UL, value.GetAsSeconds());
  EXPECT_EQ("01/01/2001 00:00:00", Text(value));
}

TEST(DateTimeValue, SetAsStringReadsTheFixedFormAndFormats) {
  struct Case {
    const char* text;
    const char* format;
    const char* expected;  // null: the value stays as it was
  };
  // An empty format means the fixed month/day/year hours:minutes:seconds form. A null expected
  // text means SetAsString must leave the value untouched, which is checked against the text taken
  // before the call.
  const Case cases[] = {
      {"5/3/2010 7:04:09", "", "05/03/2010 07:04:09"},
      {"05/03/2010 17:04:09", "", "05/03/2010 17:04:09"},
      {"12/31/1999 23:59:59", "", "12/31/1999 23:59:59"},
      {"05/03/2010", "", nullptr},  // no time part
      {"5/3/2010 7", "", nullptr},
      {"", "", nullptr},
      {"5", "", nullptr},
      {"13/01/2010 00:00:00", "", nullptr},
      {"02/29/2011 00:00:00", "", nullptr},
      {"02/29/2012 00:00:00", "", "02/29/2012 00:00:00"},
      {"2010-05-03 10:20:30", "YYYY-MM-DD HH:NN:SS", "05/03/2010 10:20:30"},
      {"2010-05-03 10:20:30", "yyyy-mm-dd hh:nn:ss", "05/03/2010 10:20:30"},
      {"2010-02-30 10:20:30", "YYYY-MM-DD HH:NN:SS", nullptr},
      {"2010-05-03 24:00:00", "YYYY-MM-DD HH:NN:SS", nullptr},
      {"", "YYYY-MM-DD HH:NN:SS", nullptr},
  };
  // Runs the cases under the written-out eastern rules, so the start value and every expected text
  // hold on any machine.
  zqvtest::ScopedTimeZone zone(kEastern);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " | " + c.format);
    // Every case starts from the same fresh moment, so a refused text can be seen to change
    // nothing.
    clsDateTime value = At(1000000000);  // 09/08/2001 21:46:40 Eastern
    const std::string before = Text(value);
    value.SetAsString(c.text, c.format);
    EXPECT_EQ(c.expected ? c.expected : before, Text(value));
  }
}

TEST(DateTimeValue, TwoDigitYearsPivotAt49AndMissingFieldsComeFromNow) {
  struct Case {
    const char* text;
    unsigned short year;
  };
  // Two-digit years of 49 and below land in the 2000s and 50 and above in the 1900s: "49" gives
  // 2049 and "50" gives 1950.
  const Case cases[] = {{"49-01-02", 2049}, {"50-01-02", 1950}, {"00-01-02", 2000}, {"99-01-02", 1999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    clsDateTime value;
    value.SetAsString(c.text, "yy-mm-dd");
    unsigned short year, month, day;
    value.DecodeDate(&year, &month, &day);
    EXPECT_EQ(c.year, year);
    EXPECT_EQ(1, month);
    EXPECT_EQ(2, day);
  }
  // A code past the end of the text keeps the current time's field.
  clsDateTime now;
  // The format asks for a month and a day, but the text ends after the year, so the month must be
  // the current one, read here for comparison.
  now.SetToNow();
  clsDateTime value;
  value.SetAsString("2010", "YYYY-MM-DD");
  unsigned short year, month, nowMonth;
  value.DecodeDate(&year, &month, nullptr);
  now.DecodeDate(nullptr, &nowMonth, nullptr);
  EXPECT_EQ(2010, year);
  EXPECT_EQ(nowMonth, month);
}

TEST(DateTimeValue, EncodeValidatesEveryFieldBeforeUsingIt) {
  zqvtest::ScopedTimeZone zone(kEastern);
  clsDateTime value = At(1000000000);
  // With year, month and day all zero, the date stays 09/08/2001 and only the time of day is
  // replaced, as the expected text shows.
  value.EncodeDateTime(0, 0, 0, 12, 0, 0);
  EXPECT_EQ("09/08/2001 12:00:00", Text(value));
  value.EncodeDateTime(2000, 1, 1, 0, 0, 0);
  EXPECT_EQ("01/01/2000 00:00:00", Text(value));

  // 257 would become 1 if it were narrowed to eight bits first.
  value.EncodeDate(2010, 257, 1);
  EXPECT_EQ("01/01/2000 00:00:00", Text(value));
  // Each call from here to the check carries one field out of range: 29 February in a common year,
  // hour 24, minute 60, second 60, day 32. Each one leaves the value at 01/01/2000.
  value.EncodeDate(2011, 2, 29);
  value.EncodeTime(24, 0, 0);
  value.EncodeTime(0, 60, 0);
  value.EncodeTime(0, 0, 60);
  value.EncodeDateTime(2000, 1, 32, 0, 0, 0);
  EXPECT_EQ("01/01/2000 00:00:00", Text(value));

  // 2012 is a leap year, so both calls are accepted and together give the last second of 29
  // February.
  value.EncodeDate(2012, 2, 29);
  value.EncodeTime(23, 59, 59);
  EXPECT_EQ("02/29/2012 23:59:59", Text(value));
}

TEST(DateTimeValue, EncodeTimeDropsTheFractionAndEncodeDateKeepsIt) {
  // 3605 seconds is 01:00:05, and 250000000 nanoseconds adds .25 of a second.
  clsDateTime value = At(3605, 250000000);  // 01:00:05.25 UTC
  value.EncodeDate(2010, 5, 3);
  EXPECT_EQ("01:00:05.250000", std::string(value.GetTimeAsString(true).c_str()));
  // EncodeTime sets the fraction to zero, while EncodeDate above kept the .25.
  value.EncodeTime(9, 5, 3);
  EXPECT_EQ("09:05:03.000000", std::string(value.GetTimeAsString(true).c_str()));
}

TEST(DateTimeValue, TimeTextPrintsSixDecimalsOfTheSecond) {
  clsDateTime value = At(32703, 250000);  // 09:05:03 and 250 microseconds
  EXPECT_EQ("09:05:03", std::string(value.GetTimeAsString(false).c_str()));
  EXPECT_EQ("09:05:03.000250", std::string(value.GetTimeAsString(true).c_str()));
  // 999999000 nanoseconds is exactly 999999 microseconds, so no carry happens.
  value = At(59, 999999000);
  EXPECT_EQ("00:00:59.999999", std::string(value.GetTimeAsString(true).c_str()));
  // Below half a microsecond before the next second, the next second shows.
  value = At(59, 999999900);
  // 999999900 nanoseconds rounds to the next whole second, and the carry runs through the minutes.
  // The seconds form likewise reports 60.
  EXPECT_EQ("00:01:00.000000", std::string(value.GetTimeAsString(true).c_str()));
  EXPECT_EQ(60UL, value.GetAsSeconds());
}

TEST(DateTimeValue, SecondsFormIsClampedToThirtyTwoBits) {
  // Moments before 1970 give 0 and moments past the 32-bit maximum give 4294967295. Inside that
  // range the fraction is dropped, not rounded, so 0.9 s is lost.
  EXPECT_EQ(0UL, At(-1).GetAsSeconds());
  EXPECT_EQ(0UL, At(-86400 * 365L).GetAsSeconds());
  EXPECT_EQ(4294967295UL, At(4294967296L).GetAsSeconds());
  EXPECT_EQ(1272870249UL, At(1272870249L, 900000000).GetAsSeconds());

  clsDateTime value;
  // The same stored moment shows a different text under each zone, because the text follows the
  // local zone in force when it is made.
  value.SetAsSeconds(0);
  {
    zqvtest::ScopedTimeZone zone("UTC");
    EXPECT_EQ("01/01/1970 00:00:00", Text(value));
  }
  {
    zqvtest::ScopedTimeZone zone(kEastern);
    EXPECT_EQ("12/31/1969 19:00:00", Text(value));
  }
  value.SetAsSeconds(4294967295UL);
  EXPECT_EQ(4294967295UL, value.GetAsSeconds());
}

TEST(DateTimeValue, ComparisonsUseSignedWholeSeconds) {
  // a and b share the whole second 1000, so neither is less or greater than the other, and <=
  // holds both ways.
  const clsDateTime a = At(1000, 100000000);
  const clsDateTime b = At(1000, 500000000);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b > a);
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(b <= a);

  const clsDateTime c = At(1001);
  EXPECT_TRUE(a < c);
  EXPECT_TRUE(c > a);
  EXPECT_FALSE(c <= a);

  // Before 1970 the seconds form is 0 for both, yet they still compare.
  const clsDateTime early = At(-200);
  const clsDateTime later = At(-100);
  EXPECT_TRUE(early < later);
  EXPECT_TRUE(later > early);
  EXPECT_FALSE(later <= early);
  // Half a second before 1970 and a quarter before lie in the same second.
  EXPECT_FALSE(At(-1, 500000000) < At(-1, 750000000));
}

TEST(DateTimeValue, DaylightSavingGapMovesForwardAndRepeatedHourTakesTheFirst) {
  zqvtest::ScopedTimeZone zone(kEastern);
  clsDateTime value;
  // 14 March 2010: 02:00 EST jumps to 03:00 EDT; 02:30 does not exist.
  value.EncodeDateTime(2010, 3, 14, 2, 30, 0);
  EXPECT_EQ(1268551800UL, value.GetAsSeconds());
  EXPECT_EQ("03/14/2010 03:30:00", Text(value));
  // 7 November 2010: 01:00 to 02:00 happens twice; the first is on EDT.
  value.EncodeDateTime(2010, 11, 7, 1, 30, 0);
  EXPECT_EQ(1289107800UL, value.GetAsSeconds());
  EXPECT_EQ("11/07/2010 01:30:00", Text(value));
  // The same wall time read back from text gives the same moment.
  clsDateTime again;
  // Reading the wall time from text resolves the repeated hour the same way as encoding it.
  again.SetAsString("11/07/2010 01:30:00", "");
  EXPECT_EQ(1289107800UL, again.GetAsSeconds());
}

// A wall time read again at once after the zone changed follows the new
// zone: nothing of the earlier reading is kept across the change.
TEST(DateTimeValue, TheSameWallTimeFollowsAChangedZoneAtOnce) {
  clsDateTime value;
  {
    zqvtest::ScopedTimeZone zone("UTC");
    value.SetAsString("06/15/2024 14:05:09", "");
    EXPECT_EQ(1718460309UL, value.GetAsSeconds());
    value.SetAsString("06/15/2024 14:05:09", "");
    EXPECT_EQ(1718460309UL, value.GetAsSeconds());
  }
  zqvtest::ScopedTimeZone zone(kEastern);
  // 14:05:09 on eastern daylight time is four hours after 14:05:09 UTC, so the seconds grow by 4 *
  // 3600.
  value.SetAsString("06/15/2024 14:05:09", "");
  EXPECT_EQ(1718460309UL + 4 * 3600, value.GetAsSeconds());
}

TEST(DateTimeValue, TextRoundTripsThroughLocalTime) {
  zqvtest::ScopedTimeZone zone(kEastern);
  // The moments include ones near the daylight changes. Writing each as text and reading it back
  // must give the same seconds.
  for (long t : {0L, 951782400L, 1268546400L, 1289116800L, 2000000000L}) {
    SCOPED_TRACE(t);
    const clsDateTime source = At(t);
    clsDateTime copy;
    copy.SetAsString(source.GetAsString(), "");
    EXPECT_EQ(source.GetAsSeconds(), copy.GetAsSeconds());
  }
}

TEST(DateTimeValue, DecodeFillsOnlyTheGivenFieldsAndAssignRefusesBadNanoseconds) {
  zqvtest::ScopedTimeZone zone("UTC");
  clsDateTime value = At(1272870249);
  unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Null pointers are skipped, so only the year, day and minute are written.
  value.DecodeDateTime(&year, nullptr, &day, nullptr, &minute, nullptr);
  EXPECT_EQ(2010, year);
  EXPECT_EQ(3, day);
  EXPECT_EQ(4, minute);
  value.DecodeTime(&hour, nullptr, &second);
  EXPECT_EQ(7, hour);
  EXPECT_EQ(9, second);
  value.DecodeDate(nullptr, &month, nullptr);
  EXPECT_EQ(5, month);

  std::timespec bad{};
  bad.tv_sec = 5;
  bad.tv_nsec = 1000000000;
  // A nanosecond count of a full second is refused with -50, and the earlier seconds stay.
  EXPECT_EQ(-50, value.Assign(bad));
  EXPECT_EQ(1272870249UL, value.GetAsSeconds());
}

}  // namespace
