// The menu model: item syntax, submenus, look-ups and release.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "dynwin/DWMenu.h"

namespace {

// Windows are only compared by address here.
char m_achWindows[2];
// Two addresses one byte apart give two distinct window keys that are never dereferenced.
clsDynamicWindow* const kWindowA = reinterpret_cast<clsDynamicWindow*>(&m_achWindows[0]);
clsDynamicWindow* const kWindowB = reinterpret_cast<clsDynamicWindow*>(&m_achWindows[1]);

// Builds a list holding the given texts in the given order.
UniStringList Strings(std::initializer_list<const char*> texts) {
  UniStringList list;
  for (const char* text : texts) list.Add(text);
  return list;
}

class DWMenuTest : public testing::Test {
 protected:
  // Releasing both windows' menus must leave the main menu with no submenus and the first native
  // ID free, so any test that takes native IDs directly must dispose of them itself.
  ~DWMenuTest() override {
    ClearDWMenu(kWindowA);
    ClearDWMenu(kWindowB);
    EXPECT_TRUE(m_udtMainDWMenu.vecSubMenus.empty());
    EXPECT_FALSE(DWNativeMenuIDInUse(kDWFirstMenuID));
  }

  // A top-level menu of window A for the layout id, filled from the strings.
  clsDWMenu& Menu(long layoutID, std::initializer_list<const char*> texts, bool parse) {
    // NewSubMenu reports success through this flag as well as through its returned pointer.
    bool ok = false;
    clsDWMenu* menu = m_udtMainDWMenu.NewSubMenu(layoutID, "caption", kWindowA, &ok);
    EXPECT_TRUE(ok);
    UniStringList strings = Strings(texts);
    menu->AddMenuItems(&strings, parse);
    return *menu;
  }

  // The index is a 1-based native entry position, counting submenu entries and separators, so the
  // item found and the native entry at that position must both carry the text.
  static void ExpectItem(clsDWMenu& menu, int index, const char* text, const char* value) {
    bool found = false;
    stcDWMenuItem* item = menu.FindMenuItem(index, &found);
    ASSERT_TRUE(found) << "index " << index;
    EXPECT_EQ(item->ustrText, UniString(text));
    EXPECT_EQ(item->ustrValue, UniString(value));
    const stcDWNativeMenuEntry& entry = menu.pNativeMenu->Entry(static_cast<unsigned int>(index));
    EXPECT_FALSE(entry.bolSeparator);
    EXPECT_EQ(entry.ustrText, UniString(text));
  }
};

TEST_F(DWMenuTest, SubmenusValuesSeparatorsAndBlankItems) {
  // "a>E" lands in submenu "A", so captions match regardless of case; " " stays as an item with a
  // single-space text, while "  " adds nothing.
  clsDWMenu& menu = Menu(7, {"A>B;1", "A>C;2", "-", " ", "D", "  ", "a>E"}, true);
  EXPECT_EQ(menu.intNativeID, kDWFirstMenuID);

  ASSERT_EQ(menu.vecSubMenus.size(), 1u);
  clsDWMenu& sub = menu.vecSubMenus[0];
  EXPECT_EQ(sub.ustrCaption, UniString("A"));
  // Only the top-level menu carries a layout ID and a window.
  EXPECT_EQ(sub.lngLayoutID, 0);
  EXPECT_EQ(sub.pWindow, nullptr);
  EXPECT_EQ(sub.intNativeID, kDWFirstMenuID + 1);  // the first free ID from its parent's
  ExpectItem(sub, 1, "B", "1");
  ExpectItem(sub, 2, "C", "2");
  ExpectItem(sub, 3, "E", "");
  EXPECT_EQ(sub.vecItems.size(), 3u);

  // The top menu: the entry that opens A, a separator, a blank item and D.
  XDWNativeMenu& native = *menu.pNativeMenu;
  ASSERT_EQ(native.Count(), 4u);
  EXPECT_EQ(native.Entry(1).ustrText, UniString("A"));
  EXPECT_EQ(native.Entry(1).pSubMenu, sub.pNativeMenu);
  EXPECT_TRUE(native.Entry(2).bolSeparator);
  ASSERT_EQ(menu.vecItems.size(), 2u);
  ExpectItem(menu, 3, " ", "");
  ExpectItem(menu, 4, "D", "");
  bool found = true;
  // Entry 2 is a separator, so no item is found there and the flag is reset to false.
  EXPECT_EQ(menu.FindMenuItem(2, &found), nullptr);
  EXPECT_FALSE(found);
}

TEST_F(DWMenuTest, ItemStringsOneByOne) {
  struct Case {
    const char* string;
    bool parse;
    const char* submenu;  // where the item lands; "" for the top menu
    const char* text;     // nullptr: nothing is added
    const char* value;
  };
  // A '>' inside angle brackets is not a marker: "x<a>b>y" opens submenu "x<a>b", and "x<a>b"
  // stays one item. Blank text after parsing adds no item, "Sub>" only makes the submenu, and
  // without parsing the string is only trimmed.
  const Case cases[] = {
      {"x<a>b>y", true, "x<a>b", "y", ""},
      {"x<a>b", true, "", "x<a>b", ""},
      {"N;", true, "", "N", ""},
      {";value", true, "", nullptr, ""},
      {"  Name ; Value  ", true, "", "Name", "Value"},
      {"Sub>", true, "Sub", nullptr, ""},
      {"a>>b", true, "a", "b", ""},
      {"A>B;1", false, "", "A>B;1", ""},
      {" x ", false, "", "x", ""},
      {"", true, "", nullptr, ""},
  };
  // Each case gets a new layout ID, so every case builds its own top-level menu.
  long layoutID = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.string << "' parse " << c.parse);
    clsDWMenu& menu = Menu(layoutID++, {c.string}, c.parse);
    clsDWMenu* target = &menu;
    if (*c.submenu) {
      ASSERT_EQ(menu.vecSubMenus.size(), 1u);
      EXPECT_EQ(menu.vecSubMenus[0].ustrCaption, UniString(c.submenu));
      target = &menu.vecSubMenus[0];
    } else {
      EXPECT_TRUE(menu.vecSubMenus.empty());
    }
    if (c.text) {
      ASSERT_EQ(target->vecItems.size(), 1u);
      ExpectItem(*target, 1, c.text, c.value);
    } else {
      EXPECT_TRUE(target->vecItems.empty());
      EXPECT_EQ(target->pNativeMenu->Count(), 0u);
    }
  }
}

