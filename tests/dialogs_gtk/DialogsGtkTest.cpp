// The plug-in's dialogs on GTK: each played through its main road on the real
// widgets, every page, sub-dialog, message box and the progress window checked
// to show its controls whole, and saved as a screenshot; each transient for
// the dialog it opens from, and gone from the screen once its call answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/NewCfgDlg.h"
#include "dialogs/SetupDialog.h"
#include "dynwin/MessageDialog.h"
#include "dynwin/StatusWindow.h"
#include "files/OSServices.h"
#include "prefs/Prefs.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/dialogs/PluginMessages.h"
#include "tests/dialogs/SetupDialogFixture.h"
#include "tests/dynwin_gtk/GtkTestUtil.h"
#include "tests/support/gtk/DWGtkUserSide.h"

// X11 last: its macros (None, Bool, Status) would clash with the test framework.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

// The X window of a dynamic window's GTK window; 0 when it has none.
unsigned long XidOf(clsDynamicWindow& window) {
  // Each link can be missing: no native window, no widget, or a widget not yet realized and so
  // without a GdkWindow. Any of them gives 0, which the tests assert against, so a dialog that
  // never reached the screen fails there instead of passing the later "not viewed" check.
  XDWGtkWindow* native = XDWGtkWindow::Of(window);
  if (!native || !native->Widget() || !gtk_widget_get_window(native->Widget())) return 0;
  return GDK_WINDOW_XID(gtk_widget_get_window(native->Widget()));
}

// Swallows every X error. Querying a window that is already destroyed raises BadWindow, and Xlib's
// default handler would end the process. Returning 0 lets XGetWindowAttributes simply return 0.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Whether a user sees the window now, asked of the X server over a connection
// of its own (what the plug-in's GDK has not yet sent does not count).
bool ViewedByAnotherClient(unsigned long xid) {
  // A separate connection sees only what the server already holds, so a map or unmap still
  // buffered in GDK's connection does not count. If no connection opens, the test fails and true
  // is returned, so the callers' EXPECT_FALSE fails as well.
  Display* other = XOpenDisplay(nullptr);
  if (!other) {
    ADD_FAILURE() << "no second connection to the display";
    return true;
  }
  // The handler is process-wide, so it is set only around the query and the previous one is put
  // back. XSync before restoring forces any error from the query to be delivered while
  // IgnoreXError is still installed.
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  XWindowAttributes attributes;
  const bool exists = XGetWindowAttributes(other, static_cast<Window>(xid), &attributes) != 0;
  XSync(other, False);
  XSetErrorHandler(previous);
  XCloseDisplay(other);
  // exists is tested first because attributes is left unset when the call fails. Only IsViewable
  // counts, so an unmapped window, or a mapped one under an unmapped ancestor, reads as not seen.
  return exists && attributes.map_state == IsViewable;
}

// The dynamic window a GTK window is transient for; null when none.
XDWGtkWindow* ParentOf(XDWGtkBackEnd& backEnd, clsDynamicWindow& window) {
  // The parent is found by comparing its widget with the widget of every window the back end
  // knows. A parent the back end did not create gives null, just as having no parent does.
  XDWGtkWindow* native = XDWGtkWindow::Of(window);
  GtkWindow* parent = native ? gtk_window_get_transient_for(GTK_WINDOW(native->Widget())) : nullptr;
  for (XDWGtkWindow* candidate : backEnd.Windows()) {
    if (parent && candidate->Widget() == GTK_WIDGET(parent)) return candidate;
  }
  return nullptr;
}

using namespace dialogstest;

class DialogsGtkTest : public GtkWindowTest, public XDialogsEnvironment, public XShopModel {
 protected:
  // The driver is built only after the base set up without a fatal failure; otherwise it stays
  // null, which TearDown allows for.
  void SetUp() override {
    GtkWindowTest::SetUp();
    if (HasFatalFailure()) return;
    driver = std::make_unique<XDWGtkDriver>(BackEnd());
    DWReportToGTest(*driver);
  }
  void TearDown() override {
    // Finish runs before the base is torn down, while the back end the driver was built on still
    // exists.
    if (driver) driver->Finish();
    driver.reset();
    GtkWindowTest::TearDown();
  }

  // A script step: the window as it stands is checked and saved.
  static std::function<void(XDWScriptContext&)> Look(const std::string& name) {
    // name is captured by value because the step runs later, after Look has returned.
    return [name](XDWScriptContext& c) {
      XDWGtkUserSide* side = dynamic_cast<XDWGtkUserSide*>(&c.Side());
      // ASSERT inside the lambda leaves only this step, skipping the check and the screenshot.
      ASSERT_NE(side, nullptr);
      // Gives the window 100 ms of event processing first, so the check and the capture see its
      // laid-out, drawn state.
      Pump(100);
      ExpectShownWhole(*c.Window(), name);
      EXPECT_TRUE(DWGtkSaveScreenshot(side->Native(), ScreenshotPath(name).c_str())) << name;
    };
  }

