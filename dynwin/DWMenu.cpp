// Menus of dynamic windows: native menus and the menu list, the menu tree, the
// item syntax and the look-ups.
#include "dynwin/DWMenu.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>

// Never destroyed: windows that outlive this file's static objects (the progress
// window is a global of its own) still release their menus here when they go.
clsDWMenu& m_udtMainDWMenu = *new clsDWMenu();

// --- Native menus and the menu list ---------------------------------------------------

unsigned int XDWNativeMenu::AppendItem(const UniString& text, int command) {
  stcDWNativeMenuEntry entry;
  entry.ustrText = text;
  entry.intCommand = command;
  m_vecEntries.push_back(entry);
  // Count() after the push is the new entry's 1-based position, the form SetSubMenu takes;
  // AddItemSubMenu passes it straight back.
  return Count();
}

unsigned int XDWNativeMenu::AppendSeparator() {
  stcDWNativeMenuEntry entry;
  entry.bolSeparator = true;
  m_vecEntries.push_back(entry);
  return Count();
}

bool XDWNativeMenu::SetSubMenu(unsigned int position, XDWNativeMenu* subMenu) {
  // Positions are 1-based: with 4 entries, 1 to 4 are accepted, while 0 or 5 answer false and
  // change nothing.
  if (position < 1 || position > Count()) return false;
  stcDWNativeMenuEntry& entry = m_vecEntries[position - 1];
  // The replaced submenu loses its parent link only if that link still points here, so a menu
  // linked elsewhere keeps its other parent.
  if (entry.pSubMenu && entry.pSubMenu->m_pParent == this) entry.pSubMenu->m_pParent = nullptr;
  entry.pSubMenu = subMenu;
  // Passing null only unlinks the entry, as AddItemSubMenu does when it rolls back.
  if (subMenu) subMenu->m_pParent = this;
  return true;
}

void XDWNativeMenu::DetachSubMenu(const XDWNativeMenu* subMenu) {
  for (stcDWNativeMenuEntry& entry : m_vecEntries) {
    // Every entry opening the menu is cleared, in case it is linked at more than one position.
    if (entry.pSubMenu == subMenu) entry.pSubMenu = nullptr;
  }
}

void XDWNativeMenu::DetachFromSubMenus() {
  for (stcDWNativeMenuEntry& entry : m_vecEntries) {
    if (entry.pSubMenu && entry.pSubMenu->m_pParent == this) entry.pSubMenu->m_pParent = nullptr;
  }
}

namespace {

std::map<int, std::unique_ptr<XDWNativeMenu>>& MenuList() {
  // A function-local static is made on first use, so look-ups work whatever the order of static
  // initialisation; std::map keeps the ids sorted.
  static std::map<int, std::unique_ptr<XDWNativeMenu>> list;
  return list;
}

// The first ID from `from` up to kDWLastMenuID that no menu uses; 0 when none.
// The list is ordered by ID, so the first gap after `from` is the answer.
int FirstFreeMenuID(int from) {
  int id = from < 1 ? 1 : from;
  const auto& list = MenuList();
  // Walks consecutive used ids: with 1, 2 and 4 taken and `from` 1, the loop passes 1 and 2 and
  // stops at 3, the answer.
  for (auto it = list.lower_bound(id); it != list.end() && it->first == id; ++it) ++id;
  return id <= kDWLastMenuID ? id : 0;
}

// ASCII upper-case comparison of two captions.
bool SameName(const UniString& a, const UniString& b) { return a.UpperCase() == b.UpperCase(); }

}  // namespace

