// Hostile and damaged input met through a user's file, each case with what
// the user is told: the preferences file (lines that are not text, a folder
// in its place, a password kept in a list file in the clear) and the sealed
// passwords (the key lost or another one, a damaged value).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/PluginHost.h"

namespace fs = std::filesystem;

namespace {

const char kBom[] = "\xEF\xBB\xBF";

class HostileInput : public e2e::PluginHost {
 protected:
  void Start(bool fullAccess = true) {
    settings.privilegeSet = fullAccess ? "[Full Access]" : "[Data Entry Only]";
    ASSERT_EQ(LoadAndInit(), 52);
  }
  void Restart() {
    EXPECT_EQ(driver.Shutdown(), "");
    Start();
  }

  static void Put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::u8path(path).parent_path());
    std::ofstream(fs::u8path(path), std::ios::binary | std::ios::trunc) << bytes;
  }

  // The text with the preferences folder's path written as "{folder}/".
  static std::string Folded(const std::string& text) {
    static const std::regex path("(The preferences file |Could not Save Prefs: )[^\r\n]*?1\\.0[/\\\\]");
    return std::regex_replace(text, path, "$1{folder}/");
  }

  // StartupFile's answer, without the line that names the fixture's fields
  // not audited, which always comes last.
  std::string StartupFile() {
    const std::string answer = Folded(Eval("ZQVAudit_StartupFile"));
    const std::size_t leftOut = answer.find("\rFields not audited in table \"Contacts\"");
    EXPECT_NE(leftOut, std::string::npos) << answer;
    return answer.substr(0, leftOut);
  }

  std::string DebugLog() const {
    return ReadFile(Folder() + "/desktop/ZQV Audit Debug Log.txt");
  }
  std::string KeyFile() const { return Folder() + "/config/ZQV/ZQV Audit/Secret Key"; }

  // The line of the preferences file that holds the name, without its line
  // end ("" when none).
  std::string PrefsLine(const std::string& name) const {
    std::ifstream in(fs::u8path(SystemPrefsFile()), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find(name + "=") != std::string::npos) return line;
    }
    return "";
  }
};

