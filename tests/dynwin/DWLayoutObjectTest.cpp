// Layout objects: the Add operations, values and items, search and copying.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dynwin/DWLayout.h"
#include "dynwin/DWLayoutObject.h"

namespace {

// One row per Add operation: the kind of parent it is called on, the call itself, and the kind,
// feature bits, size limits, value and associate ID the new child must have.
struct AddCase {
  const char* name;
  enumDWLOType parent;
  // Receives the parent and answers whatever pointer the Add call returns, so the loop can check
  // that it points at the stored child.
  std::function<clsDWLayoutObject*(clsDWLayoutObject&)> add;
  enumDWLOType kind;
  int features;
  int minWidth, minHeight, maxWidth, maxHeight;
  int value;
  long associate;
};

// The rows show that orientation depends on the parent. A fill in a VBox gets DWFeature::Vertical
// and one in an HBox gets 0, while a separator gets Vertical only inside an HBox. Value starts at
// -1 except where an argument sets it: a checked box gives 1 and a picture gives 3.
TEST(DWLayoutObject, AddOperationsMakeTheirKindAndStoreTheirArguments) {
  const std::vector<AddCase> cases = {
      {"HBox group", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddHBox(1, "G", 300, true); }, DWLO_HBox,
       DWFeature::GroupBox, 300, 0, 0, 0, -1, -1},
      {"VBox", DWLO_HBox, [](clsDWLayoutObject& b) { return b.AddVBox(1, "", 90, false); }, DWLO_VBox, 0, 0, 90, 0,
       0, -1, -1},
      {"tab control", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddTabControl(1, 200, 100); },
       DWLO_TabControl, 0, 200, 100, 0, 0, -1, -1},
      {"vertical tab", DWLO_TabControl, [](clsDWLayoutObject& b) { return b.AddTab(1, "T", true, 5, 6); },
       DWLO_VBox, DWFeature::TabPage, 5, 6, 0, 0, -1, -1},
      {"horizontal tab", DWLO_TabControl, [](clsDWLayoutObject& b) { return b.AddTab(1, "T", false); }, DWLO_HBox,
       DWFeature::TabPage, 0, 0, 0, 0, -1, -1},
      {"fill in VBox", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddFill(1); }, DWLO_Fill,
       DWFeature::Vertical, 0, 0, 0, 0, -1, -1},
      {"fill in HBox", DWLO_HBox, [](clsDWLayoutObject& b) { return b.AddFill(1); }, DWLO_Fill, 0, 0, 0, 0, 0, -1,
       -1},
      {"separator in HBox", DWLO_HBox, [](clsDWLayoutObject& b) { return b.AddSeparator(1, 200); },
       DWLO_Separator, DWFeature::Vertical, 0, 200, 0, 0, -1, -1},
      {"separator in VBox", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddSeparator(1, 200); },
       DWLO_Separator, 0, 200, 0, 0, 0, -1, -1},
      {"button", DWLO_VBox,
       [](clsDWLayoutObject& b) { return b.AddButton(1, "OK", 10, 11, true, true, true); }, DWLO_Button,
       DWFeature::DefaultButton | DWFeature::CancelButton | DWFeature::ClosesWindow, 10, 11, 0, 0, -1, -1},
      {"closing button", DWLO_VBox,
       [](clsDWLayoutObject& b) { return b.AddButton(1, "OK", 0, 0, false, false, true); }, DWLO_Button,
       DWFeature::ClosesWindow, 0, 0, 0, 0, -1, -1},
      {"small button", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddSmallButton(1, "+", 3, 4); },
       DWLO_SmallButton, 0, 3, 4, 0, 0, -1, -1},
      {"label", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddLabel(1, "x", 1, 2, 3, 4); }, DWLO_Label, 0, 1,
       2, 3, 4, -1, -1},
      {"edit", DWLO_VBox,
       [](clsDWLayoutObject& b) { return b.AddEdit(1, "x", 200, 0, true, true, true, true); }, DWLO_Edit,
       DWFeature::Password | DWFeature::ReadOnly | DWFeature::MultiLine | DWFeature::SelectAllOnEntry, 200, 0,
       0, 0, -1, -1},
      {"multi-line edit", DWLO_VBox,
       [](clsDWLayoutObject& b) { return b.AddEdit(1, "x", 0, 0, false, false, true, false); }, DWLO_Edit,
       DWFeature::MultiLine, 0, 0, 0, 0, -1, -1},
      {"unchecked check box", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddCheckBox(1, "c", 0, 0, false); },
       DWLO_CheckBox, 0, 0, 0, 0, 0, -1, -1},
      {"checked check box", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddCheckBox(1, "c", 0, 0, true); },
       DWLO_CheckBox, 0, 0, 0, 0, 0, 1, -1},
      {"combo box", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddComboBox(1, "t", 120, true, true); },
       DWLO_ComboBox, DWFeature::Editable | DWFeature::SortedCombo, 120, 0, 0, 0, -1, -1},
      {"list box", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddListBox(1, 150, 80, true, false); },
       DWLO_ListBox, DWFeature::MultipleSelection, 150, 80, 0, 0, -1, -1},
      {"progress bar", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddProgressBar(1, 150); },
       DWLO_ProgressBar, 0, 150, 0, 0, 0, -1, -1},
      {"picture", DWLO_VBox, [](clsDWLayoutObject& b) { return b.AddPicture(1, 3, 1, 2, 3, 4); }, DWLO_Picture,
       0, 1, 2, 3, 4, 3, -1},
      {"radio controller", DWLO_HBox, [](clsDWLayoutObject& b) { return b.AddRadioController(1); },
       DWLO_RadioController, 0, 0, 0, 0, 0, -1, -1},
      {"radio button", DWLO_HBox, [](clsDWLayoutObject& b) { return b.AddRadioButton(1, 77, "r", 40); },
       DWLO_RadioButton, 0, 40, 0, 0, 0, -1, 77},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh parent per row, with only its kind set, so each row expects exactly one child.
    clsDWLayoutObject parent;
    parent.udtType = c.parent;
    clsDWLayoutObject* child = c.add(parent);
    ASSERT_EQ(parent.ChildCount(), 1u);
    // The returned pointer must be the child held by the parent, not a separate copy, or later
    // edits through it would be lost.
    EXPECT_EQ(child, &parent.Child(0));
    EXPECT_EQ(child->GetType(), c.kind);
    EXPECT_EQ(child->GetID(), 1);
    EXPECT_EQ(child->intFeatures, c.features);
    EXPECT_EQ(child->intMinWidth, c.minWidth);
    EXPECT_EQ(child->intMinHeight, c.minHeight);
    EXPECT_EQ(child->intMaxWidth, c.maxWidth);
    EXPECT_EQ(child->intMaxHeight, c.maxHeight);
    EXPECT_EQ(child->GetValue(), c.value);
    EXPECT_EQ(child->GetAssociateID(), c.associate);
    // The four geometry fields are summed and expected to be zero, since no Add call sets position
    // or size.
    EXPECT_EQ(child->intLeft + child->intTop + child->intWidth + child->intHeight, 0);
    EXPECT_TRUE(child->bolEnabled);
  }
}

