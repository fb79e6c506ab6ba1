// Copies of the host that share one file and one cache, each a child
// "zqvhost console" with the test build: what one run claims or captures is
// another's to move only once that run has ended, or has closed the file;
// a claim is taken over by one run only; a removal takes only the row it
// names; runs without their file, or without locks, are told apart from
// runs that have ended. Every moment that matters is held (ZQVTest_HoldAt)
// while the other copy works: no test depends on timing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/posix/ConsoleChild.h"
#include "tests/e2e/posix/ConsoleTest.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

const char kWaitForLiveCopy[] =
    "cached entries of this file wait for another copy of the host that has the file open and is moving or writing "
    "the entries before them; they move once that copy has done so, has closed the file, or has quit.";
const char kWaitForSeenCopy[] =
    "cached entries of this file wait for another copy of the host, or one that ended less than ten minutes ago, "
    "which had the file open and was moving or writing the entries before them; they move once that copy has done "
    "so, or ten minutes after it ended.";

class TwoHosts : public XConsoleTest {
 protected:
  TwoHosts() : XConsoleTest("hosts") {}

  void SetUp() override { MakeShop(); }

  // "Shop" with its three records, and no cache yet.
  void MakeShop() {
    std::filesystem::remove_all(ConfigFolder());
    std::filesystem::remove(ShopPath());
    XConsoleTest::MakeShop();
  }

  std::string RunsFolder() const { return CacheFolder() + "/Runs"; }

  // How often each value is in the file's audit log and access log (read
  // beside the copies that have it open, as the host's files allow).
  std::map<std::string, int> Logged() {
    std::map<std::string, int> logged;
    for (const std::string& value : e2e::ClosedFileColumn(ShopPath(), "ZQV Audit Log", "Field Value")) ++logged[value];
    for (const std::string& value : e2e::ClosedFileColumn(ShopPath(), "ZQV Access Log", "Notes")) ++logged[value];
    return logged;
  }

  // A statement on the cache through a connection of the test's own (no
  // copy of the host holds the cache in a transaction meanwhile).
  std::string CacheExec(const std::string& sql) {
    XSqliteDb cache;
    std::string error = cache.Open(CacheFolder() + "/cache.db", false);
    if (error.empty()) error = cache.Exec(sql);
    return error;
  }
  long CacheRows(const std::string& table) {
    XSqliteDb cache;
    EXPECT_EQ(cache.Open(CacheFolder() + "/cache.db", false), "");
    XSqliteStmt count;
    // A row kept once its record is in the log waits for nothing.
    EXPECT_EQ(cache.Prepare("SELECT count(*) FROM \"" + table + "\" WHERE \"Move Kept\" IS NULL", &count), "");
    return count.Step() ? long(count.ColumnInt(0)) : -1;
  }

  // The names of the run files in "Runs".
  std::vector<std::string> RunFiles() {
    std::vector<std::string> names;
    std::error_code error;
    // The runs' files alone: the records of their host processes outlive
    // them.
    for (const auto& entry : std::filesystem::directory_iterator(RunsFolder(), error))
      if (entry.path().extension() == ".run") names.push_back(entry.path().filename().string());
    return names;
  }