  // A step that checks which window the shown one is transient for (empty: none).
  std::function<void(XDWScriptContext&)> TransientFor(const std::string& title) {
    // An empty title means the window should have no parent. Both sides collapse to "(none)", so a
    // mismatch prints readable text.
    return [this, title](XDWScriptContext& c) {
      XDWGtkWindow* parent = ParentOf(BackEnd(), *c.Window());
      EXPECT_EQ(parent ? Utf8(parent->Spec().ustrTitle) : std::string("(none)"), title.empty() ? "(none)" : title);
    };
  }

  std::unique_ptr<XDWGtkDriver> driver;
  // Set by a "note its X window" step while the dialog is open, and read after the dialog's call
  // has returned; 0 means that step never ran.
  unsigned long xid = 0;
};

TEST_F(DialogsGtkTest, ConfigurationDialogEveryTab) {
  // Starting at dlError makes the later check meaningful: choosing item 4 on the Debug tab must
  // change the level to dlInfo.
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
                           // Checked inside the dialog, before OK, so the level must change when
                           // the item is chosen, not when the dialog closes.
                           EXPECT_EQ(g_intDebugLevel, dlInfo);
                           EXPECT_EQ(Utf8(c.Window()->GetEditText(CfgDlgID::DebugLogPath)),
                                     "/logs/ZQV Audit Debug Log.txt");
                         },
                         "the level holds at once")
                     .Click(CfgDlgID::ExtraDebugInfo)
                     .Do(Look("config_debug"), "look at Debug")
                     .Do([this](XDWScriptContext& c) { xid = XidOf(*c.Window()); }, "note its X window")
                     .Click(CfgDlgID::OK));
  clsNewCfgDlg dialog;
  // Show blocks until the script clicks OK; an empty answer is expected.
  EXPECT_EQ(Utf8(dialog.Show(UniString())), "");
  // Asserted so that a skipped note step stops the test here instead of asking the server about
  // window 0.
  ASSERT_NE(xid, 0u);
  EXPECT_FALSE(ViewedByAnotherClient(xid)) << "the closed dialog is still on the screen";
  EXPECT_TRUE(g_udtPrefs.GetBooleanPref(U("NoFullAccessAudit"), false));
  EXPECT_TRUE(g_udtPrefs.GetBooleanPref(U("ExtraDebugInfo"), false));
  EXPECT_TRUE(g_udtPrefs.GetBooleanPref(U("AddHelp"), false));
}

