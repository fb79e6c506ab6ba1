// Contextual menus of the Win32 back end on a bare test window: menus made by
// the menu model shown as Win32 pop-up menus, chosen by the keyboard and by the
// handler, and the standard edit commands.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "dynwin/win/DWWinMenus.h"
#undef CreateWindow
#include "dynwin/DWNativeWindow.h"

namespace {

// Menus are kept apart by window only by address here.
char m_chWindow;
clsDynamicWindow* const kWindow = reinterpret_cast<clsDynamicWindow*>(&m_chWindow);
constexpr long kEditID = 12;

std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

std::wstring EditText(HWND edit) {
  wchar_t buffer[256] = {};
  GetWindowTextW(edit, buffer, 256);
  return buffer;
}

// A top-level window with one edit, shown and holding the focus, and an edit's
// contextual menu as the dialogs make it: the standard commands, then the
// dialog's own entries.
class DWWinMenusTest : public testing::Test {
 protected:
  DWWinMenusTest() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DWWinMenusTest";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&windowClass);
    m_hWindow = CreateWindowExW(0, L"DWWinMenusTest", L"Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                                200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    m_hEdit = CreateWindowExW(0, L"EDIT", L"Hello world", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10,
                              200, 22, m_hWindow, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(m_hWindow);
    SetFocus(m_hEdit);
    Settle();
  }
  ~DWWinMenusTest() override {
    DWWinSetMenuHandler(nullptr);
    ClearDWMenu(kWindow);
    if (m_hWindow) DestroyWindow(m_hWindow);
  }

  static void Settle() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  clsDWMenu& EditMenu(std::initializer_list<const char*> strings, bool multiLine = false) {
    bool ok = false;
    clsDWMenu* menu = m_udtMainDWMenu.NewSubMenu(kEditID, UniString("Field"), kWindow, &ok);
    EXPECT_TRUE(ok);
    XDWNativeMenu& native = *menu->pNativeMenu;
    native.AppendItem(UniString("Undo"), DWCMD_Undo);
    if (multiLine) native.AppendItem(UniString("Redo"), DWCMD_Redo);
    native.AppendSeparator();
    native.AppendItem(UniString("Cut"), DWCMD_Cut);
    native.AppendItem(UniString("Copy"), DWCMD_Copy);
    native.AppendItem(UniString("Paste"), DWCMD_Paste);
    native.AppendItem(UniString("Delete"), DWCMD_Clear);
    native.AppendSeparator();
    native.AppendItem(UniString("Select All"), DWCMD_SelectAll);
    native.AppendSeparator();
    UniStringList list;
    for (const char* text : strings) list.Add(UniString(text));
    menu->AddMenuItems(&list, true);
    return *menu;
  }

  // The model's item for a choice: its text and value; false when the choice
  // is no item of the dialog's.
  static bool ItemOf(int menuID, unsigned int position, UniString& text, UniString& value) {
    bool found = false;
    clsDWMenu* menu = m_udtMainDWMenu.FindMenu(menuID, &found);
    if (!found) return false;
    const stcDWMenuItem* item = menu->FindMenuItem(static_cast<int>(position), &found);
    if (!found) return false;
    text = item->ustrText;
    value = item->ustrValue;
    return true;
  }

