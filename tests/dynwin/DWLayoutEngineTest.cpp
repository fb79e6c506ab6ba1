// The layout engine with the Mac OS X tables and a fixed-pitch measurer (7 pixels
// a character, 16 a line), and a few cases with the Windows tables.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/DebugLog.h"
#include "dynwin/DWLayout.h"
#include "dynwin/DWMetrics.h"
#include "tests/support/ScopedDebugLevel.h"

namespace {

struct Bounds {
  int left, top, width, height;
  bool operator==(const Bounds& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};

std::ostream& operator<<(std::ostream& out, const Bounds& b) {
  return out << "(" << b.left << ", " << b.top << ", " << b.width << " x " << b.height << ")";
}

Bounds Computed(const clsDWLayoutObject& o) { return {o.intLeft, o.intTop, o.intWidth, o.intHeight}; }
Bounds Actual(const clsDWLayoutObject& o) {
  return {o.intActualLeft, o.intActualTop, o.intActualWidth, o.intActualHeight};
}

class MacLayout : public testing::Test {
 protected:
  MacLayout() : m_metrics(g_udtDWMacMetricsTables, XDWFixedPitchMeasurer{7, 16}), m_use(m_metrics) {
    layout.udtRoot.MakeMeAVBox(100, "");
  }

  clsDWLayoutObject& root() { return layout.udtRoot; }
  clsDWLayoutObject& Find(long id) {
    bool found = false;
    clsDWLayoutObject* object = layout.FindControlWithID(id, found);
    EXPECT_TRUE(found) << "id " << id;
    return *object;
  }

  clsDWLayout layout;