TEST(DWLayoutObject, AddOnTheWrongKindThrowsAndLeavesTheTreeUnchanged) {
  clsDWLayoutObject root;
  // MakeMeAVBox turns a bare object into a VBox. It uses the third argument as the minimum height,
  // 50 here.
  root.MakeMeAVBox(100, "root", 50, false);
  EXPECT_EQ(root.GetType(), DWLO_VBox);
  EXPECT_EQ(root.intMinHeight, 50);
  // A second conversion of an object that is already a VBox throws an int rather than resetting
  // it.
  EXPECT_THROW(root.MakeMeAVBox(100, "again"), int);

  clsDWLayoutObject* label = root.AddLabel(1, "text");
  // A try block is used instead of EXPECT_THROW so the thrown code can be checked; it must be -1.
  try {
    label->AddButton(2, "OK");
    FAIL() << "AddButton on a label must throw";
  } catch (int code) {
    EXPECT_EQ(code, -1);
  }
  // AddTab is refused on a VBox; pages can only be added to a tab control.
  EXPECT_THROW(root.AddTab(3, "page", true), int);
  clsDWLayoutObject* tabs = root.AddTabControl(4);
  // A tab control in turn refuses ordinary controls and accepts only tabs.
  EXPECT_THROW(tabs->AddButton(5, "OK"), int);
  EXPECT_NO_THROW(tabs->AddTab(6, "page", true));

  // The failed calls added nothing. The root holds only the label and the tab control, and the tab
  // control holds only the one page.
  EXPECT_EQ(root.ChildCount(), 2u);
  EXPECT_FALSE(label->HasChildren());
  EXPECT_EQ(tabs->ChildCount(), 1u);
}