  HWND m_hWindow = nullptr;
  HWND m_hEdit = nullptr;
};

std::wstring Caption(HMENU menu, UINT index) {
  wchar_t buffer[128] = {};
  GetMenuStringW(menu, index, buffer, 128, MF_BYPOSITION);
  return buffer;
}

TEST_F(DWWinMenusTest, TheMenuShowsEveryEntryLiterallyWithItsSubmenusAndRedoDisabled) {
  clsDWMenu& menu = EditMenu({"Copy Field;F1", "Save & Close;S", "Fields>Name;N", "fields>Date;D", "Sub>"}, true);
  std::vector<stcDWWinMenuCommand> commands;
  const HMENU shown = DWWinBuildMenu(*menu.pNativeMenu, commands);
  ASSERT_NE(shown, nullptr);
  // Undo, Redo, -, Cut, Copy, Paste, Delete, -, Select All, -, Copy Field,
  // Save & Close, Fields >, Sub >
  struct Row {
    const char* caption;  // null: a separator
    bool grayed;
    bool submenu;
  };
  const Row rows[] = {{"Undo", false, false},         {"Redo", true, false},   {nullptr, false, false},
                      {"Cut", false, false},          {"Copy", false, false},  {"Paste", false, false},
                      {"Delete", false, false},       {nullptr, false, false}, {"Select All", false, false},
                      {nullptr, false, false},        {"Copy Field", false, false},
                      {"Save && Close", false, false}, {"Fields", false, true}, {"Sub", false, true}};
  ASSERT_EQ(GetMenuItemCount(shown), static_cast<int>(sizeof(rows) / sizeof(rows[0])));
  for (UINT i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
    SCOPED_TRACE(i);
    const UINT state = GetMenuState(shown, i, MF_BYPOSITION);
    EXPECT_EQ((state & MF_SEPARATOR) != 0, rows[i].caption == nullptr);
    if (!rows[i].caption) continue;
    EXPECT_EQ(Caption(shown, i), Wide(rows[i].caption));
    EXPECT_EQ((state & MF_GRAYED) != 0, rows[i].grayed);
    EXPECT_EQ(GetSubMenu(shown, static_cast<int>(i)) != nullptr, rows[i].submenu);
  }
  const HMENU fields = GetSubMenu(shown, 12);
  ASSERT_NE(fields, nullptr);
  ASSERT_EQ(GetMenuItemCount(fields), 2);  // "fields" matched "Fields"
  EXPECT_EQ(Caption(fields, 0), L"Name");
  EXPECT_EQ(Caption(fields, 1), L"Date");
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(shown, 13)), 0);

  // Each command ID leads back to the model's item, text and value as written.
  UniString text;
  UniString value;
  const UINT saveID = GetMenuItemID(shown, 11);
  ASSERT_GE(saveID, 1u);
  ASSERT_LE(saveID, commands.size());
  ASSERT_TRUE(ItemOf(commands[saveID - 1].intMenuID, commands[saveID - 1].uintPosition, text, value));
  EXPECT_EQ(text, UniString("Save & Close"));
  EXPECT_EQ(value, UniString("S"));
  const UINT dateID = GetMenuItemID(fields, 1);
  ASSERT_TRUE(ItemOf(commands[dateID - 1].intMenuID, commands[dateID - 1].uintPosition, text, value));
  EXPECT_EQ(text, UniString("Date"));
  EXPECT_EQ(value, UniString("D"));
  // The standard entries carry their command and are no item of the dialog's.
  const UINT cutID = GetMenuItemID(shown, 3);
  EXPECT_EQ(commands[cutID - 1].intCommand, DWCMD_Cut);
  EXPECT_FALSE(ItemOf(commands[cutID - 1].intMenuID, commands[cutID - 1].uintPosition, text, value));
  DestroyMenu(shown);
}

// Keys for the pop-up menu, typed once its modal loop runs.
std::vector<WPARAM> m_vecKeys;

void CALLBACK TypeIntoMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  const HWND menuWindow = FindWindowW(L"#32768", nullptr);
  if (!menuWindow || !IsWindowVisible(menuWindow)) return;  // not up yet
  KillTimer(nullptr, timer);
  for (WPARAM key : m_vecKeys) {
    PostMessageW(menuWindow, WM_KEYDOWN, key, 1);
    PostMessageW(menuWindow, WM_KEYUP, key, 0xC0000001);
  }
}

int PopUpWithKeys(HWND owner, const XDWNativeMenu& menu, std::vector<WPARAM> keys, int& menuID,
                  unsigned int& position) {
  m_vecKeys = std::move(keys);
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, TypeIntoMenu);
  const int answer = DWWinPopUpMenu(owner, menu, 10, 32, menuID, position);
  KillTimer(nullptr, timer);
  return answer;
}

TEST_F(DWWinMenusTest, TheUserChoosesACommandAnItemOrNothing) {
  clsDWMenu& menu = EditMenu({"Copy Field;F1", "Save & Close;S"});
  SendMessageW(m_hEdit, EM_SETSEL, 0, 5);
  int menuID = -1;
  unsigned int position = 99;
  // Escape: nothing chosen, nothing answered.
  EXPECT_EQ(PopUpWithKeys(m_hWindow, *menu.pNativeMenu, {VK_ESCAPE}, menuID, position), kDWFailed);
  EXPECT_EQ(menuID, -1);
  EXPECT_EQ(position, 99u);
  // Undo, Cut: the choice is answered; carrying the command out is the
  // caller's part.
  ASSERT_EQ(PopUpWithKeys(m_hWindow, *menu.pNativeMenu, {VK_DOWN, VK_DOWN, VK_RETURN}, menuID, position), kDWDone);
  EXPECT_EQ(menuID, menu.intNativeID);
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(menu.pNativeMenu->Entry(position).intCommand, DWCMD_Cut);
  EXPECT_EQ(EditText(m_hEdit), L"Hello world");
  // Up from the bottom: Save & Close, an item of the dialog's.
  ASSERT_EQ(PopUpWithKeys(m_hWindow, *menu.pNativeMenu, {VK_UP, VK_RETURN}, menuID, position), kDWDone);
  UniString text;
  UniString value;
  ASSERT_TRUE(ItemOf(menuID, position, text, value));
  EXPECT_EQ(text, UniString("Save & Close"));
  EXPECT_EQ(value, UniString("S"));
}

