// List boxes: the row model over the item list, sorting by UTF-16 unit order, the
// operations and the two list-box events.
#include <gtest/gtest.h>

#include "tests/dynwin/WindowTestUtil.h"

namespace {

// Fixture with five controls: 300 holds items "i0" to "i5" in order, 301 is sorted with items
// stored as b, B, a, 302 and 304 start with no item list, and 303 is an edit, so list-box calls on
// it fail.
class ListBox : public WindowTest {
 protected:
  // In 301 rows sort by UTF-16 unit while items keep their insertion positions: 'B' (0x42) < 'a'
  // (0x61) < 'b' (0x62), so row 0 is item 1, row 1 is item 2 and row 2 is item 0.
  ListBox() {
    clsDWLayoutObject* plain = root().AddListBox(300, 0, 0, true);
    for (const char* item : {"i0", "i1", "i2", "i3", "i4", "i5"}) plain->AddItem(UniString(item));
    clsDWLayoutObject* sorted = root().AddListBox(301, 0, 0, true, true);
    for (const char* item : {"b", "B", "a"}) sorted->AddItem(UniString(item));
    root().AddListBox(302);  // no item list, single selection
    root().AddListBox(304, 0, 0, false, true);  // sorted, no item list
    root().AddEdit(303, UniString());
  }

  // Builds a list holding the given texts in the given order.
  UniStringList Lines(std::initializer_list<const char*> texts) {
    UniStringList lines;
    for (const char* text : texts) lines.Add(UniString(text));
    return lines;
  }
};

TEST_F(ListBox, SortedListShowsUnitOrderWhilePositionsStayItemPositions) {
  XDWMemWindow& user = Show();
  EXPECT_EQ(Texts(Native(301).vecItems), (std::vector<std::string>{"B", "a", "b"}));
  // Item-text queries take item positions, not rows, so position 0 is "b" although it shows on the
  // last row, and position 3 is past the end and gives an empty string.
  EXPECT_EQ(Utf8(window.GetListBoxItemText(301, 0)), "b");
  EXPECT_EQ(Utf8(window.GetListBoxItemText(301, 2)), "a");
  EXPECT_EQ(Utf8(window.GetListBoxItemText(301, 3)), "");

  // Row 0 shows "B", so the change event and the selection query both report item 1.
  ASSERT_TRUE(user.SelectRows(301, {0}));
  EXPECT_EQ(events.log, (std::vector<std::string>{"ListBoxChange 301 1"}));
  EXPECT_EQ(window.GetListBoxSelection(301, -1), 1);
  EXPECT_EQ(Utf8(window.GetListBoxSelectedItemText(301)), "B");

  // Unit order, not collation: upper case before lower case, a prefix first, and
  // a letter beyond ASCII after every ASCII one. A new item keeps the selection
  // on the item that had it.
  UniStringList more = Lines({"ab", "Z"});
  // U+00E9 is above every ASCII unit, so it sorts after all the ASCII texts.
  more.Add(U(u"\u00e9"));
  window.AddListBoxItems(301, &more);
  std::vector<UniString> rows = Native(301).vecItems;
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(Units(rows.back()), u"\u00e9");
  rows.pop_back();
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"B", "Z", "a", "ab", "b"}));
  EXPECT_EQ(Native(301).vecSelectedRows, (std::vector<int>{0}));
  // Six items were already stored, so "A" gets item position 6; at 0x41 it sorts before "B" and
  // pushes the selected "B" from row 0 to row 1, while the selection query still answers item 1.
  EXPECT_EQ(window.AddListBoxItem(301, UniString("A")), 6);
  EXPECT_EQ(Utf8(Native(301).vecItems[0]), "A");
  EXPECT_EQ(window.GetListBoxSelection(301, -1), 1);
  EXPECT_EQ(Native(301).vecSelectedRows, (std::vector<int>{1}));
}