  // Makes "ZQV Audit Prefs" (so that ShutdownFile has its preferences
  // table), and "ZQV Access Log" with a first entry moved into it.
  void MakeAccessLog() {
    auto child = StartChild();
    EXPECT_EQ(child->Ask("ZQVTest_CaptureAccess(\"Things\";\"warm\")"), "OK");
    EXPECT_EQ(child->Ask("ZQVTest_SetupTable(\"prefs\";1)"), "1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
    Quit(*child);
  }

  // Makes "ZQV Audit Prefs", and "ZQV Audit Log" with an edit of record 3
  // moved into it; "ZQV Access Log" is not made.
  void MakeAuditLog() {
    auto child = StartChild();
    EXPECT_EQ(child->Ask(".record 3"), "Record 3.");
    EXPECT_EQ(child->Ask(".set Name = \"made\""), "Set \"Name\".");
    EXPECT_EQ(child->Ask("ZQVTest_SetupTable(\"prefs\";1)"), "1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(child->Ask(".idle 0"), "Idle 0.");
    Quit(*child);
  }

  static std::string Capture(const std::string& notes) { return "ZQVTest_CaptureAccess(\"Things\";\"" + notes + "\")"; }

  // The names in the cache's folder that begin so (their companions left
  // out).
  std::vector<std::string> Named(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(CacheFolder())) {
      const std::string name = entry.path().filename().string();
      const bool companion = name.size() > 4 && (name.compare(name.size() - 4, 4, "-wal") == 0 ||
                                                 name.compare(name.size() - 4, 4, "-shm") == 0);
      if (name.rfind(prefix, 0) == 0 && !companion) names.push_back(name);
    }
    return names;
  }

  // The notes of the access entries a cache file holds.
  static std::vector<std::string> AccessNotes(const std::string& path) {
    XSqliteDb cache;
    EXPECT_EQ(cache.Open(path, false), "");
    XSqliteStmt notes;
    EXPECT_EQ(cache.Prepare("SELECT \"Notes\" FROM \"ZQV Access Log\" ORDER BY \"ID\"", &notes), "");
    std::vector<std::string> values;
    while (notes.Step()) values.push_back(notes.ColumnText(0));
    return values;
  }
};

// A copy of the host claims three entries and dies before its first record.
// Two copies then find its claims: each value reaches the log once, whether
// the first to take them over holds before its commit (the other takes them
// over first, and the first one's commit finds them taken) or right after it
// (its claim names it now, so the other leaves them to it).
TEST_F(TwoHosts, AnEndedRunsClaimsAreTakenOverByOneRun) {
  for (const char* step : {"decided", "claimed"}) {
    SCOPED_TRACE(step);
    MakeShop();
    MakeAccessLog();
    {
      auto killed = StartChild();
      for (const char* value : {"k1", "k2", "k3"}) EXPECT_EQ(killed->Ask(Capture(value)), "OK");
      EXPECT_EQ(killed->Ask("ZQVTest_StopAt(\"claimed\")"), "OK");
      killed->Send(".idle 0\n");
      std::string rest;
      while (killed->ReadLine(&rest)) {
      }
      const int status = killed->Wait();
      ASSERT_TRUE(WIFSIGNALED(status)) << "the claim never got there";
    }
    auto first = StartChild();
    auto second = StartChild();
    EXPECT_EQ(second->Ask(Capture("q1")), "OK");  // opens the cache
    EXPECT_EQ(first->Ask(Capture("p1")), "OK");
    XHold hold(*first, step, ".idle 0");
    for (int i = 0; i < 3; ++i) second->Ask(".idle 0");
    if (std::string(step) == "claimed") {
      // The claims name the first copy now, which lives: they wait.
      EXPECT_EQ(AskAll(*second, "ZQVAudit_ShutdownFile( False )"), std::string("Shop shut down. | 5 ") + kWaitForLiveCopy);
    }
    EXPECT_EQ(hold.Release(), "Idle 0.");
    for (int i = 0; i < 3; ++i) first->Ask(".idle 0");
    for (int i = 0; i < 3; ++i) second->Ask(".idle 0");
    Quit(*first);
    Quit(*second);
    EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}, {"k1", 1}, {"k2", 1}, {"k3", 1}, {"p1", 1}, {"q1", 1}}));
    EXPECT_EQ(CacheRows("ZQV Access Log"), 0);
  }
}

