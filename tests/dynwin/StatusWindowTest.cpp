// The progress window on the headless back end.
#include <gtest/gtest.h>

#include <string>

#include "dynwin/DynamicWindow.h"
#include "dynwin/StatusWindow.h"
#include "files/OSServices.h"
#include "tests/dynwin/DialogTestUtil.h"
#include "tests/support/DWDialogTest.h"

using dialogtest::LogCapture;
using zqvtest::Utf8;

namespace {

class StatusWindowTest : public DWDialogTest {
 protected:
  XDWMemWindow& Native() {
    // The status window must have been built. Every helper below goes through this native window.
    EXPECT_NE(status.GetWindow(), nullptr);
    return *XDWMemWindow::Of(*status.GetWindow());
  }
  const stcDWMemControl& Control(long id) { return *Native().Control(id); }
  std::string Shown(long id) { return Utf8(Control(id).ustrText); }

  // Leaving out either flag leaves that entry out of the values, so a test can send text only,
  // progress only, both or neither.
  void Update(const char* text, int progress, bool hasText = true, bool hasProgress = true) {
    clsMultiVar values;
    if (hasText) values.AddStringVar(UniString("Text"), UniString(text), false);
    if (hasProgress) values.AddIntegerVar(UniString("Progress"), progress, false);
    status.UpdateStatus(&values);
  }

