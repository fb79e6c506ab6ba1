// Init and ShutdownFile over an audit cache they cannot open or read,
// through the emulated host and the test build: with entries waiting in the
// cache, neither answers its success line (which tells a script that every
// entry captured before the call is in the log); each answers its error,
// and once the cache can be opened again in the same run, Init moves the
// entries, each once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;
namespace fs = std::filesystem;

class ClosedCache : public e2e::AuditTestHost {
 protected:
  // "Shop": "Things" (Name) audited, with one record, on the layout "Thing
  // Detail", with its log and preferences tables.
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).AuditFields();
      b.Record({{"Name", "one"}});
      b.Layout("Thing Detail", "Things", {"Name"});
    });
    settings.SetClock(1700000000);
    ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    for (const char* table : {"audit", "prefs"})
      ASSERT_EQ(Eval(std::string("ZQVTest_SetupTable(\"") + table + "\";1)"), "1");
  }

  // Edits of record 1, a minute apart, each captured into the cache.
  void Edit(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      settings.StepClock(60);
      ASSERT_EQ(commit.Edit("Shop", "Things", 1, {{"Name", name}}), "");
    }
  }

  std::string CacheFolder() { return SystemPrefsFolder().substr(0, SystemPrefsFolder().rfind('/')); }

  // The cache's file and its companions moved into a folder beside it, and
  // a folder made in its place; and back.
  void FolderInItsPlace() {
    fs::create_directory(Aside());
    for (const char* name : {"cache.db", "cache.db-wal", "cache.db-shm"})
      if (fs::exists(CacheFolder() + "/" + name)) fs::rename(CacheFolder() + "/" + name, Aside() + "/" + name);
    fs::create_directory(CacheFolder() + "/cache.db");
  }
  void FileBack() {
    fs::remove(CacheFolder() + "/cache.db");
    for (const auto& entry : fs::directory_iterator(Aside()))
      fs::rename(entry.path(), CacheFolder() + "/" + entry.path().filename().string());
    fs::remove(Aside());
  }

  e2e::clsCommitFixture commit{files, calc, sql};

 private:
  std::string Aside() { return Folder() + "/aside"; }
};

// Each case leaves three entries of "Shop" in the cache and keeps the run
// that follows from opening it (a folder in its place, a failure that the
// system answers to every opening) or from reading its entries (a queue
// table gone from under the open cache). Init and ShutdownFile answer their
// errors (ShutdownFile still saves the table preferences); then, in the same
// run, the cache is restored and Init moves the entries.
TEST_F(ClosedCache, InitAndShutdownFileAnswerAnErrorAndInitMovesTheEntriesOnceItOpens) {
  const std::string notOpened = "Error setting up cache: Could not open cache db.";
  const std::string notRead = "Error reading cache: Could not prepare count delete cache for file statement.";
  enum enumWhen { beforeTheRun, atTheStart, onceOpen };
  struct stcCase {
    const char* name;
    enumWhen when;
    std::function<void()> spoil, restore;
    std::string reason;
  } cases[] = {
      {"a folder in the cache's place", beforeTheRun, [this] { FolderInItsPlace(); }, [this] { FileBack(); },
       notOpened},
      {"every opening refused", atTheStart, [this] { EXPECT_EQ(Eval("ZQVTest_CacheOpenFault(14)"), "OK"); },
       [this] { EXPECT_EQ(Eval("ZQVTest_CacheOpenFault(0)"), "OK"); }, notOpened},
      {"a queue table gone from under the open cache", onceOpen,
       [this] {
         EXPECT_EQ(CacheRows("ALTER TABLE \"ZQV Delete Log\" RENAME TO \"Away\""), std::vector<std::string>{});
       },
       [this] {
         EXPECT_EQ(CacheRows("ALTER TABLE \"Away\" RENAME TO \"ZQV Delete Log\""), std::vector<std::string>{});
       },
       notRead},
  };
  Start();
  OpenShop();
  EXPECT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized.");
  std::map<std::string, int> expected{{"one", 1}};
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> names = {c.name + std::string(" 1"), c.name + std::string(" 2"),
                                            c.name + std::string(" 3")};
    Edit(names);
    for (const std::string& name : names) ++expected[name];
    ASSERT_EQ(driver.Shutdown(), "");
    if (c.when == beforeTheRun) c.spoil();
    Start();
    if (c.when == onceOpen) {
      ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
    }
    if (c.when != beforeTheRun) c.spoil();
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    ASSERT_EQ(Eval(std::string("ZQVTest_DirtyPrefs(\"Things\";\"Pattern\";\"") + c.name + "\")"), "OK");
    for (const char* function : {"ShutdownFile", "Init"})
      EXPECT_EQ(Eval(std::string("ZQVAudit_") + function), "ERROR: " + std::string(function) + ": " + c.reason);
    EXPECT_EQ(Column("Shop", "ZQV Audit Prefs", "Pattern"), std::vector<std::string>{c.name});
    c.restore();
    EXPECT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized.");
    std::map<std::string, int> logged;
    for (const std::string& row : LogRows("Shop", "\"Action\", \"Field Value\""))
      if (row.rfind("Change|", 0) == 0 || row.rfind("Init|", 0) == 0) ++logged[row.substr(row.find('|') + 1)];
    EXPECT_EQ(logged, expected);
    // Nothing waits; the entries that waited stay kept until a later
    // opening finds them in the log.
    EXPECT_EQ(CacheRows("SELECT count(*) FROM \"ZQV Audit Log\" WHERE \"Move Kept\" IS NULL"),
              std::vector<std::string>{"0"});
  }
}

