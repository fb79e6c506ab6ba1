// Where records name no boot: this process reads when the system started
// (less the margin), before its own creation, and a record of a process
// created before that names a process gone, whatever bears its ID now.
#include <gtest/gtest.h>
#include <windows.h>

#include "audit/structure/HostProcess.h"

namespace {

TEST(HostProcessLook, ReadsTheSystemsStart) {
  stcHostProcess self;
  ASSERT_TRUE(ThisHostProcess(&self));
  EXPECT_TRUE(self.strBoot.empty());
  EXPECT_GT(self.lngSystemStart, 0);
  EXPECT_LT(self.lngSystemStart, self.lngStart);
  // This process's ID with a creation before the system's start: an earlier
  // start's host, gone without a look at the process that bears the ID now.
  stcHostProcess earlier = self;
  earlier.lngStart = self.lngSystemStart - 1;
  bool looked = false;
  EXPECT_EQ(JudgeHostRecord(HostRecordText(earlier), &self,
                            [&](std::int64_t id, std::int64_t* start) {
                              looked = true;
                              return LookAtProcess(id, start);
                            }),
            hlGone);
  EXPECT_FALSE(looked);
}

}  // namespace
