// The configuration dialog's roads: re-registration after the dialog, a
// dialog that is open already, a dialog that throws, and the preferences
// button for users with and without Full Access.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "dynwin/MessageDialog.h"
#include "hostdata/FMPScripts.h"
#include "hostdata/HostSQL.h"
#include "sdk/FMXBinaryData.h"
#include "shell/Callbacks.h"
#include "shell/Configure.h"
#include "shell/Lifecycle.h"
#include "prefs/Prefs.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/DWDialogTest.h"

namespace {

using namespace shelltest;

// The fixture starts the plug-in through its entry point, presses the host's preferences button,
// calls Configure directly, and counts what the fake bridge recorded.
class ConfigureTest : public ShellTest {
 protected:
  // Starts the plug-in with the two registration preferences.
  void Start(bool useNewFunctions, bool addHelp) {
    // The preferences file is written before Init so the plug-in starts and registers its
    // functions with these values.
    WritePrefs({"DebugLevel=\"Full\"", std::string("UseNewFunctions=") + (useNewFunctions ? "1" : "0"),
                std::string("AddHelp=") + (addHelp ? "1" : "0")});
    host.record.whichCall = fmx::kFMXT_Init;
    host.record.parm1 = 1;
    // The host version string reaches the plug-in as a pointer carried in the integer field parm2.
    host.record.parm2 = reinterpret_cast<std::uintptr_t>(u"ZQVHost Pro 11.0v1");
    PluginEntry(&host.record);
    ASSERT_EQ(host.record.result, 52);
  }

  void PressPreferencesButton() {
    host.record.whichCall = fmx::kFMXT_DoAppPreferences;
    PluginEntry(&host.record);
  }

  // Configure called by the host, with text arguments.
  std::string Configure(const std::vector<std::string>& arguments) {
    fmx::DataVect vect;
    for (const std::string& a : arguments) vect.PushBack(TextValue(a));
    fmx::ExprEnv environment;
    fmx::Data result;
    // Configure answers under ID 1002 and Version under 1000. The callback returns 0 and leaves
    // its answer text in result.
    EXPECT_EQ(ConfigureCallback(1002, environment, vect, result), 0);
    return result.GetAsText().GetUTF8();
  }

