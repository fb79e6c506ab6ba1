// The dispatch of the user's actions to the dialog's events object, played on the
// headless back end by the dialog driver.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dynwin/DWMenu.h"
#include "dynwin/DynamicWindow.h"
#include "files/OSServices.h"
#include "tests/dynwin/DialogTestUtil.h"
#include "tests/support/DWDialogTest.h"

using dialogtest::Recorder;
using zqvtest::Utf8;

namespace {

using Log = std::vector<std::string>;

// Addresses handed to the browser.
std::vector<std::string> g_vecOpened;

// Dispatch installs this as the URL opener. It records each address instead of opening it, and
// returns true.
bool RecordURL(char const* url) {
  g_vecOpened.emplace_back(url);
  return true;
}

// A dialog with one control of every kind the handlers serve.
void BuildLayout(clsDWLayout& layout) {
  // Controls by id: edits 10 to 14, check box 20, radio controller 30 with buttons 31 to 34, combo
  // boxes 40 and 41, labels 50 and 51, radio group 60, tab control 80 with pages 81 and 84, and
  // buttons 1 to 3 in row 90.
  clsDWLayoutObject& root = layout.udtRoot;
  root.MakeMeAVBox(100, UniString());
  root.AddEdit(10, UniString("one"), 100);
  // The item "l1" is this edit's text. The line-break case finds "l1" in the native control, and
  // it finds the lines "x" and "l1" after a typed Return.
  root.AddEdit(11, UniString(), 100, 60, false, false, true)->AddItem(UniString("l1"));
  root.AddEdit(12, UniString(), 100)->SetFeatures(DWFeature::TabInsertsTab);
  root.AddEdit(13, UniString(), 100, 60)->SetFeatures(DWFeature::MultiLine | DWFeature::TabInsertsTab);
  root.AddEdit(14, UniString("pw"), 100, 0, true);
  root.AddCheckBox(20, UniString("Check"));
  clsDWLayoutObject* controller = root.AddRadioController(30);
  // The controller's value is the index, among these items, of the id of the button clicked. A
  // click on 32 gives 1, and a click on 34, which is not listed here, gives -1.
  for (const char* id : {"31", "32", "33"}) controller->AddItem(UniString(id));
  controller->SetValue(0);
  for (long id : {31L, 32L, 33L}) root.AddRadioButton(id, 30, UniString("Radio"));
  // Button 34 belongs to controller 30 but is not among its items.
  root.AddRadioButton(34, 30, UniString("Not among the items"));
  clsDWLayoutObject* popup = root.AddComboBox(40, UniString("red"), 100);
  for (const char* item : {"red", "green", "blue"}) popup->AddItem(UniString(item));
  popup->SetValue(0);
  clsDWLayoutObject* editable = root.AddComboBox(41, UniString(), 100, true);
  for (const char* item : {"alpha", "beta"}) editable->AddItem(UniString(item));
  root.AddLabel(50, UniString("https://example.test/x"))->SetFeatures(DWFeature::Hyperlink);
  root.AddLabel(51, UniString("https://example.test/plain"));
  // No Add operation makes a radio group; the handlers serve it all the same.
  clsDWLayoutObject* group = root.AddCheckBox(60, UniString("Group"));
  // The type is set directly on a check box because no Add operation makes a radio group.
  group->udtType = DWLO_RadioGroup;
  group->AddItem(UniString("x"));
  group->AddItem(UniString("y"));
  group->SetValue(0);
  // Edit 83 sits on the first page and check box 85 on the second, so switching tabs leaves the
  // edit.
  clsDWLayoutObject* tabs = root.AddTabControl(80, 200, 80);
  tabs->AddTab(81, UniString("P1"), true)->AddEdit(83, UniString(), 100);
  tabs->AddTab(84, UniString("P2"), true)->AddCheckBox(85, UniString("On page two"));
  clsDWLayoutObject* row = root.AddHBox(90, UniString());
  // Return presses button 1 and Escape presses button 2, and both close the window. Button 3 is
  // logged without "closes", and it closes the window only when the dialog answers so.
  row->AddButton(1, UniString("OK"), 0, 0, true, false, true);
  row->AddButton(2, UniString("Cancel"), 0, 0, false, true, true);
  row->AddButton(3, UniString("Plain"));
}

class Dispatch : public DWDialogTest {
 public:
  // The constructor saves the previous opener and the destructor puts it back, so each test only
  // records URLs while its fixture exists.
  Dispatch() { m_fnPreviousOpener = SetOSURLOpener(&RecordURL); }
  ~Dispatch() override { SetOSURLOpener(m_fnPreviousOpener); }

