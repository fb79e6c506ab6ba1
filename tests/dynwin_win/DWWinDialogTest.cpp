// The dialogs of the system on Win32, played by the dialog driver: the keys and
// the close box of the message dialog, and the progress window, modeless.
#include "tests/dynwin_win/WinTestUtil.h"

#include <commctrl.h>

#include <memory>

#include "core/NamedValues.h"
#include "dynwin/MessageDialog.h"
#include "dynwin/StatusWindow.h"
#include "files/OSServices.h"
#include "tests/support/DWDialogTest.h"
#include "tests/support/win32/DWWinUserSide.h"

namespace {

class DWWinDialogTest : public WinWindowTest {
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
  std::unique_ptr<XDWWinDriver> driver;
};

// A key pressed with the focus where the dialog put it.
std::function<void(XDWScriptContext&)> Press(UINT key) {
  return [key](XDWScriptContext&) {
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
    XDWWinWindow::Settle();
  };
}

TEST_F(DWWinDialogTest, ReturnEscapeAndTheCloseBoxAnswerTheMessageDialog) {
  // Return presses the default button, Escape the cancel button; a close
  // request presses Cancel where there is one.
  struct Case {
    enumMsgDlgType type;
    const char* how;
    int answer;
  } const cases[] = {
      {MsgDlg_CancelOK, "return", kMsgDlgOK},
      {MsgDlg_CancelOKCancelDefault, "return", kMsgDlgCancel},
      {MsgDlg_NoYes, "return", kMsgDlgYes},
      {MsgDlg_YesNoCancelNoDefault, "return", kMsgDlgNo},
      {MsgDlg_CancelOK, "escape", kMsgDlgCancel},
      {MsgDlg_YesNoCancel, "escape", kMsgDlgCancel},
      {MsgDlg_CancelOK, "close box", kMsgDlgCancel},
      {MsgDlg_NoYes, "close box", kMsgDlgNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.type));
    XDWScript script(c.how);
    const std::string how = c.how;
    if (how == "close box") {
      script.CloseBox();
    } else {
      script.Do(Press(how == "return" ? VK_RETURN : VK_ESCAPE), how);
    }
    driver->Expect(std::move(script));
    bool doNotShow = false;
    EXPECT_EQ(MessageDialog(UniString("Answer me"), c.type, UniString(), &doNotShow, UniString(), 0), c.answer);
  }
}

TEST_F(DWWinDialogTest, ADialogIsFilledInResizedAndItsValuesAreSavedWhenItCloses) {
  clsDynamicWindow window;
  window.SetWindowType(kDWModalWindow);
  int widthBefore = 0;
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
                     .Do([&widthBefore](XDWScriptContext& c) {
                       XDWUserSide& side = c.Side();
                       stcDWWindowGeometry geometry;
                       c.Window()->GetNativeWindow()->GetGeometry(geometry);
                       EXPECT_TRUE(side.ResizeContent(widthBefore + 80, geometry.udtContent.intHeight + 30));
                     }, "resize")
                     .Click(kKindsOK));
  ASSERT_TRUE(window.BuildWindow(KindsDialog(), 0, 0, 0, 0));
  window.MyShow();
  bool found = false;
  clsDWLayout& layout = window.GetLayout();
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
  EXPECT_EQ(geometry.udtContent.intWidth, widthBefore + 80);
}

class DWWinStatusTest : public DWWinDialogTest {
 protected:
  void TearDown() override {
    status.Hide();
    DWWinDialogTest::TearDown();
  }
  void Update(const char* text, int progress) {
    clsMultiVar values;
    values.AddStringVar(UniString("Text"), UniString(text), false);
    values.AddIntegerVar(UniString("Progress"), progress, false);
    status.UpdateStatus(&values);
  }
  XDWWinWindow& Native() { return *XDWWinWindow::Of(*status.GetWindow()); }
  clsStatusWindow status;
};

TEST_F(DWWinStatusTest, TheProgressWindowIsModelessAndCancelIsPolledBetweenSteps) {
  status.Show();
  Update("Moving the audit cache into \"Invoices\"...", 42);
  status.EnableCancelButton();
  ASSERT_TRUE(Native().IsShown());
  EXPECT_EQ(Native().Spec().intType, kDWFloatingWindow);
  EXPECT_FALSE(Native().InModalLoop());
  int value = 0;
  ASSERT_EQ(Native().GetValue(kStatusBarID, value), kDWDone);
  EXPECT_EQ(value, 42);
  driver->AfterPumps(3, XDWScript("press Cancel").ExpectTitle(UniString("ZQV Audit")).Click(kStatusCancelID));
  int steps = 0;
  while (!status.HasBeenCancelled() && steps < 10) {
    ++steps;
    OSX_ProcessMessages(nullptr, 0.001);
  }
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(status.IsOpen());
  EXPECT_FALSE(IsWindowEnabled(Native().Control(kStatusCancelID)->hwnd));
  // An indeterminate bar runs as a marquee and reads back -1.
  Update("Counting the records...", -1);
  ASSERT_EQ(Native().GetValue(kStatusBarID, value), kDWDone);
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(GetWindowLongPtrW(Native().Control(kStatusBarID)->hwnd, GWL_STYLE) & PBS_MARQUEE);
}

TEST_F(DWWinStatusTest, MoveKeepsTheWindowOnTheDisplayAndGetCoordsReadsItBack) {
  status.Show();
  stcDWWindowGeometry geometry;
  Native().GetGeometry(geometry);
  const int w = geometry.udtFrame.intWidth;
  const int h = geometry.udtFrame.intHeight;
  const int sw = GetSystemMetrics(SM_CXSCREEN);
  const int sh = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    int left, top, wantLeft, wantTop;
  } const cases[] = {
      {-1, -1, sw / 2 - w / 2, sh / 2 - h / 2},
      {300, 200, 300, 200},
      {5000, 5000, sw - w, sh - h},
      {-50, -20, 0, 0},
  };
  for (const Case& c : cases) {
    status.Move(c.left, c.top);
    int left = -5, top = -5;
    status.GetCoords(&left, &top);
    EXPECT_NEAR(left, c.wantLeft, 1) << c.left << ", " << c.top;
    EXPECT_NEAR(top, c.wantTop, 1) << c.left << ", " << c.top;
  }
  XDWWinUserSide side(Native());
  ASSERT_TRUE(side.DragTo(420, 310));
  int left = 0, top = 0;
  status.GetCoords(&left, &top);
  EXPECT_EQ(left, 420);
  EXPECT_EQ(top, 310);
}

}  // namespace