// One copy finds the cache damaged and salvages it while another copy has
// the file open: that copy added a claimed entry's record to the log before
// the salvage read the file, and goes on to remove the row, capture and move
// while the salvage holds at each of its steps; a third copy, started with
// the others, opens the cache at its first capture then. The writes into the
// file wait while the salvage reads it, and once it is moved aside they are
// made again in the cache at the path, after waiting for the salvage to be
// in place; no copy makes a cache of its own meanwhile. Every entry reaches
// the log once, the claimed one found there by its claim, and the file set
// aside holds nothing that came after its copy.
TEST_F(TwoHosts, ASalvageBesideOtherCopiesLosesAndDoublesNothing) {
  for (const char* step : {"locked", "committed", "aside", "placed"}) {
    SCOPED_TRACE(step);
    MakeShop();
    MakeAccessLog();
    // Every copy starts before a step is held: a capture that waits for the
    // held salvage waits only so long, and a start takes longer the busier
    // the machine is. A copy opens the cache at its first capture or
    // StartupFile, not at its start.
    auto other = StartChild();
    auto salvager = StartChild();
    auto third = StartChild();
    EXPECT_EQ(other->Ask(Capture("b1")), "OK");
    XHold added(*other, "added", ".idle 0");

    XHold salvage(*salvager, step, "Substitute ( ZQVAudit_StartupFile ; \"\xC2\xB6\" ; \" | \" )",
                  "ZQVTest_SalvageAt");
    added.Go();
    EXPECT_TRUE(other->Send(Capture("b2") + "\n"));
    EXPECT_TRUE(third->Send(Capture("c1") + "\n"));
    // A moment for the two copies to reach the held salvage, short beside
    // their waits (a tenth of the cache's busy time); the outcome is the same
    // whether or not they reach it before the release.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string told = salvage.Release();
    const std::string notice = "Shop loaded. | The audit cache was damaged and has been made anew; 1 cached entry "
                               "was recovered and none was lost. The damaged file was kept as " +
                               CacheFolder() + "/cache.db.bad-";
    EXPECT_EQ(told.rfind(notice, 0), 0u) << told;
    std::string answer;
    EXPECT_TRUE(other->ReadLine(&answer) && answer == "Idle 0.") << answer;
    EXPECT_TRUE(other->ReadLine(&answer) && answer == "OK") << answer << ReadErrors();
    EXPECT_TRUE(third->ReadLine(&answer) && answer == "OK") << answer << ReadErrors();

    for (XConsoleChild* copy : {other.get(), third.get(), salvager.get()})
      for (int i = 0; i < 3; ++i) copy->Ask(".idle 0");
    Quit(*salvager);
    Quit(*third);
    Quit(*other);
    EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}, {"b1", 1}, {"b2", 1}, {"c1", 1}}));
    EXPECT_EQ(CacheRows("ZQV Access Log"), 0);
    const std::vector<std::string> aside = Named("cache.db.bad-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(AccessNotes(CacheFolder() + "/" + aside[0]), std::vector<std::string>{"b1"});
    EXPECT_EQ(Named("cache.db.new-"), std::vector<std::string>());
  }
}

// A copy's capture waits for a salvage under way in another copy only so
// long: for the damaged file's write lock, while the salvage reads the file,
// the cache's busy time; for the salvage lock, once the file is aside, three
// seconds. Then it answers its usual error, and nothing of it is written
// anywhere. Once the salvage is done, the copy's idle time opens the new
// cache and moves its entry from there, and its next capture goes there.
TEST_F(TwoHosts, ACaptureWaitsForASalvageOnlySoLong) {
  const struct stcCase {
    const char* step;
    const char* answer;
  } cases[] = {{"committed", "Error adding field values to access cache."}, {"aside", "Could not open cache db."}};
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.step);
    MakeShop();
    MakeAccessLog();
    auto other = StartChild();
    EXPECT_EQ(other->Ask(Capture("b1")), "OK");
    auto salvager = StartChild();
    XHold salvage(*salvager, c.step, "Substitute ( ZQVAudit_StartupFile ; \"\xC2\xB6\" ; \" | \" )",
                  "ZQVTest_SalvageAt");
    EXPECT_EQ(other->Ask(Capture("late")), c.answer);
    EXPECT_EQ(salvage.Release().rfind("Shop loaded. | The audit cache was damaged", 0), 0u);
    for (int i = 0; i < 3; ++i) other->Ask(".idle 0");
    EXPECT_EQ(Logged().count("b1"), 1u);
    EXPECT_EQ(other->Ask(Capture("b2")), "OK");
    for (XConsoleChild* copy : {other.get(), salvager.get()})
      for (int i = 0; i < 3; ++i) copy->Ask(".idle 0");
    Quit(*salvager);
    Quit(*other);
    EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}, {"b1", 1}, {"b2", 1}}));
    const std::vector<std::string> aside = Named("cache.db.bad-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(AccessNotes(CacheFolder() + "/" + aside[0]), std::vector<std::string>{"b1"});
  }
}