  clsStatusWindow status;
};

TEST_F(StatusWindowTest, ShowsAFloatingWindowWithoutCloseBoxAndItsStartingTexts) {
  // Both the global status window and the fixture's own start closed.
  EXPECT_FALSE(g_udtPluginStatus.IsOpen());
  EXPECT_FALSE(status.IsOpen());
  // This update comes before Show, and the assertions below show it had no effect: the text stays
  // "Idle." and the bar stays at 0.
  Update("ignored before Show", 77);
  status.Show();
  ASSERT_TRUE(status.IsOpen());
  const stcDWWindowSpec& spec = Native().Spec();
  EXPECT_EQ(spec.intType, kDWFloatingWindow);
  EXPECT_FALSE(spec.bolCloseBox);
  EXPECT_EQ(Utf8(spec.ustrTitle), "ZQV Audit");
  // The window can be resized across only, with live resize.
  EXPECT_TRUE(spec.bolResizableH);
  EXPECT_FALSE(spec.bolResizableV);
  EXPECT_TRUE(spec.bolLiveResize);
  EXPECT_TRUE(Native().IsShown());
  EXPECT_EQ(Shown(kStatusTextID), "Idle.");
  EXPECT_EQ(Control(kStatusBarID).intValue, 0);
  EXPECT_EQ(Shown(kStatusPercentID), "0%");
  EXPECT_EQ(Shown(kStatusCancelID), "Cancel");
  // Cancel stays disabled until EnableCancelButton is called.
  EXPECT_FALSE(Control(kStatusCancelID).bolEnabled);
  EXPECT_GE(Control(kStatusTextID).udtBounds.intWidth, 250);
}

// The window is reused; the next job keeps the last status text but starts
// without the last job's progress or its "Cancelling...".
TEST_F(StatusWindowTest, ShowAndHideKeepOneWindowAndItsLastTextButNotItsProgress) {
  status.Show();
  clsDynamicWindow* first = status.GetWindow();
  Update("Working", 30);
  status.EnableCancelButton();
  bool close = true;
  // Pressing Cancel here turns its caption to "Cancelling...", which the next Show must reset. The
  // close flag is passed only because the call takes one, and its value afterwards is not checked.
  status.ButtonClick(kStatusCancelID, &close);
  status.Show();  // already open: nothing happens
  EXPECT_EQ(status.GetWindow(), first);
  status.Hide();
  EXPECT_FALSE(status.IsOpen());
  EXPECT_FALSE(Native().IsShown());
  Update("while hidden", 90);  // ignored, texts and progress alike
  status.Show();
  // Hide does not destroy the window; the next Show reuses the same object.
  EXPECT_EQ(status.GetWindow(), first);
  EXPECT_EQ(Shown(kStatusTextID), "Working");
  EXPECT_EQ(Control(kStatusBarID).intValue, 0);
  EXPECT_EQ(Shown(kStatusPercentID), "0%");
  EXPECT_EQ(Shown(kStatusCancelID), "Cancel");
}

// The cases run in order on one open window, so each builds on the last. -1 shows an empty percent
// and logs "indeterminate". The following 0 logs nothing. 150 puts the bar at 100 but the text at
// "150%". A text-only update or an empty one keeps the earlier bar and percent.
TEST_F(StatusWindowTest, UpdateStatusShowsTextAndPercentAndLogsThem) {
  struct stcCase {
    const char* pszText;
    int intProgress;
    bool bolText;
    bool bolProgress;
    const char* pszLabel;  // the status line afterwards
    int intBar;
    const char* pszPercent;
    const char* pszLog;  // "" for no line
  } cases[] = {
      {"W", 42, true, true, "W", 42, "42%", "StatusWindow: Text: W; Progress: 42%"},
      {"", -1, false, true, "W", -1, "", "StatusWindow: Progress: indeterminate"},
      {"", 0, false, true, "W", 0, "0%", ""},
      {"", 150, false, true, "W", 100, "150%", "StatusWindow: Progress: 150%"},
      {"Moving", 0, true, false, "Moving", 100, "150%", "StatusWindow: Text: Moving"},
      {"", 0, false, false, "Moving", 100, "150%", ""},
  };
  status.Show();
  for (const stcCase& c : cases) {
    SCOPED_TRACE(c.pszLog);
    LogCapture log;
    Update(c.pszText, c.intProgress, c.bolText, c.bolProgress);
    EXPECT_EQ(Shown(kStatusTextID), c.pszLabel);
    EXPECT_EQ(Control(kStatusBarID).intValue, c.intBar);
    EXPECT_EQ(Shown(kStatusPercentID), c.pszPercent);
    if (*c.pszLog) {
      ASSERT_EQ(log.lines.size(), 1u);
      // Each logged line carries the "Full: " prefix ahead of the status text.
      EXPECT_TRUE(log.Has(std::string("Full: ") + c.pszLog)) << log.lines[0];
    } else {
      EXPECT_TRUE(log.lines.empty());
    }
  }
  // A null values object is accepted, and nothing is checked afterwards.
  status.UpdateStatus(nullptr);
}

TEST_F(StatusWindowTest, CancelIsPressedBetweenStepsAndPolled) {
  status.Show();
  status.EnableCancelButton();
  EXPECT_TRUE(Control(kStatusCancelID).bolEnabled);
  // The user presses Cancel while the job lets events through for the third time.
  driver.AfterPumps(3, XDWScript("press Cancel").ExpectTitle(UniString("ZQV Audit")).Click(kStatusCancelID));
  int steps = 0;
  // The cap of ten steps ends the loop even if the press never arrives.
  while (!status.HasBeenCancelled() && steps < 10) {
    ++steps;
    OSX_ProcessMessages(nullptr, 0.001);
  }
  EXPECT_EQ(steps, 3);
  EXPECT_TRUE(status.IsOpen());
  EXPECT_TRUE(Native().IsShown());
  EXPECT_EQ(Shown(kStatusCancelID), "Cancelling...");
  EXPECT_FALSE(Control(kStatusCancelID).bolEnabled);

  // With false, the button is reset to "Cancel" and disabled but the cancelled flag stays set.
  // With true, as at the end of this test, the flag is cleared as well.
  status.DisableCancelButton(false);  // keeps the flag
  EXPECT_TRUE(status.HasBeenCancelled());
  EXPECT_EQ(Shown(kStatusCancelID), "Cancel");
  EXPECT_FALSE(Control(kStatusCancelID).bolEnabled);
  status.Hide();
  EXPECT_TRUE(status.HasBeenCancelled());  // hiding keeps it too
  // Enabling the button is what clears the flag before the next job.
  status.EnableCancelButton();
  EXPECT_FALSE(status.HasBeenCancelled());
  EXPECT_EQ(Shown(kStatusCancelID), "Cancel");
  EXPECT_TRUE(Control(kStatusCancelID).bolEnabled);

  status.Show();
  driver.AfterPumps(1, XDWScript("press Cancel again").Click(kStatusCancelID));
  OSX_ProcessMessages(nullptr, 0.001);
  EXPECT_TRUE(status.HasBeenCancelled());
  status.DisableCancelButton(true);
  EXPECT_FALSE(status.HasBeenCancelled());
}

TEST_F(StatusWindowTest, TheWindowManagerCannotCloseIt) {
  status.Show();
  status.EnableCancelButton();
  // The window's close request is scripted, and the checks below expect it to neither close nor
  // cancel the window.
  driver.AfterPumps(1, XDWScript("close request").CloseBox());
  OSX_ProcessMessages(nullptr, 0.001);
  EXPECT_TRUE(status.IsOpen());
  EXPECT_TRUE(Native().IsShown());
  EXPECT_FALSE(status.HasBeenCancelled());
}

TEST_F(StatusWindowTest, MoveKeepsTheWindowInsideTheUsableArea) {
  int left = -5;
  int top = -5;
  // While the window is not open, GetCoords writes 0 into both outputs. The -5 starting values
  // make it visible that they were overwritten.
  status.GetCoords(&left, &top);  // not open
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  status.Move(300, 300);  // not open: nothing
  status.Show();
  const stcDWRect frame = Native().Frame();
  const int w = frame.intWidth;
  const int h = frame.intHeight;

  // The headless screen: 1920 x 1080 with a usable area from y 25 down.
  struct stcCase {
    int intLeft;
    int intTop;
    int intWantLeft;
    int intWantTop;
  } cases[] = {
      {-1, -1, 960 - w / 2, 540 - h / 2},  // centred
      {300, 200, 300, 200},                // inside: unchanged
      {5000, 5000, 1920 - w, 1080 - h},    // past the right and bottom edges
      {-50, 0, 0, 25},                     // above and left of the usable area
      {-1, 400, 960 - w / 2, 400},         // centred across only
  };
  for (const stcCase& c : cases) {
    status.Move(c.intLeft, c.intTop);
    status.GetCoords(&left, &top);
    EXPECT_EQ(left, c.intWantLeft) << c.intLeft << ", " << c.intTop;
    EXPECT_EQ(top, c.intWantTop) << c.intLeft << ", " << c.intTop;
    EXPECT_EQ(Native().Frame().intLeft, left);
    EXPECT_EQ(Native().Frame().intTop, top);
  }
  int onlyLeft = -5;
  // A null top pointer is accepted, and the left value is still reported.
  status.GetCoords(&onlyLeft, nullptr);
  EXPECT_EQ(onlyLeft, left);

  // A second display to the right: a point on it places the window there.
  stcDWDisplay second;
  second.udtBounds = {1920, 0, 1280, 1024};
  second.udtUsable = {1920, 0, 1280, 1024};
  // The first display is kept and a 1280-wide one is added to its right, spanning x 1920 to 3200.
  backEnd.SetDisplays({backEnd.Displays().front(), second});
  status.Move(3000, 100);
  status.GetCoords(&left, &top);
  // x 3000 lies on the second display, so the frame is clamped to that display's right edge: 3200
  // - w.
  EXPECT_EQ(left, 3200 - w);
  EXPECT_EQ(top, 100);

  status.Hide();
  status.GetCoords(&left, &top);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
}

TEST_F(StatusWindowTest, AWindowThatCannotBeBuiltIsReportedAndTriedAgain) {
  LogCapture log;
  backEnd.Failures().bolNewWindow = true;
  status.Show();
  EXPECT_FALSE(status.IsOpen());
  EXPECT_EQ(status.GetWindow(), nullptr);
  // The failure is logged under the "Message Dialog" prefix even though it concerns the status
  // window.
  EXPECT_TRUE(log.Has("Info: Message Dialog: Could not build status window!"));
  // Every operation finds no window.
  Update("nothing", 5);
  status.EnableCancelButton();
  status.Move(-1, -1);
  int left = 7;
  int top = 7;
  status.GetCoords(&left, &top);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);

  backEnd.Failures().bolNewWindow = false;
  // Once creation works again, a new Show builds the window and starts with the default "Idle."
  // text.
  status.Show();
  EXPECT_TRUE(status.IsOpen());
  EXPECT_EQ(Shown(kStatusTextID), "Idle.");
}

}  // namespace