 private:
  XDWTableMetrics m_metrics;
  XDWScopedMetricsProvider m_use;
};

// Records the controls a resize moves and the window sizes asked for.
struct RecordingWindow : XDWControlPositioner {
  void PositionControl(clsDWLayoutObject& object) override { moved.push_back(object.GetID()); }
  void SetWindowSize(int width, int height, bool relative) override {
    sizes.push_back({relative ? 1 : 0, 0, width, height});
  }
  std::vector<long> moved;
  std::vector<Bounds> sizes;  // left: 1 when relative
};

TEST_F(MacLayout, LabelAboveEditFillsTheRootWidthAndTheWindowAddsMargins) {
  struct Case {
    const char* label;
    int editWidth;
  };
  // A short label: the edit keeps its 200. A label of 40 characters (282 wide):
  // the edit expands across the root to the label's width.
  const Case cases[] = {{"Name:", 200}, {"A label of exactly forty characters, yes", 282}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    clsDWLayout fresh;
    fresh.udtRoot.MakeMeAVBox(100, "");
    fresh.udtRoot.AddLabel(1, c.label);
    fresh.udtRoot.AddEdit(2, "", 200);
    fresh.LayoutWindow();
    bool found = false;
    const clsDWLayoutObject& label = *fresh.FindControlWithID(1, found);
    const clsDWLayoutObject& edit = *fresh.FindControlWithID(2, found);
    EXPECT_EQ(Computed(label), (Bounds{20, 14, label.intWidth, 16}));
    EXPECT_EQ(Computed(edit), (Bounds{20, 14 + 16 + 16, c.editWidth, 18}));
    EXPECT_EQ(fresh.intWindowWidth, fresh.udtRoot.intWidth + 40);
    EXPECT_EQ(fresh.intWindowHeight, fresh.udtRoot.intHeight + 34);
    EXPECT_EQ(fresh.udtRoot.intHeight, 50);
  }
}

TEST_F(MacLayout, GapsBetweenNeighbours) {
  clsDWLayoutObject button, button2, check, label, fill, space, hbox, controller, edit, edit2, small, small2;
  button.udtType = button2.udtType = DWLO_Button;
  check.udtType = DWLO_CheckBox;
  label.udtType = DWLO_Label;
  fill.udtType = DWLO_Fill;
  space.udtType = DWLO_Space;
  hbox.udtType = DWLO_HBox;
  controller.udtType = DWLO_RadioController;
  edit.udtType = edit2.udtType = DWLO_Edit;
  small.udtType = small2.udtType = DWLO_SmallButton;
  clsDWLayoutObject radio1, radio2, check2;
  radio1.udtType = radio2.udtType = DWLO_RadioButton;
  check2.udtType = DWLO_CheckBox;
  struct Case {
    const clsDWLayoutObject& a;
    const clsDWLayoutObject& b;
    int sideBySide, aboveEachOther;
  };
  const Case cases[] = {
      {button, button2, 12, 12}, {button, check, 12, 16},  {check, button, 12, 16}, {label, hbox, 20, 20},
      {hbox, label, 20, 20},     {controller, button, 0, 0}, {button, controller, 12, 16},
      {button, fill, 0, 0},      {space, button, 0, 0},      {edit, edit2, 8, 8},   {small, small2, 6, 6},
      {radio1, radio2, 3, 4},    {check, check2, 3, 4},      {label, label, 12, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.udtType << " then " << c.b.udtType);
    EXPECT_EQ(layout.GetSpacingBetweenLayoutObjects(c.a, c.b, false), c.sideBySide);
    EXPECT_EQ(layout.GetSpacingBetweenLayoutObjects(c.a, c.b, true), c.aboveEachOther);
  }
}

TEST_F(MacLayout, ButtonsSideBySideAndAFillBetweenThem) {
  clsDWLayoutObject* row = root().AddHBox(10, "");
  row->AddButton(1, "OK");
  row->AddButton(2, "Cancel");
  clsDWLayoutObject* row2 = root().AddHBox(20, "");
  row2->AddFill(21);
  row2->AddButton(22, "OK");
  row2->AddFill(23);
  row2->AddButton(24, "OK");
  row2->AddFill(25);
  layout.LayoutWindow();

  // Two buttons 12 apart.
  EXPECT_EQ(Find(1).intLeft, 20);
  EXPECT_EQ(Find(2).intLeft, 20 + 68 + 12);
  EXPECT_EQ(Find(2).intWidth, 70);
  // The first row is the widest (150); the second row needs 0 + 68 + 12 + 68 + 0
  // = 148. Sharing 2 + 12 among three fills, the middle one (12 wide) keeps its
  // width and the end fills get one pixel each.
  ASSERT_EQ(root().intWidth, 150);
  EXPECT_EQ(Find(21).intWidth, 1);
  EXPECT_EQ(Find(22).intLeft, 20 + 1);
  EXPECT_EQ(Find(23).intWidth, 12);
  EXPECT_EQ(Find(23).intLeft, 20 + 1 + 68);
  EXPECT_EQ(Find(24).intLeft, 20 + 1 + 68 + 12);
  EXPECT_EQ(Find(25).intWidth, 1);
  EXPECT_EQ(Find(25).intLeft, 20 + 1 + 68 + 12 + 68);

  // Measured alone, the middle fill takes the gap of its neighbours and the end
  // fills nothing.
  clsDWLayout alone;
  alone.udtRoot.MakeMeAVBox(100, "");
  clsDWLayoutObject* row3 = alone.udtRoot.AddHBox(30, "");
  row3->AddFill(31);
  row3->AddButton(32, "OK");
  row3->AddFill(33);
  row3->AddButton(34, "OK");
  row3->AddFill(35);
  alone.LayoutWindow();
  EXPECT_EQ(row3->Child(0).intWidth, 0);
  EXPECT_EQ(row3->Child(2).intWidth, 12);
  EXPECT_EQ(row3->Child(2).intLeft, 20 + 68);
  EXPECT_EQ(row3->Child(3).intLeft, 20 + 68 + 12);
  EXPECT_EQ(row3->Child(4).intWidth, 0);
}

TEST_F(MacLayout, MinimumWidthOfABoxGoesToItsFillsInEqualShares) {
  clsDWLayoutObject* row = root().AddHBox(10, "", 400);
  row->AddFill(11);
  row->AddButton(12, "A", 125);
  row->AddFill(13);
  row->AddFill(14);
  row->AddButton(15, "B", 125);
  clsDWLayoutObject* plain = root().AddHBox(20, "", 400);
  plain->AddButton(21, "A", 125);
  plain->AddButton(22, "B", 113);
  layout.LayoutWindow();

  EXPECT_EQ(row->intWidth, 400);
  for (long fill : {11, 13, 14}) EXPECT_EQ(Find(fill).intWidth, 50) << fill;
  EXPECT_EQ(Find(12).intLeft, 20 + 50);
  EXPECT_EQ(Find(13).intLeft, 20 + 50 + 125);
  EXPECT_EQ(Find(15).intLeft, 20 + 50 + 125 + 100);
  // Without anything to expand, the box is 400 wide and the children keep their places.
  EXPECT_EQ(plain->intWidth, 400);
  EXPECT_EQ(Find(21).intLeft, 20);
  EXPECT_EQ(Find(22).intLeft, 20 + 125 + 12);
  EXPECT_EQ(Find(22).intWidth, 113);
  EXPECT_EQ(layout.intWindowWidth, 440);
}

TEST_F(MacLayout, SpareSpaceIsSharedAfterLargeChildrenSettle) {
  struct Case {
    int first, second;
    int firstAfter, secondAfter;
  };
  // 100 spare pixels each time.
  const Case cases[] = {{80, 10, 95, 95}, {120, 10, 120, 110}, {10, 10, 60, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ", " << c.second);
    clsDWLayoutObject box;
    box.udtType = DWLO_HBox;
    clsDWLayoutObject* a = box.AddEdit(1, "");
    clsDWLayoutObject* b = box.AddEdit(2, "");
    clsDWLayoutObject* after = box.AddButton(3, "x");
    a->bolExpandH = b->bolExpandH = true;
    a->intWidth = c.first;
    b->intWidth = c.second;
    b->intLeft = c.first;
    after->intLeft = c.first + c.second;
    box.intWidth = c.first + c.second;
    layout.ExpandControls(box, box.intWidth + 100, 30, true);
    EXPECT_EQ(a->intWidth, c.firstAfter);
    EXPECT_EQ(b->intWidth, c.secondAfter);
    // Later siblings move by what an earlier one gained.
    EXPECT_EQ(b->intLeft, c.first + (c.firstAfter - c.first));
    EXPECT_EQ(after->intLeft, c.first + c.second + (c.firstAfter - c.first) + (c.secondAfter - c.second));
    EXPECT_EQ(box.intWidth, c.first + c.second + 100);
    EXPECT_EQ(box.intHeight, 30);
  }
}

TEST_F(MacLayout, SizesOfSeparatorsSlidersRadioGroupsAndPictures) {
  struct Case {
    enumDWLOType kind;
    int features, minWidth, minHeight;
    int width, height;
  };
  const Case cases[] = {
      {DWLO_Separator, DWFeature::Vertical, 0, 0, 3, 25},   {DWLO_Separator, DWFeature::Vertical, 0, 80, 3, 80},
      {DWLO_Separator, 0, 0, 0, 50, 3},                     {DWLO_Separator, 0, 200, 0, 200, 3},
      {DWLO_Slider, DWFeature::Vertical, 0, 0, 25, 100},    {DWLO_Slider, DWFeature::Vertical, 0, 150, 25, 150},
      {DWLO_Slider, 0, 0, 0, 100, 25},                      {DWLO_Slider, 0, 140, 0, 140, 25},
      {DWLO_Picture, 0, 30, 30, 0, 0},                      // not shown: no size, no minimum
      {DWLO_RadioGroup, 0, 0, 0, 32 + 82, 42 + 18},         // one row "No Items"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " features " << c.features);
    clsDWLayoutObject object;
    object.udtType = c.kind;
    object.intFeatures = c.features;
    object.intMinWidth = c.minWidth;
    object.intMinHeight = c.minHeight;
    object.MeasureSelf();
    EXPECT_EQ(object.intWidth, c.width);
    EXPECT_EQ(object.intHeight, c.height);
    if (c.kind == DWLO_RadioGroup) {
      EXPECT_EQ(object.GetItem(0), UniString("No Items"));
    }
  }

  // A radio group of n items, none wrapping, is 42 + 7 (n - 1) + 18 n high.
  clsDWLayoutObject group;
  group.udtType = DWLO_RadioGroup;
  for (const char* item : {"First", "Second", "A much longer third item"}) group.AddItem(item);
  group.MeasureSelf();
  EXPECT_EQ(group.intHeight, 42 + 7 * 2 + 18 * 3);
  EXPECT_EQ(group.intWidth, 32 + 26 + 24 * 7);
  EXPECT_TRUE(group.bolExpandH);
  // An empty item list has no rows.
  clsDWLayoutObject emptyGroup;
  emptyGroup.udtType = DWLO_RadioGroup;
  UniStringList none;
  emptyGroup.AssignText(&none);
  emptyGroup.MeasureSelf();
  EXPECT_EQ(emptyGroup.intHeight, 42);
  EXPECT_EQ(emptyGroup.intWidth, 32);
}

TEST_F(MacLayout, ExpandFlagsByKind) {
  struct Case {
    enumDWLOType kind;
    int features, maxWidth, maxHeight, minWidth, minHeight;
    bool h, v;
  };
  const Case cases[] = {
      {DWLO_Label, 0, 0, 0, 0, 0, false, false},
      {DWLO_Label, DWFeature::ExpandsHorizontally | DWFeature::ExpandsVertically, 0, 0, 0, 0, true, true},
      {DWLO_Edit, 0, 0, 0, 0, 0, true, false},
      {DWLO_Edit, 0, 100, 0, 0, 0, false, false},
      {DWLO_Edit, DWFeature::MultiLine, 0, 0, 0, 0, true, true},
      {DWLO_Edit, DWFeature::MultiLine, 0, 40, 0, 0, true, false},
      {DWLO_Fill, 0, 0, 0, 0, 0, true, false},
      {DWLO_Fill, DWFeature::Vertical, 0, 0, 0, 0, false, true},
      {DWLO_Separator, 0, 0, 0, 0, 0, true, false},
      {DWLO_Space, 0, 50, 50, 50, 50, false, false},
      {DWLO_Space, 0, 50, 0, 20, 0, true, true},
      {DWLO_ListBox, 0, 0, 0, 0, 0, true, true},
      {DWLO_Button, 0, 0, 0, 0, 0, false, false},
      {DWLO_HBox, 0, 0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " features " << c.features);
    clsDWLayoutObject object;
    object.udtType = c.kind;
    object.intFeatures = c.features;
    object.intMaxWidth = c.maxWidth;
    object.intMaxHeight = c.maxHeight;
    object.intMinWidth = c.minWidth;
    object.intMinHeight = c.minHeight;
    object.bolSettled = true;
    object.MeasureSelf();
    EXPECT_EQ(object.bolExpandH, c.h);
    EXPECT_EQ(object.bolExpandV, c.v);
    EXPECT_FALSE(object.bolSettled);
  }
}

TEST_F(MacLayout, LimitsAndWrappingOfMeasuredControls) {
  // A label wraps to its maximum width and is cut to it; a button is raised to
  // its minimum size.
  clsDWLayoutObject* label = root().AddLabel(1, "one two three four five six", 0, 0, 100, 0);
  clsDWLayoutObject* button = root().AddButton(2, "OK", 90, 30);
  clsDWLayoutObject* limited = root().AddLabel(3, "one two three four five six", 0, 0, 100, 20);
  layout.LayoutWindow();
  // 100 pixels hold 14 characters: "one two three" / "four five six".
  EXPECT_EQ(label->intWidth, 2 + 13 * 7);
  EXPECT_EQ(label->intHeight, 32);
  EXPECT_EQ(button->intWidth, 90);
  EXPECT_EQ(button->intHeight, 30);
  EXPECT_EQ(limited->intHeight, 20);
}

TEST_F(MacLayout, PicturesTakeTheirImageSizeOrNoSpace) {
  const DWPictureSource source = [](const UniString& name, int, std::vector<unsigned char>& bytes) {
    if (!(name == UniString("logo.png"))) return DWPIC_NoResource;
    bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 48, 0, 0, 0, 32};
    return DWPIC_OK;
  };
  XDWTableMetrics withPictures(g_udtDWMacMetricsTables, XDWFixedPitchMeasurer{7, 16}, source);
  XDWScopedMetricsProvider use(withPictures);