// A copy has added an entry's record to the log; before it removes the row,
// another copy removes it and a later capture gets its row ID (forced here,
// whatever IDs the cache gives out). The removal names its claim: the later
// capture stays and is logged, and a row already gone is no failure.
TEST_F(TwoHosts, ARemovalTakesOnlyTheRowItClaimed) {
  MakeAccessLog();
  auto host = StartChild();
  EXPECT_EQ(host->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(host->Ask(Capture("first")), "OK");
  const std::string id = host->Ask("ZQVTest_CacheSQL(\"SELECT max(\\\"ID\\\") FROM \\\"ZQV Access Log\\\"\")");
  {
    XHold hold(*host, "added", ".idle 0");
    EXPECT_EQ(CacheExec("UPDATE \"ZQV Access Log\" SET \"Notes\"='later', \"Move ID\"=NULL, \"Move Run\"=NULL "
                        "WHERE \"ID\"=" + id),
              "");
    EXPECT_EQ(hold.Release(), "Idle 0.");
  }
  EXPECT_EQ(CacheRows("ZQV Access Log"), 1);
  for (int i = 0; i < 2; ++i) host->Ask(".idle 0");
  EXPECT_EQ(AskAll(*host, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
  Quit(*host);
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}, {"first", 1}, {"later", 1}}));
  EXPECT_EQ(CacheRows("ZQV Access Log"), 0);
}

// A copy that cannot make its run file ("Runs" is a plain file, or the disk
// refuses its file) is not taken for ended while it lives: its claims wait
// for it while its sign in the cache is fresh, and move ten minutes after it
// died. It says what it could not make, where and why.
TEST_F(TwoHosts, ARunWithoutItsFileIsNotTakenForEnded) {
  struct stcCase {
    const char* name;
    bool runsIsAFile;
    const char* fault;  // of the copy that claims
    const char* told;
  };
  const stcCase cases[] = {
      {"\"Runs\" a plain file", true, "",
       "The plug-in could not make the folder \"%CACHE%/Runs\" (something that is no folder bears its name)."},
      {"the run file refused", false, "nospace",
       "The plug-in could not make this copy's run file in \"%CACHE%/Runs\" (the disk or the user's quota is "
       "full)."},
  };
  const std::string tail =
      " Auditing goes on: other copies of the host on this computer tell that this one runs from a sign it renews in "
      "the audit cache, and let the entries it captures or moves wait for it while it runs; should it end without "
      "quitting, they wait ten minutes before another copy moves them.";
  for (const stcCase& test : cases) {
    SCOPED_TRACE(test.name);
    MakeShop();
    MakeAccessLog();
    std::filesystem::remove_all(RunsFolder());
    if (test.runsIsAFile) std::ofstream(RunsFolder()) << "in the way";
    std::string told = test.told;
    told.replace(told.find("%CACHE%"), 7, CacheFolder());

    auto claimer = StartChild(test.fault);
    EXPECT_EQ(AskAll(*claimer, "ZQVAudit_StartupFile"), "Shop loaded. | " + told + tail);
    for (const char* value : {"a1", "a2"}) EXPECT_EQ(claimer->Ask(Capture(value)), "OK");
    auto other = StartChild();
    XHold hold(*claimer, "claimed", ".idle 0");

    EXPECT_EQ(other->Ask(Capture("b1")), "OK");
    for (int i = 0; i < 3; ++i) other->Ask(".idle 0");
    EXPECT_EQ(AskAll(*other, "ZQVAudit_ShutdownFile( False )"),
              std::string("Shop shut down. | ") + (test.runsIsAFile ? told + tail + " | " : std::string()) + "3 " +
                  kWaitForSeenCopy);
    // The claimer dies holding its claims: ten minutes later they move.
    claimer->Kill();
    claimer->Wait();
    for (int i = 0; i < 3; ++i) other->Ask(".idle 0");
    EXPECT_EQ(Logged().count("a1"), 0u);
    EXPECT_EQ(other->Ask("ZQVTest_ShiftClock(601)"), "OK");
    for (int i = 0; i < 3; ++i) other->Ask(".idle 0");
    Quit(*other);
    EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}, {"a1", 1}, {"a2", 1}, {"b1", 1}}));
    EXPECT_EQ(CacheRows("ZQV Access Log"), 0);
    // The dead copy's sign went when it was found ended, the other's when it
    // quit.
    EXPECT_EQ(CacheRows("ZQV Runs"), 0);
    std::filesystem::remove_all(RunsFolder());
  }
}

