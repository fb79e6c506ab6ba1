// Real input through the X server (XTest): the pointer clicks and the keyboard
// types as a user's hardware would, and the facts arrive in the order the
// dialogs rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dynwin/DWMenu.h"
#include "tests/dynwin_gtk/GtkTestUtil.h"

// X11 last: its macros (None, Bool, Status) would clash with the test framework.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

// Records each activation, focus loss and typed key as a string, in the order the calls arrive,
// and then passes the call on to the base class so the window's own handling still runs.
class FactWindow : public clsDynamicWindow {
 public:
  std::vector<std::string> facts;
  void OnControlActivated(long id) override {
    facts.push_back("activated " + std::to_string(id));
    clsDynamicWindow::OnControlActivated(id);
  }
  void OnFocusLeft(long id) override {
    facts.push_back("focus left " + std::to_string(id));
    clsDynamicWindow::OnFocusLeft(id);
  }
  bool OnKeyTyped(long id, unsigned short character, int modifiers) override {
    // The character is narrowed to a single char, so Tab shows up as "key 112 \t" in the
    // expectations.
    facts.push_back("key " + std::to_string(id) + " " + std::string(1, static_cast<char>(character)));
    return clsDynamicWindow::OnKeyTyped(id, character, modifiers);
  }
};

class DWGtkRealInputTest : public GtkWindowTest {
 protected:
  // Stops early if the base fixture failed to start GTK. The X display is the one GDK already
  // uses, so the fake events reach this process's windows. Without XTest, the assertion ends the
  // test before any layout is built.
  void SetUp() override {
    GtkWindowTest::SetUp();
    if (HasFatalFailure()) return;
    m_pDisplay = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(m_pDisplay, &event, &error, &major, &minor)) << "the X server has no XTest";
    // Two rows of a label and an edit, then the buttons.
    layout.udtRoot.MakeMeAVBox(100, UniString());
    clsDWLayoutObject* row = layout.udtRoot.AddHBox(110, UniString());
    row->AddLabel(111, UniString("First:"), 60);
    row->AddEdit(112, UniString(), 180);
    row = layout.udtRoot.AddHBox(120, UniString());
    row->AddLabel(121, UniString("Second:"), 60);
    row->AddEdit(122, UniString(), 180);
    row = layout.udtRoot.AddHBox(130, UniString());
    row->AddFill(131);
    // Button 2 comes before button 1 in the row, which is why Tab from the second edit lands on
    // Cancel (id 2).
    row->AddButton(2, UniString("Cancel"), 0, 0, false, true, true);
    row->AddButton(1, UniString("OK"), 0, 0, true, false, true);
    layout.SetTitle(UniString("Real input"));
  }

  // Returns null if building fails, if there is no native window, or if the window is not active
  // within the default three seconds. XTest keys go to the focused window, so waiting for
  // activation is what lets the typed keys reach the edits.
  XDWGtkWindow* Show() {
    window.SetWindowType(kDWModelessWindow);
    if (!window.BuildWindow(layout, 0, 0, 0, 0)) return nullptr;
    window.MyShow();
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    if (!native) return nullptr;
    gtk_window_present(GTK_WINDOW(native->Widget()));
    if (!PumpUntil([native] { return gtk_window_is_active(GTK_WINDOW(native->Widget())); })) return nullptr;
    // Extra pumping after activation lets pending focus and allocation events settle before the
    // first click.
    Pump(100);
    return native;
  }

  // Clicks the middle of a control with the first mouse button.
  void ClickControl(XDWGtkWindow& native, long id) {
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(window.GetControlBounds(id, &left, &top, &width, &height, false));
    int x = 0, y = 0;
    // The control bounds are content coordinates, so the content's on-screen origin is added. For
    // example, origin (200, 150) and a control at 10, 20 sized 180x24 give a click at (300, 182).
    gdk_window_get_origin(gtk_widget_get_window(native.Content()), &x, &y);
    XTestFakeMotionEvent(m_pDisplay, -1, x + left + width / 2, y + top + height / 2, CurrentTime);
    XTestFakeButtonEvent(m_pDisplay, 1, True, CurrentTime);
    XTestFakeButtonEvent(m_pDisplay, 1, False, CurrentTime);
    // XSync makes the server receive the fake events before Pump lets GTK handle what it sends
    // back.
    XSync(m_pDisplay, False);
    Pump(150);
  }


 public:
  // Public so the menu test's timeout callback can call it through a DWGtkRealInputTest pointer.
  void PressKey(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(m_pDisplay, symbol);
    XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
    XSync(m_pDisplay, False);
    Pump(30);
  }


 protected:
  void TypeLetters(const char* letters) {
    // Each character becomes the keysym of its one-character name. No modifier is pressed, so this
    // suits lowercase letters.
    for (const char* c = letters; *c; ++c) PressKey(XStringToKeysym(std::string(1, *c).c_str()));
  }

  clsDWLayout layout;
  FactWindow window;
  Display* m_pDisplay = nullptr;
};

