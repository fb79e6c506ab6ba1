// Entries that waited for a later run (the host was killed before its idle
// time) stay in the cache once a new run adds their records, until a later
// opening of the file finds those records in the log: a power cut that takes
// the host's last commits takes none of them. Another copy of the host that
// has the file open meanwhile passes over the rows one copy keeps, neither
// waiting for them nor telling of them. Each copy is a child "zqvhost
// console" with the test build.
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

namespace {

using namespace zqvhost;

const int kEdits = 12;

class KeptRowsAcrossRuns : public XConsoleTest {
 protected:
  KeptRowsAcrossRuns() : XConsoleTest("kept") {}

  // "Shop" with twelve records, its preferences table and its log table on
  // the disk (the copy that made them quit), "warm" logged.
  void SetUp() override {
    std::vector<std::string> names;
    for (int i = 1; i <= kEdits; ++i) names.push_back("n" + std::to_string(i));
    MakeShop(names);
    auto child = StartChild();
    EXPECT_EQ(child->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
    EXPECT_EQ(child->Ask("ZQVTest_SetupTable(\"prefs\";1)"), "1");
    Edit(*child, 1, "warm");
    for (int i = 0; i < 3; ++i) child->Ask(".idle 0");
    EXPECT_EQ(AskAll(*child, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
    Quit(*child);
  }

  static void Edit(XConsoleChild& child, int record, const std::string& name) {
    EXPECT_EQ(child.Ask(".record " + std::to_string(record)), "Record " + std::to_string(record) + ".");
    EXPECT_EQ(child.Ask(".set Name = \"" + name + "\""), "Set \"Name\".");
  }

  static std::string Edited(int i) { return "v" + std::to_string(i); }

  // A copy edits the twelve records and is killed before its idle time:
  // the edits are in the file, their entries wait in the cache. The file is
  // then opened and closed by a client without the plug-in, which writes the
  // host's log into it.
  void EditAndKill() {
    auto killed = StartChild();
    EXPECT_EQ(killed->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
    for (int i = 1; i <= kEdits; ++i) Edit(*killed, i, Edited(i));
    killed->Kill();
    killed->Wait();
    XSqliteDb file;
    ASSERT_EQ(file.Open(ShopPath(), false), "");
    ASSERT_EQ(file.Exec("PRAGMA wal_checkpoint(TRUNCATE)"), "");
  }

  // A new copy opens the file and moves the entries at idle time.
  std::unique_ptr<XConsoleChild> MoveInNewRun() {
    auto mover = StartChild();
    EXPECT_EQ(mover->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
    for (int i = 0; i < 5; ++i) mover->Ask(".idle 0");
    // Moved, and kept.
    EXPECT_EQ(CacheRows(false), kEdits);
    EXPECT_EQ(CacheRows(true), 0);
    return mover;
  }

  // Opens the file in a new copy, which closes it (ShutdownFile drains the
  // cache) and quits.
  void OpenAndClose() {
    auto next = StartChild();
    EXPECT_EQ(next->Ask("ZQVAudit_StartupFile"), "Shop loaded.");
    EXPECT_EQ(AskAll(*next, "ZQVAudit_ShutdownFile( False )"), "Shop shut down.");
    Quit(*next);
  }

  std::map<std::string, int> Logged() {
    std::map<std::string, int> logged;
    for (const std::string& value : e2e::ClosedFileColumn(ShopPath(), "ZQV Audit Log", "Field Value")) ++logged[value];
    return logged;
  }

  std::map<std::string, int> EachOnce() {
    std::map<std::string, int> once = {{"warm", 1}};
    for (int i = 1; i <= kEdits; ++i) once[Edited(i)] = 1;
    return once;
  }

  // The rows of the cache's audit table (all, or those that wait).
  long CacheRows(bool waitingOnly) {
    XSqliteDb cache;
    EXPECT_EQ(cache.Open(CachePath(), false), "");
    XSqliteStmt count;
    EXPECT_EQ(cache.Prepare(std::string("SELECT count(*) FROM \"ZQV Audit Log\"") +
                                (waitingOnly ? " WHERE \"Move Kept\" IS NULL" : ""),
                            &count),
              "");
    return count.Step() ? long(count.ColumnInt(0)) : -1;
  }
};

// The host's file loses its write-ahead log while the copy that moved the
// entries runs (the cache, synced at each commit, keeps its rows). Reopened,
// the file holds the edits but none of their records; the next opening adds
// each once, and the one after it removes the kept rows.
TEST_F(KeptRowsAcrossRuns, EntriesOfAKilledHostOutliveAPowerCutAfterANewRunMovesThem) {
  EditAndKill();
  auto mover = MoveInNewRun();

  const std::string onDisk = ShopPath() + ".on-disk";
  std::filesystem::copy_file(ShopPath(), onDisk);
  mover->Kill();
  mover->Wait();
  std::filesystem::rename(onDisk, ShopPath());
  for (const char* part : {"-wal", "-shm"}) std::filesystem::remove(ShopPath() + part);
  const std::vector<std::string> names = e2e::ClosedFileColumn(ShopPath(), "Things", "Name");
  ASSERT_EQ(names.size(), size_t(kEdits));
  EXPECT_EQ(names.back(), Edited(kEdits));                          // the edits survived the cut
  EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}}));  // their records did not

  OpenAndClose();
  EXPECT_EQ(Logged(), EachOnce());
  EXPECT_EQ(CacheRows(false), kEdits);  // added again, kept again
  OpenAndClose();
  EXPECT_EQ(Logged(), EachOnce());
  EXPECT_EQ(CacheRows(false), 0);
}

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

}  // namespace
