// The plug-in's dialogs on Win32: each played through its main road on the real
// controls, every page, sub-dialog, message box and the progress window
// checked to show its texts whole, and saved as a screenshot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/NewCfgDlg.h"
#include "dialogs/SetupDialog.h"
#include "dynwin/MessageDialog.h"
#include "dynwin/StatusWindow.h"
#include "prefs/Prefs.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/dialogs/PluginMessages.h"
#include "tests/dialogs/SetupDialogFixture.h"
#include "tests/dynwin_win/WinTestUtil.h"
#include "tests/support/win32/DWWinUserSide.h"
#include "tests/support/win32/WinScreenshot.h"

#ifndef ZQV_SCREENSHOT_DIR
// Used when the build defines no screenshot directory.
#define ZQV_SCREENSHOT_DIR "."
#endif

namespace {

using namespace dialogstest;

std::string ScreenshotPath(const std::string& name) {
  // Called on every save. The failure when the directory already exists is ignored, and so is any
  // other failure.
  CreateDirectoryA(ZQV_SCREENSHOT_DIR, nullptr);
  return std::string(ZQV_SCREENSHOT_DIR) + "/" + name + ".png";
}

void LookAt(clsDynamicWindow& window, const std::string& name) {
  // Checks first, so a control cut off is reported even if saving the screenshot fails.
  ExpectWinShownWhole(window, name);
  XDWWinWindow* native = XDWWinWindow::Of(window);
  // ASSERT ends only LookAt, leaving the test running.
  ASSERT_NE(native, nullptr) << name;
  // Forces an immediate repaint of the window and all its children. The 30 ms pump then lets the
  // drawing land before the capture.
  RedrawWindow(native->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(30);
  EXPECT_TRUE(DWWinSaveScreenshot(native->Handle(), ScreenshotPath(name))) << name;
}

class DialogsWinTest : public WinWindowTest, public XDialogsEnvironment, public XShopModel {
 protected:
  void SetUp() override {
    WinWindowTest::SetUp();
    driver = std::make_unique<XDWWinDriver>(BackEnd());
    DWReportToGTest(*driver);
  }
  void TearDown() override {
    if (driver) driver->Finish();
    driver.reset();
    WinWindowTest::TearDown();
  }

  // A script step: the window as it stands is checked and saved.
  static std::function<void(XDWScriptContext&)> Look(const std::string& name) {
    return [name](XDWScriptContext& c) {
      // Lets pending messages run before the check, so layout is complete.
      Pump(50);
      LookAt(*c.Window(), name);
    };
  }

  std::unique_ptr<XDWWinDriver> driver;
};

TEST_F(DialogsWinTest, ConfigurationDialogEveryTab) {
  g_intDebugLevel = dlError;
  // Shift and Control are held while the configuration dialog opens and runs.
  driver->HoldKeys({kKeyCodeShift, kKeyCodeControl});
  driver->Expect(XDWScript("configuration")
                     .ExpectTitle(U("ZQV Audit - A FileMaker Pro Plug-in"))
                     .Do(Look("config_basics"), "look at Basics")
                     .SwitchTab(CfgDlgID::Tabs, 1)
                     .Do(Look("config_about"), "look at About")
                     .SwitchTab(CfgDlgID::Tabs, 2)
                     .Do(Look("config_debug"), "look at Debug")
                     .Click(CfgDlgID::OK));
  clsNewCfgDlg dialog;
  // Show returns only after the script clicks OK, and an empty answer is expected.
  EXPECT_EQ(Utf8(dialog.Show(UniString())), "");
}

TEST_F(DialogsWinTest, FileSetupWithBothSubDialogsAndItsQuestion) {
  // Customers starts with one custom field, so the field added in the sub-dialog must be appended
  // after it.
  SetPrefList("Customers", "Custom Fields", {"Dept=Get(AccountName)"});
  driver->Expect(FileSetup("file setup")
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
  // Queued after the user fields script, matching the order in which Specify and Add open their
  // dialogs.
  driver->Expect(XDWScript("custom field")
                     .ExpectTitle(U("Specify Custom Field"))
                     .Type(CustomFieldDlgID::Name, U("Area"))
                     .Type(CustomFieldDlgID::Calculation, U("Get ( LayoutName )"))
                     .Do(Look("custom_field"), "look")
                     .Click(CustomFieldDlgID::OK));
  // The question after Close is a message box, found by its label control.
  driver->Expect(XDWScript("save changes")
                     .ExpectControl(kMsgDlgLabelID)
                     .Do(Look("setup_save_changes"), "look")
                     .Click(kMsgDlgYes));
  EXPECT_EQ(RunSetup(), "");
  EXPECT_EQ(PrefValue("Customers", "Audit Type"), "User Defined");
  EXPECT_EQ(PrefValue("Customers", "Pattern"), "^Cust");
  // The list preference joins its entries with a carriage return: the seeded field first, then the
  // one added.
  EXPECT_EQ(PrefValue("Customers", "Custom Fields"), "Dept=Get(AccountName)\rArea=Get ( LayoutName )");
}

TEST_F(DialogsWinTest, EveryMessageBoxOfThePlugIn) {
  for (const stcPluginMessage& message : PluginMessages()) {
    SCOPED_TRACE(message.name);
    // Closes OK-only boxes with OK and others with Cancel, except No/Yes boxes defaulting to No,
    // which get No.
    const long button = message.buttons == MsgDlg_OK ? kMsgDlgOK : kMsgDlgCancel;
    driver->Expect(XDWScript(message.name)
                       .ExpectControl(kMsgDlgLabelID)
                       .Do(Look(message.name), "look")
                       .Click(message.buttons == MsgDlg_NoYesNoDefault ? kMsgDlgNo : button));
    bool checked = false;
    MessageDialog(U(message.text), message.buttons, UniString(), message.checkBox ? &checked : nullptr,
                  message.checkBox ? U(message.checkBox) : UniString(), message.width);
    // An empty queue shows the box opened and consumed its script before the next one is queued.
    EXPECT_EQ(driver->ScriptsWaiting(), 0u);
  }
}

TEST_F(DialogsWinTest, TheProgressWindowWithItsTexts) {
  clsStatusWindow status;
  status.Show();
  ASSERT_NE(status.GetWindow(), nullptr);
  status.EnableCancelButton();
  for (const std::string& text : ProgressTexts()) {
    clsMultiVar values;
    values.AddStringVar(U("Text"), U(text), true);
    values.AddIntegerVar(U("Progress"), 32L, true);
    status.UpdateStatus(&values);
    // Every progress text is checked at 32 percent with the cancel button enabled.
    ExpectWinShownWhole(*status.GetWindow(), "progress \"" + text + "\"");
  }
  bool close = true;
  // After the simulated Cancel, the cancelling text is checked and saved through LookAt.
  status.ButtonClick(kStatusCancelID, &close);
  LookAt(*status.GetWindow(), "progress_cancelling");
  status.Hide();
}

}  // namespace
