// Windows and controls of the GTK back end on a real display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dynwin/DWMenu.h"
#include "tests/dynwin_gtk/GtkTestUtil.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SampleDialog.h"
#include "tests/support/gtk/DWGtkUserSide.h"

namespace {

// Shared helpers that show a dialog and compare where GTK put each widget with the rectangle the
// layout engine computed.
class DWGtkWindowTest : public GtkWindowTest {
 protected:
  // Builds and shows the sample dialog and waits until it is on the screen.
  XDWGtkWindow* ShowSample(RecordingWindow& window, const clsDWLayout& layout = SampleDialog()) {
    // Modeless, so MyShow returns at once. The helper returns null if building fails, if there is
    // no native window, or if the window is not mapped within PumpUntil's default three seconds.
    window.SetWindowType(kDWModelessWindow);
    if (!window.BuildWindow(layout, 0, 0, 0, 0)) return nullptr;
    window.MyShow();
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    if (!native || !PumpUntil([native] { return gtk_widget_get_mapped(native->Widget()); })) return nullptr;
    Pump(100);
    return native;
  }

  // Where GTK put a control's widget, in content coordinates.
  static stcDWRect Allocated(XDWGtkWindow& native, long id) {
    // Returns -1 in all four fields when the control is missing or when its outer widget cannot be
    // translated into content coordinates.
    const stcDWGtkControl* control = native.Control(id);
    stcDWRect rect{-1, -1, -1, -1};
    if (!control) return rect;
    GtkAllocation box;
    // The allocation supplies the size. The position comes from translating the outer widget's
    // origin into the content widget.
    gtk_widget_get_allocation(control->pOuter, &box);
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(control->pOuter, native.Content(), 0, 0, &x, &y)) return rect;
    return {x, y, box.width, box.height};
  }

  static bool PlacedAsComputed(XDWGtkWindow& native, clsDynamicWindow& window, long id) {
    int left = 0, top = 0, width = 0, height = 0;
    // The false argument is also used in every other GetControlBounds call here, and the result is
    // compared with content coordinates.
    if (!window.GetControlBounds(id, &left, &top, &width, &height, false)) return false;
    const stcDWRect got = Allocated(native, id);
    return got.intLeft == left && got.intTop == top && got.intWidth == width && got.intHeight == height;
  }

  // Waits until GTK has placed the control (it does so while handling events),
  // then compares its place with the computed one.
  static void ExpectPlacedAsComputed(XDWGtkWindow& native, clsDynamicWindow& window, long id) {
    SCOPED_TRACE("control " + std::to_string(id));
    // The result of the wait is ignored. If the time runs out, the EXPECTs below report the actual
    // mismatch field by field.
    PumpUntil([&] { return PlacedAsComputed(native, window, id); });
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(window.GetControlBounds(id, &left, &top, &width, &height, false));
    const stcDWRect got = Allocated(native, id);
    EXPECT_EQ(got.intLeft, left);
    EXPECT_EQ(got.intTop, top);
    EXPECT_EQ(got.intWidth, width);
    EXPECT_EQ(got.intHeight, height);
  }
};

TEST_F(DWGtkWindowTest, EveryWidgetSitsExactlyAtItsComputedRectangle) {
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window);
  ASSERT_NE(native, nullptr);
  // A widget that needed more room than the engine gave it would be larger, and a
  // container offset gone wrong would move it: both show here.
  for (long id : {kSampleGroup, kSampleNameLabel, kSampleName, kSamplePasswordLabel, kSamplePassword, kSampleNotes,
                  kSampleCheck, kSampleCombo, kSampleEditableCombo, kSampleList, kSampleTabs, kSamplePageEdit,
                  kSamplePageCheck, kSampleProgress, kSamplePercent, kSampleLink, kSampleCancel, kSampleOK}) {
    ExpectPlacedAsComputed(*native, window, id);
  }
  XDWGtkUserSide user(*native);
  // The page label sits on tab page 1, so it is placed only once that page is switched to.
  ASSERT_TRUE(user.SwitchTab(kSampleTabs, 1));
  ExpectPlacedAsComputed(*native, window, kSamplePageLabel);
  EXPECT_TRUE(DWGtkSaveScreenshot(*native, ScreenshotPath("sample-dialog").c_str()));
}