// The result is the 1-based position of the first '>' outside angle brackets, or 0 if there is
// none. Brackets nest: in "<<a>>b>c" the bracket opened at 1 closes at 5, so the marker is at 7.
TEST(DWMenuMarker, FindSubMenuMarker) {
  struct Case {
    const char* text;
    int position;
  };
  const Case cases[] = {
      {"", 0},      {"abc", 0},      {"a>b", 2},   {">", 1},        {"a>b>c", 2},
      {"x<a>b>y", 6}, {"x<a>b", 0}, {"<a>", 0},   {"<<a>>b>c", 7}, {"a>b<c", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clsDWMenu::FindSubMenuMarker(c.text), c.position) << c.text;
  }
}

TEST_F(DWMenuTest, WindowsAreKeptApartAndReleasedAlone) {
  bool ok = false;
  m_udtMainDWMenu.NewSubMenu(5, "combo", kWindowA, &ok);
  ASSERT_TRUE(ok);
  // The same layout ID under another window makes a separate menu with its own native ID.
  clsDWMenu* second = m_udtMainDWMenu.NewSubMenu(5, "combo", kWindowB, &ok);
  ASSERT_TRUE(ok);
  UniStringList strings = Strings({"S>T>item"});
  second->AddMenuItems(&strings, true);

  bool found = false;
  clsDWMenu* a = m_udtMainDWMenu.FindMenu(5L, kWindowA, &found);
  ASSERT_TRUE(found);
  clsDWMenu* b = m_udtMainDWMenu.FindMenu(5L, kWindowB, &found);
  ASSERT_TRUE(found);
  EXPECT_NE(a->intNativeID, b->intNativeID);
  EXPECT_EQ(m_udtMainDWMenu.FindMenu(6L, kWindowA, &found), nullptr);
  EXPECT_FALSE(found);

  const int nativeA = a->intNativeID;
  const int nativeT = b->vecSubMenus[0].vecSubMenus[0].intNativeID;
  // Clearing window A frees only A's IDs; the ID of B's nested submenu T stays in use.
  ClearDWMenu(kWindowA);
  EXPECT_FALSE(DWNativeMenuIDInUse(nativeA));
  EXPECT_TRUE(DWNativeMenuIDInUse(nativeT));
  ASSERT_EQ(m_udtMainDWMenu.vecSubMenus.size(), 1u);
  EXPECT_EQ(m_udtMainDWMenu.FindMenu(5L, kWindowB, &found)->pWindow, kWindowB);

  // A freed ID is given out again.
  clsDWMenu* again = m_udtMainDWMenu.NewSubMenu(9, "again", kWindowA, &ok);
  EXPECT_EQ(again->intNativeID, nativeA);

  // Clearing B frees T; the one menu left is the "again" menu of window A, which the fixture
  // releases.
  ClearDWMenu(kWindowB);
  EXPECT_FALSE(DWNativeMenuIDInUse(nativeT));
  EXPECT_EQ(m_udtMainDWMenu.vecSubMenus.size(), 1u);
}