// The roll-back of a deletion whose record has two changes waiting in the
// cache, in a run that has not opened the cache yet: Init logged "one", the
// edits to "two" and "three" were captured before the host quit, and in the
// new run another client deletes the record.
class ClosedCacheRollBack : public ClosedCache {
 protected:
  void DeletedWithChangesWaiting() {
    Start();
    OpenShop();
    ASSERT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized.");
    Edit({"two", "three"});
    ASSERT_EQ(driver.Shutdown(), "");
    Start();
    DeletedElsewhere("Shop", "Things", 1, "deleted-1");
  }

  std::vector<std::string> Log() { return LogRows("Shop", "\"Action\", \"Field Value\""); }

  // Once the cache opens, the record is made with the newest change.
  void MadeOnceTheCacheOpens() {
    EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-1\" )"), "Success.");
    EXPECT_EQ(Column("Shop", "Things", "Name"), std::vector<std::string>{"three"});
  }
};

// Every opening of the cache refused: the roll-back answers as Init does,
// and neither makes the record nor writes into the log.
TEST_F(ClosedCacheRollBack, ThatCannotOpenTheCacheMakesNoRecord) {
  DeletedWithChangesWaiting();
  ASSERT_EQ(Eval("ZQVTest_CacheOpenFault(14)"), "OK");
  EXPECT_EQ(Eval("ZQVAudit_RollBack( \"deleted-1\" )"),
            "ERROR: RollBack: Error setting up cache: Could not open cache db.");
  EXPECT_EQ(Column("Shop", "Things", "Name"), std::vector<std::string>{});
  EXPECT_EQ(Log(), (std::vector<std::string>{"Init|one", "Delete|"}));
  ASSERT_EQ(Eval("ZQVTest_CacheOpenFault(0)"), "OK");
  MadeOnceTheCacheOpens();
}

// The cache closes under the roll-back's drain: once the drain has moved
// "two" (one entry a call), the cache's file is moved aside and a folder
// takes its place, so that the next call finds it moved and cannot open it
// again. The roll-back answers as Init does and makes no record from a log
// that lacks "three". (On Windows a file held open cannot be moved: the
// cache never closes so there.)
TEST_F(ClosedCacheRollBack, ClosedUnderItsDrainMakesNoRecord) {
#ifdef _WIN32
  GTEST_SKIP() << "a file held open cannot be moved aside on Windows";
#endif
  DeletedWithChangesWaiting();
  const std::string hold = Folder() + "/hold";
  fs::create_directory(hold);
  ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
  ASSERT_EQ(Eval("ZQVTest_HoldAt(\"removed\";\"" + hold + "\")"), "OK");
  std::atomic<bool> answered{false};
  std::thread spoiler([&] {
    while (!answered && !fs::exists(hold + "/held")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (answered) return;
    FolderInItsPlace();
    std::ofstream(hold + "/go").put('1');
  });
  const std::string answer = Eval("ZQVAudit_RollBack( \"deleted-1\" )");
  answered = true;
  spoiler.join();
  EXPECT_EQ(answer, "ERROR: RollBack: Error reading cache: Could not open cache db.");
  EXPECT_EQ(Column("Shop", "Things", "Name"), std::vector<std::string>{});
  EXPECT_EQ(Log(), (std::vector<std::string>{"Init|one", "Delete|", "Change|two"}));
  ASSERT_EQ(Eval("ZQVTest_HoldAt(\"\";\"\")"), "OK");
  FileBack();
  MadeOnceTheCacheOpens();
}

}  // namespace