TEST_F(DialogsGtkTest, FileSetupWithBothSubDialogsAndItsQuestion) {
  // Customers gets a custom field and a layout name, and Orders the Pattern type, so the radio
  // checks can see the buttons follow the table chosen in the combo.
  SetPrefList("Customers", "Custom Fields", {"Dept=Get(AccountName)"});
  SetPref("Customers", "Layout Name", "Order Entry");
  SetPref("Orders", "Audit Type", "Pattern");
  // The radio button of the audit type is the one on, at opening and after a switch.
  const auto radios = [](long on) {
    return [on](XDWScriptContext& c) {
      // Assumes the audit-type radio IDs run contiguously from ActiveLayout to UserDefined;
      // exactly the one given must read 1.
      for (long id = SetupDlgID::ActiveLayout; id <= SetupDlgID::UserDefined; ++id)
        EXPECT_EQ(c.Window()->GetControlValue(id), id == on ? 1 : 0) << id;
    };
  };
  driver->Expect(FileSetup("file setup")
                     .Do(TransientFor(""), "no parent")
                     .Do([this](XDWScriptContext& c) { xid = XidOf(*c.Window()); }, "note its X window")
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
  // Sub-dialog scripts are queued in the order they open: user fields from Specify, custom field
  // from Add, then the save question from Close.
  driver->Expect(XDWScript("user fields")
                     .ExpectTitle(U("Specify User Defined Fields"))
                     .Do(TransientFor("ZQV Audit - File Setup"), "its parent")
                     .Do(Look("user_fields"), "look")
                     .Click(UserFieldsDlgID::AddAll)
                     .Do(Look("user_fields_all_chosen"), "look after >>")
                     .Click(UserFieldsDlgID::OK));
  driver->Expect(XDWScript("custom field")
                     .ExpectTitle(U("Specify Custom Field"))
                     .Do(TransientFor("ZQV Audit - File Setup"), "its parent")
                     .Type(CustomFieldDlgID::Name, U(" Area "))
                     .Type(CustomFieldDlgID::Calculation, U("Get ( LayoutName )\r& \"x\""))
                     .Click(CustomFieldDlgID::Pilcrow)
                     .Do(Look("custom_field"), "look")
                     .Click(CustomFieldDlgID::OK));
  driver->Expect(XDWScript("save changes")
                     .ExpectControl(kMsgDlgLabelID)
                     .Do(TransientFor("ZQV Audit - File Setup"), "its parent")
                     .Do(Look("setup_save_changes"), "look")
                     .Click(kMsgDlgYes));
  EXPECT_EQ(RunSetup(), "");
  ASSERT_NE(xid, 0u);
  EXPECT_FALSE(ViewedByAnotherClient(xid)) << "the closed dialog is still on the screen";
  // Shows the final state of Customers: the user-defined type clicked last wins, while the pattern
  // entered earlier is kept as well.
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
  // The host received the new calculation exactly once, with the carriage return and the pilcrow
  // as entered.
  EXPECT_EQ(host.evaluated, (std::vector<std::string>{"Get ( LayoutName )\r& \"x\"\u00b6"}));
  EXPECT_EQ(DirtyFiles(), "Shop, Shop");
}

TEST_F(DialogsGtkTest, EveryMessageBoxOfThePlugIn) {
  for (const stcPluginMessage& message : PluginMessages()) {
    SCOPED_TRACE(message.name);
    // OK-only boxes are closed with OK and others with Cancel. No/Yes boxes with No as default get
    // No.
    const long button = message.buttons == MsgDlg_OK ? kMsgDlgOK : kMsgDlgCancel;
    driver->Expect(XDWScript(message.name)
                       .ExpectControl(kMsgDlgLabelID)
                       .Do(TransientFor(""), "no parent")
                       .Do(Look(message.name), "look")
                       .Click(message.buttons == MsgDlg_NoYesNoDefault ? kMsgDlgNo : button));
    // A flag is passed only when the message has a check box; otherwise a null pointer and an
    // empty check box text are passed.
    bool checked = false;
    MessageDialog(U(message.text), message.buttons, UniString(), message.checkBox ? &checked : nullptr,
                  message.checkBox ? U(message.checkBox) : UniString(), message.width);
    // An empty queue proves the box actually opened and its script ran before the next message
    // queues another.
    EXPECT_EQ(driver->ScriptsWaiting(), 0u);
  }
}

// Its texts fit, "Cancelling..." too; hidden, it leaves the screen at once;
// shown again for the next job, it starts afresh.
TEST_F(DialogsGtkTest, TheProgressWindowWithItsTextsLeavesTheScreenAndStartsAfresh) {
  clsStatusWindow status;
  status.Show();
  ASSERT_NE(status.GetWindow(), nullptr);
  XDWGtkWindow* native = XDWGtkWindow::Of(*status.GetWindow());
  // Waits for the map, because the size checks below need a shown window.
  ASSERT_TRUE(native && native->WaitUntilMapped());
  status.EnableCancelButton();
  for (const std::string& text : ProgressTexts()) {
    clsMultiVar values;
    values.AddStringVar(U("Text"), U(text), true);
    // A fixed 32 percent; only the fit of each text is under test.
    values.AddIntegerVar(U("Progress"), 32L, true);
    status.UpdateStatus(&values);
    Pump(50);
    ExpectShownWhole(*status.GetWindow(), "progress \"" + text + "\"");
  }
  bool close = true;
  // Simulates the Cancel click; the window then shows its cancelling text, which is checked and
  // saved.
  status.ButtonClick(kStatusCancelID, &close);
  Pump(50);
  ExpectShownWhole(*status.GetWindow(), "progress cancelling");
  EXPECT_TRUE(DWGtkSaveScreenshot(*native, ScreenshotPath("progress_cancelling").c_str()));

  // Taken before Hide, while the window still has its X window.
  const unsigned long window = XidOf(*status.GetWindow());
  ASSERT_NE(window, 0u);
  status.Hide();
  EXPECT_FALSE(ViewedByAnotherClient(window)) << "the hidden progress window is still on the screen";

  // Shown again on the same clsStatusWindow. The native pointer is reused, so the window must come
  // back with its cancel caption and percent reset.
  status.Show();
  ASSERT_TRUE(native->WaitUntilMapped());
  UniString caption;
  ASSERT_EQ(native->GetText(kStatusCancelID, caption), kDWDone);
  EXPECT_EQ(Utf8(caption), "Cancel");
  ASSERT_EQ(native->GetText(kStatusPercentID, caption), kDWDone);
  EXPECT_EQ(Utf8(caption), "0%");
  status.Hide();
}

}  // namespace