// A dialog may keep the pointer an Add operation answers while it appends more
// children to the same box.
TEST(DWLayoutObject, PointersFromAddStayValidWhenMoreChildrenAreAdded) {
  clsDWLayoutObject root;
  root.MakeMeAVBox(100, "");
  std::vector<clsDWLayoutObject*> kept;
  // Two hundred edits are appended after earlier pointers were already taken, so the storage of
  // children must not move existing objects.
  for (long id = 1; id <= 200; ++id) kept.push_back(root.AddEdit(id, "e"));
  for (long id = 1; id <= 200; ++id) {
    clsDWLayoutObject* edit = kept[static_cast<std::size_t>(id - 1)];
    // Writes through each kept pointer before comparing it with the search result, so a pointer to
    // a moved object is exercised, not just compared.
    edit->SetHint("hint");
    bool found = false;
    EXPECT_EQ(root.FindControlWithID(id, found), edit);
    EXPECT_TRUE(found);
    EXPECT_EQ(edit->GetID(), id);
  }
}

// Worked cases: a combo with 3 items clamps 7 to 2, its last index, and with an empty list stores
// -1. With no list at all it keeps 7. A list box raises -3 and -1 to 0. A progress bar clamps to
// 0..100, so 250 becomes 100. A check box stores 1 for any positive value and 0 otherwise. A
// slider and a tab control keep the value as given.
TEST(DWLayoutObject, SetValueAdjustsByKind) {
  struct Case {
    enumDWLOType kind;
    int items;  // -1: no item list
    int value;
    int stored;
  };
  const Case cases[] = {
      {DWLO_ComboBox, 3, 7, 2},       {DWLO_ComboBox, -1, 7, 7},       {DWLO_ComboBox, 0, 7, -1},
      {DWLO_ComboBox, 3, 1, 1},       {DWLO_ListBox, 3, -3, 0},        {DWLO_ListBox, 0, -1, 0},
      {DWLO_RadioGroup, 2, 2, 1},     {DWLO_RadioController, 2, 0, 0}, {DWLO_ProgressBar, -1, 250, 100},
      {DWLO_ProgressBar, -1, -5, 0},  {DWLO_ProgressBar, -1, 42, 42},  {DWLO_CheckBox, -1, 5, 1},
      {DWLO_CheckBox, -1, -1, 0},     {DWLO_CheckBox, -1, 0, 0},       {DWLO_Slider, -1, -30, -30},
      {DWLO_TabControl, -1, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " items " << c.items << " value " << c.value);
    clsDWLayoutObject object;
    object.udtType = c.kind;
    // Assigning an empty list creates an item list that is present but empty, which is how the
    // rows tell 0 items apart from -1 (no list).
    if (c.items >= 0) {
      UniStringList none;
      object.AssignText(&none);
      for (int i = 0; i < c.items; ++i) object.AddItem("item");
    }
    object.SetValue(c.value);
    EXPECT_EQ(object.GetValue(), c.stored);
  }
}