  root().AddLabel(1, "above");
  clsDWLayoutObject* shown = root().AddPicture(2, 0, 100, 100, 10, 10);
  shown->SetFeatures(DWFeature::ShowPicture);
  shown->SetLabel("logo.png");
  clsDWLayoutObject* missing = root().AddPicture(3, 0);
  missing->SetFeatures(DWFeature::ShowPicture);
  missing->SetLabel("missing.png");
  root().AddLabel(4, "below");
  layout.LayoutWindow();

  // No minimum or maximum applies to a picture.
  EXPECT_EQ(shown->intWidth, 48);
  EXPECT_EQ(shown->intHeight, 32);
  EXPECT_EQ(missing->intWidth + missing->intHeight, 0);
  // label, 16, picture 32, 16, missing picture 0, 16, label
  EXPECT_EQ(Find(4).intTop, 14 + 16 + 16 + 32 + 16 + 0 + 16);
}

// Each reason why a picture has no size is written to the debug log at level
// Error, with the object's id and its caption.
TEST_F(MacLayout, PictureFailuresAreLogged) {
  struct Case {
    enumDWPictureStatus status;
    const char* line;  // nullptr: nothing is written
  };
  const Case cases[] = {
      {DWPIC_NoBundle, "Err : Could not get Bundle Ref for (Resource) Picture Control: 7; pic.png"},
      {DWPIC_NoResource, "Err : Could not make URL for (Resource) Picture Control: 7; pic.png"},
      {DWPIC_CannotOpen, "Err : Could not get Data Provider for (Resource) Picture Control: 7; pic.png"},
      {DWPIC_NotImage, "Err : Could not load Image for (Resource) Picture Control: 7; pic.png"},
      {DWPIC_Silent, nullptr},
  };
  ShutdownDebug();
  zqvtest::ScopedDebugLevel debugLevel(dlError);
  InitDebug();
  XDebugCaptureSink sink;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const enumDWPictureStatus status = c.status;
    XDWTableMetrics failing(g_udtDWMacMetricsTables, nullptr,
                            [status](const UniString&, int, std::vector<unsigned char>&) { return status; });
    XDWScopedMetricsProvider use(failing);
    clsDWLayoutObject picture;
    picture.udtType = DWLO_Picture;
    picture.lngID = 7;
    picture.SetFeatures(DWFeature::ShowPicture);
    picture.SetLabel("pic.png");
    sink.Clear();
    picture.MeasureSelf();
    EXPECT_EQ(picture.intWidth + picture.intHeight, 0);
    if (!c.line) {
      EXPECT_TRUE(sink.Lines().empty());
      continue;
    }
    ASSERT_EQ(sink.Lines().size(), 1u);
    const UniString& line = sink.Lines()[0];
    const int blank = line.Pos(static_cast<unsigned short>(' '));
    EXPECT_EQ(line.SubString(blank + 1, -1), UniString(c.line));
  }
  ShutdownDebug();
}

