// Contextual menus of the Win32 back end: neutral menus shown with
// TrackPopupMenu, and the standard edit commands.
#include "dynwin/win/DWWinMenus.h"

#include <utility>

// The native window interface has an operation named like the Win32 macro.
#undef CreateWindow
#include "dynwin/DWNativeWindow.h"

namespace {

// Deeper submenus show as plain entries (the menu model never nests this far).
constexpr int kMaxDepth = 16;
// Command IDs travel in 16 bits; entries beyond are left out.
constexpr std::size_t kMaxCommands = 0xFFFF;

// Made on first use; DWWinSetMenuHandler and DWWinPopUpMenu share this one slot.
DWWinMenuHandler& Handler() {
  static DWWinMenuHandler handler;
  return handler;
}

// Adds the entries depth first, so command IDs follow the leaf entries in screen order; open is
// the chain of menus from the root down to this one.
bool AppendEntries(HMENU target, const XDWNativeMenu& menu, std::vector<stcDWWinMenuCommand>& commands,
                   std::vector<const XDWNativeMenu*>& open) {
  open.push_back(&menu);
  // Positions are 1-based, as Entry takes them and as the choice is answered.
  for (unsigned int position = 1; position <= menu.Count(); ++position) {
    const stcDWNativeMenuEntry& entry = menu.Entry(position);
    if (entry.bolSeparator) {
      AppendMenuW(target, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const std::wstring caption = DWWinMenuCaption(entry.ustrText);
    const XDWNativeMenu* sub = entry.pSubMenu;
    bool leadsBack = false;
    // A submenu already on the open chain would recurse without end, so it is shown as a plain
    // entry instead.
    for (const XDWNativeMenu* shown : open) leadsBack = leadsBack || shown == sub;
    // The root counts as one level, so with 16 menus open no further cascade is made.
    if (sub && !leadsBack && static_cast<int>(open.size()) < kMaxDepth) {
      const HMENU subMenu = CreatePopupMenu();
      if (subMenu) {
        AppendEntries(subMenu, *sub, commands, open);
        // If the cascade cannot be appended, the submenu is destroyed and the entry becomes a
        // plain command.
        if (AppendMenuW(target, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(subMenu), caption.c_str())) continue;
        DestroyMenu(subMenu);
      }
    }
    // IDs run from 1 to 0xFFFF; once all are taken, later plain entries are left out, while
    // separators still appear.
    if (commands.size() >= kMaxCommands) continue;
    stcDWWinMenuCommand command;
    command.intMenuID = menu.GetID();
    command.uintPosition = position;
    command.intCommand = entry.intCommand;
    // A Win32 edit keeps one level of undo and no redo.
    const UINT state = entry.intCommand == DWCMD_Redo ? MF_GRAYED : MF_ENABLED;
    // The ID is the index plus 1 because TrackPopupMenu answers 0 for no choice. An entry is
    // recorded only when the append succeeds.
    if (AppendMenuW(target, MF_STRING | state, commands.size() + 1, caption.c_str())) commands.push_back(command);
  }
  open.pop_back();
  return true;
}

bool IsEditControl(HWND window) {
  wchar_t name[16] = {};
  // A longer class name comes back cut to 15 units, so it cannot match "Edit".
  if (!window || GetClassNameW(window, name, 16) == 0) return false;
  return CompareStringOrdinal(name, -1, L"Edit", -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring DWWinMenuCaption(const UniString& text) {
  std::wstring caption;
  const unsigned short* units = text.GetBytes();
  // A null buffer gives an empty caption. For example, "A&B" becomes "A&&B", which the menu shows
  // as A&B.
  for (int i = 0; units && i < text.Length(); ++i) {
    caption.push_back(static_cast<wchar_t>(units[i]));
    if (units[i] == '&') caption.push_back(L'&');
  }
  return caption;
}

HMENU DWWinBuildMenu(const XDWNativeMenu& menu, std::vector<stcDWWinMenuCommand>& commands) {
  // Cleared first, so that index i describes ID i + 1 of this menu only.
  commands.clear();
  const HMENU popup = CreatePopupMenu();
  if (!popup) return nullptr;
  std::vector<const XDWNativeMenu*> open;
  AppendEntries(popup, menu, commands, open);
  return popup;
}

DWWinMenuHandler DWWinSetMenuHandler(DWWinMenuHandler handler) {
  DWWinMenuHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

int DWWinPopUpMenu(HWND owner, const XDWNativeMenu& menu, int x, int y, int& chosenMenuID,
                   unsigned int& chosenPosition) {
  if (!owner || !IsWindow(owner)) return kDWNoControl;
  int menuID = 0;
  unsigned int position = 0;
  if (Handler()) {
    // A copy: the handler may install another one while it answers.
    const DWWinMenuHandler handler = Handler();
    if (!handler(owner, menu, x, y, menuID, position)) return kDWFailed;
  } else {
    std::vector<stcDWWinMenuCommand> commands;
    const HMENU popup = DWWinBuildMenu(menu, commands);
    if (!popup) return kDWFailed;
    POINT at = {x, y};
    // TrackPopupMenu takes screen coordinates.
    ClientToScreen(owner, &at);
    // TPM_RETURNCMD answers the chosen ID instead of posting WM_COMMAND, and TPM_NONOTIFY sends
    // the owner no notifications.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner,
        nullptr));
    DestroyMenu(popup);
    // An answer of 0 means dismissed. For example, ID 3 reads commands[2].
    if (chosen == 0 || chosen > commands.size()) return kDWFailed;
    menuID = commands[chosen - 1].intMenuID;
    position = commands[chosen - 1].uintPosition;
  }
  // The outputs are written only on kDWDone.
  chosenMenuID = menuID;
  chosenPosition = position;
  return kDWDone;
}

bool DWWinEditCommand(HWND edit, int command) {
  if (!IsEditControl(edit)) return false;
  switch (command) {
    case DWCMD_Undo:
      SendMessageW(edit, WM_UNDO, 0, 0);
      return true;
    case DWCMD_Cut:
      SendMessageW(edit, WM_CUT, 0, 0);
      return true;
    case DWCMD_Copy:
      SendMessageW(edit, WM_COPY, 0, 0);
      return true;
    case DWCMD_Paste:
      SendMessageW(edit, WM_PASTE, 0, 0);
      return true;
    case DWCMD_Clear:
      SendMessageW(edit, WM_CLEAR, 0, 0);
      return true;
    case DWCMD_SelectAll:
      SendMessageW(edit, EM_SETSEL, 0, -1);
      return true;
    default:
      return false;
  }
}
