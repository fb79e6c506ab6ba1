// Entries that waited for a later run (the host was killed before its idle
// time) stay in the cache once a new run adds their records, until a run
// that may confirm them (its first opening of the file began after the
// keeping run had ended, while no other copy lived) finds those records in
// the log: a power cut that takes the host's last commits takes none of
// them, whatever opens or closes the file meanwhile, and whichever copy of
// the host has it open. Another copy of the host that has the file open
// passes over the rows one copy keeps, neither waiting for them nor telling
// of them. Each copy is a child "zqvhost console" with the test build.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/posix/ConsoleChild.h"
#include "tests/e2e/posix/ConsoleTest.h"
#include "tests/e2e/posix/KeptRowsAcrossRuns.h"

namespace {

using namespace zqvhost;

// The host's file loses its write-ahead log while the copy that moved the
// entries runs (the cache, synced at each commit, keeps its rows). Reopened,
// the file holds the edits but none of their records; the next opening adds
// each once, and the one after it removes the kept rows.
TEST_F(KeptRowsAcrossRuns, EntriesOfAKilledHostOutliveAPowerCutAfterANewRunMovesThem) {
  EditAndKill();
  auto mover = MoveInNewRun();
  PowerCut(*mover);
  EachLoggedOnceAfterTwoRuns();
}

// The copy that moved and kept the rows keeps the file open and opens it
// again (a second window runs StartupFile), or runs ShutdownFile: its host
// may not have written the file out, and idle time removes none of its rows.
class KeptRowsOfTheKeepingCopy : public KeptRowsAcrossRuns, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeptRowsOfTheKeepingCopy, AreConfirmedByNoneOfItsCallsWhileItRuns) {
  EditAndKill();
  auto mover = MoveInNewRun();
  AskAll(*mover, GetParam());
  for (int i = 0; i < 5; ++i) mover->Ask(".idle 0");
  EXPECT_EQ(CacheRows(false), kEdits);
  PowerCut(*mover);
  EachLoggedOnceAfterTwoRuns();
}

INSTANTIATE_TEST_SUITE_P(Calls, KeptRowsOfTheKeepingCopy,
                         ::testing::Values("ZQVAudit_StartupFile", "ZQVAudit_ShutdownFile( False )"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "StartupFile" : "ShutdownFile");
                         });

// Copy B has the file open when copy A, a new run, moves and keeps the
// entries of a killed host, closes the file and quits: the host writes its
// file out only when its last copy closes it. B's idle time, also after a
// StartupFile of its own, removes none of the rows; a power cut while B
// holds the file loses no entry.
class KeptRowsOfAnotherCopy : public KeptRowsAcrossRuns, public ::testing::WithParamInterface<bool> {};

TEST_P(KeptRowsOfAnotherCopy, AreConfirmedByNoCopyThatHadTheFileOpen) {
  EditAndKill();
  auto other = StartChild();
  EXPECT_EQ(other->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  auto mover = MoveInNewRun();
  EXPECT_EQ(AskAll(*mover, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
  Quit(*mover);
  if (GetParam()) {
    EXPECT_EQ(other->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  }
  for (int i = 0; i < 5; ++i) other->Ask(".idle 0");
  EXPECT_EQ(other->Ask("ZQVTest_Move(0)"), "0;0;0;");
  EXPECT_EQ(CacheRows(false), kEdits);
  PowerCut(*other);
  EachLoggedOnceAfterTwoRuns();
}

INSTANTIATE_TEST_SUITE_P(B, KeptRowsOfAnotherCopy, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "OpensTheFileAgain" : "Idles");
});

// While the copy that moved the entries has the file open, another copy
// opens it: it passes over the kept rows, neither waiting for them nor
// telling of another copy, and moves its own entry. Once the first copy has
// quit, the next opening removes the kept rows; nothing is logged twice.
TEST_F(KeptRowsAcrossRuns, AnotherLiveCopyPassesOverTheRowsOneCopyKeeps) {
  EditAndKill();
  auto mover = MoveInNewRun();
  auto other = StartChild();
  EXPECT_EQ(other->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  Edit(*other, 1, "other");
  for (int i = 0; i < 3; ++i) other->Ask(".idle 0");
  EXPECT_EQ(AskAll(*other, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
  EXPECT_EQ(other->Ask("ZQVTest_Move(0)"), "0;0;0;");
  Quit(*other);
  EXPECT_EQ(CacheRows(false), kEdits);
  EXPECT_EQ(AskAll(*mover, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
  Quit(*mover);

  OpenAndClose();
  std::map<std::string, int> once = EachOnce();
  once["other"] = 1;
  EXPECT_EQ(Logged(), once);
  EXPECT_EQ(CacheRows(false), 0);
}

// On a disk without file locks a copy killed after it kept the rows is
// seen as one that may still run for ten minutes: a copy started meanwhile
// confirms none of them for its whole life, and a power cut loses nothing.
TEST_F(KeptRowsAcrossRuns, AKeeperThatMayStillRunOnADiskWithoutLocksKeepsItsRows) {
  {
    // The edits' entries wait: their copy quit before its idle time.
    auto editor = StartChild("nolocks");
    EXPECT_EQ(editor->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
    for (int i = 1; i <= kEdits; ++i) Edit(*editor, i, Edited(i));
    Quit(*editor);
    EXPECT_EQ(CacheRows(true), kEdits);
  }
  auto mover = StartChild("nolocks");
  EXPECT_EQ(mover->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  for (int i = 0; i < 5; ++i) mover->Ask(".idle 0");
  EXPECT_EQ(CacheRows(false), kEdits);
  EXPECT_EQ(CacheRows(true), 0);
  auto next = StartChild("nolocks");
  PowerCut(*mover);
  EXPECT_EQ(next->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  for (int i = 0; i < 5; ++i) next->Ask(".idle 0");
  EXPECT_EQ(AskAll(*next, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
  Quit(*next);
  EXPECT_EQ(CacheRows(false), kEdits);
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}}));
}

// The run that confirms the kept rows after a power cut (it adds their
// records again) is killed at each step of its move: the next run, alone,
// confirms what is left, and the one after it removes the rows. Every value
// is in the log once.
class KeptRowsConfirmingRunKilled : public KeptRowsAcrossRuns, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeptRowsConfirmingRunKilled, LosesAndDoublesNothing) {
  EditAndKill();
  auto mover = MoveInNewRun();
  PowerCut(*mover);
  {
    auto confirming = StartChild();
    EXPECT_EQ(confirming->Ask(std::string("ZQVTest_StopAt(\"") + GetParam() + "\")"), "OK");
    confirming->Send("ZQVAudit_StartupFile\n.idle 0\n.idle 0\n.idle 0\n");
    std::string answer;
    while (confirming->ReadLine(&answer)) {
    }
    const int status = confirming->Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the confirmation never got there";
  }
  OpenAndClose();
  EXPECT_EQ(Logged(), EachOnce());
  OpenAndClose();
  EXPECT_EQ(Logged(), EachOnce());
  EXPECT_EQ(CacheRows(false), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, KeptRowsConfirmingRunKilled, ::testing::Values("decided", "claimed", "added", "removed"));

}  // namespace