TEST_F(DWGtkWindowTest, LongTextsWrapInsideTheirControls) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  // The last argument limits the label to 200 pixels, so this text must wrap.
  layout.udtRoot.AddLabel(101, UniString("A long message that has to wrap onto several lines because its label may "
                                         "not grow wider than two hundred pixels at all."),
                          0, 0, 200);
  // Each \r starts a new line, so the label shows three lines.
  layout.udtRoot.AddLabel(102, UniString("One\rTwo\rThree"));
  // The maximum width is set on the returned layout object before the window is built.
  layout.udtRoot.AddCheckBox(103, UniString("A check box whose caption is long enough to wrap"), 0, 0)->intMaxWidth = 150;
  layout.udtRoot.AddButton(104, UniString("A button with a caption that wraps"))->intMaxWidth = 120;
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window, layout);
  ASSERT_NE(native, nullptr);
  for (long id : {101L, 102L, 103L, 104L}) ExpectPlacedAsComputed(*native, window, id);
  int width = 0, height = 0;
  window.GetControlBounds(101, nullptr, nullptr, &width, &height, false);
  EXPECT_LE(width, 200);
  // Only the bounds are checked: the label stays within its 200-pixel limit and is at least 42
  // pixels high.
  EXPECT_GE(height, 3 * 14);
  EXPECT_TRUE(DWGtkSaveScreenshot(*native, ScreenshotPath("wrapped-texts").c_str()));
}

TEST_F(DWGtkWindowTest, UsersActionsBecomeFactsAndProgrammaticWritesDoNot) {
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window);
  ASSERT_NE(native, nullptr);
  window.facts.clear();

  // The program writes: nothing is reported.
  window.UpdateControlValue(kSampleCheck, 0);
  window.UpdateControlValue(kSampleCombo, 2);
  window.UpdateControlValue(kSampleEditableCombo, 1);
  window.UpdateControlValue(kSampleTabs, 2);
  window.UpdateControlValue(kSampleProgress, 75);
  window.UpdateEditText(kSampleName, UniString("root"));
  window.UpdateEditText(kSampleNotes, UniString("one\rtwo"));
  window.AddListBoxItem(kSampleList, UniString("Vendors"));
  window.UpdateComboBoxText(kSampleCombo, UniString("Something new"));
  Pump(50);
  EXPECT_EQ(window.facts, std::vector<std::string>());
  EXPECT_EQ(window.GetControlValue(kSampleCheck), 0);
  EXPECT_EQ(window.GetControlValue(kSampleCombo), 3);
  EXPECT_EQ(window.GetComboBoxText(kSampleEditableCombo).Length(), 4);  // "Pear"
  EXPECT_EQ(window.GetEditText(kSampleName), UniString("root"));
  EXPECT_EQ(window.GetEditText(kSampleNotes), UniString("one\rtwo"));

  // The user acts: one fact each. The dialog keeps its window open and opens no
  // link.
  struct KeepOpen : clsDWEvents {
    void ButtonClick(long, bool* close) override { *close = false; }
    void WindowCloseBoxClick(bool* close) override { *close = false; }
    void HyperlinkClick(long, UniString* url) override { *url = UniString(); }
  } keepOpen;
  window.SetEventsObject(&keepOpen);
  XDWGtkUserSide user(*native);
  // Each step has a name for the trace, an action that drives GTK as a user would, and the facts
  // it must produce.
  struct Step {
    const char* what;
    std::function<bool()> act;
    std::vector<std::string> facts;
  } const steps[] = {
      // The click takes the focus from the edit that had it when the window opened.
      {"check box", [&] { return user.Click(kSampleCheck); }, {"focus left 112", "activated 130"}},
      {"button", [&] { return user.Click(kSampleOK); }, {"activated 1"}},
      {"hyperlink", [&] { return user.Click(kSampleLink); }, {"activated 190"}},
      {"combo", [&] { return user.ChooseComboItem(kSampleCombo, 0); }, {"combo 150"}},
      {"list", [&] { return user.SelectRows(kSampleList, {2}); }, {"list 160"}},
      {"same rows", [&] { return user.SelectRows(kSampleList, {2}); }, {}},
      {"double click", [&] { return user.DoubleClickRow(kSampleList, 1); }, {"list 160", "double click 160 1"}},
      {"tab", [&] { return user.SwitchTab(kSampleTabs, 0); }, {"activated 170"}},
      {"close box", [&] { return user.RequestClose(); }, {"close requested"}},
  };
  // The facts are cleared before each step, so each expectation covers only that step. A failed
  // action stops the loop through ASSERT.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    window.facts.clear();
    ASSERT_TRUE(step.act());
    EXPECT_EQ(window.facts, step.facts);
  }
  EXPECT_TRUE(native->IsShown());  // GTK did not close it on its own
}