  void SetUp() override {
    // g_vecOpened is global, so it is cleared here; otherwise one test's addresses would show up
    // in the next.
    g_vecOpened.clear();
    BuildLayout(layout);
  }

  // Builds and shows the window (modeless unless told).
  void Open(int type = kDWModelessWindow) {
    // The type and the events object are set before BuildWindow. A modal window is not shown here:
    // tests queue its script with driver.Expect and then call MyShow, and the script plays inside
    // that call.
    window.SetWindowType(type);
    window.SetEventsObject(&events);
    ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
    if (type != kDWModalWindow) window.MyShow();
  }

  // Plays a script on the shown modeless window, through the event pump.
  void Play(XDWScript script) {
    // The script is tied to pump 1 and the pump runs once, so the whole script has been played
    // when Play returns.
    driver.AfterPumps(1, std::move(script));
    OSX_ProcessMessages(nullptr, 0.001);
  }

  XDWMemWindow& Native() { return *XDWMemWindow::Of(window); }

  clsDWLayoutObject& Obj(long id) {
    bool found = false;
    // Values are read from the layout the window reports, because that is where the handlers store
    // them, as the checks on ustrCaption and intValue show.
    clsDWLayoutObject* object = window.GetLayout().FindControlWithID(id, found);
    EXPECT_TRUE(found) << id;
    return *object;
  }

  clsDWLayout layout;
  Recorder events;
  clsDynamicWindow window;

