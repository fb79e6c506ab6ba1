// Menus of dynamic windows: the menu model, the item syntax and the look-ups.
//
// Dynamic windows use menus in three places: the pop-up menu of a non-editable
// combo box, the contextual menu of edits and buttons, and the menu bar of a modal
// window. clsDWMenu keeps each menu together with the native menu that shows it,
// so that a choice made in a native menu can be traced back to the window and the
// layout object it belongs to. All menus of all windows hang in one global tree,
// m_udtMainDWMenu; a window's menus stay there until ClearDWMenu releases them when
// the window is destroyed.
//
// Native menus are kept here, toolkit-neutral (XDWNativeMenu): a menu ID from the
// menu list and its entries, each with its 1-based position. A back end shows such
// a menu with its own toolkit and reports a choice as (native menu, position).
//
// Item strings (AddMenuItems): each string yields at most one entry. It is trimmed,
// except a single blank, which stays a blank item. With parsing on, "A>B>T" puts
// the item T into the submenu B of the submenu A (made when missing; names compare
// in ASCII upper case), and "T;V" gives the item T the value V. An empty text adds
// nothing, "-" adds a separator.
#pragma once

#include <vector>

#include "core/UniString.h"
#include "core/UniStringList.h"

class clsDynamicWindow;
class XDWNativeMenu;

// Native menu IDs of dynamic windows.
constexpr int kDWFirstMenuID = 0x6000;
constexpr int kDWLastMenuID = 0x7FFF;

// Standard commands a native menu entry may carry; the platform carries them out.
enum enumDWMenuCommand : int {
  DWCMD_None = 0,
  DWCMD_Close = 1,
  DWCMD_Undo = 2,
  DWCMD_Redo = 3,
  DWCMD_Cut = 4,
  DWCMD_Copy = 5,
  DWCMD_Paste = 6,
  DWCMD_Clear = 7,
  DWCMD_SelectAll = 8
};

struct stcDWNativeMenuEntry {
  bool bolSeparator = false;
  UniString ustrText;                 // shown literally
  XDWNativeMenu* pSubMenu = nullptr;  // the submenu this entry opens, if any
  int intCommand = DWCMD_None;
};

class XDWNativeMenu {
 public:
  explicit XDWNativeMenu(int id) : m_intID(id) {}
  int GetID() const { return m_intID; }
  // Each answers the new entry's 1-based position.
  unsigned int AppendItem(const UniString& text, int command = DWCMD_None);
  unsigned int AppendSeparator();
  // Makes the entry at `position` open `subMenu`; false for a position out of range.
  bool SetSubMenu(unsigned int position, XDWNativeMenu* subMenu);
  unsigned int Count() const { return static_cast<unsigned int>(m_vecEntries.size()); }
  // The entry at a 1-based position (1..Count()).
  const stcDWNativeMenuEntry& Entry(unsigned int position) const { return m_vecEntries[position - 1]; }
  // The menu whose entry opens this one; null for a top-level menu.
  XDWNativeMenu* GetParent() const { return m_pParent; }
  // Clears every entry's reference to `subMenu` (which is being disposed of).
  void DetachSubMenu(const XDWNativeMenu* subMenu);
  // Clears the parent link of every submenu this menu opens (it is being disposed of).
  void DetachFromSubMenus();

 private:
  int m_intID;
  XDWNativeMenu* m_pParent = nullptr;
  std::vector<stcDWNativeMenuEntry> m_vecEntries;
};

// The menu list: every native menu by its ID.
// Creates a native menu under an ID not in use; null when the ID is taken or the
// menu cannot be made.
XDWNativeMenu* DWCreateNativeMenu(int id);
XDWNativeMenu* DWGetNativeMenu(int id);
bool DWNativeMenuIDInUse(int id);
// Removes the ID from the menu list and disposes of its native menu.
void DWDisposeNativeMenu(int id);

struct stcDWMenuItem {
  unsigned int uintIndex = 0;  // 1-based position in its native menu
  UniString ustrText;          // the item's text as shown
  UniString ustrValue;         // the text after ";" in the item string
};

class clsDWMenu {
 public:
  UniString ustrCaption;
  long lngLayoutID = 0;                  // 0 for submenus made from item strings
  clsDynamicWindow* pWindow = nullptr;   // null for submenus made from item strings
  std::vector<clsDWMenu> vecSubMenus;    // in creation order
  std::vector<stcDWMenuItem> vecItems;   // the items that carry a value, in creation order
  int intNativeID = 0;                   // 0: none
  XDWNativeMenu* pNativeMenu = nullptr;  // shared by copies; only ClearDWMenu releases it

  // Creates a native menu under the first free ID from kDWFirstMenuID and appends
  // a menu with these values to the submenus. Answers it (valid until the next
  // change of the submenus), or null with *ok false when no ID is free or the
  // native menu cannot be made.
  clsDWMenu* NewSubMenu(long layoutID, const UniString& caption, clsDynamicWindow* window, bool* ok);
  // Fills this menu from item strings (syntax above); a null list does nothing.
  // The menu must hang in m_udtMainDWMenu; otherwise nothing is added.
  void AddMenuItems(const UniStringList* strings, bool parse);
  // 1-based position of the submenu marker: in a text without "<", the first ">";
  // otherwise the first ">" outside the groups that "<" opens. 0 when none.
  static int FindSubMenuMarker(const UniString& text);

  // The first direct submenu with that layout id and window (one level only).
  clsDWMenu* FindMenu(long layoutID, clsDynamicWindow* window, bool* found);
  // Depth first, each submenu before its own submenus: by native ID, by native menu.
  clsDWMenu* FindMenu(int nativeID, bool* found);
  clsDWMenu* FindMenu(const XDWNativeMenu* nativeMenu, bool* found);
  // The first item of this menu with that index.
  stcDWMenuItem* FindMenuItem(int index, bool* found);

 private:
  clsDWMenu* FindSubMenuByCaption(const UniString& name);
  clsDWMenu* AddItemSubMenu(const UniString& name);
};

// The root of every window's menus (lives until the process ends).
extern clsDWMenu& m_udtMainDWMenu;

// Removes from m_udtMainDWMenu every top-level menu of the window, releasing each.
void ClearDWMenu(clsDynamicWindow* window);
// Releases a menu: its submenus depth first (each released, then erased), then its
// native ID and its native menu.
void ClearDWMenu(clsDWMenu& menu);