  // Counts bridge events that begin with prefix. The match is anchored at position 0, so "register
  // " never counts "unregister " events.
  long Count(const char* prefix) const {
    return std::count_if(bridge.events.begin(), bridge.events.end(),
                         [prefix](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  }

  // Gives the prototype the bridge recorded for an ID, or a marker string when that ID was never
  // registered.
  std::string Prototype(fmx::int16 id) const {
    for (const stcRegistration& r : bridge.registered)
      if (r.id == id) return r.prototype;
    return "(not registered)";
  }
};

TEST_F(ConfigureTest, AfterTheDialogTheFunctionsFollowTheTwoPreferences) {
  struct Case {
    const char* what;
    bool useBefore, helpBefore;
    int setUse, setHelp;  // -1: the dialog leaves it
    // Each case gives the preferences before the dialog, what the dialog sets, the register and
    // unregister counts, and how many functions stay registered. A help change while functions are
    // on, or switching them off, unregisters 30; switching on or changing help registers 13; with
    // functions off, nothing is registered.
    long registrations, unregistrations, registeredAfter;
  } cases[] = {
      {"nothing changed", true, true, -1, -1, 0, 0, 13},
      {"help switched off", true, true, -1, 0, 13, 30, 13},
      {"help switched on", true, false, -1, 1, 13, 30, 13},
      {"functions switched on", false, true, 1, -1, 13, 0, 13},
      {"functions switched off", true, true, 0, -1, 0, 30, 0},
      {"help changed while switched off", false, true, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.useBefore, c.helpBefore);
    FakeDialog([&c](const UniString&) {
      if (c.setUse >= 0) g_udtPrefs.SetBooleanPref(UniString("UseNewFunctions"), c.setUse == 1);
      if (c.setHelp >= 0) g_udtPrefs.SetBooleanPref(UniString("AddHelp"), c.setHelp == 1);
      g_udtPrefs.SavePrefs();
    });
    // Events from Start are cleared so the counts cover only what the dialog caused.
    bridge.events.clear();
    EXPECT_EQ(Configure({}), "Configuration Dialog Shown.");
    EXPECT_EQ(Count("register "), c.registrations);
    EXPECT_EQ(Count("unregister "), c.unregistrations);
    EXPECT_EQ(static_cast<long>(bridge.registered.size()), c.registeredAfter);
    // With help off, function 25 has the bare prototype; with help on it has another.
    if (c.registeredAfter && c.setHelp >= 0) {
      EXPECT_EQ(Prototype(25) == "ZQVAudit_ListSiblingIDs( TableNameOrID )", c.setHelp == 0);
    }
    // Shutting down and clearing the registry lets the next case start from nothing.
    PluginShutdown();
    bridge.registered.clear();
  }
}

TEST_F(ConfigureTest, ThePreferencesButtonReloadsAndReregistersAfterAHelpChange) {
  Start(true, true);
  // What waits for idle time stays through the re-registration.
  fmx::ExprEnv environment;
  UniString queued;
  // A SQL statement and a script event are queued before the dialog; both must still be pending
  // afterwards, so re-registration does not flush them.
  ASSERT_EQ(DoSQL(environment, UniString("DROP TABLE \"Old\""), &queued, 44, 13, false, true), UniString());
  g_udtFMPScripts.AppendEvent(new clsFMPScriptItem(), true);
  FakeDialog([](const UniString&) { g_udtPrefs.SetBooleanPref(UniString("AddHelp"), false); });
  bridge.events.clear();
  PressPreferencesButton();
  // The preferences button opens the dialog with an empty tab name.
  ASSERT_EQ(FakeConfigDialog::s_tabs, std::vector<std::string>{""});
  EXPECT_EQ(Count("unregister "), 30);
  EXPECT_EQ(Prototype(46), "ZQVAudit_RollBack( AuditID )");
  EXPECT_EQ(SQLQueueCount(), 1u);
  EXPECT_NE(g_udtFMPScripts.m_udtImmediateHead, nullptr);
  // The pending items are cleared by hand so they cannot reach later tests.
  g_udtFMPScripts.RemAllEvents();
  CleanUpSQLQueue();
  const std::string log = Log();
  // Preferences must be reloaded before the dialog is shown.
  EXPECT_LT(log.find("PluginAppPrefs: Load Prefs"), log.find("PluginAppPrefs: Showing Config Dialog"));
  EXPECT_NE(log.find("User changed the 'Add Help' setting; unregistering and reregistering functions"),
            std::string::npos);
}

TEST_F(ConfigureTest, AnOpenDialogIsNeitherReplacedNorOpenedAgain) {
  Start(true, true);
  std::string inner;
  // While the dialog is open, its action calls Configure and the preferences button again. The
  // inner Configure is refused and the button opens nothing more, so the dialog opens once and its
  // pointer is cleared afterwards.
  FakeDialog([&](const UniString&) {
    inner = Configure({"Basics"});
    PressPreferencesButton();
  });
  EXPECT_EQ(Configure({}), "Configuration Dialog Shown.");
  EXPECT_EQ(inner, "ERROR: Configure: The Configuration Dialog is already open.");
  EXPECT_EQ(FakeConfigDialog::s_shows, 1);
  EXPECT_EQ(g_udtNewCfgDlg, nullptr);

  // A dialog that throws is gone afterwards as well.
  FakeDialog([](const UniString&) { throw std::runtime_error("dialog failed"); });
  // A throwing dialog makes Configure answer with the crash-log prefix and still clears
  // g_udtNewCfgDlg; a later call opens the dialog normally.
  EXPECT_EQ(Configure({"About"}).rfind("ERROR: ConfigureCallback: Crash Log Generated: ", 0), 0u);
  EXPECT_EQ(g_udtNewCfgDlg, nullptr);
  EXPECT_NE(CrashLog().find("Configure"), std::string::npos);
  FakeDialog(nullptr);
  EXPECT_EQ(Configure({"About"}), "Configuration Dialog Shown.");
  // The recorded tabs cover three dialogs: the first with no tab name, the throwing one and the
  // last one both with About.
  EXPECT_EQ(FakeConfigDialog::s_tabs, (std::vector<std::string>{"", "About", "About"}));
}

TEST_F(ConfigureTest, ThePreferencesButtonNeedsAFullAccessUserOnADesktopHost) {
  Start(true, true);
  FakeDialog(nullptr);
  std::vector<std::string> messages;
  // Each modal message window is recorded by its label text and dismissed with OK, standing in for
  // a user.
  backEnd.SetModalHandler([&](XDWMemWindow& window) {
    messages.push_back(Utf8(window.Control(kMsgDlgLabelID)->ustrText));
    window.Click(kMsgDlgOK);
  });
  const std::string refusal =
      "Due to the level of security a plug-in like ZQV Audit requires, only Full Access users are allowed to view "
      "the Configuration Dialog.";

  // A user without Full Access, and a Full Access user whose environment cannot be attached
  // (answer 100), both get the refusal message and no dialog.
  bridge.privilegeSet = "[Data Entry Only]";
  PressPreferencesButton();
  bridge.privilegeSet = "[Full Access]";
  host.attachAnswer = 100;  // no current environment
  PressPreferencesButton();
  EXPECT_EQ(messages, (std::vector<std::string>{refusal, refusal}));
  EXPECT_EQ(FakeConfigDialog::s_shows, 0);

  // On a server nothing happens at all; Configure says why.
  host.attachAnswer = 0;
  // With g_fudtFMProduct at 3 the button does nothing, not even a message, and Configure names the
  // products that cannot show the dialog; at 2 the dialog opens.
  g_fudtFMProduct = 3;
  PressPreferencesButton();
  EXPECT_EQ(Configure({}),
            "ERROR: Configure: You cannot open the Configuration Dialog with this FileMaker Product (Server, Web "
            "Publishing Engine).");
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(FakeConfigDialog::s_shows, 0);

  g_fudtFMProduct = 2;
  PressPreferencesButton();
  EXPECT_EQ(FakeConfigDialog::s_shows, 1);
}

TEST_F(ConfigureTest, ArgumentsThatAreNotTextAreRefusedByConfigureAndSkippedByVersion) {
  Start(true, true);
  fmx::BinaryData binary;
  binary.Add(fmx::QuadChar('F', 'I', 'L', 'E'), 3, "abc");
  fmx::Data container;
  container.SetBinaryData(binary, true);
  // Configure refuses a container in second place with a parameter error naming PrefName.
  EXPECT_EQ(bridge.Call(1002, std::vector<fmx::Data>{TextValue("Get"), container}),
            "ERROR: Configure: The 'PrefName' parameter must be text.");
  // An empty argument is not read at all: no name, so the value given back.
  EXPECT_EQ(bridge.Call(1002, std::vector<fmx::Data>{TextValue("Get"), TextValue(""), TextValue("x")}), "x");
  // Version drops what is no text; the others keep their positions.
  EXPECT_EQ(bridge.Call(1000, std::vector<fmx::Data>{container, TextValue("auto update")}), "ZQV Audit v.1.0.3");
  EXPECT_EQ(bridge.Call(1000, std::vector<fmx::Data>{TextValue("Get"), TextValue("DebugLevel"), container}),
            "Debug Level Set to \"Full\"");
  EXPECT_EQ(FakeConfigDialog::s_shows, 0);
}

}  // namespace

namespace {

using namespace shelltest;

// The real dialog behind every road: a script plays its user.
class ConfigureWithDialogTest : public ConfigureTest {
 protected:
  // Sends the script driver's failures to gtest; Finish runs in the destructor as each test ends.
  ConfigureWithDialogTest() { DWReportToGTest(driver); }
  ~ConfigureWithDialogTest() override { driver.Finish(); }