TEST(DWLayoutObject, ItemsAreMadeOnFirstUseAndReadSafely) {
  clsDWLayoutObject combo;
  combo.udtType = DWLO_ComboBox;
  // An object starts without an item list, and GetItem on that null list answers an empty string
  // instead of failing.
  EXPECT_EQ(combo.pItems, nullptr);
  EXPECT_TRUE(combo.GetItem(0).IsEmpty());
  combo.AddItem("a");
  combo.AddItem("b");
  combo.AddItem("c");
  EXPECT_EQ(combo.GetItem(2), UniString("c"));
  // An index past the end also answers an empty string.
  EXPECT_TRUE(combo.GetItem(3).IsEmpty());

  UniStringList lines;
  lines.Add("x");
  lines.Add("y");
  // AssignText replaces the items rather than appending, so three items become two.
  combo.AssignText(&lines);
  ASSERT_NE(combo.pItems, nullptr);
  EXPECT_EQ(combo.pItems->Count(), 2u);
  EXPECT_EQ(combo.GetItem(1), UniString("y"));
  // Assigning the object's own list to itself leaves its two items in place.
  combo.AssignText(combo.pItems.get());
  EXPECT_EQ(combo.pItems->Count(), 2u);
  // A null argument empties the list but keeps it allocated.
  combo.AssignText(nullptr);
  ASSERT_NE(combo.pItems, nullptr);
  EXPECT_EQ(combo.pItems->Count(), 0u);

  EXPECT_FALSE(combo.HasContextualMenu());
  combo.pContextMenuItems = std::make_unique<UniStringList>();
  // An allocated but empty context menu list does not count; HasContextualMenu needs at least one
  // entry.
  EXPECT_FALSE(combo.HasContextualMenu());
  combo.pContextMenuItems->Add("Copy;1");
  EXPECT_TRUE(combo.HasContextualMenu());
}

TEST(DWLayoutObject, FindControlWithIDSearchesDescendantsDepthFirst) {
  clsDWLayoutObject root;
  root.MakeMeAVBox(7, "");
  bool found = true;
  // The search never matches the object it starts from, only its descendants, so the root's own ID
  // 7 is not found.
  EXPECT_EQ(root.FindControlWithID(7, found), nullptr);
  EXPECT_FALSE(found);

  clsDWLayoutObject* box = root.AddHBox(5, "");
  clsDWLayoutObject* inner = box->AddButton(9, "inner");
  // Later siblings reuse IDs already in the tree, to show which match wins.
  clsDWLayoutObject* later = root.AddButton(9, "later");
  clsDWLayoutObject* rootTwin = root.AddLabel(7, "twin");
  // The child is compared before its own children, and children before later
  // siblings.
  EXPECT_EQ(root.FindControlWithID(5, found), box);
  // ID 9 resolves to the button nested in the HBox, not the later root-level button with the same
  // ID.
  EXPECT_EQ(root.FindControlWithID(9, found), inner);
  EXPECT_TRUE(found);
  // ID 7 finds the label, since the root itself is skipped.
  EXPECT_EQ(root.FindControlWithID(7, found), rootTwin);
  // Confirms the two ID-9 buttons are distinct objects, so the check above really tells them
  // apart.
  EXPECT_NE(later, inner);
  EXPECT_EQ(root.FindControlWithID(12345, found), nullptr);
  EXPECT_FALSE(found);

  clsDWLayout layout;
  // After SetLayout, the layout's own search reaches the same structure. The label "inner" shows
  // the nested match still wins.
  layout.SetLayout(root);
  EXPECT_NE(layout.FindControlWithID(9, found), nullptr);
  EXPECT_TRUE(found);
  EXPECT_EQ(layout.FindControlWithID(9, found)->GetLabel(), UniString("inner"));
}

TEST(DWLayoutObject, EqualityComparesIdsOnly) {
  clsDWLayoutObject a;
  a.udtType = DWLO_Fill;
  a.lngID = 3;
  clsDWLayoutObject b;
  b.udtType = DWLO_Button;
  b.lngID = 3;
  b.ustrCaption = "other";
  // Kind and caption differ, yet the objects compare equal because only lngID is compared.
  EXPECT_TRUE(a == b);
  b.lngID = 4;
  EXPECT_FALSE(a == b);
}

