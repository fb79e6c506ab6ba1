// The window's life cycle on the headless back end: building, placing, showing,
// closing and destroying, and the controls a layout becomes.
#include <gtest/gtest.h>

#include "dynwin/DWMenu.h"
#include "tests/dynwin/WindowTestUtil.h"

namespace {

using Window = WindowTest;

TEST_F(Window, RootOnlyLayoutBuildsAWindowOfTheMarginsWithNoControls) {
  // With no controls, the content is only the root's margins, 40 × 34.
  XDWMemWindow& native = Build();
  EXPECT_TRUE(native.ControlOrder().empty());
  EXPECT_EQ(native.Spec().intContentWidth, 40);
  EXPECT_EQ(native.Spec().intContentHeight, 34);
  // The default place: the content area at (100, 100), the title bar above it.
  EXPECT_EQ(native.Content(), (stcDWRect{100, 100, 40, 34}));
  EXPECT_FALSE(native.IsShown());
  EXPECT_TRUE(native.Spec().bolCloseBox);
}

TEST_F(Window, WindowTypeDecidesCloseBoxAndPlacementAndIsKeptWhileShown) {
  struct Case {
    int type;
    bool closeBox;
    enumDWPlacement placement;
  };
  for (const Case& c : {Case{0, true, DWPLACE_Default}, Case{1, false, DWPLACE_Alert},
                        Case{2, false, DWPLACE_Default}, Case{7, false, DWPLACE_Default}}) {
    // Only type 0 gets a close box; type 1 is placed as an alert, and types 2 and 7 use the
    // default place.
    XDWMemWindow& native = Build(c.type);
    EXPECT_EQ(native.Spec().bolCloseBox, c.closeBox) << c.type;
    EXPECT_EQ(native.Spec().udtPlacement, c.placement) << c.type;
  }
  // The alert position: centred across the main display's usable area, a third down.
  Build(kDWModalWindow);
  // The frame is the 34-pixel content plus the title bar, 56 high. Its left is (1920 - 40) / 2 =
  // 940 and its top is 25 + 999 / 3 = 358.
  EXPECT_EQ(XDWMemWindow::Of(window)->Frame(), (stcDWRect{940, 25 + (1055 - 56) / 3, 40, 56}));

  Show();
  // While the window is shown, SetWindowType still returns the window, but the type stays
  // modeless.
  EXPECT_EQ(window.SetWindowType(kDWModalWindow), &window);
  EXPECT_EQ(window.GetWindowType(), kDWModelessWindow);
}

TEST_F(Window, WishedSizeOnlyEverEnlargesTheFrameAndLaysTheControlsOutAnew) {
  root().AddEdit(300, UniString(), 200);
  window.SetEventsObject(&events);
  // The wished width of 100 is below the natural 240 (the 200-pixel edit plus 40 of margins), so
  // the frame keeps 240.
  ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 100, 0));
  EXPECT_EQ(XDWMemWindow::Of(window)->Frame().intWidth, 240);
  EXPECT_EQ(Native(300).udtBounds.intWidth, 200);

  // 400 is above the natural width, so the frame widens and the expanding edit takes 400 - 40 =
  // 360. The content height is 14 + 18 + 20 = 52, plus the title bar.
  ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 400, 0));
  XDWMemWindow& native = *XDWMemWindow::Of(window);
  EXPECT_EQ(native.Frame().intWidth, 400);
  EXPECT_EQ(native.Frame().intHeight, 52 + XDWMemBackEnd::kTitleBarHeight);
  EXPECT_EQ(native.Frame().intLeft, 100);
  // The edit expands across the root: the content's width less the margins.
  EXPECT_EQ(Native(300).udtBounds, (stcDWRect{20, 14, 360, 18}));
  EXPECT_EQ(Obj(300).intActualWidth, 360);
}