TEST_F(DWGtkWindowTest, KeysAreOfferedAndTheFocusFollowsTheLayout) {
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window);
  ASSERT_NE(native, nullptr);
  XDWGtkUserSide user(*native);
  ASSERT_TRUE(user.Focus(kSampleName));
  window.facts.clear();
  window.refuse = 'x';
  // "x" is refused; Tab goes to the password edit below, which loses it to the
  // notes, the next control down.
  ASSERT_TRUE(user.Type(kSampleName, UniString("ax\tpw\t"), 0));
  // Each key fact reads "key id code modifiers": 97 is a, 120 is x, 9 is Tab, 112 is p, and 119 is
  // w.
  EXPECT_EQ(window.facts, (std::vector<std::string>{"key 112 97 0", "key 112 120 0", "key 112 9 0",
                                                     "focus left 112", "key 114 112 0", "key 114 119 0",
                                                     "key 114 9 0", "focus left 114"}));
  // The edit started as "admin". The refused x was not inserted, so only the a was added.
  EXPECT_EQ(window.GetEditText(kSampleName), UniString("admina"));  // the caret stayed at the end
  EXPECT_EQ(window.GetEditText(kSamplePassword), UniString("pw"));
  long focus = 0;
  ASSERT_EQ(native->GetFocus(focus), kDWDone);
  EXPECT_EQ(focus, kSampleNotes);
}

TEST_F(DWGtkWindowTest, TextSelectionsCountUtf16Units) {
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window);
  ASSERT_NE(native, nullptr);
  // 0xD83D 0xDE00 is a surrogate pair, one character but two UTF-16 units. Units 3 to 4 therefore
  // select 'b', not 'c'.
  const unsigned short units[] = {'a', 0xD83D, 0xDE00, 'b', 'c'};
  window.UpdateEditText(kSampleName, UniString(units, 5));
  ASSERT_EQ(native->SetTextSelection(kSampleName, 3, 4), kDWDone);
  // The insertion replaces the selected 'b' with X and leaves the caret just after it, at unit 4,
  // as the selection check shows.
  window.InsertEditText(kSampleName, UniString("X"));
  const unsigned short expected[] = {'a', 0xD83D, 0xDE00, 'X', 'c'};
  EXPECT_EQ(window.GetEditText(kSampleName), UniString(expected, 5));
  int start = -1, end = -1;
  ASSERT_EQ(native->GetTextSelection(kSampleName, start, end), kDWDone);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 4);
}

TEST_F(DWGtkWindowTest, ARightClickAsksForTheMenuAndAChoiceIsReported) {
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window);
  ASSERT_NE(native, nullptr);
  XDWGtkUserSide user(*native);
  // The menus that pop up are answered here: the edit's menu is dismissed, the
  // second one chooses its third entry.
  int shownMenus = 0;
  // The handler answers every menu in place of the user. It counts the menus, reports the shown
  // menu's own ID and position 3, and returns false for the first menu (dismissed) and true after
  // that (chosen).
  BackEnd().SetMenuHandler([&shownMenus](XDWGtkWindow&, const XDWNativeMenu& shown, int, int, int& id,
                                         unsigned int& position) {
    ++shownMenus;
    id = shown.GetID();
    position = 3;
    return shownMenus > 1;
  });
  window.facts.clear();
  // The right click at 150, 30 inside the name edit is reported with those same coordinates.
  ASSERT_TRUE(user.ContextClick(kSampleName, 150, 30));
  EXPECT_EQ(window.facts, std::vector<std::string>{"menu 112 at 150, 30"});
  EXPECT_EQ(shownMenus, 1);  // the window showed the edit's menu

  XDWNativeMenu menu(0x6123);
  menu.AppendItem(UniString("First"));
  menu.AppendSeparator();
  menu.AppendItem(UniString("Second"));
  int chosenMenu = 0;
  unsigned int chosenPosition = 0;
  EXPECT_EQ(native->PopUpMenu(menu, 10, 10, chosenMenu, chosenPosition), kDWDone);
  // Cleared before the checks, so no later menu reaches this lambda, whose captured counter ends
  // with the test.
  BackEnd().SetMenuHandler(nullptr);
  EXPECT_EQ(chosenMenu, 0x6123);
  EXPECT_EQ(chosenPosition, 3u);
}

