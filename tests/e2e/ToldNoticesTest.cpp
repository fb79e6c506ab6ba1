// What the cache keeps for the user until it is told (a notice of a damaged
// cache made anew, a count of entries logged without a refused custom log
// field), through the emulated host and the test build: the answer that
// tells it leaves it in the cache, and the plug-in's next call (an idle
// message, a function) or its shutdown removes it before anything reads it;
// no run tells it twice, also while the disk refuses its removal. The test
// build's own functions look at the cache without being such a call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"

namespace {

using namespace zqvhost;

const char kNotice[] = "Kept for the user.";
const char kWithout[] =
    "2 entries of \"Things\" were logged without the custom log field \"Who::Where\", which the host refused and "
    "which is no longer chosen.";

class ToldNotices : public e2e::AuditTestHost {
 protected:
  // "Shop": "Things" (Name) audited, with its log and preferences tables;
  // the cache open.
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).AuditFields();
      b.Record({{"Name", "one"}});
      b.Layout("Thing Detail", "Things", {"Name"});
    });
    ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    for (const char* table : {"audit", "prefs"})
      ASSERT_EQ(Eval(std::string("ZQVTest_SetupTable(\"") + table + "\";1)"), "1");
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  }

  // A notice and a count of the file, kept in the cache as a salvage and the
  // mover keep them.
  void Keep(const std::string& notice = kNotice) {
    EXPECT_EQ(CacheRows("INSERT INTO \"ZQV Cache Notices\" (\"Notice\") VALUES ('" + notice + "')"),
              std::vector<std::string>{});
    EXPECT_EQ(CacheRows("INSERT INTO \"ZQV Logged Without\" (\"File Name\", \"Table Name\", \"Field Name\", "
                        "\"Logged\", \"Dropped\") VALUES ('Shop', 'Things', 'Who::Where', 2, 0)"),
              std::vector<std::string>{});
  }

  // What the cache still keeps: its notices, then its counts' fields.
  std::vector<std::string> Kept() {
    std::vector<std::string> kept = CacheRows("SELECT \"Notice\" FROM \"ZQV Cache Notices\" ORDER BY \"ID\"");
    for (const std::string& row : CacheRows("SELECT \"Field Name\" FROM \"ZQV Logged Without\" ORDER BY \"ID\""))
      kept.push_back(row);
    return kept;
  }
};

// The answer tells both after its first line and leaves them in the cache;
// the next call of each kind removes them, so that the next answer tells
// nothing.
TEST_F(ToldNotices, TheNextCallRemovesWhatAnAnswerTold) {
  const struct stcCase {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"an idle message", [this] { ASSERT_EQ(driver.Idle(0), ""); }},
      {"a function", [this] { EXPECT_EQ(Eval("ZQVAudit_SuspendFile( False )"), "Resumed the Record function."); }},
      {"the plug-in's shutdown",
       [this] {
         ASSERT_EQ(driver.Shutdown(), "");
         Start();
         ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
       }},
  };
  Start();
  OpenShop();
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    Keep();
    EXPECT_EQ(Eval("ZQVAudit_StartupFile"), std::string("Shop loaded.\r") + kNotice + "\r" + kWithout);
    EXPECT_EQ(Kept(), (std::vector<std::string>{kNotice, "Who::Where"}));
    c.call();
    EXPECT_EQ(Kept(), std::vector<std::string>{});
    EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"), "Shop shut down.");
  }
}

// The disk refuses the removal: each next call tries it again, and until it
// succeeds no answer of the run tells them again. Once they are gone, a new
// notice is told as before.
TEST_F(ToldNotices, NoRunTellsThemTwiceWhileTheirRemovalFails) {
  Start({"DebugLevel=\"Warning\""});
  OpenShop();
  Keep();
  const std::string told = Eval("ZQVAudit_ShutdownFile");
  EXPECT_EQ(told, std::string("Shop shut down.\r") + kNotice + "\r" + kWithout);
  for (const char* table : {"ZQV Cache Notices", "ZQV Logged Without"})
    EXPECT_EQ(CacheRows(std::string("CREATE TEMP TRIGGER \"keep ") + table + "\" BEFORE DELETE ON \"" + table +
                        "\" BEGIN SELECT RAISE(ABORT, 'full'); END;"),
              std::vector<std::string>{});
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  EXPECT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized.");
  ASSERT_EQ(driver.Idle(0), "");
  EXPECT_EQ(Eval("ZQVAudit_ShutdownFile"), "Shop shut down.");
  EXPECT_EQ(Kept(), (std::vector<std::string>{kNotice, "Who::Where"}));
  // Said once, not at every call that tries again.
  const std::string failed = "Could not remove the notices and counts told; the next calls try again";
  const std::string log = DebugLog();
  EXPECT_NE(log.find(failed), std::string::npos) << log;
  EXPECT_EQ(log.find(failed, log.find(failed) + 1), std::string::npos) << log;

  for (const char* table : {"ZQV Cache Notices", "ZQV Logged Without"})
    EXPECT_EQ(CacheRows(std::string("DROP TRIGGER \"keep ") + table + "\""), std::vector<std::string>{});
  ASSERT_EQ(driver.Idle(0), "");
  EXPECT_EQ(Kept(), std::vector<std::string>{});
  Keep("Told once more.");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), std::string("Shop loaded.\rTold once more.\r") + kWithout);
}

}  // namespace
