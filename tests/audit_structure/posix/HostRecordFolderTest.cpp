// The records of host processes in "Runs" as a run judges them at a file's
// first opening: another host that lives holds the file's kept rows until
// it is gone, this process's own records and what cannot be read tell
// nothing, and a fifo named like a record is passed over without a wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "audit/structure/PluginRun.h"
#include "tests/support/TestEnv.h"

namespace {

std::string RunID(char digit) { return std::string(32, digit); }

bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

TEST(HostRecordsInRuns, TellWhetherAnotherHostMayLive) {
  alarm(60);  // a read that waits for a writer would hang here: the test dies instead
  const std::string cache = zqvtest::MakeTempDir("runs");
  const std::string runs = cache + "/Runs/";
  ASSERT_EQ(mkdir(runs.c_str(), 0700), 0);
  stcHostProcess self;
  ASSERT_TRUE(ThisHostProcess(&self));
  const std::string fifo = runs + RunID('a') + ".host";
  const std::string own = runs + RunID('b') + ".host";       // an earlier run of the plug-in in this host
  const std::string another = runs + RunID('c') + ".host";  // a host that holds a file, its plug-in off
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(WriteSmallFile(own, HostRecordText(self)));
  XPluginRun run;
  run.Start(cache, RunID('d'), stcRunSignSQL());
  ASSERT_TRUE(run.Started());
  EXPECT_FALSE(run.OtherHostsMayLive());

  // Another host starts after this run began: its record is judged at the
  // next look, not only at the run's start.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
    pause();
    _exit(0);
  }
  stcHostProcess other = self;
  other.lngID = child;
  ASSERT_EQ(LookAtProcess(child, &other.lngStart), psRuns);
  ASSERT_TRUE(WriteSmallFile(another, HostRecordText(other)));
  EXPECT_TRUE(run.OtherHostsMayLive());
  EXPECT_TRUE(run.HostProcessMayLive(RunID('c')));

  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(run.OtherHostsMayLive());
  // The gone host's record is removed; this process's records (the run's
  // own among them) and what cannot be read stay.
  EXPECT_FALSE(Exists(another));
  EXPECT_TRUE(Exists(own));
  EXPECT_TRUE(Exists(runs + RunID('d') + ".host"));
  EXPECT_TRUE(Exists(fifo));
  std::string text;
  EXPECT_FALSE(ReadSmallFile(fifo, &text));
  EXPECT_FALSE(run.HostProcessMayLive(RunID('a')));
  EXPECT_TRUE(run.HostProcessMayLive(RunID('b')));
  run.End();
  alarm(0);
}

}  // namespace