TEST_F(DWGtkWindowTest, AResizedWindowPlacesItsControlsAnew) {
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window);
  ASSERT_NE(native, nullptr);
  stcDWWindowGeometry before;
  ASSERT_EQ(native->GetGeometry(before), kDWDone);
  int okLeft = 0, nameWidth = 0;
  // Null pointers skip the parts of the bounds that are not needed.
  window.GetControlBounds(kSampleOK, &okLeft, nullptr, nullptr, nullptr, false);
  window.GetControlBounds(kSampleName, nullptr, nullptr, &nameWidth, nullptr, false);
  window.facts.clear();
  XDWGtkUserSide user(*native);
  // The content grows 60 wider and 40 higher, and exactly one resize fact reports the new size.
  ASSERT_TRUE(user.ResizeContent(before.udtContent.intWidth + 60, before.udtContent.intHeight + 40));
  EXPECT_EQ(window.facts, std::vector<std::string>{"resized " + std::to_string(before.udtContent.intWidth + 60) +
                                                   " x " + std::to_string(before.udtContent.intHeight + 40)});
  int okLeftAfter = 0, nameWidthAfter = 0;
  window.GetControlBounds(kSampleOK, &okLeftAfter, nullptr, nullptr, nullptr, false);
  window.GetControlBounds(kSampleName, nullptr, nullptr, &nameWidthAfter, nullptr, false);
  // The OK button moves right by all of the extra 60 pixels.
  EXPECT_EQ(okLeftAfter, okLeft + 60);
  EXPECT_GE(nameWidthAfter, nameWidth + 60);  // the edit expands with the window
  for (long id : {kSampleName, kSampleNotes, kSampleList, kSampleTabs, kSamplePageEdit, kSampleOK})
    ExpectPlacedAsComputed(*native, window, id);
  // Not smaller than the natural size.
  ASSERT_TRUE(user.ResizeContent(before.udtContent.intWidth - 50, before.udtContent.intHeight));
  stcDWWindowGeometry after;
  native->GetGeometry(after);
  EXPECT_EQ(after.udtContent.intWidth, before.udtContent.intWidth);
  EXPECT_EQ(after.udtContent.intHeight, before.udtContent.intHeight);
}

// A collapsed group box leaves the screen and the window's content area shrinks
// by the room it took; expanded, both come back.
TEST_F(DWGtkWindowTest, ACollapsedBoxLeavesTheScreenAndTheWindowShrinks) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  layout.udtRoot.AddLabel(1, UniString("Above"));
  // The check box 201 lives inside box 200, so collapsing the box must hide it too.
  layout.udtRoot.AddVBox(200, UniString("Details"), 0, true)->AddCheckBox(201, UniString("Audit every field"));
  layout.udtRoot.AddButton(2, UniString("OK"));
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window, layout);
  ASSERT_NE(native, nullptr);
  // The before value is GTK's content height, and room is the layout's window height. Only their
  // changes are compared.
  const int before = gtk_widget_get_allocated_height(native->Content());
  const int room = window.GetLayout().intWindowHeight;
  window.CollapseBox(200);
  // The layout's height drop must match the drop in GTK's content height. For example, if the
  // layout goes from 180 to 140, shrunk is 40 and the content must also lose 40.
  const int shrunk = room - window.GetLayout().intWindowHeight;
  ASSERT_GT(shrunk, 0);
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_height(native->Content()) == before - shrunk; }))
      << gtk_widget_get_allocated_height(native->Content()) << " high, " << before - shrunk << " expected";
  // A control inside the collapsed box is no longer mapped.
  EXPECT_FALSE(gtk_widget_get_mapped(native->Control(201)->pOuter));
  ExpectPlacedAsComputed(*native, window, 2);
  window.ExpandBox(200);
  EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_height(native->Content()) == before; }));
  EXPECT_TRUE(gtk_widget_get_mapped(native->Control(201)->pOuter));
  ExpectPlacedAsComputed(*native, window, 2);
}

