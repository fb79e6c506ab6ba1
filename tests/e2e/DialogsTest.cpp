// The dialogs in the real plug-in through the emulated host: the test build's
// scripted user ticks a box of the configuration dialog that Configure opens,
// and sets a table up in the File Setup dialog, whose custom field the host's
// own engine verifies and whose settings idle time writes into the file.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/DatabaseFile.h"
#include "tests/e2e/AuditTestHost.h"
#include "tests/support/TestEnv.h"

namespace {

class Dialogs : public e2e::AuditTestHost {
 protected:
  // The scripts of the windows to come, one line each, for the next load.
  void User(const std::vector<std::string>& lines) {
    const std::string path = Folder() + "/user.txt";
    std::ofstream out(path);
    for (const std::string& line : lines) out << line << "\n";
    m_user.emplace("ZQV_TEST_USER", path.c_str());
  }

 private:
  std::optional<zqvtest::ScopedEnv> m_user;
};

TEST_F(Dialogs, ConfigureShowsTheDialogAndTheTickedBoxIsStored) {
  User({"modal \"ZQV Audit - A FileMaker Pro Plug-in\": click 308; click 200"});
  Start();
  EXPECT_EQ(Eval("ZQVAudit_Configure( \"Get\" ; \"NoFullAccessAudit\" ; \"unset\" )"), "unset");
  EXPECT_EQ(Eval("ZQVAudit_Configure"), "Configuration Dialog Shown.");
  EXPECT_EQ(Eval("ZQVAudit_Configure( \"Get\" ; \"NoFullAccessAudit\" )"), "1");
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  EXPECT_NE(ReadFile(SystemPrefsFile()).find("NoFullAccessAudit=1"), std::string::npos)
      << ReadFile(SystemPrefsFile());
}

TEST_F(Dialogs, FileSetupStoresUserDefinedFieldsAndAVerifiedCustomField) {
  User({
      "modal \"ZQV Audit - File Setup\": click 307; click 202; tab 101 1; click 209; click 200; click 201",
      "modal \"Specify User Defined Fields\": select 312 0 1; click 206; click 203",
      // The host refuses the first calculation; the second one passes.
      "modal \"Specify Custom Field\": type 315 \" Dept \"; type 316 \"Get(Nonsense)\"; click 203; "
      "select-text 316 0 13; type 316 \"Get(AccountName)\"; click 203",
      "modal: click 1",
  });
  Start({"DebugLevel=\"Full\""});
  EXPECT_EQ(Eval("ZQVTest_SetupDialog"), "OK");
  EXPECT_EQ(Eval("ZQVTest_UserReport"), "");
  const std::string branch = Eval("ZQVTest_Branch");
  for (const char* line : {"      Audit Type = \"User Defined\"\n", "      User Fields = [Amount | Born]\n",
                           "      Custom Fields = [Dept=Get(AccountName)]\n", "      _Dirty = 1\n"}) {
    EXPECT_NE(branch.find(line), std::string::npos) << line << branch;
  }
  const std::string log = DebugLog();
  EXPECT_NE(log.find("Message Dialog: There seems to be an error in the Calculation:"), std::string::npos) << log;

  // Idle time makes the preferences table and then writes the record.
  const std::vector<std::string> userDefined = {"User Defined"};
  for (int i = 0; i < 10 && Column("Contacts", "ZQV Audit Prefs", "Audit Type") != userDefined; ++i)
    ASSERT_EQ(driver.Idle(0), "");
  EXPECT_EQ(Column("Contacts", "ZQV Audit Prefs", "Audit Type"), userDefined);
  EXPECT_EQ(Column("Contacts", "ZQV Audit Prefs", "User Fields"), std::vector<std::string>{"Amount\rBorn"});
  EXPECT_EQ(Column("Contacts", "ZQV Audit Prefs", "Custom Fields"), std::vector<std::string>{"Dept=Get(AccountName)"});
}

}  // namespace
