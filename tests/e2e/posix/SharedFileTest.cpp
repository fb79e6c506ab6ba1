// One file open in two copies of the host, as a hosted file is shared by its
// clients: this test's host (with the test build) and a child "zqvhost
// console" with a cache of its own, as another user's machine would have.
// The other client makes the log table; this host's waiting entries reach
// it without the file being opened again: at the next idle time, at Init, or
// (where this host's own try to make the table was refused) at the first
// look a minute later, idle time asking the host nothing meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"
#include "tests/e2e/posix/ConsoleChild.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace zqvhost;

using e2e::Notices;

class SharedFile : public e2e::AuditTestHost {
 protected:
  SharedFile() : m_display("DISPLAY", nullptr) {}

  std::string ShopPath() const { return Folder() + "/Shop.zqvdb"; }

  // "Shop": "Things" (Name) audited, three records, the layout "Things",
  // without a log table; opened here and by the other client.
  void OpenShopTwice() {
    {
      std::unique_ptr<clsDatabaseFile> file;
      ASSERT_EQ(clsDatabaseFile::Create(ShopPath(), &file), "");
      clsFileBuilder builder(*file);
      builder.Table("Things").Field("Name", kValueText).AuditFields();
      builder.Layout("Things", "Things", {"Name"});
      builder.Record({{"Name", "one"}}).Record({{"Name", "two"}}).Record({{"Name", "three"}});
      builder.OnOpen("ZQVAudit_StartupFile");
      ASSERT_EQ(builder.Error(), "");
    }
    ASSERT_EQ(files.Open(ShopPath()), "");
    Front("Shop");
    ASSERT_EQ(files.GoToLayout("Shop", "Things"), "");
    ASSERT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");

    const std::string config = Folder() + "/other-config";
    std::filesystem::create_directories(config);
    m_other = std::make_unique<XConsoleChild>(ShopPath(), Folder() + "/other-errors.txt",
                                              std::vector<std::string>{"XDG_CONFIG_HOME=" + config});
    ASSERT_TRUE(m_other->Started());
    std::string line;
    ASSERT_TRUE(m_other->ReadLine(&line));
    ASSERT_EQ(line, "File \"Shop\" is open; type .help for the commands.");
    ASSERT_TRUE(m_other->ReadLine(&line));
    ASSERT_EQ(line, "OnOpen: Shop loaded.");
  }

  // The other client runs Init, has idle time and runs Init again: the log
  // table exists, with the records' first values.
  void OtherClientInitialises() {
    EXPECT_EQ(m_other->Ask("ZQVAudit_Init"),
              "ERROR: Init: The ZQV Audit Log table did not exist but has now been created.  Please run the Init "
              "function again.");
    EXPECT_EQ(m_other->Ask(".idle 0"), "Idle 0.");
    EXPECT_EQ(m_other->Ask("ZQVAudit_Init"), "Shop Initialized.");
  }

  // A step of this host: it reads the file's catalogue again first, as the
  // host does at each step.
  void Idle(int messages) {
    for (int i = 0; i < messages; ++i) {
      files.RefreshCatalogues();
      ASSERT_EQ(driver.Idle(0), "");
    }
  }

  void Edit(const std::string& name) {
    files.RefreshCatalogues();
    settings.StepClock(60);
    ASSERT_EQ(commit.Edit("Shop", "Things", 1, {{"Name", name}}), "");
  }

  std::vector<std::string> Logged() {
    files.RefreshCatalogues();
    return Column("Shop", "ZQV Audit Log", "Field Value");
  }

  void TearDown() override {
    if (m_other) {
      m_other->Send(".quit\n");
      m_other->Wait();
    }
  }

  std::unique_ptr<XConsoleChild> m_other;
  e2e::clsCommitFixture commit{files, calc, sql};

 private:
  zqvtest::ScopedEnv m_display;  // no window can open in the child
};

TEST_F(SharedFile, AnEditReachesATableAnotherClientMadeAtTheNextIdleTime) {
  Start({"DebugLevel=\"Warning\""});
  OpenShopTwice();
  OtherClientInitialises();
  Edit("edited here");
  Idle(3);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"one", "two", "three", "edited here"}));
  EXPECT_EQ(Notices(Eval("ZQVAudit_ShutdownFile( False )")), "");
}

TEST_F(SharedFile, InitHereFindsTheTableAnotherClientMade) {
  Start({"DebugLevel=\"Warning\""});
  OpenShopTwice();
  OtherClientInitialises();
  Edit("edited here");
  files.RefreshCatalogues();
  EXPECT_EQ(Eval("ZQVAudit_Init"), "Shop Initialized.");
  EXPECT_EQ(Logged(), (std::vector<std::string>{"one", "two", "three", "edited here"}));
}

TEST_F(SharedFile, WhereThisHostCouldNotMakeTheTableItLooksAgainAMinuteLater) {
  Start({"DebugLevel=\"Info\""});
  OpenShopTwice();
  Edit("edited here");
  // This host's disk is full while its idle time tries to make the table.
  ASSERT_EQ(files.Find("Shop")->Db().LimitPages(1, nullptr), "");
  Idle(3);
  ASSERT_EQ(files.Find("Shop")->Db().LimitPages(0, nullptr), "");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), std::vector<std::string>{"(no table)"});

  EXPECT_EQ(m_other->Ask("ZQVTest_CaptureAudit(\"Things\";\"Name\";\"edited there\";2)"), "OK");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(m_other->Ask(".idle 0"), "Idle 0.");
  // Within the minute idle time asks the host nothing, and the entry waits.
  const size_t before = DebugLog().size();
  Idle(5);
  const std::string quiet = DebugLog().substr(before);
  EXPECT_EQ(quiet.find("SQL (first 100 chars)"), std::string::npos) << quiet;
  EXPECT_EQ(Logged(), std::vector<std::string>{"edited there"});

  EXPECT_EQ(Eval("ZQVTest_ShiftClock(61)"), "OK");
  Idle(3);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"edited there", "edited here"}));
}

}  // namespace