TEST_F(Window, PositionWindowKeepsTheFrameInsideTheUsableAreaOfItsDisplay) {
  stcDWDisplay second;
  second.udtBounds = {1920, 0, 1280, 1024};
  second.udtUsable = {1920, 0, 1280, 1024};
  // A second display to the right of the main one lets a frame land on either display.
  std::vector<stcDWDisplay> displays = backEnd.Displays();
  displays.push_back(second);
  backEnd.SetDisplays(displays);

  struct Case {
    int x, y;
    int left, top;
  };
  // Frame 40 x 56; main display 1920 x 1080 with its usable area from 25 down.
  for (const Case& c : {Case{300, 200, 300, 200}, Case{-1, -1, 940, 512}, Case{1900, 1070, 1880, 1024},
                        Case{-50, 5, 0, 25}, Case{2000, -1, 2000, 484}, Case{3190, 100, 3160, 100},
                        Case{3300, 100, 1880, 100}}) {
    // Each case builds afresh, so every position starts from the same 40 × 56 frame.
    Build();
    // -1 centres the frame, giving (1920 - 40) / 2 = 940 across. A frame past the right or bottom
    // edge is pulled in to 1920 - 40 = 1880 and 1080 - 56 = 1024; one past the left or top is
    // pushed to 0 and 25. An x of 3190 lies on the second display, whose right edge gives 3200 -
    // 40 = 3160. 3300 is on no display, so the frame is fitted to the main one.
    window.PositionWindow(c.x, c.y);
    const stcDWRect frame = XDWMemWindow::Of(window)->Frame();
    EXPECT_EQ(frame.intLeft, c.left) << c.x << ", " << c.y;
    EXPECT_EQ(frame.intTop, c.top) << c.x << ", " << c.y;
  }

  // BuildWindow places the frame itself when given a position.
  window.SetEventsObject(&events);
  // -1, -1 here gives the same centred left as PositionWindow.
  ASSERT_TRUE(window.BuildWindow(layout, -1, -1, 0, 0));
  EXPECT_EQ(XDWMemWindow::Of(window)->Frame().intLeft, 940);

  // Taller than the usable area: the bottom edge is pulled in first, the top edge
  // wins.
  ASSERT_TRUE(window.BuildWindow(layout, 10, 10, 0, 1500));
  EXPECT_EQ(XDWMemWindow::Of(window)->Frame().intTop, 25);
}

TEST_F(Window, ControlsAreMadeWithTheirContainersStatesAndStartingContent) {
  clsDWLayoutObject* group = root().AddHBox(200, UniString("Group"), 0, true);
  group->AddCheckBox(201, UniString("In group"));
  clsDWLayoutObject* plain = root().AddHBox(210, UniString());
  plain->AddButton(211, UniString("Plain"))->SetHint(UniString("A hint"));
  plain->AddFill(212);
  root().AddPicture(220, 0, 10, 10);
  root().AddEdit(230, UniString("off"))->SetEnabled(false);
  root().AddLabel(240, UniString("hidden"))->bolVisible = false;
  clsDWLayoutObject* combo = root().AddComboBox(250, UniString());
  combo->AddItem(UniString("one"));
  combo->AddItem(UniString("two"));
  combo->SetValue(1);
  clsDWLayoutObject* memo = root().AddEdit(260, UniString("caption"), 0, 0, false, false, true);
  memo->AddItem(UniString("a"));
  memo->AddItem(UniString("b"));
  root().AddCheckBox(270, UniString("unchecked"));
  root().AddProgressBar(280);

  // The plain box 210, the fill 212 and the picture 220 have no place in the native control order.
  // The group box 200 does, and it comes before its child.
  XDWMemWindow& native = Build();
  EXPECT_EQ(native.ControlOrder(), (std::vector<long>{200, 201, 211, 230, 240, 250, 260, 270, 280}));
  // A child of a group box sits in the box's control, not in the window, while the child of a
  // plain box sits in the window.
  EXPECT_FALSE(Native(201).bolInWindow);
  EXPECT_EQ(Native(201).lngContainerID, 200);
  EXPECT_TRUE(Native(211).bolInWindow);
  EXPECT_EQ(Utf8(Native(211).ustrHint), "A hint");
  EXPECT_FALSE(Native(230).bolEnabled);
  EXPECT_FALSE(Native(240).bolVisible);
  EXPECT_EQ(Native(250).intValue, 1);
  EXPECT_EQ(Texts(Native(250).vecItems), (std::vector<std::string>{"one", "two"}));
  // The items of a multi-line edit are joined with carriage returns into its text.
  EXPECT_EQ(Units(Native(260).ustrText), u"a\rb");
  EXPECT_EQ(Native(270).intValue, 0);
  EXPECT_EQ(Native(280).intValue, 0);

  // A group box that cannot be made leaves its children to the enclosing container.
  backEnd.Failures().setNoControl.insert(200);
  Build();
  EXPECT_TRUE(Native(201).bolInWindow);
  EXPECT_FALSE(XDWMemWindow::Of(window)->HasControl(200));
}

