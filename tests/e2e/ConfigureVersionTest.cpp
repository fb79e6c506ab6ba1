// Configure and Version from calculations of a user's file, for users with
// and without Full Access: the answers, and what the preferences files hold
// afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/PluginHost.h"

namespace {

class ConfigureVersion : public e2e::PluginHost {
 protected:
  // Loads and starts a plug-in over the given preferences, as a user with or
  // without Full Access.
  void Start(const std::vector<std::string>& prefs, bool fullAccess) {
    // An empty list writes no preferences file, so the case starts with none: each case of the
    // table test deletes the file when it ends.
    if (!prefs.empty()) WriteSystemPrefs(prefs);
    // The privilege is read at each call, not only at load: the password test changes it after the
    // start and the next call is refused.
    settings.privilegeSet = fullAccess ? "[Full Access]" : "[Data Entry Only]";
    // ASSERT_EQ ends the test here if loading answers anything else, since no case can run without
    // a started plug-in.
    ASSERT_EQ(LoadAndInit(), 52);
  }
};

// The answer without Full Access to every Set, whatever its name or value.
const char kOnlyFullAccessSets[] =
    "ERROR: Configure: Could not Set Preference: Only Full Access users are allowed to change preferences.";
// The answer without Full Access to every call that would open a dialog, including Version's
// "about" and "Configure".
const char kOnlyFullAccessDialog[] =
    "ERROR: Configure: Due to the level of security a plug-in like ZQV Audit requires, only Full Access users are "
    "allowed to view the Configuration Dialog.";
// These tests run without a display: no dialog window can be built.
const char kNoWindow[] =
    "ERROR: Configure: Could not Show Configuration Dialog: its window could not be built (is there a display?).";

TEST_F(ConfigureVersion, AnswersAndPreferencesFilesAfterEachCall) {
  const std::vector<std::string> atInfo = {"DebugLevel=\"Info\""};
  struct Case {
    std::vector<std::string> prefs;  // the user's preferences file before; none when empty
    const char* calculation;
    const char* withFullAccess;     // the answer (a "..." end: the answer begins so)
    const char* withoutFullAccess;
    const char* fileHas;            // with Full Access, the preferences file holds this afterwards
    // Cases that give four values leave this null, so only the " NONE " case, which removes the
    // line, uses it.
    const char* fileLacks = nullptr;  // ... and not this; both null: the file is as it was before
  } cases[] = {
      {{}, "ZQVAudit_Version", "ZQV Audit v.1.0.3", "ZQV Audit v.1.0.3", nullptr},
      {{}, "ZQVAudit_Version( \" auto update \" )", "1.0003", "1.0003", nullptr},
      {{}, "ZQVAudit_Version( \"AutoUpdate\" )", "1.0003", "1.0003", nullptr},
      {{}, "ZQVAudit_VersionAutoUpdate", "01000300", "01000300", nullptr},
      {{}, "ZQVAudit_Version( \"something else\" )", "ZQV Audit v.1.0.3", "ZQV Audit v.1.0.3", nullptr},
      {{}, "ZQVAudit_Version( \"about\" )", kNoWindow, kOnlyFullAccessDialog, nullptr},
      {{}, "ZQVAudit_Version( \"Configure\" )", kNoWindow, kOnlyFullAccessDialog, nullptr},
      {{}, "ZQVAudit_Configure", kNoWindow, kOnlyFullAccessDialog, nullptr},
      {{}, "ZQVAudit_Configure( \"Debug\" )", kNoWindow, kOnlyFullAccessDialog, nullptr},
      {{}, "ZQVAudit_Version( \"Set\" ; \"DebugLevel\" ; \"info\" )", "Debug Level Set to \"Info\"; File Location=...",
       kOnlyFullAccessSets, "DebugLevel"},
      {atInfo, "ZQVAudit_Configure( \"get\" ; \"Debug Level\" )", "Debug Level Set to \"Info\"",
       "Debug Level Set to \"Info\"", nullptr},
      {atInfo, "ZQVAudit_Version( \"GET\" ; \"debuglevel\" )", "Debug Level Set to \"Info\"",
       "Debug Level Set to \"Info\"", nullptr},
      {{}, "ZQVAudit_Configure( \"Set\" ; \"DebugLevel\" ; \"off\" )", "Debug Level Set to \"None\"",
       kOnlyFullAccessSets, nullptr},
      {atInfo, "ZQVAudit_Configure( \"Set\" ; \"Debug Level\" ; \" NONE \" )",
       "Debug Level Set to \"None\"; File Location=...", kOnlyFullAccessSets, nullptr, "DebugLevel"},
      {{}, "ZQVAudit_Configure( \"Set\" ; \"DebugLevel\" ; \"loud\" )",
       "ERROR: Configure: Could not Set Preference: Unknown Debug Level: Loud", kOnlyFullAccessSets, nullptr},
      {{}, "ZQVAudit_Configure( \"Set\" ; \"Greeting\" ; \"Hello\" )", "Preference Set.", kOnlyFullAccessSets,
       "Greeting"},
      {{}, "ZQVAudit_Configure( \"Set\" ; \"Mail/Server\" ; \"x\" )",
       "ERROR: Configure: Could not Set Preference: Invalid Preference Name: Mail/Server", kOnlyFullAccessSets,
       nullptr},
      {{}, "ZQVAudit_Configure( \"Set\" ; \"Prefs\" ; \"x\" )",
       "ERROR: Configure: Could not Set Preference: Invalid Preference Name: Prefs", kOnlyFullAccessSets, nullptr},
      {{"Color=\"blue\""}, "ZQVAudit_Configure( \"Get\" ; \" color \" )", "blue", "blue", nullptr},
      {{"Size=12"}, "ZQVAudit_Configure( \"Get\" ; \"Size\" ) + 1", "13", "13", nullptr},
      {{}, "ZQVAudit_Configure( \"Get\" ; \"Nothing\" ; \"<blank>\" )", "", "", nullptr},
      {{}, "ZQVAudit_Configure( \"Get\" ; \"Nothing\" ; \" fallback \" )", " fallback ", " fallback ", nullptr},
      {{}, "ZQVAudit_Configure( \"Get\" ; \"Nothing\" )",
       "ERROR: Configure: Could not Get Preference: Unknown Preference Name: Nothing",
       "ERROR: Configure: Could not Get Preference: Unknown Preference Name: Nothing", nullptr},
      {{}, "ZQVAudit_Configure( \"Get\" ; \"MailPassword\" ; \"none yet\" )", "none yet",
       "ERROR: Configure: Could not Get Preference: Only Full Access users are allowed to read password "
       "preferences.",
       nullptr},
  };
  // Every case runs twice, first with Full Access and then without, each time from a fresh start
  // and no preferences file.
  for (bool fullAccess : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.calculation) + (fullAccess ? " with Full Access" : " without Full Access"));
      Start(c.prefs, fullAccess);
      // Read after the start, so anything the start itself writes is already in "before" and is
      // not taken for the call's change.
      const std::string before = ReadFile(SystemPrefsFile());
      const std::string expected = fullAccess ? c.withFullAccess : c.withoutFullAccess;
      const std::string answer = Eval(c.calculation);
      // For "Debug Level Set to \"Info\"; File Location=..." only the text up to "=" is compared,
      // because the log's path follows. The size check keeps an answer of just "..." compared
      // whole.
      if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
        EXPECT_EQ(answer.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3));
      } else {
        EXPECT_EQ(answer, expected);
      }
      const std::string after = ReadFile(SystemPrefsFile());
      // Without Full Access the file must stay unchanged even for Set cases, since those are
      // refused. A case with both pointers null expects no change with Full Access too, as for
      // "off" over no file.
      if (fullAccess && (c.fileHas || c.fileLacks)) {
        EXPECT_NE(after, before);
        if (c.fileHas) {
          EXPECT_NE(after.find(c.fileHas), std::string::npos) << after;
        }
        if (c.fileLacks) {
          EXPECT_EQ(after.find(c.fileLacks), std::string::npos) << after;
        }
      } else {
        EXPECT_EQ(after, before);
      }
      // An empty answer means the shutdown succeeded; a later Start loads the plug-in again.
      EXPECT_EQ(driver.Shutdown(), "");
      // The next case must not inherit this case's preferences file.
      std::remove(SystemPrefsFile().c_str());
    }
  }
}