TEST_F(DWGtkWindowTest, FramesAreMovedAndReadBackOnTheDisplay) {
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window);
  ASSERT_NE(native, nullptr);
  stcDWDisplay display;
  ASSERT_EQ(native->GetDisplay(10, 10, display), kDWDone);
  // The display is expected to be 1280 wide, and the centring check below relies on its half, 640.
  EXPECT_EQ(display.udtBounds.intWidth, 1280);
  window.PositionWindow(300, 200);
  stcDWWindowGeometry geometry;
  ASSERT_TRUE(PumpUntil([&] {
    native->GetGeometry(geometry);
    // The wait also requires that no modal loop is running.
    return geometry.udtFrame.intLeft == 300 && geometry.udtFrame.intTop == 200 && !native->InModalLoop();
  }));
  // Each move is waited for until the frame is where it should be; the checks
  // after the wait show where it was when the wait ran out.
  // Past the right and bottom edges: pulled back inside the display.
  window.PositionWindow(5000, 5000);
  // Positions far past the edges are pulled back so that the frame's right and bottom sides meet
  // the usable area's.
  PumpUntil([&] {
    native->GetGeometry(geometry);
    return geometry.udtFrame.Right() == display.udtUsable.Right() &&
           geometry.udtFrame.Bottom() == display.udtUsable.Bottom();
  });
  EXPECT_EQ(geometry.udtFrame.Right(), display.udtUsable.Right());
  EXPECT_EQ(geometry.udtFrame.Bottom(), display.udtUsable.Bottom());
  // Centred.
  window.PositionWindow(-1, -1);
  PumpUntil([&] {
    native->GetGeometry(geometry);
    // Centred means the frame's middle is at 640. A frame 400 wide, for example, must start at
    // 440.
    return geometry.udtFrame.intLeft == 640 - geometry.udtFrame.intWidth / 2;
  });
  EXPECT_EQ(geometry.udtFrame.intLeft, 640 - geometry.udtFrame.intWidth / 2);
  // The user drags it; hiding and showing it again keeps the place.
  XDWGtkUserSide user(*native);
  // After the drag, closing and showing again must bring the frame back to 120, 140.
  ASSERT_TRUE(user.DragTo(120, 140));
  window.MyClose();
  window.MyShow();
  PumpUntil([&] {
    native->GetGeometry(geometry);
    return geometry.udtFrame.intLeft == 120 && geometry.udtFrame.intTop == 140;
  });
  EXPECT_EQ(geometry.udtFrame.intLeft, 120);
  EXPECT_EQ(geometry.udtFrame.intTop, 140);
}

TEST_F(DWGtkWindowTest, AnIndeterminateBarPulsesUntilItGetsAValue) {
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window);
  ASSERT_NE(native, nullptr);
  // A value of -1 makes the bar indeterminate and starts a pulse source, whose ID is non-zero.
  window.UpdateControlValue(kSampleProgress, -1);
  const stcDWGtkControl* bar = native->Control(kSampleProgress);
  EXPECT_NE(bar->uintPulse, 0u);
  EXPECT_EQ(window.GetControlValue(kSampleProgress), -1);
  // The value 150 stops the pulsing and is clamped to 100, which is read back as 100 with a full
  // fraction of 1.0.
  window.UpdateControlValue(kSampleProgress, 150);
  EXPECT_EQ(bar->uintPulse, 0u);
  EXPECT_EQ(window.GetControlValue(kSampleProgress), 100);
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar->pMain)), 1.0);
}

TEST_F(DWGtkWindowTest, AModalWindowRunsItsLoopUntilItCloses) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  layout.udtRoot.AddEdit(101, UniString("start"), 200);
  layout.udtRoot.AddButton(1, UniString("OK"), 0, 0, true, false, true);
  RecordingWindow window;
  // Modal: MyShow below does not return until the window closes.
  window.SetWindowType(kDWModalWindow);
  ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
  // Without a handler the real loop runs: an idle callback plays the user.
  struct Play {
    RecordingWindow* window;
    static gboolean Run(gpointer data) {
      RecordingWindow* w = static_cast<Play*>(data)->window;
      XDWGtkUserSide user(*XDWGtkWindow::Of(*w));
      user.Type(101, UniString("ed"), 0);
      w->MyClose();
      return G_SOURCE_REMOVE;
    }
  } play{&window};
  // Registered before MyShow, because nothing after MyShow runs until the loop has ended.
  g_timeout_add(50, Play::Run, &play);
  window.MyShow();
  EXPECT_FALSE(window.IsShown());
  bool found = false;
  clsDWLayoutObject* edit = window.GetLayout().FindControlWithID(101, found);
  ASSERT_TRUE(found);
  // The typed text was appended to "start", and closing the window wrote the result back into the
  // layout's caption.
  EXPECT_EQ(edit->ustrCaption, UniString("started"));  // saved when the window closed
}