  // Builds the script one dialog appearance must match: the expected window title, then a check
  // that the tab control shows shownPage. Callers chain the user's clicks onto it.
  static XDWScript Dialog(int shownPage) {
    return std::move(XDWScript("configuration dialog")
                         .ExpectTitle(UniString("ZQV Audit - A FileMaker Pro Plug-in"))
                         .Do(
                             [shownPage](XDWScriptContext& c) {
                               EXPECT_EQ(XDWMemWindow::Of(*c.Window())->Control(CfgDlgID::Tabs)->intValue, shownPage);
                             },
                             "check the page shown"));
  }

  // The driver plays its scripts against the fixture's in-memory back end.
  XDWMemDriver driver{backEnd};
};

TEST_F(ConfigureWithDialogTest, EveryRoadShowsTheDialogAndOKReregistersAsTheBoxesSay) {
  Start(true, true);
  bridge.events.clear();
  // Configure on the About tab; Cancel changes nothing.
  driver.Expect(Dialog(1).SwitchTab(CfgDlgID::Tabs, 0).Click(CfgDlgID::AddHelp).Click(CfgDlgID::Cancel));
  // Cancel after toggling Add Help keeps the preference on and registers nothing.
  EXPECT_EQ(Configure({"About"}), "Configuration Dialog Shown.");
  EXPECT_EQ(Count("register "), 0);
  EXPECT_TRUE(g_udtPrefs.GetBooleanPref(UniString("AddHelp"), false));

  // Version "About" on the About tab; OK without help registers anew.
  driver.Expect(Dialog(1).SwitchTab(CfgDlgID::Tabs, 0).Click(CfgDlgID::AddHelp).Click(CfgDlgID::OK));
  // Version called with "about" in lowercase opens the same dialog on tab 1. OK with Add Help
  // cleared unregisters 30, registers 13 with bare prototypes, and saves the preference as off.
  EXPECT_EQ(bridge.Call(1000, std::vector<std::string>{"about"}), "Configuration Dialog Shown.");
  EXPECT_EQ(Count("unregister "), 30);
  EXPECT_EQ(Count("register "), 13);
  EXPECT_EQ(Prototype(25), "ZQVAudit_ListSiblingIDs( TableNameOrID )");
  EXPECT_FALSE(g_udtPrefs.GetBooleanPref(UniString("AddHelp"), true));

  // The preferences button on Basics; help back on.
  bridge.events.clear();
  driver.Expect(Dialog(0).Click(CfgDlgID::AddHelp).Click(CfgDlgID::OK));
  // The button opens the dialog on Basics, tab 0. OK with help back on unregisters 30 again,
  // function 25 loses its bare prototype, and the dialog pointer is cleared.
  PressPreferencesButton();
  EXPECT_EQ(Count("unregister "), 30);
  EXPECT_NE(Prototype(25), "ZQVAudit_ListSiblingIDs( TableNameOrID )");
  EXPECT_EQ(g_udtNewCfgDlg, nullptr);
  PluginShutdown();
}

}  // namespace
