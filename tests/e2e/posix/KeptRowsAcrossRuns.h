// The fixture of the kept rows' tests across real processes: "Shop" with
// twelve records, copies of the host as console children with the test
// build, a killed host whose entries wait, a power cut, and the look at the
// log and the cache.
#pragma once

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

inline constexpr int kEdits = 12;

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
    zqvhost::XSqliteDb file;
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

  // A power cut while `holder` has the file open: the host's file as the
  // disk holds it (without its write-ahead log), the cache as synced; the
  // copy dies with the machine, and the file is opened anew.
  void PowerCut(XConsoleChild& holder) {
    const std::string onDisk = ShopPath() + ".on-disk";
    std::filesystem::remove(onDisk);
    std::filesystem::copy_file(ShopPath(), onDisk);
    holder.Kill();
    holder.Wait();
    std::filesystem::rename(onDisk, ShopPath());
    for (const char* part : {"-wal", "-shm"}) std::filesystem::remove(ShopPath() + part);
    ASSERT_EQ(e2e::ClosedFileColumn(ShopPath(), "Things", "Name").back(), Edited(kEdits));  // the edits survived
    EXPECT_EQ(Logged(), (std::map<std::string, int>{{"warm", 1}}));                          // their records did not
  }

  // After a power cut: a new run adds each record again once and keeps the
  // rows; the run after it removes them.
  void EachLoggedOnceAfterTwoRuns() {
    OpenAndClose();
    EXPECT_EQ(Logged(), EachOnce());
    EXPECT_EQ(CacheRows(false), kEdits);
    OpenAndClose();
    EXPECT_EQ(Logged(), EachOnce());
    EXPECT_EQ(CacheRows(false), 0);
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
    zqvhost::XSqliteDb cache;
    EXPECT_EQ(cache.Open(CachePath(), false), "");
    zqvhost::XSqliteStmt count;
    EXPECT_EQ(cache.Prepare(std::string("SELECT count(*) FROM \"ZQV Audit Log\"") +
                                (waitingOnly ? " WHERE \"Move Kept\" IS NULL" : ""),
                            &count),
              "");
    return count.Step() ? long(count.ColumnInt(0)) : -1;
  }
};