TEST_F(DWWinMenusTest, AHandlerAnswersInsteadOfTheUser) {
  clsDWMenu& menu = EditMenu({"Copy Field;F1", "Fields>Name;N"});
  const XDWNativeMenu* fields = menu.vecSubMenus.at(0).pNativeMenu;
  struct Answer {
    bool chosen;
    int menuID;
    unsigned int position;
  };
  Answer answer = {true, menu.intNativeID, 10};  // Copy Field
  int calls = 0;
  POINT asked = {};
  const DWWinMenuHandler first = [&](HWND owner, const XDWNativeMenu& shown, int x, int y, int& menuID,
                                     unsigned int& position) {
    ++calls;
    EXPECT_EQ(owner, m_hWindow);
    EXPECT_EQ(&shown, menu.pNativeMenu);
    asked = {x, y};
    if (!answer.chosen) return false;
    menuID = answer.menuID;
    position = answer.position;
    return true;
  };
  EXPECT_FALSE(DWWinSetMenuHandler(first));
  int menuID = 0;
  unsigned int position = 0;
  UniString text;
  UniString value;
  ASSERT_EQ(DWWinPopUpMenu(m_hWindow, *menu.pNativeMenu, 7, 9, menuID, position), kDWDone);
  EXPECT_EQ(asked.x, 7);
  EXPECT_EQ(asked.y, 9);
  ASSERT_TRUE(ItemOf(menuID, position, text, value));
  EXPECT_EQ(text, UniString("Copy Field"));
  EXPECT_EQ(value, UniString("F1"));
  // An entry of a submenu: its own menu's ID.
  answer = {true, fields->GetID(), 1};
  ASSERT_EQ(DWWinPopUpMenu(m_hWindow, *menu.pNativeMenu, 0, 0, menuID, position), kDWDone);
  ASSERT_TRUE(ItemOf(menuID, position, text, value));
  EXPECT_EQ(text, UniString("Name"));
  EXPECT_EQ(value, UniString("N"));
  // Nothing chosen.
  answer = {false, 0, 0};
  position = 42;
  EXPECT_EQ(DWWinPopUpMenu(m_hWindow, *menu.pNativeMenu, 0, 0, menuID, position), kDWFailed);
  EXPECT_EQ(position, 42u);
  EXPECT_EQ(calls, 3);
  // Setting another handler answers this one; without an owner nothing shows.
  int secondCalls = 0;
  const DWWinMenuHandler previous =
      DWWinSetMenuHandler([&](HWND, const XDWNativeMenu&, int, int, int&, unsigned int&) { return ++secondCalls, false; });
  ASSERT_TRUE(previous);
  EXPECT_EQ(DWWinPopUpMenu(nullptr, *menu.pNativeMenu, 0, 0, menuID, position), kDWNoControl);
  EXPECT_EQ(secondCalls, 0);
  DWWinSetMenuHandler(previous);
  answer = {false, 0, 0};
  DWWinPopUpMenu(m_hWindow, *menu.pNativeMenu, 0, 0, menuID, position);
  EXPECT_EQ(calls, 4);
}

TEST_F(DWWinMenusTest, EditCommandsActOnEditsOnly) {
  SendMessageW(m_hEdit, EM_SETSEL, 0, 6);
  ASSERT_TRUE(DWWinEditCommand(m_hEdit, DWCMD_Copy));
  ASSERT_TRUE(DWWinEditCommand(m_hEdit, DWCMD_Clear));
  EXPECT_EQ(EditText(m_hEdit), L"world");
  ASSERT_TRUE(DWWinEditCommand(m_hEdit, DWCMD_Undo));
  EXPECT_EQ(EditText(m_hEdit), L"Hello world");
  ASSERT_TRUE(DWWinEditCommand(m_hEdit, DWCMD_SelectAll));
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(m_hEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 11u);
  SendMessageW(m_hEdit, EM_SETSEL, 11, 11);
  ASSERT_TRUE(DWWinEditCommand(m_hEdit, DWCMD_Paste));
  EXPECT_EQ(EditText(m_hEdit), L"Hello worldHello ");
  // Redo, no command, an unknown one, a window that is no edit, no window.
  EXPECT_FALSE(DWWinEditCommand(m_hEdit, DWCMD_Redo));
  EXPECT_FALSE(DWWinEditCommand(m_hEdit, DWCMD_None));
  EXPECT_FALSE(DWWinEditCommand(m_hEdit, 99));
  EXPECT_FALSE(DWWinEditCommand(m_hWindow, DWCMD_SelectAll));
  EXPECT_FALSE(DWWinEditCommand(nullptr, DWCMD_Cut));
  EXPECT_EQ(EditText(m_hEdit), L"Hello worldHello ");
}

}  // namespace