 private:
  OSURLOpener m_fnPreviousOpener = nullptr;
};

// One table row. Answers sets up the Recorder before the script runs. Expected is the exact order
// of operations the Recorder logs, and check tests what was stored afterwards.
struct stcCase {
  const char* name;
  std::function<void(Recorder&)> answers;  // how the dialog answers; may be empty
  std::function<void(XDWScript&)> steps;
  Log expected;
  std::function<void(Dispatch&)> check;  // may be empty
};

// Drives every case on a fresh window.
class DispatchTable : public Dispatch, public testing::WithParamInterface<stcCase> {
 public:
  // Each parameter gets the fixture's fresh window. The recorder answers are set before the script
  // is built and played, and the log is compared before the optional check runs.
  void Run() {
    const stcCase& c = GetParam();
    Open();
    if (c.answers) c.answers(events);
    XDWScript script(c.name);
    c.steps(script);
    Play(std::move(script));
    EXPECT_EQ(events.log, c.expected);
    if (c.check) c.check(*this);
  }
};

TEST_P(DispatchTable, RaisesTheOperationsInOrder) { Run(); }

// Key entries read as control, character code, modifiers. "Key 10 120 0" is 'x' (120) typed into
// edit 10 with no modifier. The edit's change is logged before the click or key that ends the
// edit.
const stcCase kCases[] = {
    {"an edit's change comes before the button's click",
     nullptr,
     [](XDWScript& s) { s.SelectText(10, 0, 0).Type(10, UniString("x")).Click(3); },
     {"Key 10 120 0", "EditChange 10", "Button 3"},
     [](Dispatch& t) { EXPECT_EQ(Utf8(t.Obj(10).ustrCaption), "xone"); }},
    {"Return presses the default button after the edit's change",
     nullptr,
     [](XDWScript& s) { s.Type(10, UniString("x")).Key(10, kDWKeyReturn); },
     {"Key 10 120 0", "Key 10 13 0", "EditChange 10", "Button 1 closes"},
     [](Dispatch& t) { EXPECT_FALSE(t.window.IsShown()); }},
    {"Escape presses the cancel button after a password edit's change",
     nullptr,
     [](XDWScript& s) { s.SelectText(14, 0, 0).Type(14, UniString("y")).Key(14, kDWKeyEscape); },
     {"Key 14 121 0", "Key 14 27 0", "EditChange 14", "Button 2 closes"},
     [](Dispatch& t) { EXPECT_EQ(Utf8(t.Obj(14).ustrCaption), "ypw"); }},
    {"leaving unchanged edits raises no change",
     nullptr,
     [](XDWScript& s) { s.Focus(10).Focus(11).Focus(14).Click(3); },
     {"Button 3"},
     nullptr},
    {"a typed line break splits a multi-line edit's lines",
     nullptr,
     [](XDWScript& s) { s.SelectText(11, 0, 0).Type(11, UniString("x")).Key(11, kDWKeyReturn).Focus(10); },
     {"Key 11 120 0", "Key 11 13 0", "EditChange 11"},
     [](Dispatch& t) {
       // The caret is at 0, so typing x gives "xl1". Return then splits that after the x into the
       // lines "x" and "l1".
       ASSERT_NE(t.Obj(11).pItems, nullptr);
       EXPECT_EQ(t.Obj(11).pItems->Count(), 2u);
       EXPECT_EQ(Utf8(t.Obj(11).pItems->At(0)), "x");
       EXPECT_EQ(Utf8(t.Obj(11).pItems->At(1)), "l1");
     }},
    {"Tab in a single-line edit moves the focus without a key event",
     nullptr,
     [](XDWScript& s) { s.Type(10, UniString(kDWKeyTab)); },
     {},
     [](Dispatch& t) {
       // Edit 10 does not take tabs, so Tab moves the focus to the next control, 11, and leaves
       // the text "one" as it was.
       EXPECT_EQ(t.Native().FocusedID(), 11);
       EXPECT_EQ(Utf8(t.Native().Control(10)->ustrText), "one");
     }},
    {"Shift-Tab in a multi-line edit moves the focus back without a key event",
     nullptr,
     [](XDWScript& s) { s.Key(11, kDWKeyTab, kDWModShift); },
     {},
     [](Dispatch& t) {
       // Shift-Tab moves the focus from 11 back to 10, even though 11 is a multi-line edit.
       EXPECT_EQ(t.Native().FocusedID(), 10);
       EXPECT_EQ(Utf8(t.Native().Control(11)->ustrText), "l1");
     }},
    {"Tab goes into a single-line edit that takes tabs, the caret after it",
     nullptr,
     [](XDWScript& s) { s.Type(12, UniString("ab")).SelectText(12, 1, 1).Key(12, kDWKeyTab); },
     {"Key 12 97 0", "Key 12 98 0", "Key 12 9 0"},
     [](Dispatch& t) {
       // "ab" with the caret at 1 becomes "a\tb" after the Tab, and the caret moves past the tab
       // to 2. The focus stays in edit 12.
       const stcDWMemControl& edit = *t.Native().Control(12);
       EXPECT_EQ(Utf8(edit.ustrText), "a\tb");
       EXPECT_EQ(edit.intSelStart, 2);
       EXPECT_EQ(edit.intSelEnd, 2);
       EXPECT_EQ(t.Native().FocusedID(), 12);
     }},
    {"Tab goes into a multi-line edit that takes tabs",
     nullptr,
     [](XDWScript& s) { s.Type(13, UniString(kDWKeyTab)); },
     {"Key 13 9 0"},
     [](Dispatch& t) { EXPECT_EQ(Utf8(t.Native().Control(13)->ustrText), "\t"); }},
    {"a key the dialog refuses never reaches the edit",
     [](Recorder& r) { r.refusedKey = 'z'; },
     [](XDWScript& s) { s.Type(10, UniString("z")).Focus(14); },
     {"Key 10 122 0"},
     [](Dispatch& t) { EXPECT_EQ(Utf8(t.Native().Control(10)->ustrText), "one"); }},
    {"modifiers reach the dialog as Shift 1, Option 2, Control 4, Command 8",
     nullptr,
     [](XDWScript& s) {
       // The modifiers are summed: Control 4 + Shift 1 = 5 for 'k' (107), and Option 2 + Command 8
       // = 10 for 'm' (109).
       s.Type(10, UniString("k"), kDWModControl | kDWModShift).Type(10, UniString("m"), kDWModOption | kDWModCommand);
     },
     {"Key 10 107 5", "Key 10 109 10"},
     nullptr},
    {"a check box stores its value",
     nullptr,
     [](XDWScript& s) { s.Click(20).Click(20).Click(20); },
     {"CheckBox 20", "CheckBox 20", "CheckBox 20"},
     [](Dispatch& t) { EXPECT_EQ(t.Obj(20).intValue, 1); }},
    {"a radio button chooses in its controller once",
     nullptr,
     [](XDWScript& s) { s.Click(32).Click(32); },
     {"RadioController 30"},
     [](Dispatch& t) {
       // 32 is at index 1 of the items "31", "32", "33". The second click on an already chosen
       // button raises nothing.
       EXPECT_EQ(t.Obj(30).intValue, 1);
       EXPECT_EQ(t.Native().Control(31)->intValue, 0);
       EXPECT_EQ(t.Native().Control(32)->intValue, 1);
       EXPECT_EQ(t.Native().Control(33)->intValue, 0);
     }},
    {"a radio button missing from its controller's items chooses none",
     nullptr,
     [](XDWScript& s) { s.Click(34); },
     {"RadioController 30"},
     [](Dispatch& t) {
       // The controller's value is -1, and no button, not even 34 itself, shows as chosen.
       EXPECT_EQ(t.Obj(30).intValue, -1);
       for (long id : {31L, 32L, 33L, 34L}) EXPECT_EQ(t.Native().Control(id)->intValue, 0) << id;
     }},
    {"a radio group stores its 0-based choice",
     nullptr,
     [](XDWScript& s) { s.ChooseRadio(60, 1); },
     {"RadioGroup 60"},
     [](Dispatch& t) { EXPECT_EQ(t.Obj(60).intValue, 1); }},
    {"a pop-up combo box stores the chosen index and item",
     nullptr,
     [](XDWScript& s) { s.ChooseCombo(40, UniString("blue")); },
     {"Combo 40"},
     [](Dispatch& t) {
       // "blue" is at index 2 of red, green, blue, and its text is stored as the caption.
       EXPECT_EQ(t.Obj(40).intValue, 2);
       EXPECT_EQ(Utf8(t.Obj(40).ustrCaption), "blue");
     }},
    {"an editable combo box reports a typed text when left, once",
     nullptr,
     [](XDWScript& s) { s.Type(41, UniString("ga")).Focus(10).Focus(41).Focus(10); },
     {"Combo 41"},
     [](Dispatch& t) {
       // "ga" is not an item, so the index is -1. Leaving the box again without a change reports
       // nothing more.
       EXPECT_EQ(Utf8(t.Obj(41).ustrCaption), "ga");
       EXPECT_EQ(t.Obj(41).intValue, -1);
     }},
    {"an editable combo box reports a chosen item at once, and not again when left",
     nullptr,
     [](XDWScript& s) { s.Focus(41).ChooseCombo(41, 1).Focus(10); },
     {"Combo 41"},
     [](Dispatch& t) {
       // Index 1 of alpha, beta is "beta". It is reported when chosen, so leaving the box
       // afterwards adds no second Combo entry.
       EXPECT_EQ(Utf8(t.Obj(41).ustrCaption), "beta");
       EXPECT_EQ(t.Obj(41).intValue, 1);
     }},
    {"a hyperlink opens its text",
     nullptr,
     [](XDWScript& s) { s.Click(50); },
     {"Link 50 https://example.test/x"},
     [](Dispatch&) { EXPECT_EQ(g_vecOpened, std::vector<std::string>{"https://example.test/x"}); }},
    {"a hyperlink opens the address the dialog answers",
     [](Recorder& r) {
       // The dialog answers with a replacement address, and the browser gets it as it stands. The
       // log still shows the label's own text.
       r.replaceURL = true;
       r.url = UniString("https://example.test/other?a=1&b=$(x)");
     },
     [](XDWScript& s) { s.Click(50); },
     {"Link 50 https://example.test/x"},
     [](Dispatch&) { EXPECT_EQ(g_vecOpened, std::vector<std::string>{"https://example.test/other?a=1&b=$(x)"}); }},
    {"a hyperlink the dialog empties opens nothing",
     [](Recorder& r) { r.replaceURL = true; },
     [](XDWScript& s) { s.Click(50); },
     {"Link 50 https://example.test/x"},
     [](Dispatch&) { EXPECT_TRUE(g_vecOpened.empty()); }},
    {"a closing button the dialog keeps open",
     [](Recorder& r) { r.buttonClose = 0; },
     [](XDWScript& s) { s.Click(1); },
     {"Button 1 closes"},
     [](Dispatch& t) { EXPECT_TRUE(t.window.IsShown()); }},
    {"a plain button the dialog lets close the window",
     [](Recorder& r) { r.buttonClose = 1; },
     [](XDWScript& s) { s.Click(3); },
     {"Button 3"},
     [](Dispatch& t) { EXPECT_FALSE(t.window.IsShown()); }},
    {"the close box of a window that has one",
     nullptr,
     [](XDWScript& s) { s.CloseBox(); },
     {"CloseBox"},
     [](Dispatch& t) { EXPECT_FALSE(t.window.IsShown()); }},
    {"the close box the dialog refuses",
     [](Recorder& r) { r.keepOpenOnCloseBox = true; },
     [](XDWScript& s) { s.CloseBox(); },
     {"CloseBox"},
     [](Dispatch& t) { EXPECT_TRUE(t.window.IsShown()); }},
    {"switching tabs ends the edit on the page left",
     nullptr,
     [](XDWScript& s) { s.Type(83, UniString("q")).SwitchTab(80, 1).Click(85); },
     {"Key 83 113 0", "EditChange 83", "CheckBox 85"},
     nullptr},
};

// gtest prints a parameter through this, so failures show the case name instead of the raw bytes
// of the struct.
void PrintTo(const stcCase& c, std::ostream* os) { *os << c.name; }

// Every character that is not a letter or digit becomes '_', since gtest accepts only such names
// for parameters: "a check box stores its value" becomes "a_check_box_stores_its_value".
std::string CaseName(const testing::TestParamInfo<stcCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DispatchTable, testing::ValuesIn(kCases), CaseName);

TEST_F(Dispatch, WithoutAnEventsObjectTheWindowStillStoresAndCloses) {
  // No events object is set, so the window runs its built-in handling alone.
  window.SetWindowType(kDWModelessWindow);
  ASSERT_TRUE(window.BuildWindow(layout, 0, 0, 0, 0));
  window.MyShow();
  // One click stores 1 in the check box. "z" typed at 0 gives "zone", and Click(1) still closes
  // the window.
  Play(XDWScript("no events").Click(20).SelectText(10, 0, 0).Type(10, UniString("z")).Click(1));
  EXPECT_EQ(Obj(20).intValue, 1);
  EXPECT_EQ(Utf8(Obj(10).ustrCaption), "zone");
  EXPECT_FALSE(window.IsShown());
}

TEST_F(Dispatch, FactsAboutPlainLabelsAndUnknownIdsDoNothing) {
  Open();
  // Label 51 is not a hyperlink and 999 is not in the layout. No handler logs or opens anything
  // for them, and OnKeyTyped returns true for both.
  for (long id : {51L, 999L}) {
    window.OnControlActivated(id);
    window.OnFocusLeft(id);
    window.OnComboChosen(id);
    window.OnContextMenuRequested(id, 1, 1);
    EXPECT_TRUE(window.OnKeyTyped(id, 'a', 0));
  }
  EXPECT_TRUE(events.log.empty());
  EXPECT_TRUE(g_vecOpened.empty());
  EXPECT_TRUE(window.IsShown());
}

TEST_F(Dispatch, ACloseRequestWithoutCloseBoxPressesCancel) {
  // A modal window has no close box: the request counts as its cancel button, and
  // the edit being typed in reports its change first.
  Open(kDWModalWindow);
  // The script is queued before MyShow, because showing a modal window runs its loop, and the
  // script plays inside that call. This is why the log starts with WindowShow.
  driver.Expect(XDWScript("close by the window manager").Type(10, UniString("x")).CloseBox());
  window.MyShow();
  EXPECT_EQ(events.log, (Log{"WindowShow", "Key 10 120 0", "EditChange 10", "Button 2 closes"}));
}

TEST_F(Dispatch, ACloseRequestWithoutCloseBoxOrCancelIsIgnored) {
  bool found = false;
  // After this SetFeatures call on button 2, the close request presses no button, as the log below
  // shows.
  layout.FindControlWithID(2, found)->SetFeatures(DWFeature::ClosesWindow);
  Open(kDWModalWindow);
  // The two Do steps check, between the close request and the click, that the window is still
  // shown and its modal loop is still running. Click(1) then ends the loop.
  driver.Expect(XDWScript("close request ignored")
                    .CloseBox()
                    .Do([](XDWScriptContext& c) { EXPECT_TRUE(c.Window()->IsShown()); })
                    .Do([](XDWScriptContext& c) { EXPECT_FALSE(c.Window()->IsModalLoopDone()); })
                    .Click(1));
  window.MyShow();
  EXPECT_EQ(events.log, (Log{"WindowShow", "Button 1 closes"}));
}

TEST_F(Dispatch, ADisabledCancelButtonIsNotPressedByACloseRequest) {
  bool found = false;
  // A disabled cancel button is passed over, so the close request logs nothing and only the click
  // on 1 closes the window.
  layout.FindControlWithID(2, found)->SetEnabled(false);
  Open(kDWModalWindow);
  driver.Expect(XDWScript("close request with a disabled cancel button").CloseBox().Click(1));
  window.MyShow();
  EXPECT_EQ(events.log, (Log{"WindowShow", "Button 1 closes"}));
}

// --- Contextual menus ----------------------------------------------------------------------

std::vector<std::string> MenuTexts(clsDynamicWindow& window, long id) {
  // The menu is looked up by control id and window in m_udtMainDWMenu. Its entries are numbered
  // from 1 to Count, and separators come out as "-". An id without a menu gives an empty list,
  // which is how the check after DestroyWindow sees that the menus were released.
  std::vector<std::string> texts;
  bool found = false;
  clsDWMenu* menu = m_udtMainDWMenu.FindMenu(id, &window, &found);
  if (!found) return texts;
  for (unsigned int p = 1; p <= menu->pNativeMenu->Count(); ++p) {
    const stcDWNativeMenuEntry& entry = menu->pNativeMenu->Entry(p);
    texts.push_back(entry.bolSeparator ? "-" : Utf8(entry.ustrText));
  }
  return texts;
}

TEST_F(Dispatch, AnEditsContextualMenuHoldsTheEditCommandsThenItsItems) {
  bool found = false;
  clsDWLayoutObject* edit = layout.FindControlWithID(10, found);
  edit->pContextMenuItems = std::make_unique<UniStringList>();
  // The log shows "Menu 10 Field F1": '>' leads into a submenu, and the text after ';' is reported
  // with the choice. "Plain" has no ';', so it is logged with an empty command.
  edit->pContextMenuItems->Add(UniString("Insert>Field;F1"));
  edit->pContextMenuItems->Add(UniString("Plain"));
  Open();
  // The fixed edit commands and the empty path log nothing. The last menu is on edit 11, and
  // opening it gives 11 the focus.
  Play(XDWScript("menu")
           .Focus(14)
           .ContextMenu(10, 5, 5, {UniString("Insert"), UniString("Field")})
           .ContextMenu(10, 5, 5, {UniString("Copy")})
           .ContextMenu(10, 5, 5, {UniString("Plain")})
           .ContextMenu(10, 5, 5, {})
           .ContextMenu(11, 5, 5, {UniString("Redo")}));
  // The click gives the edit the focus; the fixed commands raise nothing.
  EXPECT_EQ(events.log, (Log{"Menu 10 Field F1", "Menu 10 Plain "}));
  EXPECT_EQ(Native().FocusedID(), 11);
  // The edit's own items follow the fixed commands after a separator. Edit 11 has no items of its
  // own, so its menu ends with "Select All".
  EXPECT_EQ(MenuTexts(window, 10), (std::vector<std::string>{"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-",
                                                             "Select All", "-", "Insert", "Plain"}));
  EXPECT_EQ(MenuTexts(window, 11),
            (std::vector<std::string>{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"}));
  // Destroying the window releases its menus.
  window.DestroyWindow();
  EXPECT_TRUE(MenuTexts(window, 10).empty());
}

TEST_F(Dispatch, AButtonWithAContextualMenuShowsItBelowItselfInsteadOfClicking) {
  bool found = false;
  clsDWLayoutObject* button = layout.FindControlWithID(3, found);
  button->pContextMenuItems = std::make_unique<UniStringList>();
  // The text after ';' is reported with the choice, as in "Menu 3 Second 2".
  button->pContextMenuItems->Add(UniString("First;1"));
  button->pContextMenuItems->Add(UniString("Second;2"));
  Open();
  // A click on a button with a menu opens the menu instead of raising "Button 3". The edit's
  // change is still reported first.
  Play(XDWScript("button menu").Type(10, UniString("x")).ClickMenu(3, {UniString("Second")}));
  EXPECT_EQ(events.log, (Log{"Key 10 120 0", "EditChange 10", "Menu 3 Second 2"}));

  // The menu opens at the button's left edge, 6 pixels below it.
  int x = -1;
  int y = -1;
  // The handler records where the menu opens.
  backEnd.SetMenuHandler([&x, &y](XDWMemWindow&, const XDWNativeMenu&, int mx, int my, int&, unsigned int&) {
    x = mx;
    y = my;
    return false;
  });
  window.ShowContextualMenu(3, 1, 1);
  stcDWRect bounds;
  // The menu opens at the button's left edge and 6 pixels below its bottom.
  ASSERT_EQ(Native().GetControlBounds(3, bounds), kDWDone);
  EXPECT_EQ(x, bounds.intLeft);
  EXPECT_EQ(y, bounds.Bottom() + 6);
}

// --- Resizing ------------------------------------------------------------------------------

TEST_F(Dispatch, AResizedWindowIsLaidOutAgainOnlyWhenResizable) {
  layout.SetResizable(true, false);
  Open();
  const int before = Native().Control(10)->udtBounds.intWidth;
  const int width = Native().Content().intWidth;
  // The window is 100 pixels wider, and edit 10 gains all 100 of them.
  Play(XDWScript("wider").Resize(width + 100, 0));
  EXPECT_EQ(Native().Control(10)->udtBounds.intWidth, before + 100);
}

TEST_F(Dispatch, AResizeOfAFixedWindowChangesNoControl) {
  Open();
  const stcDWRect before = Native().Control(10)->udtBounds;
  // The call goes straight to the handler, with no script, on a window that was never made
  // resizable, and it must leave the bounds untouched.
  window.OnContentResized(Native().Content().intWidth + 100, Native().Content().intHeight + 50);
  EXPECT_EQ(Native().Control(10)->udtBounds, before);
}

}  // namespace