TEST(DWLayoutObject, CopiesAreDeepButShareTheNativeControl) {
  // Serves only as an address to compare; the copy must hold the same native control pointer.
  int nativeTag = 0;
  clsDWLayoutObject root;
  root.MakeMeAVBox(100, "root");
  clsDWLayoutObject* list = root.AddListBox(1, 100, 50);
  list->AddItem("one");
  list->pContextMenuItems = std::make_unique<UniStringList>();
  list->pContextMenuItems->Add("Copy");
  list->pNativeControl = &nativeTag;
  list->SetHint("hint");
  root.AddHBox(2, "")->AddButton(3, "OK");

  // Copy construction duplicates the whole tree.
  clsDWLayoutObject copy(root);
  bool found = false;
  clsDWLayoutObject* copiedList = copy.FindControlWithID(1, found);
  ASSERT_TRUE(found);
  EXPECT_NE(copiedList, list);
  // The native control pointer is shared between original and copy, while the item list below is a
  // separate allocation.
  EXPECT_EQ(copiedList->pNativeControl, &nativeTag);
  EXPECT_EQ(copiedList->ustrHint, UniString("hint"));
  ASSERT_NE(copiedList->pItems, nullptr);
  EXPECT_NE(copiedList->pItems.get(), list->pItems.get());
  copiedList->AddItem("two");
  copiedList->pContextMenuItems->Add("Paste");
  // Adding an item and a menu entry to the copy left the original's lists at one entry each.
  EXPECT_EQ(list->pItems->Count(), 1u);
  EXPECT_EQ(list->pContextMenuItems->Count(), 1u);
  copy.FindControlWithID(2, found)->AddButton(4, "more");
  // A button added to the copied HBox does not appear under the original HBox, so children are
  // copied too.
  EXPECT_EQ(root.Child(1).ChildCount(), 1u);

  clsDWLayoutObject assigned;
  // Assignment copies the copy's later changes: the extra button and the second item.
  assigned = copy;
  EXPECT_EQ(assigned.FindControlWithID(4, found)->GetLabel(), UniString("more"));
  EXPECT_EQ(assigned.FindControlWithID(1, found)->pItems->Count(), 2u);

  clsDWLayoutObject& self = assigned;
  // Self-assignment through a reference must keep both children and their items intact.
  assigned = self;
  EXPECT_EQ(assigned.ChildCount(), 2u);
  EXPECT_EQ(assigned.FindControlWithID(1, found)->pItems->Count(), 2u);

  // Assigning one of its own descendants to a tree leaves that subtree in its place.
  assigned = assigned.Child(1);
  // After the subtree assignment, the object is the HBox with ID 2, holding buttons 3 and 4.
  EXPECT_EQ(assigned.GetID(), 2);
  ASSERT_EQ(assigned.ChildCount(), 2u);
  EXPECT_EQ(assigned.Child(1).GetLabel(), UniString("more"));
}

TEST(DWLayout, CopyAndFlags) {
  clsDWLayout layout;
  // A default layout is not resizable in either direction.
  EXPECT_FALSE(layout.IsResizable());
  layout.udtRoot.MakeMeAVBox(100, "");
  layout.udtRoot.AddLabel(1, "a");
  layout.SetTitle("Title");
  // Only vertical resizing is turned on, and IsResizable then answers true.
  layout.SetResizable(false, true);
  layout.SetLiveResize(true);
  EXPECT_TRUE(layout.IsResizable());

  clsDWLayout copy;
  // Assignment copies the title, the three flags and the root tree.
  copy = layout;
  EXPECT_EQ(copy.ustrTitle, UniString("Title"));
  EXPECT_FALSE(copy.bolResizableH);
  EXPECT_TRUE(copy.bolResizableV);
  EXPECT_TRUE(copy.bolLiveResize);
  bool found = false;
  clsDWLayoutObject* label = copy.FindControlWithID(1, found);
  ASSERT_TRUE(found);
  label->SetLabel("changed");
  // Relabelling the control in the copy leaves the original's label as "a", so the tree is not
  // shared.
  EXPECT_EQ(layout.udtRoot.Child(0).GetLabel(), UniString("a"));
}

}  // namespace