// On a volume without locks: a run removes its own file at its end; a run
// that died is waited for while its file is fresh (and the wait says it may
// have ended), then found ended, its file removed and its claims taken over;
// a run that stalled that long finds its claim taken over before it adds its
// record, and makes its file again before its next claim.
TEST_F(TwoHosts, RunsWithoutLocks) {
  MakeAccessLog();
  {
    auto host = StartChild("nolocks");
    EXPECT_EQ(host->Ask(Capture("e1")), "OK");
    EXPECT_EQ(RunFiles().size(), 1u);
    Quit(*host);
    EXPECT_EQ(RunFiles().size(), 0u) << "the file of a run without a lock stays";
  }
  {
    auto killed = StartChild("nolocks");
    EXPECT_EQ(killed->Ask(Capture("k1")), "OK");
    EXPECT_EQ(killed->Ask("ZQVTest_StopAt(\"claimed\")"), "OK");
    killed->Send(".idle 0\n");
    std::string rest;
    while (killed->ReadLine(&rest)) {
    }
    killed->Wait();
  }
  auto next = StartChild("nolocks");
  EXPECT_EQ(next->Ask(Capture("n1")), "OK");
  EXPECT_EQ(RunFiles().size(), 2u);
  EXPECT_EQ(AskAll(*next, "ZQVAudit_ShutdownFile( False )"), std::string("Shop shut down. | 3 ") + kWaitForSeenCopy);
  EXPECT_EQ(next->Ask("ZQVTest_ShiftClock(601)"), "OK");
  for (int i = 0; i < 3; ++i) next->Ask(".idle 0");
  EXPECT_EQ(RunFiles().size(), 1u) << "the ended run's file stays";
  EXPECT_EQ(Logged()["k1"], 1);

  // A run stalls after its claim; the other, ten minutes on, takes it for
  // ended and moves its entry.
  auto stalled = StartChild("nolocks");
  EXPECT_EQ(stalled->Ask(Capture("s1")), "OK");
  {
    XHold hold(*stalled, "claimed", ".idle 0");
    EXPECT_EQ(RunFiles().size(), 2u);
    for (int i = 0; i < 3; ++i) next->Ask(".idle 0");
    EXPECT_EQ(RunFiles().size(), 1u);
    EXPECT_EQ(Logged()["s1"], 1);
    EXPECT_EQ(hold.Release(), "Idle 0.");
  }
  EXPECT_EQ(stalled->Ask(Capture("s2")), "OK");
  for (int i = 0; i < 3; ++i) stalled->Ask(".idle 0");
  EXPECT_EQ(RunFiles().size(), 2u) << "the stalled run did not make its file again";
  Quit(*stalled);
  Quit(*next);
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}, {"e1", 1}, {"k1", 1}, {"n1", 1}, {"s1", 1}, {"s2", 1}}));
  EXPECT_EQ(RunFiles().size(), 0u);
}

