// Where a file's waiting entries go when the file is moved away from their
// path, through the emulated host and the test build: another file put at
// that path receives none of them, and the original, opened from its new
// folder, is told that a file of another identity stands at their path and
// what brings them home.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

class CachePlaces : public e2e::AuditTestHost {
 protected:
  // "Shop" at the test's folder: "Things" (Name) audited, one record, on the
  // layout "Thing Detail"; StartupFile run.
  void OpenShop() {
    OpenFile("Shop", [](clsFileBuilder& b) {
      b.Table("Things").Field("Name", kValueText).AuditFields();
      b.Record({{"Name", "one"}});
      b.Layout("Thing Detail", "Things", {"Name"});
    });
    settings.SetClock(1700000000);
    ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
  }

  // Opens the file at a path and runs StartupFile: its answer.
  std::string OpenAt(const std::string& path) {
    EXPECT_EQ(files.Open(path), "");
    Front("Shop");
    EXPECT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
    return Eval("ZQVAudit_StartupFile");
  }

  std::string Edit(const std::string& name) {
    settings.StepClock(60);
    return commit.Edit("Shop", "Things", 1, {{"Name", name}});
  }

  void Idle() {
    for (int i = 0; i < 40; ++i) ASSERT_EQ(driver.Idle(0), "");
  }

  e2e::clsCommitFixture commit{files, calc, sql};
};

TEST_F(CachePlaces, TheOriginalMovedAwayIsToldOfAFileOfAnotherIdentityAtItsPath) {
  Start();
  OpenShop();
  ASSERT_EQ(Edit("two"), "");
  Idle();  // the log table and the file's identity
  ASSERT_EQ(Edit("pending"), "");
  const std::string atPath = Eval("Get(FilePath)");
  ASSERT_EQ(files.Close("Shop"), "");
  const std::string original = Folder() + "/Shop.zqvdb";
  const std::string moved = Folder() + "/moved/Shop.zqvdb";
  std::filesystem::create_directory(Folder() + "/moved");
  std::filesystem::rename(original, moved);

  // Another file "Shop" put where the original was, and opened there.
  OpenShop();
  const std::string other = Eval("ZQVAudit_StartupFile");
  EXPECT_EQ(other.substr(0, other.find('\r')), "Shop loaded.");
  ASSERT_EQ(files.Close("Shop"), "");

  // The original, opened from its new folder, takes nothing and is told why.
  EXPECT_EQ(OpenAt(moved), "Shop loaded.\r1 cached entry of this file was captured at " + atPath +
                               ", where a file of another identity stands now; it moves into this file when it is "
                               "moved back there, or when it is opened again once no file is left at that path.");
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"two"}));
  ASSERT_EQ(files.Close("Shop"), "");

  // Moved back in the other's place, it receives its entry.
  std::filesystem::rename(original, Folder() + "/other.zqvdb");
  std::filesystem::rename(moved, original);
  EXPECT_EQ(OpenAt(original), "Shop loaded.");
  Idle();
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"two", "pending"}));
}

}  // namespace
