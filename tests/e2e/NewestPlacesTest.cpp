// The repeat check's kept places in their file beside the cache, through the
// emulated host and the test build: whatever happens to that file, changes
// are still captured and moved and a repeat is still told, and the places
// are kept again as soon as the file can be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/AuditTestHost.h"

namespace {

using namespace zqvhost;

class NewestPlaces : public e2e::AuditTestHost {
 protected:
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).AuditFields();
      b.Record({{"Name", "one"}});
    });
  }

  void StartRun() {
    Start({"DebugLevel=\"Warning\""});
    ASSERT_EQ(Eval("ZQVTest_LoadModel(0)"), "OK");
  }

  std::string Capture(const std::string& value) {
    return Eval("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"" + value + "\";1)");
  }

  void MoveAll() {
    for (int i = 0; i < 20; ++i)
      if (Eval("ZQVTest_Move(0)").rfind("0;", 0) == 0) return;
    FAIL() << "the queue did not empty";
  }

  std::string PlacesFile() const {
    return SystemPrefsFolder().substr(0, SystemPrefsFolder().rfind('/')) + "/newest.db";
  }

  // The kept places' count, or "(closed)" when the run goes without them.
  std::string Places() {
    const std::vector<std::string> rows = CacheRows("SELECT count(*) FROM \"ZQV Newest Logged\"", "ZQVTest_NewestSQL");
    return rows.empty() ? "" : rows[0];
  }
};

void Overwrite(const std::string& path, std::streamoff at, const std::string& bytes) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(at);
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

// Between two runs, or while the second one moves, the places' file is
// damaged, taken by a folder or locked by another writer. The second run's
// capture opens the cache without reading the places; its moves still drop
// the repeat "b" and log "c", and say in the debug log what became of the
// places; a last change is kept again where the file can be had.
TEST_F(NewestPlaces, WhateverBefallsTheirFileChangesMoveAndRepeatsAreTold) {
  struct stcCase {
    const char* name;
    std::function<void(const std::string& path)> betweenRuns;  // null: none
    bool locked;              // another writer holds the file while the second run moves
    const char* warning;      // in the second run's debug log (empty: none)
    const char* placesAfter;  // once a last change has moved
  };
  const stcCase cases[] = {
      {"no database", [](const std::string& path) { std::ofstream(path, std::ios::trunc) << std::string(8192, 'x'); },
       false, "places file", "1"},
      // The table's page: the header and the schema still read.
      {"a damaged page", [](const std::string& path) { Overwrite(path, 4096, std::string(4096, '\xA5')); }, false,
       "places file", "1"},
      {"a folder in its way",
       [](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       false, "places cannot be kept", "(closed)"},
      {"another writer", nullptr, true, "", "1"},
  };
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(SystemPrefsFolder().substr(0, SystemPrefsFolder().rfind('/')));
    StartRun();
    OpenShop();
    ASSERT_EQ(Capture("a"), "OK");
    MoveAll();
    ASSERT_EQ(Capture("b"), "OK");
    MoveAll();
    ASSERT_EQ(Places(), "1");
    const std::string log = Eval("ZQVTest_DebugLogPath");
    ASSERT_EQ(driver.Shutdown(), "");
    if (c.betweenRuns) c.betweenRuns(PlacesFile());

    // What the second run logs.
    const size_t logged = ReadFile(log).size();
    const auto since = [&]() { return ReadFile(log).substr(logged); };
    StartRun();
    ASSERT_EQ(Capture("b"), "OK");
    ASSERT_EQ(Capture("c"), "OK");
    EXPECT_EQ(since().find("places"), std::string::npos) << since();
    if (c.locked) {
      ASSERT_EQ(Eval("ZQVTest_HoldNewest(1)"), "OK");
    }
    MoveAll();
    if (c.locked) {
      // Passed over: the place is still the first run's ("a", the log's
      // first row).
      EXPECT_EQ(CacheRows("SELECT \"Log Record\" FROM \"ZQV Newest Logged\"", "ZQVTest_NewestSQL"),
                std::vector<std::string>{"1"});
      ASSERT_EQ(Eval("ZQVTest_HoldNewest(0)"), "OK");
    }
    EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(since().find("places") == std::string::npos, !*c.warning) << since();
    if (*c.warning) {
      EXPECT_NE(since().find(c.warning), std::string::npos) << since();
    }
    ASSERT_EQ(Capture("d"), "OK");
    MoveAll();
    EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(Places(), c.placesAfter);
    ASSERT_EQ(driver.Shutdown(), "");
    ASSERT_EQ(files.Close("Shop"), "");
    std::filesystem::remove(Folder() + "/Shop.zqvdb");
  }
}

}  // namespace