XDWNativeMenu* DWCreateNativeMenu(int id) {
  // Id 0 stands for no menu, the value FirstFreeMenuID answers when none is free and ClearDWMenu
  // tests for, so it is never created.
  if (id == 0 || DWNativeMenuIDInUse(id)) return nullptr;
  try {
    auto menu = std::make_unique<XDWNativeMenu>(id);
    XDWNativeMenu* result = menu.get();
    // The map takes ownership; the pointer handed back stays valid until DWDisposeNativeMenu
    // removes the id.
    MenuList().emplace(id, std::move(menu));
    return result;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

XDWNativeMenu* DWGetNativeMenu(int id) {
  auto it = MenuList().find(id);
  return it == MenuList().end() ? nullptr : it->second.get();
}

bool DWNativeMenuIDInUse(int id) { return MenuList().count(id) > 0; }

void DWDisposeNativeMenu(int id) {
  auto it = MenuList().find(id);
  if (it == MenuList().end()) return;
  // Moving the menu out of the map before erasing keeps it alive for the detaching below; it is
  // destroyed when `menu` goes out of scope.
  const std::unique_ptr<XDWNativeMenu> menu = std::move(it->second);
  MenuList().erase(it);
  // Neither the entry that opened it nor the menus it opened keep pointing at it.
  if (menu->GetParent()) menu->GetParent()->DetachSubMenu(menu.get());
  menu->DetachFromSubMenus();
}

// --- The menu tree ---------------------------------------------------------------------

clsDWMenu* clsDWMenu::NewSubMenu(long layoutID, const UniString& caption, clsDynamicWindow* window, bool* ok) {
  if (ok) *ok = false;
  // Top-level menus take ids from kDWFirstMenuID upward; `ok` stays false on every early return
  // and turns true only at the end.
  const int id = FirstFreeMenuID(kDWFirstMenuID);
  if (id == 0) return nullptr;
  XDWNativeMenu* native = DWCreateNativeMenu(id);
  if (!native) return nullptr;
  try {
    vecSubMenus.emplace_back();
  } catch (const std::bad_alloc&) {
    // Undoing the native menu keeps the list free of ids that have no entry in the menu tree.
    DWDisposeNativeMenu(id);
    return nullptr;
  }
  clsDWMenu& menu = vecSubMenus.back();
  menu.ustrCaption = caption;
  menu.lngLayoutID = layoutID;
  menu.pWindow = window;
  menu.intNativeID = id;
  menu.pNativeMenu = native;
  if (ok) *ok = true;
  return &menu;
}

clsDWMenu* clsDWMenu::FindSubMenuByCaption(const UniString& name) {
  for (clsDWMenu& sub : vecSubMenus) {
    if (SameName(sub.ustrCaption, name)) return &sub;
  }
  return nullptr;
}

// A submenu named by an item string: an entry with the name in this menu's native
// menu, opening a new native menu under the first free ID from this menu's own.
// Null when it cannot be made; the caller then puts the item into this menu.
clsDWMenu* clsDWMenu::AddItemSubMenu(const UniString& name) {
  // Submenu ids are searched from this menu's own id upward.
  const int id = FirstFreeMenuID(intNativeID);
  if (id == 0 || !pNativeMenu) return nullptr;
  unsigned int position = 0;
  try {
    position = pNativeMenu->AppendItem(name);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  XDWNativeMenu* native = DWCreateNativeMenu(id);
  if (!native) return nullptr;
  // The entry appended above is the one that opens the new native menu, linked by its position.
  pNativeMenu->SetSubMenu(position, native);
  try {
    vecSubMenus.emplace_back();
  } catch (const std::bad_alloc&) {
    pNativeMenu->SetSubMenu(position, nullptr);
    DWDisposeNativeMenu(id);
    return nullptr;
  }
  clsDWMenu& menu = vecSubMenus.back();
  menu.ustrCaption = name;
  menu.intNativeID = id;
  menu.pNativeMenu = native;
  return &menu;
}

int clsDWMenu::FindSubMenuMarker(const UniString& text) {
  const unsigned short* units = text.GetBytes();
  const int length = units ? text.Length() : 0;
  int depth = 0;  // open "<" groups
  for (int i = 0; i < length; ++i) {
    if (units[i] == '<') {
      ++depth;
    } else if (units[i] == '>') {
      // Answers the 1-based position of the first '>' outside any '<...>' group: for "File > Open"
      // that is 6, and in "a<b>c>d" the first '>' closes the group, so the answer is 6.
      if (depth == 0) return i + 1;
      --depth;
    }
  }
  return 0;
}

void clsDWMenu::AddMenuItems(const UniStringList* strings, bool parse) {
  if (!strings) return;
  bool found = false;
  // The items go to the entry of the main menu tree that holds this object's native menu; a menu
  // not found in that tree gets nothing.
  clsDWMenu* root = m_udtMainDWMenu.FindMenu(pNativeMenu, &found);
  if (!found) return;

  const UniString blank(static_cast<unsigned short>(' '));
  for (const UniString& item : *strings) {
    clsDWMenu* current = root;
    // A single blank is kept untrimmed, so it stays a non-empty item instead of being skipped as
    // empty.
    UniString text = item == blank ? item : item.Trim();
    UniString value;
    if (parse) {
      int marker;
      // Each marker descends one level: "File > Recent > a.txt" finds or makes File, then Recent
      // under it, and leaves "a.txt" as the item text.
      while ((marker = FindSubMenuMarker(text)) > 0) {
        const UniString name = text.Left(marker - 1).Trim();
        text = text.SubString(marker + 1, -1).Trim();
        // An empty name, as in "> Open", does not descend; the rest of the text is still used.
        if (name.IsEmpty()) continue;
        clsDWMenu* sub = current->FindSubMenuByCaption(name);
        // When no submenu can be made, current stays where it is and the item lands in the menu
        // reached so far.
        if (!sub) sub = current->AddItemSubMenu(name);
        if (sub) current = sub;
      }
      const int semicolon = text.Pos(static_cast<unsigned short>(';'), false, 1, 1);
      // Text after the first ';' becomes the item's value and the text before it the caption:
      // "Copy;42" gives caption Copy and value 42.
      if (semicolon > 0) {
        value = text.SubString(semicolon + 1, -1).Trim();
        text = text.Left(semicolon - 1).Trim();
      }
    }
    if (text.IsEmpty() || !current->pNativeMenu) continue;
    try {
      // A lone '-' takes a native entry but gets no stcDWMenuItem, so there is nothing to look it
      // up by.
      if (text == UniString(static_cast<unsigned short>('-'))) {
        current->pNativeMenu->AppendSeparator();
      } else {
        stcDWMenuItem entry;
        // uintIndex records the native position, the key FindMenuItem matches later.
        entry.uintIndex = current->pNativeMenu->AppendItem(text);
        entry.ustrText = text;
        entry.ustrValue = value;
        current->vecItems.push_back(entry);
      }
    } catch (const std::bad_alloc&) {
      // an item that cannot be made is left out
    }
  }
}

// --- Look-ups --------------------------------------------------------------------------

clsDWMenu* clsDWMenu::FindMenu(long layoutID, clsDynamicWindow* window, bool* found) {
  for (clsDWMenu& sub : vecSubMenus) {
    // Only direct submenus are searched, and both the layout id and the window must match, so
    // equal layout ids in two windows stay apart.
    if (sub.lngLayoutID == layoutID && sub.pWindow == window) {
      if (found) *found = true;
      return &sub;
    }
  }
  if (found) *found = false;
  return nullptr;
}

clsDWMenu* clsDWMenu::FindMenu(int nativeID, bool* found) {
  for (clsDWMenu& sub : vecSubMenus) {
    if (sub.intNativeID == nativeID) {
      if (found) *found = true;
      return &sub;
    }
    // Depth first: each submenu is tested, then its own subtree, before the next sibling.
    if (!sub.vecSubMenus.empty()) {
      bool inner = false;
      clsDWMenu* menu = sub.FindMenu(nativeID, &inner);
      if (inner) {
        if (found) *found = true;
        return menu;
      }
    }
  }
  if (found) *found = false;
  return nullptr;
}

clsDWMenu* clsDWMenu::FindMenu(const XDWNativeMenu* nativeMenu, bool* found) {
  // A null native menu is never matched, not even by an entry whose pNativeMenu is null.
  if (nativeMenu) {
    for (clsDWMenu& sub : vecSubMenus) {
      if (sub.pNativeMenu == nativeMenu) {
        if (found) *found = true;
        return &sub;
      }
      if (!sub.vecSubMenus.empty()) {
        bool inner = false;
        clsDWMenu* menu = sub.FindMenu(nativeMenu, &inner);
        if (inner) {
          if (found) *found = true;
          return menu;
        }
      }
    }
  }
  if (found) *found = false;
  return nullptr;
}

stcDWMenuItem* clsDWMenu::FindMenuItem(int index, bool* found) {
  for (stcDWMenuItem& item : vecItems) {
    // index is compared with the native position stored when the item was added, not with its
    // place in vecItems; separators and submenu entries make the two differ.
    if (static_cast<int>(item.uintIndex) == index) {
      if (found) *found = true;
      return &item;
    }
  }
  if (found) *found = false;
  return nullptr;
}

// --- Release ---------------------------------------------------------------------------

void ClearDWMenu(clsDWMenu& menu) {
  while (!menu.vecSubMenus.empty()) {
    // Submenus are cleared before this menu's own native menu, one at a time from the front, so
    // the tree is emptied bottom-up.
    ClearDWMenu(menu.vecSubMenus.front());
    menu.vecSubMenus.erase(menu.vecSubMenus.begin());
  }
  if (menu.intNativeID != 0) DWDisposeNativeMenu(menu.intNativeID);
  // Zeroing the id makes a second call leave the menu list alone.
  menu.intNativeID = 0;
  menu.pNativeMenu = nullptr;
}

void ClearDWMenu(clsDynamicWindow* window) {
  auto& menus = m_udtMainDWMenu.vecSubMenus;
  for (clsDWMenu& menu : menus) {
    // Native menus are released first and the entries erased afterwards in one remove_if pass, so
    // the loop never erases from the container it walks.
    if (menu.pWindow == window) ClearDWMenu(menu);
  }
  menus.erase(std::remove_if(menus.begin(), menus.end(),
                             [window](const clsDWMenu& menu) { return menu.pWindow == window; }),
              menus.end());
}
