// The dialog driver's own failures: a test that scripts the wrong thing fails with
// a message and never hangs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dynwin/DWBackEnd.h"
#include "dynwin/DWLayout.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/MessageDialog.h"
#include "files/OSServices.h"
#include "tests/dynwin/DialogTestUtil.h"
#include "tests/support/DWDialogDriver.h"
#include "tests/support/DWMemDriver.h"

namespace {

// A driver whose failures are kept, not reported to the test.
class DriverTest : public testing::Test {
 protected:
  // Members are built in declaration order, not in the order of this list. So backEnd comes first,
  // then m_udtUse, which installs it, then the driver attached to it; reordering the declarations
  // changes which of them exists when the next is built.
  DriverTest() : m_udtUse(backEnd), driver(backEnd) {}

  // The test passes when any kept failure contains part as a substring, so a test can match one
  // clause of a long message, such as the step text without the script name in front of it.
  bool Reported(const std::string& part) const {
    for (const std::string& failure : driver.Failures()) {
      if (failure.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // This returns what the dialog returns. In these tests that is 0 when the driver closes the
  // window itself after a failure, and 1 when a script clicks control 1.
  int Ask(const char* message) { return SimpleMessageDialog(UniString(message), 400, MsgDlg_CancelOK); }

  XDWMemBackEnd backEnd;

 private:
  XDWScopedBackEnd m_udtUse;

 protected:
  XDWMemDriver driver;
};

TEST_F(DriverTest, AModalWindowWithoutScriptFailsAndIsClosed) {
  // No script is queued, so the driver reports the window and closes it, and the call returns 0.
  // The quotes in the message are empty because this dialog has no title. No modal loop is left
  // running.
  EXPECT_EQ(Ask("Unexpected"), 0);
  ASSERT_EQ(driver.Failures().size(), 1u);
  EXPECT_TRUE(Reported("No script for the modal window \"\"")) << driver.Failures()[0];
  EXPECT_EQ(backEnd.AbandonedModalLoops(), 0);
}

TEST_F(DriverTest, AScriptThatLeavesItsWindowOpenFails) {
  // Queued scripts are matched to modal windows in queue order: "lazy" goes to the first Ask and
  // "idle" to the second. Neither of them closes its window. "lazy" fails at its click, and "idle"
  // plays its focus step and still leaves the window open.
  driver.Expect(XDWScript("lazy").Click(90));  // no such control
  driver.Expect(XDWScript("idle").Focus(1));
  EXPECT_EQ(Ask("First"), 0);
  EXPECT_EQ(Ask("Second"), 0);
  EXPECT_TRUE(Reported("Script \"lazy\" on the modal window \"\", step 1 (click 90): could not be played"));
  EXPECT_TRUE(Reported("Script \"idle\" on the modal window \"\": the window is still open after the script"));
  EXPECT_EQ(backEnd.AbandonedModalLoops(), 0);
  // The driver closed both windows itself after their failures, so none is left in the back end.
  EXPECT_TRUE(backEnd.Windows().empty());
}

TEST_F(DriverTest, AWindowThatDoesNotFitTheNextScriptFails) {
  // The title check fails against "Other", so the dialog returns 0. The script is not consumed,
  // and both scripts still wait afterwards; Finish then reports each unplayed script, empties the
  // queue and returns false.
  driver.Expect(XDWScript("for another").ExpectTitle(UniString("Save Changes?")).Click(1));
  driver.Expect(XDWScript("for a control").ExpectControl(77).Click(1));
  EXPECT_EQ(MessageDialog(UniString("x"), MsgDlg_OK, UniString("Other"), nullptr, UniString(), 0), 0);
  EXPECT_TRUE(
      Reported("The modal window \"Other\" does not fit the next script \"for another\": it expects the "
               "title \"Save Changes?\""));
  EXPECT_EQ(driver.ScriptsWaiting(), 2u);
  EXPECT_FALSE(driver.Finish());
  EXPECT_TRUE(Reported("The script \"for another\" was never played"));
  EXPECT_TRUE(Reported("The script \"for a control\" was never played"));
  EXPECT_EQ(driver.ScriptsWaiting(), 0u);
}

TEST_F(DriverTest, ACustomStepCanFailTheScript) {
  // The text after the lambda names the step in failure messages. The Ask below returns 0, not the
  // 1 a played click would give, so the script stops at the failed step.
  driver.Expect(
      XDWScript("checks").Do([](XDWScriptContext& c) { c.Fail("the label is wrong"); }, "check the label").Click(1));
  EXPECT_EQ(Ask("Label"), 0);
  EXPECT_TRUE(Reported("step 1 (check the label): the label is wrong"));
}

TEST_F(DriverTest, APumpScriptNeedsAShownWindowAndAPump) {
  // AfterPumps ties a script to the given run of the event pump. The single pump below finds no
  // shown window for "nobody". Pump 3 is never reached, and Finish reports that, with the number
  // of pumps that did run.
  driver.AfterPumps(1, XDWScript("nobody"));
  driver.AfterPumps(3, XDWScript("too late"));
  OSX_ProcessMessages(nullptr, 0.001);
  EXPECT_EQ(driver.PumpCount(), 1);
  EXPECT_TRUE(Reported("No shown window for the script \"nobody\" at pump 1"));
  EXPECT_FALSE(driver.Finish());
  EXPECT_TRUE(Reported("The script \"too late\" of pump 3 was never played: the event pump ran 1 times"));
}

TEST_F(DriverTest, UnaskedAndUnanswerableMenusFail) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  layout.udtRoot.AddEdit(10, UniString(), 100);
  clsDynamicWindow window;
  ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
  window.MyShow();
  // This menu request comes from outside any step, so the driver reports it as unasked.
  window.OnContextMenuRequested(10, 1, 1);  // no step asked for it
  EXPECT_TRUE(Reported("A menu popped up that no step asked for"));
  driver.AfterPumps(1, XDWScript("menu").ContextMenu(10, 1, 1, {UniString("Nothing")}));
  OSX_ProcessMessages(nullptr, 0.001);
  EXPECT_TRUE(Reported("contextual menu of 10: Nothing): the menu has no entry \"Nothing\""));
}

TEST_F(DriverTest, HeldKeysAreTheKeyboardState) {
  KeyMap keys;
  GetKeys(keys);
  EXPECT_FALSE(IsKeyDown(keys, kKeyCodeShift));
  // Keys held through the driver show in GetKeys until they are replaced. Inside the script's step
  // below, Control is down and Shift is not, so the script's held keys replace these.
  driver.HoldKeys({kKeyCodeShift});
  GetKeys(keys);
  EXPECT_TRUE(IsKeyDown(keys, kKeyCodeShift));
  EXPECT_FALSE(IsKeyDown(keys, kKeyCodeControl));
  // A script holds keys from its step on, for the code the dialog runs.
  bool controlSeen = false;
  driver.Expect(XDWScript("keys")
                    .HoldKeys({kKeyCodeControl})
                    .Do([&controlSeen](XDWScriptContext&) {
                      KeyMap now;
                      GetKeys(now);
                      controlSeen = IsKeyDown(now, kKeyCodeControl) && !IsKeyDown(now, kKeyCodeShift);
                    })
                    .Click(1));
  // Click(1) pressed control 1 after the custom step, so the dialog returns 1.
  EXPECT_EQ(Ask("Keys"), 1);
  EXPECT_TRUE(controlSeen);
  EXPECT_TRUE(driver.Failures().empty());
}

}  // namespace
