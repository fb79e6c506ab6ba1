// The user's side of the headless back end: what each action changes and which
// facts it reports to the window.
#include <gtest/gtest.h>

#include <set>

#include "dynwin/DWMenu.h"
#include "tests/dynwin/WindowTestUtil.h"

namespace {

// A window that records the facts its back end reports and refuses some keys.
class FactWindow : public clsDynamicWindow {
 public:
  std::vector<std::string> facts;
  std::set<unsigned short> refused;

  void OnControlActivated(long id) override { facts.push_back("activated " + std::to_string(id)); }
  void OnFocusLeft(long id) override { facts.push_back("focus left " + std::to_string(id)); }
  bool OnKeyTyped(long id, unsigned short character, int modifiers) override {
    facts.push_back("key " + std::to_string(id) + " " + std::to_string(character) + " " + std::to_string(modifiers));
    return refused.count(character) == 0;
  }
  void OnCloseRequested() override { facts.push_back("close"); }
  void OnContentResized(int width, int height) override {
    facts.push_back("resized " + std::to_string(width) + " x " + std::to_string(height));
  }
  void OnComboChosen(long id) override { facts.push_back("combo " + std::to_string(id)); }
  void OnContextMenuRequested(long id, int x, int y) override {
    facts.push_back("context " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

class MemBackEnd : public testing::Test {
 protected:
  MemBackEnd() : m_use(backEnd) {
    clsDWLayoutObject& r = layout.udtRoot;
    r.MakeMeAVBox(100, UniString());
    r.AddEdit(300, UniString());
    r.AddEdit(301, UniString(), 0, 0, false, false, true);
    r.AddEdit(302, UniString("fixed"), 0, 0, false, true);
    r.AddButton(310, UniString("OK"), 0, 0, true);
    r.AddButton(311, UniString("Cancel"), 0, 0, false, true);
    r.AddCheckBox(320, UniString("c"));
    r.AddRadioButton(321, 0, UniString("r"));
    clsDWLayoutObject* combo = r.AddComboBox(330, UniString(), 0, true);
    combo->AddItem(UniString("x"));
    clsDWLayoutObject* tabs = r.AddTabControl(340);
    tabs->AddTab(341, UniString("one"), true)->AddCheckBox(343, UniString("on one"));
    tabs->AddTab(342, UniString("two"), true)->AddCheckBox(344, UniString("on two"));
    clsDWLayoutObject* group = r.AddVBox(350, UniString("g"), 0, true);
    group->AddCheckBox(351, UniString("in group"));
    r.AddButton(360, UniString("off"))->SetEnabled(false);
  }

  XDWMemWindow& Show(bool resizable = false) {
    layout.SetResizable(resizable, false);
    EXPECT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
    window.MyShow();
    return *XDWMemWindow::Of(window);
  }

  XDWMemBackEnd backEnd;
  XDWScopedBackEnd m_use;
  clsDWLayout layout;
  FactWindow window;
};

TEST_F(MemBackEnd, TypedKeysAreOfferedFirstAndThenDoWhatAToolkitDoes) {
  XDWMemWindow& user = Show();
  window.refused = {'b'};
  ASSERT_TRUE(user.Type(300, UniString("abc\t"), 0));
  EXPECT_EQ(Utf8(user.Control(300)->ustrText), "ac");
  EXPECT_EQ(window.facts, (std::vector<std::string>{"key 300 97 0", "key 300 98 0", "key 300 99 0", "key 300 9 0",
                                                    "focus left 300"}));
  EXPECT_EQ(user.FocusedID(), 301);  // Tab moved on

  window.facts.clear();
  window.refused.clear();
  ASSERT_TRUE(user.Type(301, UniString("a\tb\rc\x08"), 4));
  EXPECT_EQ(Units(user.Control(301)->ustrText), u"a\tb\n");
  EXPECT_EQ(user.FocusedID(), 301);

  // Return and Escape in a single-line edit press the default and cancel buttons.
  window.facts.clear();
  ASSERT_TRUE(user.Type(300, UniString("\r\x1b")));
  EXPECT_EQ(window.facts, (std::vector<std::string>{"focus left 301", "key 300 13 0", "activated 310",
                                                    "key 300 27 0", "activated 311"}));

  // A read-only edit is offered the keys but keeps its text and takes no paste.
  window.facts.clear();
  ASSERT_TRUE(user.Type(302, UniString("z")));
  EXPECT_EQ(Utf8(user.Control(302)->ustrText), "fixed");
  EXPECT_FALSE(user.Paste(302, UniString("z")));

  // An editable combo box takes keys without offering them; its choice follows.
  ASSERT_TRUE(user.Focus(330));
  window.facts.clear();
  ASSERT_TRUE(user.Type(330, UniString("x")));
  EXPECT_EQ(user.Control(330)->intValue, 0);
  EXPECT_EQ(window.facts, (std::vector<std::string>{}));
  ASSERT_TRUE(user.Type(330, UniString("y")));
  EXPECT_EQ(user.Control(330)->intValue, -1);
}

TEST_F(MemBackEnd, ClicksReachOnlyControlsTheUserCanSee) {
  XDWMemWindow& user = Show();
  ASSERT_TRUE(user.Click(320));
  EXPECT_EQ(user.Control(320)->intValue, 1);
  ASSERT_TRUE(user.Click(321));
  EXPECT_EQ(user.Control(321)->intValue, 0);  // a radio button does not check itself
  EXPECT_FALSE(user.Click(360));               // disabled
  EXPECT_FALSE(user.Click(344));               // on the page not shown
  EXPECT_FALSE(user.Click(300));               // an edit is not clicked
  ASSERT_TRUE(user.SwitchTab(340, 1));
  EXPECT_TRUE(user.Click(344));
  ASSERT_EQ(user.SetEnabled(350, false), kDWDone);
  EXPECT_FALSE(user.Click(351));  // inside a disabled group box
  EXPECT_EQ(window.facts, (std::vector<std::string>{"activated 320", "activated 321", "activated 340",
                                                    "activated 344"}));
  window.MyClose();
  EXPECT_FALSE(user.Click(320));  // the window is hidden
}

TEST_F(MemBackEnd, FocusMovesReportTheEditThatLostIt) {
  XDWMemWindow& user = Show();
  ASSERT_TRUE(user.Focus(300));
  ASSERT_EQ(user.SetFocus(310), kDWDone);
  ASSERT_EQ(user.SetFocus(330), kDWDone);
  ASSERT_EQ(user.ClearFocus(), kDWDone);
  EXPECT_FALSE(user.HasFocus());
  ASSERT_TRUE(user.Focus(301));
  ASSERT_EQ(user.AdvanceFocus(true), kDWDone);  // back to the single-line edit
  EXPECT_EQ(user.FocusedID(), 300);
  EXPECT_EQ(window.facts, (std::vector<std::string>{"focus left 300", "focus left 330", "focus left 301"}));
}

TEST_F(MemBackEnd, WindowLevelActionsResizeCloseChooseAndPopUp) {
  XDWMemWindow& fixed = Show();
  EXPECT_FALSE(fixed.ResizeContent(900, 900));
  ASSERT_TRUE(fixed.RequestClose());
  ASSERT_TRUE(fixed.ChooseComboItem(330, 0));
  EXPECT_EQ(Utf8(fixed.Control(330)->ustrText), "x");
  ASSERT_TRUE(fixed.ContextClick(300, 5, 6));
  EXPECT_EQ(window.facts, (std::vector<std::string>{"close", "combo 330", "context 300 5,6"}));

  // Resizable across only: the width stays within its limits, the height fixed.
  window.facts.clear();
  XDWMemWindow& user = Show(true);
  const stcDWRect natural = user.Content();
  EXPECT_FALSE(user.ResizeContent(10, 900));
  ASSERT_TRUE(user.ResizeContent(5000, 900));
  EXPECT_EQ(user.Content().intWidth, 3000);
  EXPECT_EQ(user.Content().intHeight, natural.intHeight);
  EXPECT_EQ(window.facts,
            (std::vector<std::string>{"resized 3000 x " + std::to_string(natural.intHeight)}));

  // A popped-up menu answers what the menu handler chose.
  XDWNativeMenu menu(0x6100);
  menu.AppendItem(UniString("one"));
  int menuID = 0;
  unsigned int position = 0;
  EXPECT_EQ(user.PopUpMenu(menu, 1, 2, menuID, position), kDWFailed);
  backEnd.SetMenuHandler([](XDWMemWindow&, const XDWNativeMenu& shown, int, int, int& id, unsigned int& at) {
    id = shown.GetID();
    at = shown.Count();
    return true;
  });
  ASSERT_EQ(user.PopUpMenu(menu, 1, 2, menuID, position), kDWDone);
  EXPECT_EQ(menuID, 0x6100);
  EXPECT_EQ(position, 1u);
}

}  // namespace