TEST_F(Window, TabControlShowsThePageItsValueNamesOrElseTheFirst) {
  clsDWLayoutObject* tabs = root().AddTabControl(300);
  tabs->AddTab(301, UniString("A"), true)->AddCheckBox(311, UniString("a"));
  tabs->AddTab(302, UniString("B"), true)->AddCheckBox(312, UniString("b"));
  struct Case {
    int value, page;
  };
  // The value counts tabs from 1, so 2 shows the second page. 1, 0, -1 and 3 (past the two tabs)
  // all show the first.
  for (const Case& c : {Case{0, 0}, Case{-1, 0}, Case{3, 0}, Case{1, 0}, Case{2, 1}}) {
    tabs->intValue = c.value;
    XDWMemWindow& native = Build();
    EXPECT_EQ(Native(300).intValue, c.page) << c.value;
    EXPECT_EQ(Native(301).lngContainerID, 300);
    EXPECT_EQ(Native(311).lngContainerID, 301);
    // Once the window is shown, only the controls on the page being shown can be reached.
    window.MyShow();
    EXPECT_EQ(native.IsReachable(311), c.page == 0) << c.value;
    EXPECT_EQ(native.IsReachable(312), c.page == 1) << c.value;
  }
}

TEST_F(Window, OnlyTheRadioButtonAtTheControllersValueStartsChecked) {
  clsDWLayoutObject* controller = root().AddRadioController(400);
  for (long id : {401L, 402L, 403L}) controller->AddItem(UniString(id));
  // The controller's value is a 0-based index into its items, so 1 checks the second button, 402.
  controller->SetValue(1);
  for (long id : {401L, 402L, 403L}) root().AddRadioButton(id, 400, UniString("r"));
  Build();
  EXPECT_EQ(Native(401).intValue, 0);
  EXPECT_EQ(Native(402).intValue, 1);
  EXPECT_EQ(Native(403).intValue, 0);
  // The radio controller is layout only and gets no native control.
  EXPECT_FALSE(XDWMemWindow::Of(window)->HasControl(400));
}

TEST_F(Window, ModelessCloseHidesAndSavesAndTheWindowShowsAgain) {
  root().AddEdit(300, UniString("old"));
  XDWMemWindow& native = Show();
  EXPECT_TRUE(native.IsShown());
  window.MyShow();  // already shown: nothing
  ASSERT_TRUE(native.SelectText(300, 0, 3));
  ASSERT_TRUE(native.Paste(300, UniString("new")));
  // The layout copy is untouched until the window closes.
  EXPECT_EQ(Utf8(Obj(300).ustrCaption), "old");

  window.MyClose();
  EXPECT_FALSE(window.IsShown());
  EXPECT_FALSE(native.IsShown());
  EXPECT_EQ(Utf8(Obj(300).ustrCaption), "new");
  window.MyClose();  // not shown: nothing

  window.MyShow();
  EXPECT_TRUE(native.IsShown());
  // Showing again reuses the same native window, which still holds the text saved at close.
  EXPECT_EQ(XDWMemWindow::Of(window), &native);
  EXPECT_EQ(Utf8(Native(300).ustrText), "new");
}

TEST_F(Window, ModalShowRunsTheLoopUntilClosedThenHidesAndSaves) {
  root().AddEdit(300, UniString());
  Build(kDWModalWindow);
  int loops = 0;
  // The handler stands in for the user while the modal loop runs; it is called once per loop.
  backEnd.SetModalHandler([&](XDWMemWindow& native) {
    ++loops;
    EXPECT_TRUE(native.IsShown());
    EXPECT_TRUE(window.IsShown());
    native.Paste(300, UniString("typed"));
    window.MyClose();
  });
  window.MyShow();
  EXPECT_EQ(loops, 1);
  EXPECT_FALSE(window.IsShown());
  EXPECT_FALSE(XDWMemWindow::Of(window)->IsShown());
  EXPECT_EQ(Utf8(Obj(300).ustrCaption), "typed");
  EXPECT_EQ(events.log, (std::vector<std::string>{"WindowShow"}));
  EXPECT_EQ(backEnd.AbandonedModalLoops(), 0);

  // A loop that nobody ends returns as well, and is counted.
  backEnd.SetModalHandler(nullptr);
  window.MyShow();
  EXPECT_FALSE(window.IsShown());
  EXPECT_EQ(backEnd.AbandonedModalLoops(), 1);
}

