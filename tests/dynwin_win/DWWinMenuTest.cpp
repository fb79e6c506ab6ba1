// Contextual menus through the Win32 window: a right click on an edit and a
// click on a button with menu items pop up the control's menu; a choice of the
// dialog's own reports it, a standard command acts on the edit.
#include "tests/dynwin_win/WinTestUtil.h"

#include <memory>

#include "dynwin/DWMenu.h"
#include "dynwin/win/DWWinMenus.h"
#include "tests/support/DWDialogTest.h"
#include "tests/support/win32/DWWinUserSide.h"

namespace {

class DWWinMenuTest : public WinWindowTest {};

// Each contextual menu choice is recorded as "id text;value".
struct Choices : clsDWEvents {
  std::vector<std::string> seen;
  void ContextualMenuClick(long id, const UniString& text, const UniString& value) override {
    seen.push_back(std::to_string(id) + " " + zqvtest::Utf8(text) + ";" + zqvtest::Utf8(value));
  }
};

// Each menu item is written as "text;value", and ">" separates a submenu from its entry. The
// lower-case "fields>Date" is reached below through the "Fields" submenu.
clsDWLayout MenuLayout() {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  clsDWLayoutObject* edit = layout.udtRoot.AddEdit(10, UniString("some text"), 200);
  edit->pContextMenuItems = std::make_unique<UniStringList>();
  edit->pContextMenuItems->Add(UniString("Copy Field;F1"));
  clsDWLayoutObject* button = layout.udtRoot.AddSmallButton(20, UniString("Fields"));
  button->pContextMenuItems = std::make_unique<UniStringList>();
  // The "&" is reported back as itself in "Save & Close;S".
  button->pContextMenuItems->Add(UniString("Save & Close;S"));
  button->pContextMenuItems->Add(UniString("Fields>Name;N"));
  button->pContextMenuItems->Add(UniString("fields>Date;D"));
  layout.udtRoot.AddButton(1, UniString("OK"), 0, 0, true, false, true);
  layout.SetTitle(UniString("Menus"));
  return layout;
}

TEST_F(DWWinMenuTest, TheDialogsEntriesAreReportedAndTheEditCommandsActOnTheEdit) {
  Choices choices;
  clsDynamicWindow window;
  window.SetEventsObject(&choices);
  window.SetWindowType(kDWModalWindow);
  ASSERT_TRUE(window.BuildWindow(MenuLayout(), 0, 0, 0, 0));
  XDWWinDriver driver(BackEnd());
  DWReportToGTest(driver);
  std::vector<std::string> editEntries;
  int buttonMenuX = -1, buttonMenuY = -1;
  // What pops up is read here, then answered by the driver.
  DWWinMenuHandler driven = DWWinSetMenuHandler(nullptr);
  DWWinSetMenuHandler([&](HWND owner, const XDWNativeMenu& menu, int x, int y, int& id, unsigned int& position) {
    // The first menu that pops up is the edit's, and its entries are recorded once; separators are
    // recorded as "-". Entries are numbered from 1.
    if (editEntries.empty()) {
      for (unsigned int p = 1; p <= menu.Count(); ++p)
        editEntries.push_back(menu.Entry(p).bolSeparator ? "-" : zqvtest::Utf8(menu.Entry(p).ustrText));
    } else if (buttonMenuX < 0 && menu.Count() > 0 && menu.Entry(1).ustrText == UniString("Save & Close")) {
      buttonMenuX = x;
      buttonMenuY = y;
    }
    // The wrapper always forwards to the driver's handler, which picks the script's entry.
    return driven(owner, menu, x, y, id, position);
  });
  driver.Expect(XDWScript("menus")
                    .ContextMenu(10, 30, 8, {UniString("Copy Field")})
                    .ContextMenu(10, 30, 8, {UniString("Select All")})
                    .Do([](XDWScriptContext& c) {
                      int start = -1, end = -1;
                      c.Window()->GetNativeWindow()->GetTextSelection(10, start, end);
                      EXPECT_EQ(start, 0);
                      EXPECT_EQ(end, 9);
                    })
                    .ClickMenu(20, {UniString("Save & Close")})
                    .ClickMenu(20, {UniString("Fields"), UniString("Date")})
                    .Click(1));
  window.MyShow();
  // The driver's handler is restored before Finish, because the wrapper holds references to this
  // test's local variables.
  DWWinSetMenuHandler(driven);
  driver.Finish();
  // The edit's menu lists the standard edit commands first, then the dialog's own entry after a
  // separator.
  EXPECT_EQ(editEntries, (std::vector<std::string>{"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All",
                                                   "-", "Copy Field"}));
  // The standard Select All command is not reported; only the dialog's own entries are.
  EXPECT_EQ(choices.seen, (std::vector<std::string>{"10 Copy Field;F1", "20 Save & Close;S", "20 Date;D"}));
  // A button's menu opens with its top-left corner at the button's bottom-left corner.
  int left = 0, top = 0, height = 0;
  // The width is not needed, so nullptr is passed in its place.
  ASSERT_TRUE(window.GetControlBounds(20, &left, &top, nullptr, &height, false));
  EXPECT_EQ(buttonMenuX, left);
  EXPECT_EQ(buttonMenuY, top + height);
}

}  // namespace
