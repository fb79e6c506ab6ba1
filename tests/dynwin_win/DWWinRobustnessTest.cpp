// What goes wrong inside a window procedure stays there: a crash record, the
// default answer, and the window runs on.
#include "tests/dynwin_win/WinTestUtil.h"

#include <stdexcept>

#include "dynwin/win/DWWinGuard.h"
#include "files/LogFiles.h"
#include "tests/support/win32/DWWinUserSide.h"

namespace {

class DWWinRobustnessTest : public WinWindowTest {};

// Edit 101 starts as "text" so the test can later see the typed "!" appended; button 10 makes the
// handler throw, button 11 makes it fault, and button 1 is clicked afterwards to close the window.
clsDWLayout TwoButtons() {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  layout.udtRoot.AddEdit(101, UniString("text"), 200);
  layout.udtRoot.AddButton(10, UniString("Throw"));
  layout.udtRoot.AddButton(11, UniString("Fault"));
  layout.udtRoot.AddButton(1, UniString("OK"), 0, 0, true, false, true);
  layout.SetTitle(UniString("Robust"));
  return layout;
}

// The count goes up before the handler fails, so a click that throws or faults is still counted:
// each case expects two clicks, the failing one and OK.
struct Faulty : clsDWEvents {
  int clicks = 0;
  void ButtonClick(long id, bool* close) override {
    ++clicks;
    if (id == 10) throw std::runtime_error("a dialog's handler failed");
    if (id == 11) {
      // A store through a null pointer raises a hardware fault instead of a C++ exception;
      // volatile keeps the store from being dropped.
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }
    (void)close;
  }
};

TEST_F(DWWinRobustnessTest, AThrowingOrFaultingHandlerLeavesACrashRecordAndTheWindowRunsOn) {
  struct Case {
    const char* what;
    long button;
  } const cases[] = {{"exception", 10}, {"fault", 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Faulty events;
    clsDynamicWindow window;
    window.SetEventsObject(&events);
    window.SetWindowType(kDWModalWindow);
    ASSERT_TRUE(window.BuildWindow(TwoButtons(), 0, 0, 0, 0));
    int catches = -1;
    UniString crashLog;
    bool closedAfter = false;
    // Runs inside the modal loop that MyShow starts. The crash log name is cleared first, so a
    // non-empty name afterwards can only come from this click, and the guard's catch count must
    // rise by exactly one.
    BackEnd().SetModalHandler([&](XDWWinWindow& native) {
      XDWWinUserSide user(native);
      const int before = DWWinGuardCatches();
      g_ustrCrashLogFileName = UniString();
      EXPECT_TRUE(user.Click(c.button));
      catches = DWWinGuardCatches() - before;
      crashLog = g_ustrCrashLogFileName;
      // The window still answers its user: typing, then OK closes it.
      EXPECT_TRUE(user.Type(101, UniString("!"), 0));
      EXPECT_TRUE(user.Click(1));
      closedAfter = window.IsModalLoopDone();
    });
    window.MyShow();
    BackEnd().SetModalHandler(nullptr);
    EXPECT_EQ(catches, 1);
    EXPECT_FALSE(crashLog.IsEmpty());
    EXPECT_TRUE(closedAfter);
    EXPECT_EQ(events.clicks, 2);
    // Shows that the typing after the failure reached the layout. The found flag from make_unique
    // is not read.
    EXPECT_EQ(window.GetLayout().FindControlWithID(101, *std::make_unique<bool>())->ustrCaption, UniString("text!"));
  }
}

}  // namespace