TEST_F(DWMenuTest, LookupsByNativeIDAndNativeMenuSearchDepthFirst) {
  Menu(1, {"S1>S11>deep;v", "S2>x"}, true);
  Menu(2, {"plain"}, true);
  bool found = false;
  clsDWMenu& first = *m_udtMainDWMenu.FindMenu(1L, kWindowA, &found);
  ASSERT_TRUE(found);
  clsDWMenu& s11 = first.vecSubMenus[0].vecSubMenus[0];

  // The look-ups by native ID and by native menu pointer both reach a submenu two levels down; an
  // unused ID and a null pointer find nothing.
  EXPECT_EQ(m_udtMainDWMenu.FindMenu(s11.intNativeID, &found), &s11);
  EXPECT_TRUE(found);
  EXPECT_EQ(m_udtMainDWMenu.FindMenu(s11.pNativeMenu, &found), &s11);
  EXPECT_EQ(m_udtMainDWMenu.FindMenu(first.vecSubMenus[1].pNativeMenu, &found), &first.vecSubMenus[1]);
  EXPECT_EQ(m_udtMainDWMenu.FindMenu(kDWLastMenuID, &found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(m_udtMainDWMenu.FindMenu(static_cast<const XDWNativeMenu*>(nullptr), &found), nullptr);
  EXPECT_FALSE(found);
  ExpectItem(s11, 1, "deep", "v");

  // A menu that is not in the tree takes no items; a null list adds nothing.
  clsDWMenu detached;
  UniStringList strings = Strings({"item"});
  // The detached menu is not in the tree and so takes no items.
  detached.AddMenuItems(&strings, true);
  EXPECT_TRUE(detached.vecItems.empty());
  first.AddMenuItems(nullptr, true);
  // The count stays at the two entries that open S1 and S2.
  EXPECT_EQ(first.pNativeMenu->Count(), 2u);
}

TEST_F(DWMenuTest, WhenNoIDIsFreeSubmenusFallBackToTheirParent) {
  // Every ID but the last is taken.
  for (int id = kDWFirstMenuID; id < kDWLastMenuID; ++id) ASSERT_NE(DWCreateNativeMenu(id), nullptr);
  // Every ID from the first to the one before the last is taken directly, and a second request for
  // a taken ID returns null.
  EXPECT_EQ(DWCreateNativeMenu(kDWFirstMenuID), nullptr);  // an ID is given out once
  bool ok = false;
  // Only the last ID is left, so this menu takes it and the next request fails with a null pointer
  // and a false flag.
  clsDWMenu* last = m_udtMainDWMenu.NewSubMenu(1, "", kWindowA, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(last->intNativeID, kDWLastMenuID);
  EXPECT_EQ(m_udtMainDWMenu.NewSubMenu(2, "", kWindowB, &ok), nullptr);
  EXPECT_FALSE(ok);

  // The submenu "S" cannot be made above the last ID: its item goes into the menu.
  UniStringList strings = Strings({"S>item;1"});
  // A submenu looks only above its parent's ID, and there is none above the last, so "item" goes
  // into the menu itself.
  last->AddMenuItems(&strings, true);
  EXPECT_TRUE(last->vecSubMenus.empty());
  ExpectItem(*last, 1, "item", "1");
  EXPECT_EQ(last->pNativeMenu->Count(), 1u);

  // Frees the IDs taken above so that the fixture's release checks hold.
  for (int id = kDWFirstMenuID; id < kDWLastMenuID; ++id) DWDisposeNativeMenu(id);
}

// Disposing of a native menu leaves no pointer to it behind, whichever of a
// parent and its submenu goes first.
TEST_F(DWMenuTest, DisposedNativeMenusLeaveNoDanglingLinks) {
  clsDWMenu& menu = Menu(3, {"S>T>x"}, true);
  ASSERT_EQ(menu.vecSubMenus.size(), 1u);
  clsDWMenu& s = menu.vecSubMenus[0];
  XDWNativeMenu* t = s.vecSubMenus[0].pNativeMenu;
  EXPECT_EQ(t->GetParent(), s.pNativeMenu);
  // Clearing the submenu drops its native menu, its ID and its own submenus, and clears the link
  // from the parent's entry 1.
  ClearDWMenu(s);
  EXPECT_EQ(s.pNativeMenu, nullptr);
  EXPECT_EQ(s.intNativeID, 0);
  EXPECT_TRUE(s.vecSubMenus.empty());
  EXPECT_EQ(menu.pNativeMenu->Entry(1).pSubMenu, nullptr);

  // Native menus made directly: disposing of the parent first clears the child's parent link, and
  // disposing of the child then removes it from the ID look-up.
  XDWNativeMenu* parent = DWCreateNativeMenu(kDWLastMenuID - 1);
  XDWNativeMenu* child = DWCreateNativeMenu(kDWLastMenuID);
  parent->SetSubMenu(parent->AppendItem("child"), child);
  DWDisposeNativeMenu(kDWLastMenuID - 1);
  EXPECT_EQ(child->GetParent(), nullptr);
  DWDisposeNativeMenu(kDWLastMenuID);
  EXPECT_EQ(DWGetNativeMenu(kDWLastMenuID), nullptr);
}

}  // namespace