// Two pages of different sizes: both take the larger size; the pages sit at the
// tab control's left inset and at its top, their children moving with them.
TEST_F(MacLayout, TabPagesShareTheLargestSizeAndSitAtTheLeftInset) {
  clsDWLayoutObject* tabs = root().AddTabControl(10);
  clsDWLayoutObject* one = tabs->AddTab(11, "One", true);
  one->AddEdit(12, "", 100);
  clsDWLayoutObject* two = tabs->AddTab(13, "Two", true);
  two->AddButton(14, "Go");
  two->AddButton(15, "Stop");
  layout.LayoutWindow();

  EXPECT_EQ(Computed(*one), (Bounds{22, 0, 100, 52}));
  EXPECT_EQ(Computed(*two), (Bounds{22, 0, 100, 52}));
  EXPECT_EQ(Computed(*tabs), (Bounds{20, 14, 22 + 100 + 22, 46 + 52 + 18}));
  // Children of a page are in the tab control's coordinates.
  EXPECT_EQ(Computed(Find(12)), (Bounds{22, 0, 100, 18}));
  EXPECT_EQ(Computed(Find(14)), (Bounds{22, 0, 68, 20}));
  EXPECT_EQ(Computed(Find(15)), (Bounds{22, 32, 68, 20}));
  EXPECT_EQ(layout.intWindowWidth, 144 + 40);
  EXPECT_EQ(layout.intWindowHeight, 116 + 34);
}

// A tab page moves its children with it like a plain box, but takes part in the
// sharing of spare space like a group box.
TEST_F(MacLayout, TabPageIsPlainWhenMovedAndTakesPartWhenExpanded) {
  clsDWLayoutObject page;
  page.udtType = DWLO_VBox;
  page.intFeatures = DWFeature::TabPage;
  page.AddLabel(1, "a");
  page.Child(0).intLeft = 5;
  layout.MoveLayoutObject(page, 22, 0);
  EXPECT_EQ(page.Child(0).intLeft, 27);

  clsDWLayoutObject group = page;
  group.intFeatures = DWFeature::GroupBox;
  group.Child(0).intLeft = 5;
  layout.MoveLayoutObject(group, 22, 0);
  EXPECT_EQ(group.Child(0).intLeft, 5);  // a group box's children are relative to it

  for (int features : {DWFeature::TabPage, DWFeature::GroupBox, 0}) {
    SCOPED_TRACE(features);
    clsDWLayoutObject column;
    column.udtType = DWLO_VBox;
    clsDWLayoutObject* inner = column.AddHBox(2, "");
    inner->intFeatures = features;
    inner->intWidth = 50;
    inner->bolExpandH = true;
    column.intWidth = 50;
    layout.ExpandControls(column, 300, 0, true);
    EXPECT_EQ(inner->intWidth, features == 0 ? 50 : 300);
  }
}

