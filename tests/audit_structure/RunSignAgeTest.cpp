// A run's sign of life (its file's time, or its row in "ZQV Runs") is fresh
// within ten minutes of now, either way; a crafted or damaged cache may hold
// any 64-bit second, and none of them may overflow the age or count as fresh
// from afar.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "audit/structure/PluginRun.h"

namespace {

TEST(RunSignAge, FreshOnlyWithinTheSilenceEitherWay) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t now = 1700000000;
  constexpr std::int64_t silence = std::int64_t(kRunSilenceSeconds);
  struct stcCase {
    std::int64_t now, seen;
    bool fresh;
  } const cases[] = {
      {now, now, true},
      {now, now - silence, true},
      {now, now - silence - 1, false},
      {now, now + silence, true},  // a clock set back keeps its tolerance
      {now, now + silence + 1, false},
      {now, kMin, false},  // a sign near -2^63 (or a real such as -1e300, read as it)
      {now, kMin + 1, false},
      {now, kMax, false},
      {kMin, kMax, false},
      {kMax, kMin, false},
      {kMin, kMin, true},
      {-silence, 0, true},
      {0, 0, true},
  };
  for (const stcCase& c : cases)
    EXPECT_EQ(RunSignFresh(c.now, c.seen), c.fresh) << "now " << c.now << ", seen " << c.seen;
}

}  // namespace
