// The system's view of a process that has exited: listed while its parent
// has not collected it (a zombie), missing once it has.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "audit/structure/HostProcess.h"

namespace {

TEST(HostProcessLook, TellsAnExitedProcessGone) {
  stcHostProcess self;
  ASSERT_TRUE(ThisHostProcess(&self));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  std::int64_t start = 0;
  enumProcessSeen seen = psRuns;
  for (int i = 0; i < 500 && seen == psRuns; ++i) {
    seen = LookAtProcess(child, &start);
    if (seen == psRuns) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen, psExited);  // a zombie until it is collected
  stcHostProcess exited = self;
  exited.lngID = child;
  exited.lngStart = start;
  EXPECT_EQ(JudgeHostRecord(HostRecordText(exited), &self, LookAtProcess), hlGone);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(LookAtProcess(child, &start), psMissing);
  EXPECT_EQ(JudgeHostRecord(HostRecordText(exited), &self, LookAtProcess), hlGone);
}

}  // namespace
