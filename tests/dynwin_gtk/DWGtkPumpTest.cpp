// The event pump and the keyboard state behind OSX_ProcessMessages and GetKeys.
#include "dynwin/gtk/DWGtkPump.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "gtkcommon/GtkStartup.h"

// X11 last: its macros (None, Bool, Status) would clash with the test framework.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

class DWGtkPumpTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGtkStarted()) << "needs an X display (the test command runs xvfb-run)";
    DWGtkInstallSeams();
  }
  void TearDown() override { DWGtkRemoveSeams(); }
};

gboolean Count(gpointer counter) {
  ++*static_cast<int*>(counter);
  return G_SOURCE_REMOVE;
}

TEST_F(DWGtkPumpTest, AShortWaitHandlesWhatIsPending) {
  int ran = 0;
  g_idle_add(Count, &ran);
  g_idle_add(Count, &ran);
  OSX_ProcessMessages(nullptr, 0.001);
  EXPECT_EQ(ran, 2);
  OSX_ProcessMessages(nullptr, 0.001);  // nothing pending: returns
  EXPECT_EQ(ran, 2);
}

TEST_F(DWGtkPumpTest, ALongerWaitTakesTheNextEvent) {
  int ran = 0;
  g_timeout_add(30, Count, &ran);
  // Each call waits for one event; other events of the display may come first.
  for (int turn = 0; turn < 50 && ran == 0; ++turn) OSX_ProcessMessages(nullptr, 5.0);
  EXPECT_EQ(ran, 1);
}

TEST_F(DWGtkPumpTest, HeldModifierKeysShowInTheKeyMap) {
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
  const KeyCode control = XKeysymToKeycode(x, XK_Control_L);
  auto keysAfter = [x](KeyCode code, bool down, KeyMap keys) {
    XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
    XSync(x, False);
    for (int i = 0; i < 20; ++i) OSX_ProcessMessages(nullptr, 0.02);
    GetKeys(keys);
  };
  KeyMap keys;
  keysAfter(shift, true, keys);
  EXPECT_TRUE(IsKeyDown(keys, kKeyCodeShift));
  EXPECT_FALSE(IsKeyDown(keys, kKeyCodeControl));
  keysAfter(control, true, keys);
  EXPECT_TRUE(IsKeyDown(keys, kKeyCodeShift));
  EXPECT_TRUE(IsKeyDown(keys, kKeyCodeControl));
  keysAfter(shift, false, keys);
  keysAfter(control, false, keys);
  EXPECT_FALSE(IsKeyDown(keys, kKeyCodeShift));
  EXPECT_FALSE(IsKeyDown(keys, kKeyCodeControl));
}

// A dialog reads the keys as it opens, before anything of the plug-in has
// handled an event: the state is the keyboard's at that moment, not the one GDK
// saw last.
TEST_F(DWGtkPumpTest, HeldModifierKeysShowWithoutAnyEventHandled) {
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
  const KeyCode control = XKeysymToKeycode(x, XK_Control_L);
  // GDK has seen every key up first.
  for (int i = 0; i < 20; ++i) OSX_ProcessMessages(nullptr, 0.01);
  auto press = [x](KeyCode code, bool down) {
    XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
    XSync(x, False);
  };
  KeyMap keys;
  press(shift, true);
  press(control, true);
  GetKeys(keys);
  EXPECT_TRUE(IsKeyDown(keys, kKeyCodeShift));
  EXPECT_TRUE(IsKeyDown(keys, kKeyCodeControl));
  press(shift, false);
  GetKeys(keys);
  EXPECT_FALSE(IsKeyDown(keys, kKeyCodeShift));
  EXPECT_TRUE(IsKeyDown(keys, kKeyCodeControl));
  press(control, false);
  GetKeys(keys);
  EXPECT_FALSE(IsKeyDown(keys, kKeyCodeControl));
}

TEST(DWGtkPumpNotStarted, PumpsNothingBeforeGtkStartsWhileReadingTheKeysStartsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        DWGtkInstallSeams();
        OSX_ProcessMessages(nullptr, 0.5);
        const bool pumpLeftGtkAlone = !GtkHasStarted();
        // A dialog reads the keys held as it opens, also the first one.
        KeyMap keys;
        GetKeys(keys);
        bool clear = true;
        for (unsigned char byte : keys) clear = clear && byte == 0;
        std::exit(pumpLeftGtkAlone && clear && GtkHasStarted() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