TEST_F(HostileInput, PreferencesFile) {
  const std::string end = e2e::kPrefsLineEnd;
  const std::string binary =
      std::string(kBom) + "DebugLevel=\"Error\"\nGreeting=\"hi\"\n\xFF\xFEzz-binary" + std::string(1, '\0') +
      "qq-after-nul\nAdminPassword=\"hunter2-open\nSize=12\n";
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* told;          // after "Contacts loaded.", once per run; "" for nothing
    const char* setOther;      // the answer to the Set of another preference
    std::function<void()> check;  // what holds afterwards
    bool logged;               // the file's own debug level puts the notice into the log
    bool toldAgain;            // the file stays as it was: the next run tells it again
  } cases[] = {
      {"binary lines", [&] { Put(SystemPrefsFile(), binary); },
       "The preferences file {folder}/ZQV Audit Prefs has lines that could not be read and are not in use: line 3, "
       "line 4 (AdminPassword). The file as it was is kept beside it as \"Damaged ZQV Audit Prefs\".",
       "Preference Set.",
       [&] {
         EXPECT_EQ(ReadFile(SystemPrefsFolder() + "/Damaged ZQV Audit Prefs"), binary);
         EXPECT_EQ(Call("ZQVAudit_Configure", {"Get", "Size"}), "12");
         const std::string now = ReadFile(SystemPrefsFile());
         EXPECT_EQ(now.find("zz-binary"), std::string::npos);
         EXPECT_NE(now.find("Greeting=\"hi\"" + end), std::string::npos) << now;
       },
       true, false},
      {"a folder in its place", [&] { fs::create_directories(fs::u8path(SystemPrefsFile() + "/inside")); },
       "The preferences file {folder}/ZQV Audit Prefs could not be read (a folder stands in its place); its "
       "preferences are not in use, and it is not written over.",
       "ERROR: Configure: Could not Set Preference: Could not Save Prefs: {folder}/ZQV Audit Prefs could not be "
       "read, and is not written over.",
       [&] { EXPECT_TRUE(fs::is_directory(fs::u8path(SystemPrefsFile() + "/inside"))); }, false, true},
      {"a list holding a password, of an older version",
       [&] {
         Put(SystemPrefsFile(), std::string(kBom) + "DebugLevel=\"Error\"");
         Put(SystemPrefsFolder() + "/ZQV Audit AdminPassword", std::string(kBom) + "hunter2-one\nhunter2-two");
       },
       "", "Preference Set.",
       [&] {
         // It reads as it is, and stays so until that password is set.
         const std::string list = SystemPrefsFolder() + "/ZQV Audit AdminPassword";
         EXPECT_EQ(Call("ZQVAudit_Configure", {"Get", "AdminPassword"}), "hunter2-one\rhunter2-two");
         EXPECT_EQ(ReadFile(list), std::string(kBom) + "hunter2-one\nhunter2-two");
         EXPECT_EQ(Call("ZQVAudit_Configure", {"Set", "AdminPassword", "new-one\rnew-two"}), "Preference Set.");
         EXPECT_FALSE(Exists(list));
         EXPECT_EQ(PrefsLine("AdminPassword").rfind("AdminPassword=\"zqvs1:", 0), 0u);
         EXPECT_EQ(Call("ZQVAudit_Configure", {"Get", "AdminPassword"}), "new-one\rnew-two");
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    Start();
    const std::string told = c.told;
    EXPECT_EQ(StartupFile(), told.empty() ? "Contacts loaded." : "Contacts loaded.\r" + told);
    EXPECT_EQ(StartupFile(), "Contacts loaded.");
    EXPECT_EQ(Folded(Call("ZQVAudit_Configure", {"Set", "Other", "x"})), c.setOther);
    c.check();
    // The debug log tells it too, never a line's content.
    const std::string log = DebugLog();
    if (c.logged) {
      EXPECT_NE(Folded(log).find("Error Parsing Prefs: " + told), std::string::npos) << log;
    }
    for (const char* secret : {"hunter2", "zz-binary", "qq-after"}) EXPECT_EQ(log.find(secret), std::string::npos);
    // A new run tells it again while the file is as it was.
    Restart();
    EXPECT_EQ(StartupFile(), c.toldAgain ? "Contacts loaded.\r" + told : "Contacts loaded.");
    EXPECT_EQ(driver.Shutdown(), "");
    fs::remove_all(fs::u8path(Folder() + "/config"));
    fs::remove(fs::u8path(Folder() + "/desktop/ZQV Audit Debug Log.txt"));
    fs::create_directories(fs::u8path(Folder() + "/config"));
  }
}

TEST_F(HostileInput, SealedSecret) {
  const std::string unreadable =
      "ERROR: Configure: Could not Get Preference: The stored password MailPassword cannot be read by this user on "
      "this machine; set it again.";
  // The key of another user account or machine (as a restored backup may bring).
  Start();
  ASSERT_EQ(Call("ZQVAudit_Configure", {"Set", "MailPassword", "elsewhere"}), "Preference Set.");
  EXPECT_EQ(driver.Shutdown(), "");
  const std::string otherKey = ReadFile(KeyFile());
  ASSERT_FALSE(otherKey.empty());
  fs::remove_all(fs::u8path(Folder() + "/config"));
  fs::create_directories(fs::u8path(Folder() + "/config"));

  struct Case {
    const char* what;
    bool sealFirst;              // a run sets the password (and the level Full) first
    std::function<void()> make;  // then, before the run that reads it
    std::string answer;          // of "Get" by a Full Access user
  } cases[] = {
      {"the key lost", true, [&] { fs::remove(fs::u8path(KeyFile())); }, unreadable},
      {"another key", true, [&] { Put(KeyFile(), otherKey); }, unreadable},
      {"a damaged value", false,
       [&] { Put(SystemPrefsFile(), std::string(kBom) + "DebugLevel=\"Full\"\nMailPassword=\"zqvs1:AAAA\""); },
       unreadable},
      {"a value written by hand", false,
       [&] { Put(SystemPrefsFile(), std::string(kBom) + "DebugLevel=\"Full\"\nMailPassword=\"plain words\""); },
       "plain words"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sealFirst) {
      Start();
      ASSERT_EQ(Call("ZQVAudit_Configure", {"Set", "DebugLevel", "Full"}).rfind("Debug Level Set to \"Full\"", 0),
                0u);
      ASSERT_EQ(Call("ZQVAudit_Configure", {"Set", "MailPassword", "s3cret-Value"}), "Preference Set.");
      EXPECT_EQ(driver.Shutdown(), "");
    }
    c.make();
    Start();
    const std::string stored = PrefsLine("MailPassword");
    EXPECT_EQ(Call("ZQVAudit_Configure", {"Get", "MailPassword"}), c.answer);
    // The default given as third argument does not stand in for it.
    EXPECT_EQ(Call("ZQVAudit_Configure", {"Get", "MailPassword", "fallback"}), c.answer);
    EXPECT_EQ(Call("ZQVAudit_Version", {"Get", "MailPassword"}), c.answer);
    // Other saves leave the stored value as it is.
    EXPECT_EQ(Call("ZQVAudit_Configure", {"Set", "Other", "x"}), "Preference Set.");
    EXPECT_EQ(PrefsLine("MailPassword"), stored);
    settings.privilegeSet = "[Data Entry Only]";
    EXPECT_EQ(Call("ZQVAudit_Configure", {"Get", "MailPassword"}),
              "ERROR: Configure: Could not Get Preference: Only Full Access users are allowed to read password "
              "preferences.");
    const std::string log = DebugLog();
    if (c.answer == unreadable) {
      EXPECT_NE(log.find("GetPref: The stored password MailPassword cannot be read: "), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("s3cret-Value"), std::string::npos);
    // A Full Access user sets it again, and it reads.
    settings.privilegeSet = "[Full Access]";
    EXPECT_EQ(Call("ZQVAudit_Configure", {"Set", "MailPassword", "again-Value"}), "Preference Set.");
    EXPECT_EQ(Call("ZQVAudit_Configure", {"Get", "MailPassword"}), "again-Value");
    EXPECT_EQ(driver.Shutdown(), "");
    fs::remove_all(fs::u8path(Folder() + "/config"));
    fs::create_directories(fs::u8path(Folder() + "/config"));
  }
}

}  // namespace
