// A file whose folder's name holds a carriage return and a line feed (POSIX
// allows both): the capture reads the path inside its context calculation,
// one line among others, and the mover reads it alone; both must agree, or
// the file's entries would wait for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/e2e/CommitFixture.h"

namespace {

using namespace zqvhost;

class OddPath : public e2e::AuditTestHost {};

TEST_F(OddPath, EntriesOfAFileInAFolderWithLineBreaksMove) {
  Start();
  const std::string folder = Folder() + "/odd\r\nfolder\n";
  std::filesystem::create_directory(folder);
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ(clsDatabaseFile::Create(folder + "/Shop.zqvdb", &file), "");
  {
    clsFileBuilder b(*file);
    b.Table("Things").Field("Name", kValueText).AuditFields();
    b.Record({{"Name", "one"}});
    b.Layout("Thing Detail", "Things", {"Name"});
    ASSERT_EQ(b.Error(), "");
  }
  ASSERT_EQ(files.Adopt(std::move(file)), "");
  Front("Shop");
  ASSERT_EQ(files.GoToLayout("Shop", "Thing Detail"), "");
  EXPECT_EQ(Eval("ZQVAudit_StartupFile"), "Shop loaded.");
  e2e::clsCommitFixture commit{files, calc, sql};
  ASSERT_EQ(commit.Edit("Shop", "Things", 1, {{"Name", "two"}}), "");
  for (int i = 0; i < 20; ++i) ASSERT_EQ(driver.Idle(0), "");
  EXPECT_EQ(Column("Shop", "ZQV Audit Log", "Field Value"), (std::vector<std::string>{"two"}));
  EXPECT_EQ(Eval("ZQVTest_Move(0)"), "0;0;0;");
}

}  // namespace
