// Dialogs on Win32 played by the dialog driver, beside the shared scripts
// (DWWinScriptsTest.cpp): a dialog with a control of every kind filled in,
// resized and closed, and the progress window, modeless.
#include "tests/dynwin_win/WinTestUtil.h"

#include <commctrl.h>

#include <memory>

#include "core/NamedValues.h"
#include "dynwin/MessageDialog.h"
#include "dynwin/StatusWindow.h"
#include "files/OSServices.h"
#include "tests/support/DWDialogTest.h"
#include "tests/support/win32/DWWinUserSide.h"
#include "tests/support/win32/WinScreenshot.h"

#ifndef ZQV_SCREENSHOT_DIR
// Without a defined directory, screenshots are saved in the working directory.
#define ZQV_SCREENSHOT_DIR "."
#endif

namespace {

// A script step that saves the window as it stands.
std::function<void(XDWScriptContext&)> Screenshot(const std::string& name) {
  // The name is captured by value, so the step can run after Screenshot has returned.
  return [name](XDWScriptContext& c) {
    // The step works only when the script runs on the Win32 user side; otherwise the assertion
    // ends the step.
    XDWWinUserSide* side = dynamic_cast<XDWWinUserSide*>(&c.Side());
    ASSERT_NE(side, nullptr);
    // The window and all its children are repainted now, then messages are pumped, so the capture
    // shows the current state.
    RedrawWindow(side->Native().Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(50);
    EXPECT_TRUE(DWWinSaveScreenshot(side->Native().Handle(), std::string(ZQV_SCREENSHOT_DIR) + "/" + name + ".png"));
  };
}

class DWWinDialogTest : public WinWindowTest {
 protected:
  void SetUp() override {
    WinWindowTest::SetUp();
    // The driver is created only after the base set-up has run.
    driver = std::make_unique<XDWWinDriver>(BackEnd());
    DWReportToGTest(*driver);
  }
  void TearDown() override {
    // The null check covers a set-up that failed before the driver was made. The driver is
    // finished and destroyed before the base tear-down runs.
    if (driver) driver->Finish();
    driver.reset();
    WinWindowTest::TearDown();
  }
  std::unique_ptr<XDWWinDriver> driver;
};

TEST_F(DWWinDialogTest, ADialogIsFilledInResizedAndItsValuesAreSavedWhenItCloses) {
  clsDynamicWindow window;
  // As a modal window, MyShow below runs the queued script and returns only when the dialog
  // closes.
  window.SetWindowType(kDWModalWindow);
  int widthBefore = 0;
  // The script is queued before the window is built. It runs against the window whose title is
  // "Every Kind".
  driver->Expect(XDWScript("every kind")
                     .ExpectTitle(UniString("Every Kind"))
                     .Do([&widthBefore](XDWScriptContext& c) {
                       stcDWWindowGeometry geometry;
                       c.Window()->GetNativeWindow()->GetGeometry(geometry);
                       widthBefore = geometry.udtContent.intWidth;
                     })
                     .SelectText(kKindsName, 0, 5)
                     .Type(kKindsName, UniString("auditor"))
                     .Type(kKindsPassword, UniString("secret"))
                     .Click(kKindsCheck)
                     .ChooseRadio(kKindsRadios, 2)
                     .ChooseCombo(kKindsCombo, 2)
                     .Type(kKindsEditableCombo, UniString(" fruit"))
                     .SelectRows(kKindsList, {1})
                     .Type(kKindsPageEdit, UniString("!"))
                     .Click(kKindsRadio2)
                     .MoveSlider(kKindsSlider, 35)
                     .Do(Screenshot("kinds-dialog-filled"), "screenshot")
                     .Do([&widthBefore](XDWScriptContext& c) {
                       XDWUserSide& side = c.Side();
                       stcDWWindowGeometry geometry;
                       c.Window()->GetNativeWindow()->GetGeometry(geometry);
                       // The content grows by 80 in width over its starting size and by 30 in
                       // height over its current size.
                       EXPECT_TRUE(side.ResizeContent(widthBefore + 80, geometry.udtContent.intHeight + 30));
                     }, "resize")
                     .Do(Screenshot("kinds-dialog-resized"), "screenshot")
                     .Click(kKindsOK));
  ASSERT_TRUE(window.BuildWindow(KindsDialog(), 0, 0, 0, 0));
  window.MyShow();
  bool found = false;
  clsDWLayout& layout = window.GetLayout();
  // After closing, the engine layout holds the values taken from the native controls. The found
  // flag is not checked.
  EXPECT_EQ(layout.FindControlWithID(kKindsName, found)->ustrCaption, UniString("auditor"));
  EXPECT_EQ(layout.FindControlWithID(kKindsPassword, found)->ustrCaption, UniString("secret"));
  EXPECT_EQ(layout.FindControlWithID(kKindsCheck, found)->intValue, 0);
  EXPECT_EQ(layout.FindControlWithID(kKindsRadios, found)->intValue, 2);
  EXPECT_EQ(layout.FindControlWithID(kKindsCombo, found)->intValue, 2);
  EXPECT_EQ(layout.FindControlWithID(kKindsCombo, found)->ustrCaption, UniString("A user-defined list of fields"));
  EXPECT_EQ(layout.FindControlWithID(kKindsEditableCombo, found)->ustrCaption, UniString("Custom fruit"));
  EXPECT_EQ(layout.FindControlWithID(kKindsList, found)->intValue, 1);
  EXPECT_EQ(layout.FindControlWithID(kKindsPageEdit, found)->ustrCaption, UniString("On a page!"));
  EXPECT_EQ(layout.FindControlWithID(kKindsController, found)->intValue, 1);
  EXPECT_EQ(layout.FindControlWithID(kKindsSlider, found)->intValue, 35);
  const UniStringList* notes = layout.FindControlWithID(kKindsNotes, found)->pItems.get();
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->Count(), 2u);
  stcDWWindowGeometry geometry;
  ASSERT_EQ(window.GetNativeWindow()->GetGeometry(geometry), kDWDone);
  // The width from the resize remains in the geometry after the dialog has closed.
  EXPECT_EQ(geometry.udtContent.intWidth, widthBefore + 80);
}

class DWWinStatusTest : public DWWinDialogTest {
 protected:
  void TearDown() override {
    // The status window is hidden before the base tear-down finishes the driver.
    status.Hide();
    DWWinDialogTest::TearDown();
  }
  // The values are passed as named entries, "Text" and "Progress". A progress of -1 gives the
  // indeterminate bar tested below.
  void Update(const char* text, int progress) {
    clsMultiVar values;
    values.AddStringVar(UniString("Text"), UniString(text), false);
    values.AddIntegerVar(UniString("Progress"), progress, false);
    status.UpdateStatus(&values);
  }
  // This dereferences the status window, so it may only be used after Show.
  XDWWinWindow& Native() { return *XDWWinWindow::Of(*status.GetWindow()); }
  clsStatusWindow status;
};

TEST_F(DWWinStatusTest, TheProgressWindowIsModelessAndCancelIsPolledBetweenSteps) {
  status.Show();
  Update("Moving the audit cache into \"Invoices\"...", 42);
  status.EnableCancelButton();
  ASSERT_TRUE(Native().IsShown());
  // As a floating window outside any modal loop, Show returns at once and the test keeps control.
  EXPECT_EQ(Native().Spec().intType, kDWFloatingWindow);
  EXPECT_FALSE(Native().InModalLoop());
  int value = 0;
  ASSERT_EQ(Native().GetValue(kStatusBarID, value), kDWDone);
  EXPECT_EQ(value, 42);
  // The Cancel script runs after three pumps, and each loop pass below makes one pump. So the
  // cancel is seen on the third pass.
  driver->AfterPumps(3, XDWScript("press Cancel").ExpectTitle(UniString("ZQV Audit")).Click(kStatusCancelID));
  int steps = 0;
  // The bound of 10 stops the loop if Cancel is never pressed.
  while (!status.HasBeenCancelled() && steps < 10) {
    ++steps;
    OSX_ProcessMessages(nullptr, 0.001);
  }
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(status.IsOpen());
  // After the press, the window stays open but its Cancel button is disabled.
  EXPECT_FALSE(IsWindowEnabled(Native().Control(kStatusCancelID)->hwnd));
  // An indeterminate bar runs as a marquee and reads back -1.
  Update("Counting the records...", -1);
  ASSERT_EQ(Native().GetValue(kStatusBarID, value), kDWDone);
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(GetWindowLongPtrW(Native().Control(kStatusBarID)->hwnd, GWL_STYLE) & PBS_MARQUEE);
}

}  // namespace