TEST_F(DWGtkWindowTest, PicturesComeFromThePngsCompiledIn) {
  int width = 0, height = 0;
  EXPECT_EQ(BackEnd().Metrics().GetPictureSize(UniString("Plugin_Logo.png"), 0, width, height), DWPIC_OK);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(BackEnd().Metrics().GetPictureSize(UniString("Missing.png"), 0, width, height), DWPIC_NoResource);

  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  clsDWLayoutObject* shown = layout.udtRoot.AddPicture(101, 0);
  shown->ustrCaption = UniString("Plugin_Logo.png");
  shown->intFeatures = DWFeature::ShowPicture;
  // Without the ShowPicture feature no control is created. A missing picture also gets no control,
  // even with the feature set.
  layout.udtRoot.AddPicture(102, 0)->ustrCaption = UniString("Plugin_Logo.png");  // not shown
  clsDWLayoutObject* missing = layout.udtRoot.AddPicture(103, 0);
  missing->ustrCaption = UniString("Missing.png");
  missing->intFeatures = DWFeature::ShowPicture;
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window, layout);
  ASSERT_NE(native, nullptr);
  ASSERT_NE(native->Control(101), nullptr);
  EXPECT_TRUE(GTK_IS_IMAGE(native->Control(101)->pMain));
  ExpectPlacedAsComputed(*native, window, 101);
  EXPECT_EQ(native->Control(102), nullptr);
  EXPECT_EQ(native->Control(103), nullptr);
}

TEST_F(DWGtkWindowTest, ASortedListShowsItsRowsInUnitOrderAndAnswersItemPositions) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  clsDWLayoutObject* list = layout.udtRoot.AddListBox(101, 120, 80, false, true);
  for (const char* item : {"b", "B", "a"}) list->AddItem(UniString(item));
  RecordingWindow window;
  XDWGtkWindow* native = ShowSample(window, layout);
  ASSERT_NE(native, nullptr);
  GtkTreeModel* model = GTK_TREE_MODEL(native->Control(101)->pStore);
  std::vector<std::string> shown;
  GtkTreeIter iter;
  // Walks the list's model row by row and reads column 0. gtk_tree_model_get returns a copy of the
  // string, which is freed after being copied.
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    shown.push_back(text);
    g_free(text);
  }
  // Sorted by UTF-16 unit values: B (66) comes before a (97), which comes before b (98).
  EXPECT_EQ(shown, (std::vector<std::string>{"B", "a", "b"}));
  XDWGtkUserSide user(*native);
  ASSERT_TRUE(user.SelectRows(101, {0}));  // the row that shows "B"
  // The selection answers the item's position in the order the items were added ("b", "B", "a"),
  // where "B" is 1, not its display row 0.
  EXPECT_EQ(window.GetListBoxSelection(101, -1), 1);
  EXPECT_EQ(window.GetListBoxSelectedItemText(101), UniString("B"));
}

TEST_F(DWGtkWindowTest, ShutdownDisposesOfTheWindowsLeftAndEndsAModalLoop) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  layout.udtRoot.AddEdit(101, UniString("left open"), 200);
  clsDynamicWindow modeless;
  ASSERT_TRUE(modeless.BuildWindow(layout, 0, 0, 0, 0));
  modeless.MyShow();
  clsDynamicWindow modal;
  modal.SetWindowType(kDWModalWindow);
  ASSERT_TRUE(modal.BuildWindow(layout, 0, 0, 0, 0));
  // The plug-in shuts down while the modal window waits for its user.
  g_timeout_add(
      50, [](gpointer) -> gboolean {
        DWGtkShutdown();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  modal.MyShow();
  // After the shutdown no back end is current, and the back end still lists both windows, none of
  // them created.
  EXPECT_EQ(DWCurrentBackEnd(), nullptr);
  EXPECT_TRUE(BackEnd().Windows().size() >= 2);
  for (XDWGtkWindow* window : BackEnd().Windows()) EXPECT_FALSE(window->IsCreated());
  // What the dialogs still do with their windows finds no control and does no harm.
  modeless.UpdateEditText(101, UniString("later"));
  // With no native control, the value reads back as -1.
  EXPECT_EQ(modeless.GetControlValue(101), -1);
  modeless.MyClose();
}

TEST(DWGtkNoDisplay, BuildWindowAnswersFalse) {
  // The threadsafe style runs the test in a fresh process, so unsetting DISPLAY and switching back
  // ends do not affect the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        XDWBackEnd* previous = DWSelectBackEnd(&DWGtkBackEnd());
        clsDynamicWindow window;
        const bool built = window.BuildWindow(SampleDialog(), 0, 0, 0, 0);
        DWSelectBackEnd(previous);
        std::exit(!built && !window.IsBuilt() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
