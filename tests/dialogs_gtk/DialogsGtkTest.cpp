// The plug-in's dialogs on GTK: each played through its main road on the real
// widgets, every page and sub-dialog checked to show its controls whole, and
// saved as a screenshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/NewCfgDlg.h"
#include "dialogs/SetupDialog.h"
#include "dynwin/MessageDialog.h"
#include "files/OSServices.h"
#include "prefs/Prefs.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/dialogs/SetupDialogFixture.h"
#include "tests/dynwin_gtk/GtkTestUtil.h"
#include "tests/support/gtk/DWGtkUserSide.h"

namespace {

using namespace dialogstest;

class DialogsGtkTest : public GtkWindowTest, public XDialogsEnvironment, public XShopModel {
 protected:
  void SetUp() override {
    GtkWindowTest::SetUp();
    if (HasFatalFailure()) return;
    driver = std::make_unique<XDWGtkDriver>(BackEnd());
    DWReportToGTest(*driver);
  }
  void TearDown() override {
    if (driver) driver->Finish();
    driver.reset();
    GtkWindowTest::TearDown();
  }

  // A script step: the window as it stands is checked and saved.
  static std::function<void(XDWScriptContext&)> Look(const std::string& name) {
    return [name](XDWScriptContext& c) {
      XDWGtkUserSide* side = dynamic_cast<XDWGtkUserSide*>(&c.Side());
      ASSERT_NE(side, nullptr);
      Pump(100);
      ExpectShownWhole(*c.Window(), name);
      EXPECT_TRUE(DWGtkSaveScreenshot(side->Native(), ScreenshotPath(name).c_str())) << name;
    };
  }

  std::unique_ptr<XDWGtkDriver> driver;
};

TEST_F(DialogsGtkTest, ConfigurationDialogEveryTab) {
  g_intDebugLevel = dlError;
  driver->HoldKeys({kKeyCodeShift, kKeyCodeControl});
  driver->Expect(XDWScript("configuration")
                     .ExpectTitle(U("ZQV Audit - A FileMaker Pro Plug-in"))
                     .Do(Look("config_basics"), "look at Basics")
                     .Click(CfgDlgID::NoFullAccessAudit)
                     .SwitchTab(CfgDlgID::Tabs, 1)
                     .Do(Look("config_about"), "look at About")
                     .SwitchTab(CfgDlgID::Tabs, 2)
                     .ChooseCombo(CfgDlgID::DebugLevel, 4)
                     .Do(
                         [](XDWScriptContext& c) {
                           EXPECT_EQ(g_intDebugLevel, dlInfo);
                           EXPECT_EQ(Utf8(c.Window()->GetEditText(CfgDlgID::DebugLogPath)),
                                     "/logs/ZQV Audit Debug Log.txt");
                         },
                         "the level holds at once")
                     .Click(CfgDlgID::ExtraDebugInfo)
                     .Do(Look("config_debug"), "look at Debug")
                     .Click(CfgDlgID::OK));
  clsNewCfgDlg dialog;
  EXPECT_EQ(Utf8(dialog.Show(UniString())), "");
  EXPECT_TRUE(g_udtPrefs.GetBooleanPref(U("NoFullAccessAudit"), false));
  EXPECT_TRUE(g_udtPrefs.GetBooleanPref(U("ExtraDebugInfo"), false));
  EXPECT_TRUE(g_udtPrefs.GetBooleanPref(U("AddHelp"), false));
}

TEST_F(DialogsGtkTest, FileSetupWithBothSubDialogsAndItsQuestion) {
  SetPrefList("Customers", "Custom Fields", {"Dept=Get(AccountName)"});
  SetPref("Customers", "Layout Name", "Order Entry");
  SetPref("Orders", "Audit Type", "Pattern");
  // The radio button of the audit type is the one on, at opening and after a switch.
  const auto radios = [](long on) {
    return [on](XDWScriptContext& c) {
      for (long id = SetupDlgID::ActiveLayout; id <= SetupDlgID::UserDefined; ++id)
        EXPECT_EQ(c.Window()->GetControlValue(id), id == on ? 1 : 0) << id;
    };
  };
  driver->Expect(FileSetup("file setup")
                     .Do(radios(SetupDlgID::ActiveLayout), "Active Layout on")
                     .ChooseCombo(SetupDlgID::Tables, U("Orders"))
                     .Do(radios(SetupDlgID::Pattern), "Pattern on")
                     .ChooseCombo(SetupDlgID::Tables, U("Customers"))
                     .Do(radios(SetupDlgID::ActiveLayout), "Active Layout on again")
                     .Do(Look("setup_fields"), "look at Fields")
                     .Click(SetupDlgID::Pattern)
                     .ChooseCombo(SetupDlgID::PatternChoice, 1)
                     .ChooseCombo(SetupDlgID::PatternType, 2)
                     .Type(SetupDlgID::PatternText, U("^Cust"))
                     .Do(Look("setup_fields_pattern"), "look at the pattern")
                     .Click(SetupDlgID::Save)
                     .Click(SetupDlgID::UserDefined)
                     .Click(SetupDlgID::Specify)
                     .SwitchTab(SetupDlgID::Tabs, 1)
                     .Do(Look("setup_custom_fields"), "look at Custom Log Fields")
                     .Click(SetupDlgID::Add)
                     .Click(SetupDlgID::Close));
  driver->Expect(XDWScript("user fields")
                     .ExpectTitle(U("Specify User Defined Fields"))
                     .Do(Look("user_fields"), "look")
                     .Click(UserFieldsDlgID::AddAll)
                     .Do(Look("user_fields_all_chosen"), "look after >>")
                     .Click(UserFieldsDlgID::OK));
  driver->Expect(XDWScript("custom field")
                     .ExpectTitle(U("Specify Custom Field"))
                     .Type(CustomFieldDlgID::Name, U(" Area "))
                     .Type(CustomFieldDlgID::Calculation, U("Get ( LayoutName )\r& \"x\""))
                     .Click(CustomFieldDlgID::Pilcrow)
                     .Do(Look("custom_field"), "look")
                     .Click(CustomFieldDlgID::OK));
  driver->Expect(XDWScript("save changes")
                     .ExpectControl(kMsgDlgLabelID)
                     .Do(Look("setup_save_changes"), "look")
                     .Click(kMsgDlgYes));
  EXPECT_EQ(RunSetup(), "");
  EXPECT_EQ(PrefsOf("Customers"), (std::vector<std::string>{
                                      "Audit Type: User Defined",
                                      "Layout Name: Order Entry",
                                      "Pattern Choice: do not",
                                      "Pattern Type: match regex",
                                      "Pattern: ^Cust",
                                      "User Fields: ID | Name | Region",
                                      "Custom Fields: Dept=Get(AccountName) | Area=Get ( LayoutName )<CR>& \"x\"\u00b6",
                                      "Ignore Layout Name Conflicts: 0",
                                      "_Dirty: 1",
                                  }));
  EXPECT_EQ(host.evaluated, (std::vector<std::string>{"Get ( LayoutName )\r& \"x\"\u00b6"}));
  EXPECT_EQ(DirtyFiles(), "Shop, Shop");
}

}  // namespace