TEST_F(Window, CloseAskedForInWindowShowIsKept) {
  Build(kDWModalWindow);
  // A close asked for during WindowShow is applied before the modal loop, so the handler never
  // runs.
  events.onShow = [&] { window.MyClose(); };
  int loops = 0;
  backEnd.SetModalHandler([&](XDWMemWindow&) { ++loops; });
  window.MyShow();
  EXPECT_EQ(loops, 0);
  EXPECT_FALSE(window.IsShown());
  EXPECT_EQ(backEnd.AbandonedModalLoops(), 0);
}

TEST_F(Window, DestroyAskedForInsideTheModalLoopEndsItFirst) {
  Build(kDWModalWindow);
  // Destroying from inside the loop ends the loop first, so MyShow returns with nothing left
  // built.
  backEnd.SetModalHandler([&](XDWMemWindow&) { window.DestroyWindow(); });
  window.MyShow();
  EXPECT_FALSE(window.IsBuilt());
  EXPECT_FALSE(window.IsShown());
  EXPECT_TRUE(backEnd.Windows().empty());
}

TEST_F(Window, BuildingAgainReplacesTheWindowAndClearsCopiedNativeHandles) {
  clsDWLayoutObject* box = root().AddHBox(200, UniString(), 0, true);
  // Any non-null pointer will do here. The build is expected to clear each handle in the window's
  // copy of the layout, and the checks below read them as null.
  box->pNativeControl = &box;
  box->AddButton(201, UniString("b"))->pNativeControl = &box;
  root().pNativeControl = &box;

  Build();
  window.MyShow();
  bool ok = false;
  // The menu is tied to control 201 of this window, so rebuilding can be seen to remove it.
  m_udtMainDWMenu.NewSubMenu(201, UniString("menu"), &window, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(window.GetLayout().udtRoot.pNativeControl, nullptr);
  EXPECT_EQ(Obj(200).pNativeControl, nullptr);
  EXPECT_EQ(Obj(201).pNativeControl, nullptr);

  Build();
  ASSERT_EQ(backEnd.Windows().size(), 1u);
  EXPECT_FALSE(window.IsShown());
  EXPECT_FALSE(backEnd.Windows().front()->IsShown());
  // found starts true, so FindMenu must write false for the check to pass.
  bool found = true;
  m_udtMainDWMenu.FindMenu(201, &window, &found);
  EXPECT_FALSE(found);

  window.DestroyWindow();
  EXPECT_FALSE(window.IsBuilt());
  EXPECT_TRUE(backEnd.Windows().empty());
  window.MyShow();  // not built: nothing
  EXPECT_FALSE(window.IsShown());
}

TEST_F(Window, BuildFailsWithoutABackEndOrWhenTheWindowCannotBeMade) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no back end", [] { DWSelectBackEnd(nullptr); }},
      {"no native window", [this] { backEnd.Failures().bolNewWindow = true; }},
      {"window refused", [this] { backEnd.Failures().bolCreateWindow = true; }},
  };
  for (const Case& c : cases) {
    // Each case starts from no failures with the back end selected, then breaks one thing.
    backEnd.Failures() = stcDWMemFailures();
    DWSelectBackEnd(&backEnd);
    c.arrange();
    EXPECT_FALSE(window.BuildWindow(layout, 0, 0, 0, 0)) << c.what;
    EXPECT_FALSE(window.IsBuilt()) << c.what;
    EXPECT_FALSE(window.IsBuilding()) << c.what;
    EXPECT_TRUE(backEnd.Windows().empty()) << c.what;
    window.MyShow();
    EXPECT_FALSE(window.IsShown()) << c.what;
  }
  // Re-selects the back end, which the first case cleared.
  DWSelectBackEnd(&backEnd);
}

