// fmx::FixPt and fmx::DateTime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/FMXDateTime.h"
#include "sdk/FMXFixPt.h"
#include "sdk/FMXText.h"
#include "tests/support/TestEnv.h"

namespace {

using fmx::DateTime;
using fmx::FixPt;

// Renders a FixPt through GetText so each case can compare its text form as a UTF-8 std::string.
std::string TextOf(const FixPt& n) {
  fmx::Text t;
  n.GetText(t);
  return t.GetUTF8();
}

TEST(FixPt, TextFormShowsPlainDigitsWithoutTrailingZeros) {
  struct Case {
    double value;
    int precision;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {17, 16, "17"},
      {2.5, 16, "2.5"},
      {-0.125, 16, "-0.125"},
      {0.1, 16, "0.1"},
      {12345.678, 16, "12345.678"},
      {1.0 / 3.0, 16, "0.333333333333333"},  // a double carries 15 digits
      {2.75, 1, "2.8"},
      {0.04, 1, "0"},
      {-0.04, 1, "0"},
      {0.06, 1, "0.1"},
      {1e20, 16, "100000000000000000000"},
      {0, 16, "0"},
  };
  for (const Case& c : cases) {
    // Each case starts from a zero with its own precision, so the precision governs how the
    // assigned double is rounded: 2.75 at precision 1 reads "2.8", 0.06 reads "0.1", and both 0.04
    // and -0.04 read "0" with no sign.
    FixPt n(0, c.precision);
    n.AssignDouble(c.value);
    EXPECT_EQ(TextOf(n), c.expected) << c.value << " precision " << c.precision;
  }
  // AssignInt takes a 64-bit integer, so 9007199254740993 (2^53 + 1) keeps its last digit, which a
  // double would round to ...992.
  FixPt big(0);
  big.AssignInt(9007199254740993LL);  // beyond a double's exact integers
  EXPECT_EQ(TextOf(big), "9007199254740993");
  // Dividing 1 by 3 within FixPt gives sixteen threes after the point, whereas the 1.0 / 3.0
  // double case above stops at fifteen.
  FixPt third(1), three(3), quotient;
  ASSERT_EQ(third.Divide(three, quotient), fmx::kErrNone);
  EXPECT_EQ(TextOf(quotient), "0.3333333333333333");
}

TEST(FixPt, ConversionsTruncateAndParseLikeTheHost) {
  FixPt n;
  // AsLong truncates toward zero (2.7 gives 2, -2.7 gives -2) and saturates at INT64_MAX for 1e30;
  // a NaN assigned below reads back as 0.0 from AsFloat.
  n.AssignDouble(2.7);
  EXPECT_EQ(n.AsLong(), 2);
  n.AssignDouble(-2.7);
  EXPECT_EQ(n.AsLong(), -2);
  n.AssignDouble(1e30);
  EXPECT_EQ(n.AsLong(), INT64_MAX);
  n.AssignDouble(0.0 / 0.0);
  EXPECT_EQ(n.AsFloat(), 0.0);

  struct Case {
    const char16_t* text;
    bool hasDigits;
    const char* expected;
  };
  // The cases trace how AssignText reads: spaces and letters are skipped, a minus before the first
  // digit makes the value negative, a minus after it is dropped, and only the first point counts.
  // So "abc-12.5x3" gives -12.53 and "5-3" gives 53; the result is false only when no digit was
  // seen.
  const std::vector<Case> cases = {
      {u"42", true, "42"},        {u"  -3.5 ", true, "-3.5"}, {u"abc-12.5x3", true, "-12.53"},
      {u"1.2.3", true, "1.23"},   {u"x-", false, "0"},        {u"", false, "0"},
      {u"5-3", true, "53"},       {u".5", true, "0.5"},
  };
  for (const Case& c : cases) {
    fmx::Text t;
    t.AssignUnicode(c.text);
    // Starting from 99 shows that text without digits still resets the value to 0 instead of
    // leaving the old one.
    FixPt parsed(99);
    EXPECT_EQ(parsed.AssignText(t), c.hasDigits) << t.GetUTF8();
    EXPECT_EQ(TextOf(parsed), c.expected) << t.GetUTF8();
  }

  // quotient starts at 7 so the check after dividing by zero proves the error path leaves the
  // output as it was.
  FixPt zero, quotient(7);
  EXPECT_EQ(FixPt(1).Divide(zero, quotient), fmx::kErrCommandInvalid);
  EXPECT_EQ(quotient.AsLong(), 7);  // untouched
}

TEST(DateTime, NormalizedDateRollsOverAndKnowsItsWeekday) {
  struct Case {
    int month, day, year;
    int eYear, eMonth, eDay, dayOfWeek, dayOfYear;
  };
  // Inputs are month, day, year, then the expected year, month, day, weekday and day of year.
  // Weekdays count Sunday as 1, so Monday 1 January 2024 gives 2. Out-of-range parts roll over:
  // month 13 of 2023 is January 2024, day 0 of March is 29 February, and month 0 of 2024 is
  // December 2023, day 349.
  const std::vector<Case> cases = {
      {1, 1, 2024, 2024, 1, 1, 2, 1},      // a Monday
      {2, 29, 2024, 2024, 2, 29, 5, 60},   // leap day, Thursday
      {2, 29, 2023, 2023, 3, 1, 4, 60},    // no leap day: 1 March
      {13, 1, 2023, 2024, 1, 1, 2, 1},     // month 13
      {3, 0, 2024, 2024, 2, 29, 5, 60},    // day 0
      {0, 15, 2024, 2023, 12, 15, 6, 349}, // month 0
      {1, 1, 1, 1, 1, 1, 2, 1},            // day number 1, a Monday
  };
  for (const Case& c : cases) {
    DateTime d;
    d.SetNormalizedDate(c.month, c.day, c.year);
    EXPECT_EQ(d.GetYear(), c.eYear) << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(d.GetMonth(), c.eMonth) << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(d.GetDay(), c.eDay) << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(d.DayOfWeek(), c.dayOfWeek) << c.month << "/" << c.day << "/" << c.year;
    EXPECT_EQ(d.DayOfYear(), c.dayOfYear) << c.month << "/" << c.day << "/" << c.year;
  }
  // 1 January of year 1 is day number 1, which fixes the origin of GetDayNumber.
  DateTime first;
  first.SetNormalizedDate(1, 1, 1);
  EXPECT_EQ(first.GetDayNumber(), 1);
}

TEST(DateTime, TimeCarriesIntoTheDateOnlyWhenThereIsOne) {
  DateTime stamp;
  // Second 60 at 23:59 on 31 December carries through minute, hour, day and year to 00:00 on 1
  // January 2024, because the stamp has a date to carry into.
  stamp.SetNormalizedDate(12, 31, 2023);
  stamp.SetNormalizedTime(23, 59, 60, 0);
  EXPECT_EQ(stamp.GetYear(), 2024);
  EXPECT_EQ(stamp.GetDay(), 1);
  EXPECT_EQ(stamp.GetHour(), 0);
  // A negative second borrows back across the same boundary, to 23:59:59 on 31 December 2023.
  stamp.SetNormalizedTime(0, 0, -1, 0);
  EXPECT_EQ(stamp.GetYear(), 2023);
  EXPECT_EQ(stamp.GetHour(), 23);
  EXPECT_EQ(stamp.GetSec(), 59);

  DateTime duration;
  // With no date set, the time acts as a duration: 25 hours plus 90 minutes give hour 26 and
  // minute 30, and the date fields and weekday read 0.
  duration.SetNormalizedTime(25, 90, 0, 250);
  EXPECT_FALSE(duration.HasDate());
  EXPECT_EQ(duration.GetHour(), 26);
  EXPECT_EQ(duration.GetMinute(), 30);
  EXPECT_EQ(duration.GetUSec(), 250);
  EXPECT_EQ(duration.GetYear(), 0);
  EXPECT_EQ(duration.DayOfWeek(), 0);

  DateTime other;
  // other takes the stamp's date and then the duration's time; with a date present, hour 26 wraps
  // to 2, so other no longer equals stamp.
  other.SetDate(stamp);
  other.SetTime(duration);  // with a date, the 26 hours carry
  EXPECT_EQ(other.GetHour(), 2);
  EXPECT_NE(other, stamp);
}

// Numbers must not follow the process locale, which a GUI toolkit may set from
// the environment: the text form keeps its point, and a point is read as one.
TEST(FixPt, TextsIgnoreTheProcessLocale) {
  // The guard switches the process to a locale whose decimal separator is a comma; where no such
  // locale can be built, the test is skipped instead of passing without checking anything.
  zqvtest::ScopedDecimalCommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma can be built here";

  FixPt fromDouble;
  fromDouble.AssignDouble(2.5);
  EXPECT_EQ(TextOf(fromDouble), "2.5");
  fromDouble.AssignDouble(-1234.0625);
  EXPECT_EQ(TextOf(fromDouble), "-1234.0625");
  FixPt fromText;
  fmx::Text text;
  text.Assign("3.25");
  ASSERT_TRUE(fromText.AssignText(text));
  EXPECT_DOUBLE_EQ(fromText.AsFloat(), 3.25);
}

}  // namespace