// A copy of the host captures an edit and closes the file before its first
// idle time (the entry waits for the log table) but goes on running. Another
// copy opens the file: its idle time makes the table and moves the first
// copy's entry and its own. A change the first copy captures after opening
// the file again waits for it as before, until that copy closes the file
// again.
TEST_F(TwoHosts, AFileClosedByALiveCopyKeepsNoEntryWaiting) {
  auto closer = StartChild();
  EXPECT_EQ(closer->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(closer->Ask("ZQVTest_SetupTable(\"prefs\";1)"), "1");
  EXPECT_EQ(closer->Ask(".record 1"), "Record 1.");
  EXPECT_EQ(closer->Ask(".set Name = \"closed\""), "Set \"Name\".");
  EXPECT_EQ(AskAll(*closer, "ZQVAudit_ShutdownFile( False )"),
            "Shop shut down. | 1 cached entry of this file waits for its table \"ZQV Audit Log\", which the plug-in makes at "
            "idle time while the file is open; it moves then.");

  auto other = StartChild();
  EXPECT_EQ(other->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(other->Ask(".record 2"), "Record 2.");
  EXPECT_EQ(other->Ask(".set Name = \"other\""), "Set \"Name\".");
  for (int i = 0; i < 4; ++i) other->Ask(".idle 0");
  EXPECT_EQ(AskAll(*other, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
  EXPECT_EQ(other->Ask("ZQVAudit_StartupFile"), "Shop loaded.");

  // Opened again, the first copy's new change waits for its write.
  EXPECT_EQ(closer->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  {
    XHold hold(*closer, "captured", ".set Name = \"again\"");
    for (int i = 0; i < 3; ++i) other->Ask(".idle 0");
    EXPECT_EQ(Logged().count("again"), 0u);
    EXPECT_EQ(hold.Release(), "Set \"Name\".");
  }
  // Closed again, the copy settles that change too: the other moves it.
  closer->Ask("ZQVAudit_ShutdownFile( False )");
  for (int i = 0; i < 3; ++i) other->Ask(".idle 0");
  Quit(*closer);
  Quit(*other);
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"closed", 1}, {"other", 1}, {"again", 1}}));
}

// A copy captures an action while "ZQV Access Log" is not made yet, after
// another copy's idle time found its own edit waiting behind the first
// copy's. Each entry that waits is told once, in the line of what it waits
// for, by every copy's closing and Init while it waits: the first copy's
// close tells the action with its table and the other copy's edit with that
// copy; the other copy, whose count of the queue was made before the action
// was captured, tells the action too.
TEST_F(TwoHosts, AnEntryWaitingForItsTableIsToldOnceByEveryCopy) {
  MakeAuditLog();
  const std::string table =
      "1 cached entry of this file waits for its table \"ZQV Access Log\", which the plug-in makes at idle time "
      "while the file is open; it moves then.";
  auto first = StartChild();
  auto second = StartChild();
  EXPECT_EQ(first->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(second->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(first->Ask(".record 1"), "Record 1.");
  EXPECT_EQ(first->Ask(".set Name = \"first\""), "Set \"Name\".");
  EXPECT_EQ(second->Ask(".record 2"), "Record 2.");
  EXPECT_EQ(second->Ask(".set Name = \"second\""), "Set \"Name\".");
  EXPECT_EQ(second->Ask(".set Name = \"second again\""), "Set \"Name\".");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second->Ask(".idle 0"), "Idle 0.");
  EXPECT_EQ(first->Ask("ZQVAudit_AccessLog( \"Report Printed\" ; \"from A\" )"), "Report Printed Logged.");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second->Ask(".idle 0"), "Idle 0.");
  EXPECT_EQ(AskAll(*first, "ZQVAudit_ShutdownFile( False )"),
            "Shop shut down. | " + table + " | 2 " + kWaitForLiveCopy);
  EXPECT_EQ(AskAll(*second, "ZQVAudit_Init"), "Shop Initialized. | " + table);
  EXPECT_EQ(AskAll(*second, "ZQVAudit_ShutdownFile( False )"), "Shop shut down. | " + table);
  Quit(*first);
  Quit(*second);
  EXPECT_EQ(CacheRows("ZQV Access Log"), 1);
  EXPECT_EQ(Logged().count("first"), 1u);
  EXPECT_EQ(Logged().count("second"), 1u);
  EXPECT_EQ(Logged().count("second again"), 1u);
}

// The same where this copy counted the queue empty before another copy
// captured an edit and an action, and was killed: the close moves the edit
// and tells the action, which waits for its table.
TEST_F(TwoHosts, AnEntryWaitingForItsTableIsToldByACopyThatCountedNone) {
  MakeAuditLog();
  auto survivor = StartChild();
  EXPECT_EQ(survivor->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(survivor->Ask(".idle 0"), "Idle 0.");
  {
    auto killed = StartChild();
    EXPECT_EQ(killed->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
    EXPECT_EQ(killed->Ask(".record 1"), "Record 1.");
    EXPECT_EQ(killed->Ask(".set Name = \"killed\""), "Set \"Name\".");
    EXPECT_EQ(killed->Ask("ZQVAudit_AccessLog( \"Report Printed\" ; \"from A\" )"), "Report Printed Logged.");
    killed->Kill();
    killed->Wait();
  }
  EXPECT_EQ(AskAll(*survivor, "ZQVAudit_ShutdownFile( False )"),
            "Shop shut down. | 1 cached entry of this file waits for its table \"ZQV Access Log\", which the plug-in "
            "makes at idle time while the file is open; it moves then.");
  Quit(*survivor);
  EXPECT_EQ(Logged().count("killed"), 1u);
  EXPECT_EQ(CacheRows("ZQV Access Log"), 1);
}

// While everything waits for another copy that lives, idle time asks the
// host nothing; once that copy has moved what it held, while it still runs,
// the entries behind move.
TEST_F(TwoHosts, IdleTimeIsQuietWhileEverythingWaitsForALiveCopy) {
  MakeAccessLog();
  std::filesystem::create_directories(CacheFolder() + "/1.0");
  std::ofstream(CacheFolder() + "/1.0/ZQV Audit Prefs") << "\xEF\xBB\xBF" << "DebugLevel=\"Info\"\n";
  auto claimer = StartChild();
  EXPECT_EQ(claimer->Ask(Capture("c1")), "OK");
  auto waiter = StartChild();
  EXPECT_EQ(waiter->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
  {
    XHold hold(*claimer, "claimed", ".idle 0");
    EXPECT_EQ(waiter->Ask(Capture("w1")), "OK");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(waiter->Ask(".idle 0"), "Idle 0.");
    const std::string logPath = waiter->Ask("ZQVTest_DebugLogPath");
    std::ifstream before(logPath, std::ios::binary | std::ios::ate);
    const std::streamoff start = before.tellg();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(waiter->Ask(".idle 0"), "Idle 0.");
    std::ifstream log(logPath, std::ios::binary);
    log.seekg(start);
    const std::string quiet((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(quiet.find("SQL (first 100 chars): "), std::string::npos) << quiet;
    EXPECT_EQ(Logged().count("w1"), 0u);
    EXPECT_EQ(hold.Release(), "Idle 0.");
  }
  for (int i = 0; i < 3; ++i) waiter->Ask(".idle 0");
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}, {"c1", 1}, {"w1", 1}}));
  Quit(*claimer);
  Quit(*waiter);
}

}  // namespace