TEST_F(MacLayout, GroupBoxInsetsAndRelativeChildren) {
  clsDWLayoutObject* group = root().AddHBox(10, "Options", 0, true);
  group->AddEdit(11, "", 100);
  group->AddButton(12, "OK");
  layout.LayoutWindow();
  EXPECT_EQ(Computed(*group), (Bounds{20, 14, 16 + 100 + 12 + 68 + 16, 28 + 20 + 14}));
  EXPECT_EQ(Computed(Find(11)), (Bounds{16, 28, 100, 18}));
  EXPECT_EQ(Computed(Find(12)), (Bounds{16 + 100 + 12, 28, 68, 20}));
}

// Running the engine again on a laid-out (and resized) tree gives the same
// layout, not positions moved twice.
TEST_F(MacLayout, LayoutWindowTwiceGivesTheSameResult) {
  root().AddLabel(1, "Status");
  clsDWLayoutObject* group = root().AddVBox(2, "Group", 0, true);
  group->AddEdit(3, "", 150);
  clsDWLayoutObject* row = group->AddHBox(4, "");
  row->AddFill(5);
  row->AddButton(6, "OK");
  clsDWLayoutObject* tabs = root().AddTabControl(7);
  tabs->AddTab(8, "Page", false)->AddCheckBox(9, "Check");
  layout.LayoutWindow();

  std::map<long, Bounds> first;
  for (long id = 1; id <= 9; ++id) first[id] = Computed(Find(id));
  const int width = layout.intWindowWidth;
  const int height = layout.intWindowHeight;

  layout.ResizeLayout(width + 50, height + 10, nullptr);
  layout.LayoutWindow();
  for (long id = 1; id <= 9; ++id) {
    EXPECT_EQ(Computed(Find(id)), first[id]) << "id " << id;
    EXPECT_EQ(Actual(Find(id)), (Bounds{0, 0, 0, 0})) << "id " << id;
  }
  EXPECT_EQ(layout.intWindowWidth, width);
  EXPECT_EQ(layout.intWindowHeight, height);
}

TEST_F(MacLayout, RootBoxAloneIsJustTheMargins) {
  layout.LayoutWindow();
  EXPECT_EQ(layout.intWindowWidth, 40);
  EXPECT_EQ(layout.intWindowHeight, 34);
}

// The message dialog's tree: a one-line message, and the button row below it.
class MessageDialogTree : public MacLayout {
 protected:
  // Builds the tree of a message dialog of the given type, as the dialog does.
  void Build(const char* message, int type, const char* checkBoxText) {
    root().AddLabel(101, message, 0, 0, 400, 0);
    if (checkBoxText && type >= 6) root().AddCheckBox(90, checkBoxText);
    clsDWLayoutObject* row = root().AddHBox(102, "");
    if (checkBoxText && type < 6) row->AddCheckBox(90, checkBoxText);
    switch (type) {
      case 0:
        row->AddFill(103);
        row->AddButton(1, "OK", 0, 0, true, false, true);
        if (!checkBoxText) row->AddFill(104);
        break;
      case 2:
        row->AddFill(103);
        row->AddButton(2, "Cancel", 0, 0, false, true, true);
        row->AddButton(1, "OK", 0, 0, true, false, true);
        break;
      case 6:
        row->AddButton(3, "Yes", 0, 0, true, false, true);
        row->AddButton(4, "No", 0, 0, false, false, true);
        row->AddFill(103);
        row->AddButton(2, "Cancel", 0, 0, false, true, true);
        break;
    }
    layout.LayoutWindow();
  }
};

TEST_F(MessageDialogTree, SingleButtonIsCentredBetweenTwoFills) {
  Build("The file was saved.", 0, nullptr);  // 19 characters: label 135 wide
  EXPECT_EQ(Computed(Find(101)), (Bounds{20, 14, 135, 16}));
  // The row spans the root (135); the 67 spare pixels give each fill 33.
  EXPECT_EQ(Computed(Find(102)), (Bounds{20, 50, 135, 20}));
  EXPECT_EQ(Computed(Find(103)), (Bounds{20, 50, 33, 0}));
  EXPECT_EQ(Computed(Find(1)), (Bounds{53, 50, 68, 20}));
  EXPECT_EQ(Computed(Find(104)), (Bounds{121, 50, 33, 0}));
  EXPECT_EQ(layout.intWindowWidth, 175);
  EXPECT_EQ(layout.intWindowHeight, 90);
}