TEST_F(DWGtkRealInputTest, TabMovesTheFocusDownTheDialogAndTheEditReportsItsLoss) {
  XDWGtkWindow* native = Show();
  ASSERT_NE(native, nullptr);
  // Clicking gives the edit the focus. The facts are cleared afterwards so the click's own facts
  // are not part of the expectation.
  ClickControl(*native, 112);
  window.facts.clear();
  TypeLetters("ab");
  PressKey(XK_Tab);
  TypeLetters("c");
  PressKey(XK_Tab);  // on to the Cancel button, the next control that takes the focus
  // Tab is first offered as a key to the edit that has the focus, and only then is that edit's
  // focus loss reported.
  EXPECT_EQ(window.facts, (std::vector<std::string>{"key 112 a", "key 112 b", "key 112 \t", "focus left 112",
                                                     "key 122 c", "key 122 \t", "focus left 122"}));
  EXPECT_EQ(window.GetEditText(112), UniString("ab"));
  EXPECT_EQ(window.GetEditText(122), UniString("c"));
  long focus = 0;
  ASSERT_EQ(native->GetFocus(focus), kDWDone);
  EXPECT_EQ(focus, 2);
}

TEST_F(DWGtkRealInputTest, AClickOnAButtonComesAfterTheFocusLossOfTheEdit) {
  XDWGtkWindow* native = Show();
  ASSERT_NE(native, nullptr);
  ClickControl(*native, 122);
  TypeLetters("x");
  window.facts.clear();
  ClickControl(*native, 1);
  EXPECT_EQ(window.facts, (std::vector<std::string>{"focus left 122", "activated 1"}));
}

TEST_F(DWGtkRealInputTest, APoppedUpMenuWaitsForTheKeyboardsChoice) {
  XDWGtkWindow* native = Show();
  ASSERT_NE(native, nullptr);
  // The menu's ID, 0x6400, is what PopUpMenu reports back as the chosen menu.
  XDWNativeMenu menu(0x6400);
  menu.AppendItem(UniString("Copy"));
  menu.AppendSeparator();
  menu.AppendItem(UniString("Insert Field Name"));
  // While the menu waits: Down twice (over the separator) and Return choose the
  // third entry; then Escape dismisses the second menu.
  struct Keys {
    DWGtkRealInputTest* test;
    std::vector<KeySym> symbols;
    // Runs from a GLib timeout inside the menu's loop and returns G_SOURCE_REMOVE so the keys are
    // pressed only once.
    static gboolean Press(gpointer data) {
      Keys* keys = static_cast<Keys*>(data);
      for (KeySym symbol : keys->symbols) keys->test->PressKey(symbol);
      return G_SOURCE_REMOVE;
    }
  } choose{this, {XK_Down, XK_Down, XK_Return}}, dismiss{this, {XK_Escape}};
  // The 200 ms delay gives the menu time to appear before the keys are sent.
  g_timeout_add(200, Keys::Press, &choose);
  int menuID = 0;
  unsigned int position = 0;
  EXPECT_EQ(native->PopUpMenu(menu, 40, 20, menuID, position), kDWDone);
  EXPECT_EQ(menuID, 0x6400);
  // Positions count the separator: Copy is 1, the separator is 2, and Insert Field Name is 3.
  EXPECT_EQ(position, 3u);
  g_timeout_add(200, Keys::Press, &dismiss);
  // Escape closes the menu without a choice, and PopUpMenu answers kDWFailed.
  EXPECT_EQ(native->PopUpMenu(menu, 40, 20, menuID, position), kDWFailed);
}

}  // namespace