TEST_F(ConfigureVersion, TextsOfSeveralLinesBecomeListPreferences) {
  Start({}, true);
  // "¶" separates the lines of the text in a calculation.
  EXPECT_EQ(Eval("ZQVAudit_Configure( \"Set\" ; \"Recipients\" ; \"ann¶bob¶cy\" )"), "Preference Set.");
  const std::string end = e2e::kPrefsLineEnd;
  // A text of several lines goes to its own file named "ZQV Audit " plus the preference name,
  // starting with the UTF-8 byte-order mark. Items are joined by kPrefsLineEnd, with none after
  // the last one.
  EXPECT_EQ(ReadFile(SystemPrefsFolder() + "/ZQV Audit Recipients"), "\xEF\xBB\xBF" "ann" + end + "bob" + end + "cy");
  // Line feeds alone separate lines too.
  EXPECT_EQ(Call("ZQVAudit_Configure", {"Set", "Hosts", "alpha\nbeta"}), "Preference Set.");
  // Passed through Call, the value arrives with a bare "\n" in it, which still splits the items.
  EXPECT_EQ(ReadFile(SystemPrefsFolder() + "/ZQV Audit Hosts"), "\xEF\xBB\xBF" "alpha" + end + "beta");
  // A list comes back one item a line.
  EXPECT_EQ(Eval("ValueCount( ZQVAudit_Configure( \"Get\" ; \"Recipients\" ) )"), "3");
}