TEST_F(MessageDialogTree, TwoButtonsWithTheCheckBoxInTheRow) {
  Build("Save changes?", 2, "Do not show this dialog again.");
  // check box 26 + 30 x 7 = 236, fill 12 (the gap of its neighbours), Cancel 70, 12, OK 68
  EXPECT_EQ(Computed(Find(90)), (Bounds{20, 50, 236, 18}));
  EXPECT_EQ(Computed(Find(103)), (Bounds{256, 50, 12, 0}));
  EXPECT_EQ(Computed(Find(2)), (Bounds{268, 50, 70, 20}));
  EXPECT_EQ(Computed(Find(1)), (Bounds{350, 50, 68, 20}));
  EXPECT_EQ(layout.intWindowWidth, 398 + 40);
  EXPECT_EQ(layout.intWindowHeight, 56 + 34);
}

TEST_F(MessageDialogTree, ThreeButtonsWithTheCheckBoxOnItsOwnLine) {
  Build("Quit?", 6, "Do not show this dialog again.");
  // root 236 wide (the check box); the row needs 230, its fill takes 12 + 6.
  EXPECT_EQ(Computed(Find(90)), (Bounds{20, 14 + 16 + 16, 236, 18}));
  EXPECT_EQ(Computed(Find(102)), (Bounds{20, 84, 236, 20}));
  EXPECT_EQ(Computed(Find(3)), (Bounds{20, 84, 68, 20}));
  EXPECT_EQ(Computed(Find(4)), (Bounds{100, 84, 68, 20}));
  EXPECT_EQ(Find(103).intWidth, 18);
  EXPECT_EQ(Computed(Find(2)), (Bounds{186, 84, 70, 20}));
  EXPECT_EQ(layout.intWindowWidth, 276);
  EXPECT_EQ(layout.intWindowHeight, 90 + 34);
}

TEST_F(MessageDialogTree, LongMessageWrapsAtFourHundredPixels) {
  // Eight words of 9 characters: 400 pixels hold 57 characters, so five words on
  // the first line (49 characters) and three on the second.
  Build("aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa", 0, nullptr);
  EXPECT_EQ(Computed(Find(101)), (Bounds{20, 14, 2 + 49 * 7, 32}));
  EXPECT_EQ(Find(1).intTop, 14 + 32 + 20);
}

// The progress window's tree: status label, bar with percent label, Cancel.
class ProgressWindowTree : public MacLayout {
 protected:
  ProgressWindowTree() {
    clsDWLayoutObject* status = root().AddLabel(101, "Idle.", 250);
    status->SetFeatures(DWFeature::ExpandsHorizontally);
    clsDWLayoutObject* bar = root().AddHBox(200, "");
    bar->AddProgressBar(102, 150)->SetValue(0);
    bar->AddLabel(103, "0%", 30);
    clsDWLayoutObject* buttons = root().AddHBox(201, "");
    buttons->AddFill(202);
    buttons->AddButton(104, "Cancel", 100)->SetEnabled(false);
    layout.SetTitle("ZQV Audit");
    layout.SetResizable(true, false);
    layout.SetLiveResize(true);
    layout.LayoutWindow();
  }
};

TEST_F(ProgressWindowTree, NaturalSize) {
  EXPECT_EQ(Computed(Find(101)), (Bounds{20, 14, 250, 16}));
  EXPECT_EQ(Computed(Find(102)), (Bounds{20, 50, 208, 16}));
  EXPECT_EQ(Computed(Find(103)), (Bounds{240, 50, 30, 16}));
  EXPECT_EQ(Computed(Find(202)), (Bounds{20, 86, 150, 0}));
  EXPECT_EQ(Computed(Find(104)), (Bounds{170, 86, 100, 20}));
  EXPECT_EQ(layout.intWindowWidth, 290);
  EXPECT_EQ(layout.intWindowHeight, 126);
}

// Sixty pixels wider: the expanding children of the root are 60 wider, the bar
// takes the 60 and the percent label behind it moves right by as much.
TEST_F(ProgressWindowTree, ResizedSixtyWider) {
  RecordingWindow window;
  layout.ResizeLayout(350, 126, &window);
  EXPECT_EQ(Actual(root()), (Bounds{20, 14, 310, 92}));
  EXPECT_EQ(Actual(Find(101)), (Bounds{20, 14, 310, 16}));
  EXPECT_EQ(Actual(Find(200)), (Bounds{20, 50, 310, 16}));
  EXPECT_EQ(Actual(Find(102)), (Bounds{20, 50, 268, 16}));
  EXPECT_EQ(Actual(Find(103)), (Bounds{300, 50, 30, 16}));
  EXPECT_EQ(Actual(Find(202)), (Bounds{20, 86, 210, 0}));
  EXPECT_EQ(Actual(Find(104)), (Bounds{230, 86, 100, 20}));
  // Computed bounds stay as the engine left them.
  EXPECT_EQ(Computed(Find(104)), (Bounds{170, 86, 100, 20}));
  // Every object below the root is handed to the window, children first.
  const std::vector<long> moved = {101, 102, 103, 200, 202, 104, 201};
  EXPECT_EQ(window.moved, moved);
  // At the natural size nothing moves.
  layout.ResizeLayout(290, 126, nullptr);
  EXPECT_EQ(Actual(Find(104)), (Bounds{170, 86, 100, 20}));
  EXPECT_EQ(Actual(Find(102)), (Bounds{20, 50, 208, 16}));
}

