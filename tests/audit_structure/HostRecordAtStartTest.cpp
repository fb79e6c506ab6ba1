// The record of a host process is left at the plug-in's start, under the ID
// the run will keep, and follows that ID when the run starts: renamed with
// the mark of a run without its file (on a full disk too), written at the
// start of the run where the plug-in's start could not have the folder.
// Nothing else in "Runs" is looked at before the run starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "audit/structure/PluginRun.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

std::string RunID(char digit) { return std::string(32, digit); }

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
  return names;
}

TEST(HostRecordAtStart, FollowsTheRunsID) {
  enum enumBefore { bfNothing, bfRunsInTheWay };
  struct stcCase {
    const char* what;
    enumBefore before;      // what stands in "Runs" at the plug-in's start
    enumRunLockFault run;   // the volume when the run starts
    const char* expectID;   // the run's ID, its mark included
  } const cases[] = {
      {"the run makes its file", bfNothing, rlfNone, ""},
      {"the disk is full when the run starts: renamed with the mark", bfNothing, rlfNoSpace, kRunWithoutFileMark},
      {"no folder at the plug-in's start: written when the run starts", bfRunsInTheWay, rlfNone, ""},
  };
  stcHostProcess self;
  ASSERT_TRUE(ThisHostProcess(&self));
  stcHostProcess gone = self;
  gone.strBoot = "an-earlier-start-of-the-system";
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path cache = zqvtest::MakeTempDir("records");
    const fs::path runs = cache / "Runs";
    const std::string chosen = RunID('a'), given = RunID('b');
    if (c.before == bfRunsInTheWay) {
      std::ofstream(runs) << "in the way";
    } else {
      // What the first opening looks over: a gone host's record and an
      // ended run's file.
      fs::create_directory(runs);
      ASSERT_TRUE(WriteSmallFile((runs / (RunID('c') + ".host")).string(), HostRecordText(gone)));
      std::ofstream(runs / (RunID('d') + ".run")) << "";
    }

    XPluginRun run;
    run.LeaveHostRecord(cache.string(), chosen);
    const std::set<std::string> atStart = Names(runs);
    if (c.before == bfRunsInTheWay) {
      EXPECT_TRUE(fs::is_regular_file(runs));
      fs::remove(runs);
    } else {
      EXPECT_EQ(atStart, (std::set<std::string>{chosen + ".host", RunID('c') + ".host", RunID('d') + ".run"}));
    }
    EXPECT_FALSE(run.Started());

    SetRunLockFault(c.run);
    run.Start(cache.string(), given, stcRunSignSQL());
    SetRunLockFault(rlfNone);
    ASSERT_TRUE(run.Started());
    const std::string id = c.expectID + chosen;
    EXPECT_EQ(run.ID(), id);
    EXPECT_EQ(run.WithoutFile(), c.run == rlfNoSpace);
    std::set<std::string> expected = {id + ".host"};
    if (!run.WithoutFile()) expected.insert(id + ".run");
    EXPECT_EQ(Names(runs), expected);
    std::string text;
    EXPECT_TRUE(ReadSmallFile((runs / (id + ".host")).string(), &text));
    EXPECT_EQ(text, HostRecordText(self));
    // The run finds its own record where it keeps it.
    EXPECT_FALSE(run.OtherHostsMayLive());
    run.End();
    EXPECT_EQ(Names(runs), (std::set<std::string>{id + ".host"}));
  }
}

}  // namespace
