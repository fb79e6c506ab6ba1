// Kept rows wait for a new start of the host, not of the plug-in: a host
// may turn its plug-in off and on while it keeps its files open, their
// records not yet written out. A run confirms kept rows only as the first
// run of the plug-in in its host process, and never those whose keeper's
// host process still lives, nor while any other host process that started
// the plug-in may hold the file (its record in "Runs", left as its plug-in
// started, tells: also where the plug-in was turned off before it opened
// the file), judged at the file's first opening in the run. Each case ends
// with a power cut while a host holds the file: two later starts of the
// host log every value once and leave no kept row. Each copy is a child
// "zqvhost console" with the test build, whose module is loaded from one
// path (as the shipped plug-in is).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/e2e/posix/ConsoleChild.h"
#include "tests/e2e/posix/KeptRowsAcrossRuns.h"

namespace {

enum enumHostCase {
  hcReloadedKeeper,      // the keeping host turns its plug-in off and on
  hcKeeperPluginOff,     // the keeping host turns its plug-in off and goes on holding the file
  hcReloadedOtherHost,   // another host, which held the file while the keeper ran, turns its plug-in off and on
  hcOtherHostPluginOff,  // another host holds the file with its plug-in off while the keeper runs and quits
  hcOffBeforeOpening,    // another host turns its plug-in off before its plug-in opens the file, and holds it
};

class KeptRowsOfAHostProcess : public KeptRowsAcrossRuns, public ::testing::WithParamInterface<enumHostCase> {
 protected:
  // A StartupFile and idle time that confirm nothing: every kept row stays.
  void OpenAndIdle(XConsoleChild& host) {
    EXPECT_EQ(host.Ask("ZQVAudit_StartupFile"), "Shop loaded.");
    for (int i = 0; i < 5; ++i) host.Ask(".idle 0");
    EXPECT_EQ(host.Ask("ZQVTest_Move(0)"), "0;0;0;");
    EXPECT_EQ(CacheRows(false), kEdits);
  }
};

TEST_P(KeptRowsOfAHostProcess, AreConfirmedOnlyByANewStartOfTheHost) {
  EditAndKill();
  std::unique_ptr<XConsoleChild> holder;
  switch (GetParam()) {
    case hcReloadedKeeper: {
      holder = MoveInNewRun();
      EXPECT_EQ(holder->Ask(".reload-plugin"), "Plug-in reloaded.");
      OpenAndIdle(*holder);
      break;
    }
    case hcKeeperPluginOff: {
      holder = MoveInNewRun();
      EXPECT_EQ(holder->Ask(".plugin-off"), "Plug-in turned off.");
      // No run of the plug-in lives: another host, started alone, opens the
      // file while the keeper's host holds it.
      auto alone = StartChild();
      OpenAndIdle(*alone);
      EXPECT_EQ(AskAll(*alone, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
      Quit(*alone);
      break;
    }
    case hcReloadedOtherHost: {
      holder = StartChild();
      EXPECT_EQ(holder->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
      auto keeper = MoveInNewRun();
      EXPECT_EQ(AskAll(*keeper, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
      Quit(*keeper);
      EXPECT_EQ(holder->Ask(".reload-plugin"), "Plug-in reloaded.");
      OpenAndIdle(*holder);
      break;
    }
    case hcOtherHostPluginOff: {
      // The confirming host starts before the others, without the file open
      // (its run begins with its first opening of it, in this host of one
      // file): that opening finds the holder's record.
      auto confirming = StartChild();
      holder = StartChild();
      EXPECT_EQ(holder->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
      EXPECT_EQ(holder->Ask(".plugin-off"), "Plug-in turned off.");
      auto keeper = MoveInNewRun();
      EXPECT_EQ(AskAll(*keeper, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
      Quit(*keeper);
      OpenAndIdle(*confirming);
      EXPECT_EQ(AskAll(*confirming, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
      Quit(*confirming);
      break;
    }
    case hcOffBeforeOpening: {
      // The holder's plug-in never opens the file, nor the cache: its
      // record is left at the plug-in's start. The confirming host starts
      // once the keeper has quit, and no other run of the plug-in lives.
      holder = StartChild();
      EXPECT_EQ(holder->Ask(".plugin-off"), "Plug-in turned off.");
      auto keeper = MoveInNewRun();
      EXPECT_EQ(AskAll(*keeper, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
      Quit(*keeper);
      auto confirming = StartChild();
      OpenAndIdle(*confirming);
      EXPECT_EQ(AskAll(*confirming, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
      Quit(*confirming);
      break;
    }
  }
  PowerCut(*holder);
  EachLoggedOnceAfterTwoRuns();
}

INSTANTIATE_TEST_SUITE_P(Hosts, KeptRowsOfAHostProcess,
                         ::testing::Values(hcReloadedKeeper, hcKeeperPluginOff, hcReloadedOtherHost,
                                           hcOtherHostPluginOff, hcOffBeforeOpening),
                         [](const ::testing::TestParamInfo<enumHostCase>& info) {
                           switch (info.param) {
                             case hcReloadedKeeper: return std::string("TheKeeperReloadsItsPlugin");
                             case hcKeeperPluginOff: return std::string("TheKeeperTurnsItsPluginOff");
                             case hcReloadedOtherHost: return std::string("AnotherHostThatHeldTheFileReloadsItsPlugin");
                             case hcOtherHostPluginOff: return std::string("AnotherHostHoldsTheFileWithItsPluginOff");
                             default: return std::string("AnotherHostTurnsItsPluginOffBeforeItOpensTheFile");
                           }
                         });

}  // namespace