TEST_F(MacLayout, ResizeRemainderOfTheShareGoesToNoChild) {
  clsDWLayoutObject* row = root().AddHBox(10, "");
  row->AddEdit(1, "", 100);
  row->AddEdit(2, "", 100);
  layout.LayoutWindow();
  ASSERT_EQ(layout.intWindowWidth, 208 + 40);
  layout.ResizeLayout(248 + 61, layout.intWindowHeight, nullptr);
  EXPECT_EQ(Actual(Find(1)), (Bounds{20, 14, 130, 18}));
  EXPECT_EQ(Actual(Find(2)), (Bounds{20 + 108 + 30, 14, 130, 18}));
}

// The children of a box that moved in its parent's direction move with it, also
// when the box that moved is further up.
TEST_F(MacLayout, ResizeMovesTheChildrenOfADisplacedNestedBox) {
  struct Case {
    const char* name;
    bool throughVBox;
  };
  for (const Case c : {Case{"HBox in HBox", false}, Case{"HBox in VBox in HBox", true}}) {
    SCOPED_TRACE(c.name);
    clsDWLayout nested;
    nested.udtRoot.MakeMeAVBox(100, "");
    clsDWLayoutObject* outer = nested.udtRoot.AddHBox(10, "");
    outer->AddEdit(1, "", 100);
    clsDWLayoutObject* holder = c.throughVBox ? outer->AddVBox(11, "") : outer;
    clsDWLayoutObject* inner = holder->AddHBox(12, "");
    inner->AddButton(2, "OK");
    inner->AddButton(3, "OK");
    nested.LayoutWindow();
    bool found = false;
    clsDWLayoutObject& x = *nested.FindControlWithID(2, found);
    clsDWLayoutObject& y = *nested.FindControlWithID(3, found);
    ASSERT_EQ(x.intLeft, 20 + 100 + 20);
    ASSERT_EQ(y.intLeft, 20 + 100 + 20 + 68 + 12);

    nested.ResizeLayout(nested.intWindowWidth + 60, nested.intWindowHeight, nullptr);
    EXPECT_EQ(nested.FindControlWithID(1, found)->intActualWidth, 160);
    EXPECT_EQ(inner->intActualLeft, inner->intLeft + 60);
    EXPECT_EQ(x.intActualLeft, x.intLeft + 60);
    EXPECT_EQ(y.intActualLeft, y.intLeft + 60);
    EXPECT_EQ(x.intActualTop, x.intTop);
  }
}

// The children of a group box keep coordinates relative to the group box.
TEST_F(MacLayout, ResizePlacesGroupBoxChildrenRelativeToTheGroupBox) {
  clsDWLayoutObject* group = root().AddHBox(10, "Options", 0, true);
  group->AddEdit(11, "", 100);
  group->AddButton(12, "OK");
  clsDWLayoutObject* row = root().AddHBox(20, "");
  row->AddEdit(21, "", 100);
  clsDWLayoutObject* column = row->AddVBox(22, "Column", 0, true);
  column->AddButton(23, "OK");
  layout.LayoutWindow();
  ASSERT_EQ(Computed(Find(23)), (Bounds{16, 28, 68, 20}));

  layout.ResizeLayout(layout.intWindowWidth + 60, layout.intWindowHeight, nullptr);
  EXPECT_EQ(Actual(*group), (Bounds{20, 14, group->intWidth + 60, 62}));
  EXPECT_EQ(Actual(Find(11)), (Bounds{16, 28, Find(11).intWidth + 60, 18}));
  EXPECT_EQ(Actual(Find(12)), (Bounds{Find(12).intLeft + 60, 28, 68, 20}));
  // The group box in the row moved right; its button stays where it is in it.
  EXPECT_EQ(column->intActualLeft, column->intLeft + 60);
  EXPECT_EQ(Actual(Find(23)), (Bounds{16, 28, 68, 20}));
}

TEST_F(MacLayout, ResizeGivesTabPagesTheTabControlsInnerSize) {
  clsDWLayoutObject* tabs = root().AddTabControl(10);
  clsDWLayoutObject* page = tabs->AddTab(11, "One", true);
  page->AddEdit(12, "", 100);
  page->AddListBox(13, 100, 50);
  layout.LayoutWindow();
  RecordingWindow window;
  layout.ResizeLayout(layout.intWindowWidth + 60, layout.intWindowHeight + 40, &window);
  EXPECT_EQ(Actual(*tabs), (Bounds{20, 14, tabs->intWidth + 60, tabs->intHeight + 40}));
  EXPECT_EQ(Actual(*page), (Bounds{22, 0, 100 + 60, page->intHeight + 40}));
  EXPECT_EQ(Actual(Find(12)), (Bounds{22, 0, 160, 18}));
  EXPECT_EQ(Actual(Find(13)), (Bounds{22, 18 + 8 * 0 + 16, 160, 50 + 40}));
  const std::vector<long> moved = {12, 13, 11, 10};
  EXPECT_EQ(window.moved, moved);
}

class WindowsLayout : public testing::Test {
 protected:
  WindowsLayout()
      : m_metrics(g_udtDWWindowsMetricsTables,
                  [](const UniString& text, int, int& w, int& h) {
                    w = 6 * text.Length();
                    h = 13;
                  }),
        m_use(m_metrics) {
    layout.udtRoot.MakeMeAVBox(100, "");
  }
  clsDWLayout layout;

 private:
  XDWTableMetrics m_metrics;
  XDWScopedMetricsProvider m_use;
};

