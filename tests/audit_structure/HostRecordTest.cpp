// A record of a run's host process tells whether that process may still
// live: the judgement as a table of what the system says, and the record's
// text read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audit/structure/HostProcess.h"

namespace {

stcHostProcess Process(const std::string& boot, std::int64_t id, std::int64_t start, const std::string& salt = "") {
  stcHostProcess process;
  process.strBoot = boot;
  process.lngID = id;
  process.lngStart = start;
  process.strSalt = salt;
  return process;
}

TEST(HostRecord, TellsWhetherItsProcessMayLive) {
  const stcHostProcess self = Process("boot-a", 100, 5000);
  const std::string keeper = HostRecordText(Process("boot-a", 200, 7000));
  // Where records name no boot (Windows), this process knows when the
  // system started (less its margin): at 6000 here.
  stcHostProcess bootless = Process("", 100, 9000);
  bootless.lngSystemStart = 6000;
  struct stcCase {
    const char* what;
    std::string record;
    bool selfKnown;  // as `self`, or `bootless` where the record names no boot
    enumProcessSeen seen;
    std::int64_t start;  // the start the system answers
    enumHostLife life;
  } const cases[] = {
      {"it runs", keeper, true, psRuns, 7000, hlLives},
      {"it is missing", keeper, true, psMissing, 0, hlGone},
      {"it has exited, though listed", keeper, true, psExited, 7000, hlGone},
      {"another process has its ID", keeper, true, psRuns, 7001, hlGone},
      {"the system will not answer", keeper, true, psRefused, 0, hlLives},
      {"it ran before the system last started", HostRecordText(Process("boot-0", 200, 7000)), true, psRuns, 7000,
       hlGone},
      {"this process cannot be read: the system is asked", HostRecordText(Process("boot-0", 200, 7000)), false,
       psRuns, 7000, hlLives},
      {"this process: the system is not asked", HostRecordText(self), true, psMissing, 0, hlThisProcess},
      {"no boot: created before the system's start, its ID another's that cannot be opened",
       HostRecordText(Process("", 200, 5999)), true, psRefused, 0, hlGone},
      {"no boot: created before the system's start, its ID another's", HostRecordText(Process("", 200, 5999)), true,
       psRuns, 5999, hlGone},
      {"no boot: created at the system's start, the system will not answer", HostRecordText(Process("", 200, 6000)),
       true, psRefused, 0, hlLives},
      {"no boot: created since, it runs", HostRecordText(Process("", 200, 8000)), true, psRuns, 8000, hlLives},
      {"no boot: created since, missing", HostRecordText(Process("", 200, 8000)), true, psMissing, 0, hlGone},
      {"no boot: this process", HostRecordText(bootless), true, psMissing, 0, hlThisProcess},
      {"no boot: the system's start unknown, the system will not answer", HostRecordText(Process("", 200, 10)),
       false, psRefused, 0, hlLives},
      {"this process under another salt: a host a test played before",
       HostRecordText(Process("boot-a", 100, 5000, "123")), true, psRuns, 5000, hlGone},
      {"empty", "", true, psRuns, 7000, hlUnreadable},
      {"cut short", keeper.substr(0, keeper.size() - 3), true, psRuns, 7000, hlUnreadable},
      {"another heading", "ZQV Audit host process 2\nboot-a\n200\n7000\n", true, psRuns, 7000, hlUnreadable},
      {"no number", "ZQV Audit host process 1\nboot-a\n2x0\n7000\n", true, psRuns, 7000, hlUnreadable},
      {"a negative start", "ZQV Audit host process 1\nboot-a\n200\n-7000\n", true, psRuns, -7000, hlUnreadable},
      {"an ID of 0", "ZQV Audit host process 1\nboot-a\n0\n7000\n", true, psRuns, 7000, hlUnreadable},
      {"a number too long", "ZQV Audit host process 1\nboot-a\n200\n99999999999999999999999\n", true, psRuns, 0,
       hlUnreadable},
      {"a line too many", keeper + "salt\nmore\n", true, psRuns, 7000, hlUnreadable},
      {"binary", std::string("\0\xff\n\n\n\n", 6), true, psRuns, 7000, hlUnreadable},
  };
  for (const stcCase& c : cases) {
    stcHostProcess read;
    const bool named = ParseHostRecord(c.record, &read) && read.strBoot.empty();
    const stcHostProcess* judging = !c.selfKnown ? nullptr : named ? &bootless : &self;
    std::int64_t looked = -1;
    const enumHostLife life = JudgeHostRecord(c.record, judging, [&](std::int64_t id, std::int64_t* start) {
      looked = id;
      *start = c.start;
      return c.seen;
    });
    EXPECT_EQ(life, c.life) << c.what;
    if (c.life == hlUnreadable || c.life == hlThisProcess) {
      EXPECT_EQ(looked, -1) << c.what << ": a process was looked at";
    }
  }
}

TEST(HostRecord, IsReadBackAsWritten) {
  for (const stcHostProcess& process : {Process("4c1f-9a", 1, 0), Process("", 4294967295LL, 133497236000000000LL),
                                        Process("b", 77, 12, "8842")}) {
    stcHostProcess read;
    ASSERT_TRUE(ParseHostRecord(HostRecordText(process), &read));
    EXPECT_EQ(read.strBoot, process.strBoot);
    EXPECT_EQ(read.lngID, process.lngID);
    EXPECT_EQ(read.lngStart, process.lngStart);
    EXPECT_EQ(read.strSalt, process.strSalt);
  }
}

// The mark: the first run in a host process finds it free, every later run
// (also after the module was loaded again) finds it taken; another salt
// stands for another host process.
TEST(HostProcessMark, IsFreeOnlyForTheFirstRun) {
  for (const char* salt : {"mark test one", "mark test two"}) {
    SetHostProcessSalt(salt);
    stcHostProcess self;
    ASSERT_TRUE(ThisHostProcess(&self));
    EXPECT_EQ(MarkHostProcess(self), hrFirst) << salt;
    EXPECT_EQ(MarkHostProcess(self), hrAgain) << salt;
  }
  SetHostProcessSalt("");
}

// The system's view of this process and of one that has exited.
TEST(HostProcessLook, SeesThisProcessRun) {
  stcHostProcess self;
  ASSERT_TRUE(ThisHostProcess(&self));
  std::int64_t start = -1;
  EXPECT_EQ(LookAtProcess(self.lngID, &start), psRuns);
  EXPECT_EQ(start, self.lngStart);
  EXPECT_EQ(JudgeHostRecord(HostRecordText(self), &self, LookAtProcess), hlThisProcess);
  // Where the system's start is read (Windows), this process began after it.
  EXPECT_LE(self.lngSystemStart, self.lngStart);
  // Judged without knowing itself, it is looked at, and runs.
  EXPECT_EQ(JudgeHostRecord(HostRecordText(self), nullptr, LookAtProcess), hlLives);
}

}  // namespace
