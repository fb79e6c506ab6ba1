// The plug-in module in the emulated host: start-up answers, the
// identification strings, messages it ignores, and the functions it
// registers with their prototypes, bounds and flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/PluginHost.h"

namespace {

using namespace zqvhost;

// A help text with the platform's line end in place of each carriage return.
std::string WithLineEnd(const std::string& text) {
  std::string out;
  // Each carriage return becomes kHelpLineEnd; on Windows "a\rb" becomes "a\r\nb", elsewhere it
  // stays as it is.
  for (char c : text) out += c == '\r' ? std::string(e2e::kHelpLineEnd) : std::string(1, c);
  return out;
}

class PluginLoad : public e2e::PluginHost {};

TEST_F(PluginLoad, StartUpAnswersByAPIVersionAndApplicationType) {
  // Expected answers: API versions 50 to 255 give 52 and anything outside that range, negatives
  // included, gives -1. Application types 0 to 2 are accepted and types 3 and 4 give -2. For
  // example, {49, 1} expects -1.
  struct Case {
    fmx::int16 api;
    std::uint8_t appType;
    int answer;
  } cases[] = {
      {49, 1, -1}, {50, 1, 52}, {255, 1, 52}, {256, 1, -1}, {-1, 1, -1}, {52, 0, 52}, {52, 2, 52}, {52, 3, -2}, {52, 4, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("API " + std::to_string(c.api) + ", application type " + std::to_string(c.appType));
    settings.apiVersion = c.api;
    settings.appType = c.appType;
    EXPECT_EQ(LoadAndInit(), c.answer);
    // All 13 functions are registered only on an answer of 52; every refusal leaves none.
    EXPECT_EQ(registry.Count(), c.answer == 52 ? 13u : 0u);
    // A refused start must leave the driver in the NotLoaded state, not merely without registered
    // functions.
    EXPECT_EQ(driver.State(), c.answer == 52 ? kPluginState_Running : kPluginState_NotLoaded);
    EXPECT_EQ(driver.LeftoverFunctions(), 0u);
    if (driver.State() == kPluginState_Running) {
      EXPECT_EQ(driver.Shutdown(), "");
    }
    // Whether the plug-in was shut down or refused at start, the registry must be empty before the
    // next case loads a fresh copy.
    EXPECT_EQ(registry.Count(), 0u);
  }
}

TEST_F(PluginLoad, WithoutNewFunctionsNothingIsRegistered) {
  // With new functions turned off, Init still answers 52 but registers nothing, so calling a
  // function fails with error 1208.
  WriteSystemPrefs({"UseNewFunctions=0"});
  EXPECT_EQ(LoadAndInit(), 52);
  EXPECT_EQ(registry.Count(), 0u);
  EXPECT_EQ(Call("ZQVAudit_Version", {}), "? error 1208");
}

TEST_F(PluginLoad, ARefusedRegistrationRefusesTheStartAndLeavesNothing) {
  // Covers refusing 5, the first function registered, and 46, one in the middle, so earlier
  // registrations must be undone.
  for (fmx::int16 refused : {5, 46}) {
    SCOPED_TRACE(refused);
    std::vector<fmx::int16> attempts;
    // The hook records every attempted function id and refuses, with 1210, only the chosen one.
    registry.SetRefusalHook([&](int, const stcRegisteredFunction& entry) -> fmx::errcode {
      attempts.push_back(entry.functionId);
      return entry.functionId == refused ? 1210 : 0;
    });
    EXPECT_EQ(LoadAndInit(), -2);
    EXPECT_EQ(registry.Count(), 0u);
    EXPECT_EQ(driver.LeftoverFunctions(), 0u);
    // Nothing after the refused function was tried.
    EXPECT_EQ(attempts.back(), refused);
    // Removed so that the next round and later loads register without refusals.
    registry.ClearRefusalHook();
  }
}

TEST_F(PluginLoad, IdentificationStringsAnswerBeforeAndAfterStartUp) {
  Load();
  struct Case {
    fmx::uint32 id;
    std::string text;
  } cases[] = {
      {128, "ZQV Audit"},
      {129, "ZQV Audit 1.0.3 - An Audit Trail Plug-in for FileMaker Pro."},
      {131, "ZQVa1YnYYnn"},
      {130, ""},
  };
  // Round 0 asks before Init and round 1 after it; the expected strings are the same in both.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      fmx::Text text;
      EXPECT_EQ(driver.GetString(c.id, &text), "");
      EXPECT_EQ(text.GetUTF8(), c.text);
      if (c.id == 129) {
        // 59 is the character count of the 129 text, so the size includes no terminator or
        // padding.
        EXPECT_EQ(text.GetSize(), 59u);
      }
    }
    if (round == 0) {
      fmx::int32 answer = 0;
      ASSERT_EQ(driver.Init(&answer), "");
      ASSERT_EQ(answer, 52);
    }
  }
}

