// Time stamps and the time zone on this build: local time is read and stored
// as seconds since 1970 in the zone TZ names, which a test may change inside
// the process (on Windows the zone is fixed when the process starts and the
// seconds count from 1899-12-30 in local time).
#include "audit/cache/CacheTimeStamp.h"
#include "tests/audit_cache/CacheTestSupport.h"
#include "tests/support/ShowUniString.h"
#include "tests/support/TestEnv.h"

using namespace cachetest;
using zqvtest::Utf8;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Berlin's rule, written out so that no zone data is needed.
const char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace

TEST(CacheTimeStamp, TextsAreReadAsLocalTime) {
  const struct {
    const char* zone;
    const char* text;
    bool read;
    unsigned long seconds;
  } cases[] = {
      {"UTC0", "01/02/2024 03:04:05", true, 1704164645UL},
      {kBerlin, "01/02/2024 03:04:05", true, 1704164645UL - 3600},
      {kBerlin, "7/1/2024 3:04:05", true, 1719803045UL - 7200},
      {"UTC0", "12/31/2099 23:59:59", true, 4102444799UL},
      {"UTC0", "1/1/1970 0:00:00", true, 0},  // the start of the scale is a time like any other
      {"UTC0", "", false, 0},
      {"UTC0", "01/02/2024", false, 0},  // no time part
      {"UTC0", "02/30/2024 10:00:00", false, 0},
      {"UTC0", "13/01/2024 10:00:00", false, 0},
      {"UTC0", "yesterday at noon", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.text);
    zqvtest::ScopedTimeZone zone(c.zone);
    unsigned long seconds = 77;
    EXPECT_EQ(CacheTimeStampToSeconds(AnsiString(c.text), &seconds), c.read);
    EXPECT_EQ(seconds, c.read ? c.seconds : 77UL);
  }
}

TEST_F(CacheTest, TimeStampsAreStoredAsSecondsOfTheirLocalTime) {
  vars->SetClock([] {
    clsDateTime now;
    now.SetAsSeconds(1700000000UL);
    return now;
  });
  const struct {
    const char* zone;
    const char* local;
    const char* host;
    const char* localSeconds;
    const char* hostSeconds;
  } cases[] = {
      {"UTC0", "01/02/2024 03:04:05", "1/2/2024 4:04:05", "1704164645", "1704168245"},
      {kBerlin, "01/02/2024 03:04:05", "7/1/2024 3:04:05", "1704161045", "1719795845"},
      // An unreadable host time stamp stores the local one.
      {"UTC0", "01/02/2024 03:04:05", "", "1704164645", "1704164645"},
      // An unreadable local time stamp stores the current time, with a warning.
      {"UTC0", "", "01/02/2024 03:04:05", "1700000000", "1704164645"},
      {"UTC0", "not a time", "", "1700000000", "1700000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.local + " / " + c.host);
    zqvtest::ScopedTimeZone zone(c.zone);
    capture->Clear();
    stcEntry entry;
    entry.local = c.local;
    entry.host = c.host;
    EXPECT_EQ(Utf8(Access(entry)), "");
    XInspect db(CachePath());
    EXPECT_EQ(db.Rows("SELECT \"Local Timestamp\", \"Host Timestamp\" FROM \"ZQV Access Log\" "
                      "ORDER BY \"ID\" DESC LIMIT 1"),
              (Rows{{c.localSeconds, c.hostSeconds}}));
    const bool warned = Log().find("Warn: AddToAccessCache: The local time stamp \"" + std::string(c.local) +
                                   "\" cannot be read") != std::string::npos;
    EXPECT_EQ(warned, std::string(c.localSeconds) == "1700000000") << Log();
  }
}
