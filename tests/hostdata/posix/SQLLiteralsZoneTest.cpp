// A date-time literal on POSIX is the value taken apart in the system time
// zone (the value itself is a moment, counted from 1970 UTC).
#include <gtest/gtest.h>

#include "hostdata/SQLLiterals.h"
#include "tests/hostdata/RecordSets.h"
#include "tests/support/TestEnv.h"

TEST(LiteralsInAZone, DateTimeIsTakenApartInTheSystemTimeZone) {
  // 07:04:09 UTC is 16:04:09 nine hours east.
  zqvtest::ScopedTimeZone zone("JST-9");
  clsDateTime utc;
  utc.SetAsSeconds(1236236649);
  EXPECT_EQ(hostdatatest::U8(GetSQLDateTimeString(utc, sdfTimestamp, true)), "timestamp '2009-03-05 16:04:09'");
}