TEST_F(PluginLoad, MessagesThatAreNotThePluginsAreIgnored) {
  ASSERT_EQ(LoadAndInit(), 52);
  // Messages 2, 3, 6 and 9, and idles of types 3 and 4, must neither fail nor change the plug-in's
  // state or registrations.
  for (fmx::uint8 message : {2, 3, 6, 9}) EXPECT_EQ(driver.SendIgnored(message), "");
  EXPECT_EQ(driver.Idle(3), "");
  EXPECT_EQ(driver.Idle(4), "");
  EXPECT_EQ(driver.State(), kPluginState_Running);
  EXPECT_EQ(registry.Count(), 13u);
  EXPECT_EQ(Eval("ZQVAudit_Version"), "ZQV Audit v.1.0.3");
}

TEST_F(PluginLoad, TheThirteenFunctionsWithTheirPrototypesBoundsAndFlags) {
  struct Row {
    fmx::int16 id;
    const char* name;
    const char* bounds;
    const char* prototype;  // without help
    const char* help;       // what help adds, empty for none
  } rows[] = {
      {5, "ZQVAudit_AccessLog", "0..any", "ZQVAudit_AccessLog( Action {; Notes } )",
       "\r/*\rAction = The User-Defined Action to Log to the Access Log. [Examples: \"User Login\" or \"Record "
       "Viewed\".]\rNotes = Any User-Defined Notes to add to the Access Log for this Action. [Example: A \"Failed "
       "Login\" Action could have a Note explaining why the login failed.]\r*/"},
      {7, "ZQVAudit_Init", "0..0", "ZQVAudit_Init", ""},
      {25, "ZQVAudit_ListSiblingIDs", "1..1", "ZQVAudit_ListSiblingIDs( TableNameOrID )",
       "\r/*TableNameOrID = The Table [Occurrence] Name or ID that you want the Sibling IDs of.*/"},
      {40, "ZQVAudit_Record", "1..any", "ZQVAudit_Record( ZQV Audit Timestamp ; ZQV Audit Trigger )", ""},
      {41, "ZQVAudit_RecordDelete", "0..0", "ZQVAudit_RecordDelete", ""},
      {46, "ZQVAudit_RollBack", "1..1", "ZQVAudit_RollBack( AuditID )",
       "\r/*AuditID = The value of the ID field from the ZQV Audit Log table for the data you want to Roll Back.*/"},
      {50, "ZQVAudit_SetupFile", "0..0", "ZQVAudit_SetupFile", ""},
      {42, "ZQVAudit_ShutdownFile", "0..any", "ZQVAudit_ShutdownFile{( AllowCancel )}",
       "\r/*AllowCancel = If False and there is enough data in the Audit Trail Cache to bring up a progress "
       "dialog, this disables the Cancel button. [Default is True.]*/"},
      {43, "ZQVAudit_StartupFile", "0..0", "ZQVAudit_StartupFile", ""},
      {45, "ZQVAudit_SuspendFile", "0..any", "ZQVAudit_SuspendFile( TrueOrFalse {; Function } )",
       "\r/*\rTrueOrFalse = Specify True to Disable Auditing or False to Enable Auditing.\rFunction = Indicates "
       "which function to Suspend. Specify \"Record\", \"AccessLog\", or \"Both\". [Default is \"Record\".]\rNote: "
       "This function only Suspends Auditing for the Current File.\r*/"},
      {1000, "ZQVAudit_Version", "0..any", "ZQVAudit_Version", ""},
      {1003, "ZQVAudit_VersionAutoUpdate", "0..any", "ZQVAudit_VersionAutoUpdate", ""},
      {1002, "ZQVAudit_Configure", "0..any", "ZQVAudit_Configure{( Option {; PrefName {; PrefValue }} )}",
       "\r/*\rCalling this function with no parameters will show the Configuration Dialog.\rOption = Specify the "
       "name of a Tab in the Configuration Dialog to show it opened to that Tab.\r         Specify \"Get\" with "
       "the PrefName parameter to get a preference value. [If not found, and PrefValue is defined, PrefValue will "
       "be returned.]\r         Specify \"Set\" with the PrefName and PrefValue parameters to set a preference "
       "value.\rPrefName = The Name of the Preference to Get or Set.\rPrefValue = The Value of the Preference to "
       "Set.\r*/"},
  };
  // The help round runs first, because writing AddHelp=0 only happens in the second round and that
  // file would otherwise carry into the first.
  for (bool help : {true, false}) {
    SCOPED_TRACE(help ? "with help" : "without help");
    if (!help) WriteSystemPrefs({"AddHelp=0"});
    ASSERT_EQ(LoadAndInit(), 52);
    const std::vector<stcRegisteredFunction> listed = registry.List();
    // The rows follow registration order, not ascending id (1003 comes before 1002), and there are
    // 13 of them.
    ASSERT_EQ(listed.size(), sizeof rows / sizeof rows[0]);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const Row& row = rows[i];
      SCOPED_TRACE(row.name);
      EXPECT_EQ(listed[i].pluginId.GetString(), "ZQVa");
      EXPECT_EQ(listed[i].functionId, row.id);
      EXPECT_EQ(listed[i].NameUTF8(), row.name);
      EXPECT_EQ(listed[i].ArgumentBounds(), row.bounds);
      // Every function is registered with the same flags, 0xFF01.
      EXPECT_EQ(listed[i].flags, 0xFF01u);
      // With help the prototype gets the help text appended; without it the bare prototype
      // remains. Either way each "\r" is the platform's line end.
      EXPECT_EQ(listed[i].prototype.GetUTF8(), WithLineEnd(std::string(row.prototype) + (help ? row.help : "")));
    }
    // Shutdown before the next round, so its LoadAndInit starts a fresh copy.
    EXPECT_EQ(driver.Shutdown(), "");
  }
}

TEST_F(PluginLoad, ThePreferencesButtonWithoutADisplayChangesNothing) {
  ASSERT_EQ(LoadAndInit(), 52);
  EXPECT_EQ(driver.DoAppPreferences(), "");
  // Even for a user without full access, the preferences button changes nothing when there is no
  // display.
  settings.privilegeSet = "[Data Entry Only]";
  EXPECT_EQ(driver.DoAppPreferences(), "");
  EXPECT_EQ(registry.Count(), 13u);
  // SetupFile refuses a user without full access with this text.
  EXPECT_EQ(Eval("ZQVAudit_SetupFile"),
            "ERROR: SetupFile: Due to the level of security a plug-in like ZQV Audit requires, only Full Access "
            "users are allowed to view the Setup File Dialog.");
  // RecordDelete still answers "1" under this privilege set.
  EXPECT_EQ(Eval("ZQVAudit_RecordDelete"), "1");
}

}  // namespace