TEST_F(WindowsLayout, LabelsSitOnePixelLowerAndPagesFourBelowTheTop) {
  clsDWLayoutObject* row = layout.udtRoot.AddHBox(10, "");
  row->AddLabel(1, "Name:");
  row->AddButton(2, "OK");
  clsDWLayoutObject* tabs = layout.udtRoot.AddTabControl(20);
  clsDWLayoutObject* page = tabs->AddTab(21, "Page", true);
  page->AddEdit(22, "", 100);
  layout.LayoutWindow();

  // Label 1 + 30 + 20, button 75 x 22, 8 apart; margins 14.
  EXPECT_EQ(Computed(row->Child(0)), (Bounds{14, 15, 51, 16}));
  EXPECT_EQ(Computed(row->Child(1)), (Bounds{14 + 51 + 8, 14, 75, 22}));
  EXPECT_EQ(Computed(*page), (Bounds{6, 4, 100, 20}));
  EXPECT_EQ(Computed(page->Child(0)), (Bounds{6, 4, 100, 20}));
  // The tab control (6 + 100 + 14 wide) expands across the root to the row's 134.
  EXPECT_EQ(Computed(*tabs), (Bounds{14, 14 + 22 + 14, 134, 28 + 20 + 10}));
  EXPECT_EQ(layout.intWindowWidth, 14 + 134 + 14);
  EXPECT_EQ(layout.intWindowHeight, 14 + 22 + 14 + 58 + 14);
}

}  // namespace

namespace {

// A dialog with boxes to collapse: a label; a plain VBox 200 (a button and an
// edit); a row 300 of a group box 310 (a check box) and a Fill and a button;
// a row 400 whose first child is a plain HBox 410 (a button), then a Fill and
// OK. `absent` leaves that box out altogether.
void BuildCollapsible(clsDWLayoutObject& root, long absent) {
  if (root.udtType == DWLO_None) root.MakeMeAVBox(100, "");
  root.AddLabel(1, "Audit these tables");
  if (absent != 200) {
    clsDWLayoutObject* box = root.AddVBox(200, "");
    box->AddButton(201, "Inner");
    box->AddEdit(202, "", 150);
  }
  clsDWLayoutObject* row = root.AddHBox(300, "");
  if (absent != 310) row->AddVBox(310, "Options", 0, true)->AddCheckBox(311, "Every field");
  row->AddFill(301);
  row->AddButton(302, "Help");
  row = root.AddHBox(400, "");
  if (absent != 410) row->AddHBox(410, "")->AddButton(411, "More...");
  row->AddFill(401);
  row->AddButton(402, "OK");
}

void CollectBounds(const clsDWLayoutObject& object, std::map<long, Bounds>& out) {
  for (const clsDWLayoutObject& child : object.Children()) {
    out[child.GetID()] = Computed(child);
    CollectBounds(child, out);
  }
}

}  // namespace

// A collapsed box is laid out as if it were not there (no size, no gap beside
// it, a Fill next to it at the edge of its row); the window shrinks by the
// difference; expanding gives back the first layout exactly.
TEST_F(MacLayout, ACollapsedBoxIsLaidOutAsIfAbsentAndExpandingRestoresIt) {
  BuildCollapsible(root(), 0);
  layout.LayoutWindow();
  std::map<long, Bounds> full;
  CollectBounds(root(), full);
  const int fullWidth = layout.intWindowWidth;
  const int fullHeight = layout.intWindowHeight;
  for (long box : {200L, 310L, 410L}) {
    SCOPED_TRACE(box);
    clsDWLayout without;
    BuildCollapsible(without.udtRoot, box);
    without.LayoutWindow();
    std::map<long, Bounds> expected;
    CollectBounds(without.udtRoot, expected);

    RecordingWindow window;
    layout.CollapseBox(box, &window);
    EXPECT_TRUE(Find(box).bolCollapsed);
    std::map<long, Bounds> collapsed;
    CollectBounds(root(), collapsed);
    for (const auto& entry : expected) EXPECT_EQ(collapsed[entry.first], entry.second) << "id " << entry.first;
    EXPECT_EQ(layout.intWindowWidth, without.intWindowWidth);
    EXPECT_EQ(layout.intWindowHeight, without.intWindowHeight);
    ASSERT_EQ(window.sizes.size(), 1u);
    EXPECT_EQ(window.sizes[0], (Bounds{1, 0, without.intWindowWidth - fullWidth, without.intWindowHeight - fullHeight}));
    // Every control outside the box is moved; none inside it.
    for (long id : window.moved) EXPECT_TRUE(expected.count(id)) << "moved " << id;
    EXPECT_EQ(window.moved.size(), expected.size());

    layout.CollapseBox(box, &window);  // already collapsed: nothing
    EXPECT_EQ(window.sizes.size(), 1u);
    layout.ExpandBox(box, &window);
    EXPECT_FALSE(Find(box).bolCollapsed);
    std::map<long, Bounds> again;
    CollectBounds(root(), again);
    EXPECT_EQ(again.size(), full.size());
    for (const auto& entry : full) EXPECT_EQ(again[entry.first], entry.second) << "id " << entry.first;
    ASSERT_EQ(window.sizes.size(), 2u);
    EXPECT_EQ(window.sizes[1], (Bounds{1, 0, fullWidth - without.intWindowWidth, fullHeight - without.intWindowHeight}));
  }
  // Only boxes collapse.
  RecordingWindow window;
  layout.CollapseBox(411, &window);
  layout.CollapseBox(9999, &window);
  EXPECT_FALSE(Find(411).bolCollapsed);
  EXPECT_TRUE(window.sizes.empty());
}