TEST_F(ConfigureVersion, PasswordsAreSealedInTheFileHiddenInTheLogAndReadOnlyWithFullAccess) {
  Start({}, true);
  const std::string levelSet = Eval("ZQVAudit_Configure( \"Set\" ; \"DebugLevel\" ; \"Full\" )");
  const std::string location = "Debug Level Set to \"Full\"; File Location=";
  ASSERT_EQ(levelSet.substr(0, location.size()), location);
  EXPECT_EQ(Eval("ZQVAudit_Configure( \"Set\" ; \"MailPassword\" ; \"s3cret-Value\" )"), "Preference Set.");
  EXPECT_EQ(Eval("ZQVAudit_Version( \"Get\" ; \"MailPassword\" )"), "s3cret-Value");
  // The value is readable through Get while the preferences file never holds it in the clear.
  EXPECT_EQ(ReadFile(SystemPrefsFile()).find("s3cret-Value"), std::string::npos);
  settings.privilegeSet = "[Data Entry Only]";
  EXPECT_EQ(Eval("ZQVAudit_Configure( \"Get\" ; \"mailpassword\" )"),
            "ERROR: Configure: Could not Get Preference: Only Full Access users are allowed to read password "
            "preferences.");
  // Setting is refused without Full Access even through Version.
  EXPECT_EQ(Eval("ZQVAudit_Version( \"Set\" ; \"MailPassword\" ; \"other\" )"), kOnlyFullAccessSets);

  const std::string log = ReadFile(levelSet.substr(location.size()));
  // Setting the level wrote the header lines.
  EXPECT_NE(log.find("Setting Debug Level to \"Full\""), std::string::npos);
  EXPECT_NE(log.find("*** ZQV Audit v.1.0.3"), std::string::npos);
  EXPECT_NE(log.find("*** FileMaker Version: ZQVHost Pro 11.0v1"), std::string::npos);
  EXPECT_NE(log.find("*** File DateTime Stamp: "), std::string::npos);
  // This checks that the configure calls reached the log at all, so the two checks after it are
  // not passed by an empty log.
  ASSERT_NE(log.find("ConfigureCallback"), std::string::npos);
  EXPECT_EQ(log.find("s3cret-Value"), std::string::npos);
  EXPECT_NE(log.find("<hidden>"), std::string::npos);
}

// A password is kept sealed whatever its value: one line or several (never a
// list file in the clear), and read back as it was set. No file the plug-in
// writes holds it, the debug log at the level Full included.
TEST_F(ConfigureVersion, PasswordsOfOneOrSeveralLinesReachNoFileInTheClear) {
  struct Case {
    const char* value;
    // A value with line breaks is checked piece by piece, since a file could hold its lines apart.
    std::vector<const char*> parts;  // pieces of it no file may hold
  } cases[] = {
      {"s3cret-Alpha", {"s3cret-Alpha"}},
      {"s3cr=t-Bravo\rline2-Charlie", {"Bravo", "line2-Charlie"}},
      {"Delta-one\nEcho-two\r\nFoxtrot-3", {"Delta-one", "Echo-two", "Foxtrot-3"}},
      {"Golf \"quoted\"; {x}=y\r", {"Golf \"quoted"}},
  };
  Start({}, true);
  const std::string levelSet = Call("ZQVAudit_Configure", {"Set", "DebugLevel", "Full"});
  const std::string location = "Debug Level Set to \"Full\"; File Location=";
  ASSERT_EQ(levelSet.substr(0, location.size()), location);
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The name takes i before the increment, giving "Admin Password 0" to "Admin Password 3".
    const std::string name = "Admin Password " + std::to_string(i++);
    // Through Configure and through Version alike.
    EXPECT_EQ(Call(i % 2 ? "ZQVAudit_Configure" : "ZQVAudit_Version", {"Set", name, c.value}), "Preference Set.");
    EXPECT_EQ(Call("ZQVAudit_Configure", {"Get", name}), c.value);
    EXPECT_EQ(Call("ZQVAudit_Version", {"Get", name}), c.value);
    // Even a value of several lines gets no list file.
    EXPECT_FALSE(Exists(SystemPrefsFolder() + "/ZQV Audit " + name));
  }
  // A new run reads them back.
  EXPECT_EQ(driver.Shutdown(), "");
  Start({}, true);
  // The name in lower case still finds "Admin Password 1", and cases[1] holds that value, so the
  // lookup ignores case and the value outlives the restart.
  EXPECT_EQ(Call("ZQVAudit_Configure", {"Get", "admin password 1"}), cases[1].value);
  EXPECT_EQ(driver.Shutdown(), "");

  namespace fs = std::filesystem;
  int files = 0;
  // Every regular file under the test's folder is scanned, the preferences and key files and the
  // debug log included.
  for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(Folder()))) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string bytes = ReadFile(entry.path().u8string());
    for (const Case& c : cases)
      for (const char* part : c.parts) EXPECT_EQ(bytes.find(part), std::string::npos) << entry.path().u8string();
  }
  // The log was written, and each value in it shows as "<hidden>".
  EXPECT_NE(ReadFile(levelSet.substr(location.size())).find("<hidden>"), std::string::npos);
  // More than two files were scanned, so the search above did not pass over an empty folder.
  EXPECT_GT(files, 2);
}

}  // namespace