TEST_F(ListBox, ASortedListWithoutItemsIsBuiltEmptyAndFilledLater) {
  Show();
  // The list built from the layout has no rows until items are added; the added ones are then
  // sorted like any others.
  EXPECT_TRUE(Native(304).vecItems.empty());
  UniStringList lines = Lines({"b", "a"});
  window.AddListBoxItems(304, &lines);
  EXPECT_EQ(Texts(Native(304).vecItems), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ListBox, SelectionWalkAndSelectionQueries) {
  XDWMemWindow& user = Show();
  EXPECT_EQ(window.GetListBoxSelection(300, -1), -1);
  ASSERT_TRUE(user.SelectRows(300, {2, 5}));
  EXPECT_EQ(events.log.back(), "ListBoxChange 300 2 several");
  struct Case {
    int after, answer;
  };
  // The walk goes from one selected item to the next selected one: -1 starts it, the last selected
  // item ends it with -1, and 3, which is not selected, also gives -1.
  for (const Case& c : {Case{-1, 2}, Case{2, 5}, Case{5, -1}, Case{3, -1}}) {
    EXPECT_EQ(window.GetListBoxSelection(300, c.after), c.answer) << c.after;
  }
  EXPECT_EQ(window.GetListBoxItemCount(300, false), 6);
  EXPECT_EQ(window.GetListBoxItemCount(300, true), 2);
  // The control value of a multi-selection list is its first selected item.
  EXPECT_EQ(window.GetControlValue(300), 2);

  UniStringList lines = Lines({"stale"});
  // The list passed in is replaced rather than appended to, so "stale" is gone and six lines
  // remain.
  EXPECT_EQ(window.GetListBoxItems(300, &lines, false), 6);
  EXPECT_EQ(lines.Count(), 6u);
  EXPECT_EQ(window.GetListBoxItems(300, &lines, true), 0);
  EXPECT_EQ(Items(&lines), (std::vector<std::string>{"i2", "i5"}));
  EXPECT_EQ(window.GetListBoxItems(300, nullptr, true), 0);
  // Asking an edit for its items returns 0 and leaves the list passed in empty.
  EXPECT_EQ(window.GetListBoxItems(303, &lines, false), 0);
  EXPECT_EQ(lines.Count(), 0u);
}

TEST_F(ListBox, RemovingRebuildsTheRowsAndClearsTheSelectionSilently) {
  XDWMemWindow& user = Show();
  ASSERT_TRUE(user.SelectRows(300, {1, 3, 4}));
  events.log.clear();
  // With true, every selected item goes: items 1, 3 and 4 (i1, i3, i4) leave i0, i2 and i5; the
  // rows are rebuilt and no change event is raised.
  window.RemoveListBoxSelectedItem(300, true);
  EXPECT_EQ(Items(Obj(300).pItems.get()), (std::vector<std::string>{"i0", "i2", "i5"}));
  EXPECT_EQ(Texts(Native(300).vecItems), (std::vector<std::string>{"i0", "i2", "i5"}));
  EXPECT_TRUE(Native(300).vecSelectedRows.empty());
  EXPECT_TRUE(events.log.empty());

  ASSERT_TRUE(user.SelectRows(300, {1, 2}));
  // Rows 1 and 2 show i2 and i5; only i2 is removed.
  window.RemoveListBoxSelectedItem(300, false);  // the first selected only
  EXPECT_EQ(Items(Obj(300).pItems.get()), (std::vector<std::string>{"i0", "i5"}));

  window.RemoveListBoxItem(300, 2);  // index equal to the count: nothing
  EXPECT_EQ(Obj(300).pItems->Count(), 2u);
  ASSERT_TRUE(user.SelectRows(300, {1}));
  events.log.clear();
  // Row 1 (i5) was selected and survives, yet removing another item still rebuilds the rows and
  // drops the selection without an event.
  window.RemoveListBoxItem(300, 0);
  EXPECT_EQ(Texts(Native(300).vecItems), (std::vector<std::string>{"i5"}));
  EXPECT_TRUE(Native(300).vecSelectedRows.empty());
  EXPECT_TRUE(events.log.empty());

  // In a sorted list the rows shown are removed, wherever their items stand.
  ASSERT_TRUE(user.SelectRows(301, {0, 1}));  // B and a: items 1 and 2
  // Row positions are mapped to item positions before removal, so stored items 1 and 2 go and only
  // "b" remains.
  window.RemoveListBoxSelectedItem(301, true);
  EXPECT_EQ(Items(Obj(301).pItems.get()), (std::vector<std::string>{"b"}));

  // Clearing keeps an item list, so the next added item gets position 0.
  window.ClearListBox(301);
  ASSERT_NE(Obj(301).pItems, nullptr);
  EXPECT_TRUE(Native(301).vecItems.empty());
  EXPECT_EQ(window.AddListBoxItem(301, UniString("new")), 0);
}

TEST_F(ListBox, AddingMakesTheItemListAndFailingRowsLeaveItAsItWas) {
  Show();
  EXPECT_EQ(Obj(302).pItems, nullptr);
  // The first added item creates the item list and is placed at position 0.
  EXPECT_EQ(window.AddListBoxItem(302, UniString("first")), 0);
  EXPECT_EQ(Texts(Native(302).vecItems), (std::vector<std::string>{"first"}));

  // From here the back end fails row writes for 302: the single add returns -1, and the batch adds
  // nothing to either the items or the rows.
  backEnd.Failures().setFailWrite.insert(302);
  EXPECT_EQ(window.AddListBoxItem(302, UniString("second")), -1);
  UniStringList more = Lines({"third", "fourth"});
  window.AddListBoxItems(302, &more);
  EXPECT_EQ(Items(Obj(302).pItems.get()), (std::vector<std::string>{"first"}));
  EXPECT_EQ(Texts(Native(302).vecItems), (std::vector<std::string>{"first"}));

  EXPECT_EQ(window.AddListBoxItem(303, UniString("not a list")), -1);
  EXPECT_EQ(window.AddListBoxItem(999, UniString("nothing")), -1);
}

TEST_F(ListBox, UpdatingTheSelectedItemResortsAndKeepsTheSelection) {
  XDWMemWindow& user = Show();
  ASSERT_TRUE(user.SelectRows(301, {2}));  // "b", item 0
  // Row 2 is item 0; its text is changed in place, so the items become A, B, a, the rows are
  // sorted again, and the selection follows "A" to row 0.
  window.UpdateListBoxSelectedItemText(301, UniString("A"));
  EXPECT_EQ(Items(Obj(301).pItems.get()), (std::vector<std::string>{"A", "B", "a"}));
  EXPECT_EQ(Texts(Native(301).vecItems), (std::vector<std::string>{"A", "B", "a"}));
  EXPECT_EQ(Native(301).vecSelectedRows, (std::vector<int>{0}));
  EXPECT_EQ(window.GetListBoxSelection(301, -1), 0);

  // With nothing selected in 300, the update changes no item.
  window.UpdateListBoxSelectedItemText(300, UniString("nothing selected"));
  EXPECT_EQ(Utf8(Obj(300).pItems->At(0)), "i0");
}

TEST_F(ListBox, DoubleClickReportsTheItemAndWhetherSeveralAreSelected) {
  XDWMemWindow& user = Show();
  // A double click first selects the row, raising the change event, and then reports the double
  // click with its item position.
  ASSERT_TRUE(user.DoubleClickRow(300, 3));
  EXPECT_EQ(events.log, (std::vector<std::string>{"ListBoxChange 300 3", "ListBoxDoubleClick 300 3"}));

  events.log.clear();
  ASSERT_TRUE(user.DoubleClickRow(301, 0));  // "B", item 1
  // Row -1 is a click on no row: no change event is raised and the double click reports -1.
  ASSERT_TRUE(user.DoubleClickRow(301, -1));
  EXPECT_EQ(events.log, (std::vector<std::string>{"ListBoxChange 301 1", "ListBoxDoubleClick 301 1",
                                                  "ListBoxDoubleClick 301 -1"}));

  events.log.clear();
  ASSERT_TRUE(user.SelectRows(300, {3, 4}));
  // Called directly while rows 3 and 4 are selected, the double click adds "several" to the event.
  window.ListBoxDoubleClick(300, 4);
  EXPECT_EQ(events.log.back(), "ListBoxDoubleClick 300 4 several");
}

TEST_F(ListBox, WithoutAnEventsObjectNothingIsRaisedAndTheRowsStillFollow) {
  XDWMemWindow& user = Show();
  // With no events object, nothing reaches the log, but rows still follow selection and adds, so
  // 300 reaches seven rows.
  window.SetEventsObject(nullptr);
  ASSERT_TRUE(user.SelectRows(300, {0}));
  ASSERT_TRUE(user.DoubleClickRow(300, 1));
  EXPECT_EQ(window.AddListBoxItem(300, UniString("i6")), 6);
  EXPECT_EQ(Native(300).vecItems.size(), 7u);
  EXPECT_TRUE(events.log.empty());
}

}  // namespace
