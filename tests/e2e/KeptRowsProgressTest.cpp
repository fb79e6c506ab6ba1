// The progress window of a drain that confirms kept rows (entries that
// waited, kept in the cache once their records reached the log) before the
// entries that wait behind them may move: while it reads them the count of
// entries that wait does not fall, so the window shows a bar that runs
// without a measure rather than 0 % to the end. Observed through the lines
// the window writes to the debug log at level Full.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/SqliteDb.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

// A value the window showed: -1 for the bar without a measure.
const int kIndeterminate = -1;

class KeptRowsProgress : public e2e::AuditTestHost {
 protected:
  // "Shop": "People" (Name) with ten records and the audit fields, its
  // layout in front, the model loaded, the audit log and the preferences
  // table made.
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("People").Field("Name", kValueText).AuditFields();
      for (int i = 1; i <= 10; ++i) b.Record({{"Name", "p" + std::to_string(i)}});
      b.Layout("People List", "People", {"Name"});
    });
    settings.SetClock(1700000000);
    ASSERT_EQ(files.GoToLayout("Shop", "People List"), "");
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
    ASSERT_EQ(Eval("ZQVTest_SetupTable(\"audit\";1)"), "1");
    ASSERT_EQ(Eval("ZQVTest_SetupTable(\"prefs\";1)"), "1");
  }

  // `rows` entries captured before an opening of the file, moved by it and
  // so kept; the host quits and starts again (a run that may confirm them,
  // its clock moving on a second at every reading where `clockStep`), opens
  // the file, and finds the log without their records, as a power cut
  // leaves it. One row a mover call from then on.
  void KeepRowsAcrossAPowerCut(int rows, bool clockStep) {
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
    for (int i = 1; i <= rows; ++i)
      ASSERT_EQ(Eval("ZQVTest_CaptureAudit(\"People\";\"Name\";\"kept " + std::to_string(i) + "\";1)"), "OK");
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
    Eval("ZQVTest_Drain");
    ASSERT_EQ(KeptRows(), rows);
    ASSERT_EQ(driver.Shutdown(), "");
    if (clockStep) m_clock.emplace("ZQV_TEST_CLOCK_STEP", "1");
    // The window of the drain is shown by the headless back end.
    const std::string path = Folder() + "/user.txt";
    std::ofstream(path) << "# no modal window\n";
    m_user.emplace("ZQV_TEST_USER", path.c_str());
    Start({"DebugLevel=\"Full\""});
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
    XSqliteDb db;
    ASSERT_EQ(db.Open(files.Find("Shop")->Path(), false), "");
    ASSERT_EQ(db.Exec("DELETE FROM " + BaseTable("Shop", "ZQV Audit Log")->dataTable), "");
    ASSERT_EQ(Eval("ZQVTest_BatchLimit(1)"), "OK");
  }

  long KeptRows() {
    const std::vector<std::string> rows =
        CacheRows("SELECT count(*) FROM \"ZQV Audit Log\" WHERE \"Move Kept\" IS NOT NULL");
    return rows.size() == 1 ? std::stol(rows[0]) : -1;
  }

 private:
  std::optional<zqvtest::ScopedEnv> m_clock, m_user;
};

// What the window showed during the drain, and how many of those values
// came before the drain's count of entries first fell (while only kept rows
// were read).
struct stcDrainProgress {
  std::vector<int> vecShown;
  size_t intBeforeAnEntryMoved = 0;
};

stcDrainProgress ReadDrainProgress(const std::string& log) {
  stcDrainProgress progress;
  const std::string kTotal = "DrainCache: Cache entries to move: ", kLeft = "DrainCache: Cache entries left: ";
  const std::string kShown = "StatusWindow: Progress: ";
  const size_t start = log.find(kTotal);
  if (start == std::string::npos) return progress;
  const long total = std::stol(log.substr(start + kTotal.size()));
  bool moved = false;
  for (size_t at = log.find('\n', start); at != std::string::npos; at = log.find('\n', at + 1)) {
    const size_t line = at + 1;
    const size_t shown = log.find(kShown, line);
    const size_t left = log.find(kLeft, line);
    const size_t end = log.find('\n', line);
    if (left != std::string::npos && left < end && std::stol(log.substr(left + kLeft.size())) < total) moved = true;
    if (shown == std::string::npos || shown > end) continue;
    const std::string value = log.substr(shown + kShown.size(), end - shown - kShown.size());
    progress.vecShown.push_back(value.rfind("indeterminate", 0) == 0 ? kIndeterminate : std::stoi(value));
    if (!moved) ++progress.intBeforeAnEntryMoved;
  }
  return progress;
}

// The drains that read kept rows before an entry behind them.
struct stcDrainCase {
  const char* name;
  const char* call;
  const char* answer;
  bool clockStep;
};

void PrintTo(const stcDrainCase& drain, std::ostream* out) { *out << drain.name; }

class KeptRowsProgressOf : public KeptRowsProgress, public ::testing::WithParamInterface<stcDrainCase> {};

// Behind 12 kept rows whose records the cut took, read one a call: a close
// right after an edit (its window shown once the clock reads five seconds
// past its start, with kept rows still to read), and Init (its window shown
// at once; its entries are the records' first values). Before any entry
// moves the window shows the bar without a measure; what it shows after
// that never falls.
TEST_P(KeptRowsProgressOf, ShowsTheirConfirmationGoingOn) {
  Start();
  OpenShop();
  KeepRowsAcrossAPowerCut(12, GetParam().clockStep);
  ASSERT_EQ(Eval("ZQVTest_CaptureAudit(\"People\";\"Name\";\"behind\";2)"), "OK");
  EXPECT_EQ(Eval(GetParam().call), GetParam().answer);
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  const std::vector<std::string> logged = LogRows("Shop", "\"Field Value\"");
  ASSERT_GE(logged.size(), 13u);
  EXPECT_EQ(logged[11], "kept 12");
  EXPECT_EQ(logged[12], "behind");

  const stcDrainProgress progress = ReadDrainProgress(DebugLog());
  ASSERT_GT(progress.intBeforeAnEntryMoved, 0u);
  EXPECT_EQ(progress.vecShown[0], kIndeterminate);
  for (size_t i = 1; i < progress.vecShown.size(); ++i) {
    if (progress.vecShown[i] == kIndeterminate) continue;
    EXPECT_GE(progress.vecShown[i], progress.vecShown[i - 1]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Drains, KeptRowsProgressOf,
                         ::testing::Values(stcDrainCase{"ShutdownFile", "ZQVAudit_ShutdownFile( False )",
                                                        "Shop shut down.", true},
                                           stcDrainCase{"Init", "ZQVAudit_Init", "Shop Initialized.", false}),
                         [](const ::testing::TestParamInfo<stcDrainCase>& info) { return info.param.name; });

}  // namespace