TEST_F(Window, ControlBoundsAreInContentOrGlobalCoordinates) {
  clsDWLayoutObject* group = root().AddVBox(200, UniString("Group"), 0, true);
  group->AddCheckBox(201, UniString("x"));
  Build();
  const clsDWLayoutObject& box = Obj(200);
  const clsDWLayoutObject& check = Obj(201);
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_TRUE(window.GetControlBounds(201, &left, &top, &width, &height, false));
  // Inside a group box, a control's position is relative to the box, so content coordinates add
  // the box's offset. Global coordinates also add the content origin at (100, 100).
  EXPECT_EQ(left, box.intLeft + check.intLeft);
  EXPECT_EQ(top, box.intTop + check.intTop);
  EXPECT_EQ(width, check.intWidth);
  EXPECT_EQ(height, check.intHeight);
  // Width and height may be passed as null when only the position is wanted.
  ASSERT_TRUE(window.GetControlBounds(201, &left, &top, nullptr, nullptr, true));
  EXPECT_EQ(left, 100 + box.intLeft + check.intLeft);
  EXPECT_EQ(top, 100 + box.intTop + check.intTop);
  EXPECT_FALSE(window.GetControlBounds(999, &left, &top, &width, &height, true));
}

TEST_F(Window, MovingASliderWritesItsValueIntoTheEditItNames) {
  root().AddEdit(300, UniString("0"));
  clsDWLayoutObject* slider = root().AddProgressBar(310);
  slider->udtType = DWLO_Slider;
  slider->lngAssociateID = 300;
  slider->intMaximum = 50;
  XDWMemWindow& native = Show();
  // 70 is past the slider's maximum of 50, so the value written into the named edit is 50.
  ASSERT_TRUE(native.MoveSlider(310, 70));
  EXPECT_EQ(Utf8(Obj(300).ustrCaption), "50");
  EXPECT_EQ(Utf8(Native(300).ustrText), "50");
}

}  // namespace

namespace {

// Collapsing hides the box's controls (a group box's own, each control of a
// plain box, not one hidden already) and shrinks the window by the room the
// box took; expanding shows them and gives the room back.
TEST_F(Window, ACollapsedBoxHidesItsControlsAndTheWindowShrinks) {
  root().AddLabel(1, UniString("Top"));
  clsDWLayoutObject* plain = root().AddVBox(200, UniString());
  plain->AddButton(201, UniString("Inner"));
  plain->AddEdit(202, UniString(), 150)->bolVisible = false;
  root().AddVBox(300, UniString("Options"), 0, true)->AddCheckBox(301, UniString("Every field"));
  root().AddButton(2, UniString("OK"));
  XDWMemWindow& native = Build();
  const stcDWRect before = native.Content();
  const stcDWRect okBefore = Native(2).udtBounds;

  struct Case {
    long box;
    std::vector<long> hidden;  // the native controls hidden while it is collapsed
  };
  // Collapsing the plain box 200 hides its visible child 201; collapsing the group box 300 hides
  // the box's own control.
  for (const Case& c : {Case{200, {201}}, Case{300, {300}}}) {
    SCOPED_TRACE(c.box);
    window.CollapseBox(c.box);
    for (long id : c.hidden) EXPECT_FALSE(Native(id).bolVisible) << id;
    EXPECT_FALSE(Native(202).bolVisible);
    EXPECT_LT(native.Content().intHeight, before.intHeight);
    // The window shrinks by exactly the distance the OK button below the boxes moves up.
    EXPECT_EQ(native.Content().intHeight - before.intHeight, Native(2).udtBounds.intTop - okBefore.intTop);
    window.ExpandBox(c.box);
    for (long id : c.hidden) EXPECT_TRUE(Native(id).bolVisible) << id;
    EXPECT_FALSE(Native(202).bolVisible) << "hidden by the dialog, it stays hidden";
    // Expanding gives the room back exactly: the content and the OK button return to where they
    // started.
    EXPECT_EQ(native.Content(), before);
    EXPECT_EQ(Native(2).udtBounds, okBefore);
  }
  // A label is no box.
  window.CollapseBox(1);
  EXPECT_EQ(native.Content(), before);
}

}  // namespace
