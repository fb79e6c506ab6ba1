// The controls of the Win32 back end: where they stand, what the user's actions
// report, what the program's writes do not, texts and keys, lists.
#include "tests/dynwin_win/WinTestUtil.h"

#include <commctrl.h>

#include <functional>

#include "dynwin/win/DWWinText.h"
#include "tests/support/win32/DWWinUserSide.h"

namespace {

class DWWinControlsTest : public WinWindowTest {};

// The text a list view shows in a row (asked of the control, which asks us).
std::wstring RowText(HWND list, int row) {
  // The zeroed buffer holds at most 127 characters plus the terminator, so longer row text is cut
  // off. If the control writes nothing, the result is an empty string.
  wchar_t buffer[128] = {};
  LVITEMW item;
  // Clearing the whole structure leaves every field but the three set below at zero. Sub-item 0 is
  // the row's first column.
  ZeroMemory(&item, sizeof(item));
  item.iSubItem = 0;
  item.pszText = buffer;
  item.cchTextMax = 128;
  // The row index goes in wParam. The control copies that row's text into buffer.
  SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  // The wstring is built from buffer up to its first null character.
  return buffer;
}

TEST_F(DWWinControlsTest, EveryKindStandsAtItsEngineRectangleAlsoInGroupBoxesAndOnTabPages) {
  RecordingWindow window;
  XDWWinWindow* native = ShowModeless(window, KindsDialog());
  ASSERT_NE(native, nullptr);
  // expectPlaced compares the rectangle the engine reports for a control with the rectangle of its
  // native window. SCOPED_TRACE puts the id on any failure. An ASSERT inside the lambda returns
  // only from the lambda, so the loop goes on with the next id.
  const auto expectPlaced = [&](long id) {
    SCOPED_TRACE("control " + std::to_string(id));
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(window.GetControlBounds(id, &left, &top, &width, &height, false));
    const stcDWRect got = NativeRect(*native, id);
    EXPECT_EQ(got.intLeft, left);
    EXPECT_EQ(got.intTop, top);
    EXPECT_EQ(got.intWidth, width);
    EXPECT_EQ(got.intHeight, height);
  };
  // The page label is not in this list; it is on a tab page that is not yet shown, and it is
  // checked after the tab switch below.
  for (long id : std::vector<long>{kKindsGroup, 111L, kKindsName, kKindsPassword, kKindsCheck, kKindsNotes, kKindsRadios, kKindsCombo,
                  kKindsEditableCombo, kKindsList, kKindsTabs, kKindsPageEdit, kKindsPageCheck, kKindsRadio1,
                  kKindsRadio2, kKindsProgress, kKindsSlider, kKindsPicture, kKindsSeparator, kKindsWebView, kKindsLink,
                  kKindsSmall, kKindsCancel, kKindsOK}) {
    expectPlaced(id);
  }
  // A hyperlink is blue and underlined; hints go into the window's tooltip.
  HWND link = native->Control(kKindsLink)->hwnd;
  LOGFONTW font;
  // WM_GETFONT returns the font handle, and GetObjectW fills the LOGFONTW from it. A zero return
  // fails the assertion before lfUnderline is read.
  ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0)), sizeof(font), &font));
  EXPECT_TRUE(font.lfUnderline);
  HDC dc = GetDC(link);
  // Sending WM_CTLCOLORSTATIC straight to the parent makes its handler set the text colour on this
  // DC, as it would while painting. The brush it returns is ignored.
  SendMessageW(native->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255));
  ReleaseDC(link, dc);
  HWND tooltip = nullptr;
  // The lambda captures nothing, so it converts to the enumeration callback. It writes any tooltip
  // window it meets into tooltip through the LPARAM, and it returns TRUE so that every window of
  // the thread is visited.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM found) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        if (std::wstring(name) == TOOLTIPS_CLASSW) *reinterpret_cast<HWND*>(found) = hwnd;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tooltip));
  ASSERT_NE(tooltip, nullptr);
  // Exactly one tool is expected in that tooltip for this dialog.
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // A group box's frame lies under the controls inside it.
  for (long box : {static_cast<long>(kKindsGroup), static_cast<long>(kKindsRadios)}) {
    HWND container = native->Control(box)->hwnd;
    // GW_CHILD gives the topmost child and GW_HWNDLAST then gives the bottom sibling. The frame
    // must be that bottom window, so it is drawn first and the controls are drawn over it.
    EXPECT_EQ(GetWindow(GetWindow(container, GW_CHILD), GW_HWNDLAST), native->Control(box)->hwndFrame) << box;
  }
  // A picture whose resource is missing is there, empty.
  EXPECT_EQ(native->Control(kKindsPicture)->hBitmap, nullptr);
  XDWWinUserSide user(*native);
  ASSERT_TRUE(user.SwitchTab(kKindsTabs, 1));
  expectPlaced(kKindsPageLabel);
  // Focus returns false here because the edit is on the page that is no longer shown.
  EXPECT_FALSE(user.Focus(kKindsPageEdit));  // on the page no longer shown

  // A larger window moves and stretches them; they follow.
  stcDWWindowGeometry before;
  ASSERT_EQ(native->GetGeometry(before), kDWDone);
  // Clearing the facts leaves only what the resize reports. For example, a 300 x 200 content area
  // must report exactly "resized 360 x 240".
  window.facts.clear();
  ASSERT_TRUE(user.ResizeContent(before.udtContent.intWidth + 60, before.udtContent.intHeight + 40));
  EXPECT_EQ(window.facts, std::vector<std::string>{"resized " + std::to_string(before.udtContent.intWidth + 60) +
                                                   " x " + std::to_string(before.udtContent.intHeight + 40)});
  // A sample of the controls is checked again, including the page label on the page now shown.
  for (long id : std::vector<long>{kKindsName, kKindsNotes, kKindsList, kKindsTabs, kKindsPageLabel, kKindsOK}) expectPlaced(id);
}

TEST_F(DWWinControlsTest, APictureShowsItsResourceAtItsEngineRectangle) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  clsDWLayoutObject* logo = layout.udtRoot.AddPicture(101, 0);
  // The caption names the resource. Unlike the kinds dialog's missing picture, this resource is
  // expected to load, so hBitmap is not null.
  logo->ustrCaption = UniString("Plugin_Logo.png");
  logo->intFeatures = 1;
  RecordingWindow window;
  XDWWinWindow* native = ShowModeless(window, layout);
  ASSERT_NE(native, nullptr);
  ASSERT_NE(native->Control(101), nullptr);
  EXPECT_NE(native->Control(101)->hBitmap, nullptr);
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_TRUE(window.GetControlBounds(101, &left, &top, &width, &height, false));
  // A positive width keeps two empty rectangles from matching trivially.
  EXPECT_GT(width, 0);
  // The braced rectangle is put in parentheses so that its commas do not split the macro's
  // arguments.
  EXPECT_EQ(NativeRect(*native, 101), (stcDWRect{left, top, width, height}));
}

TEST_F(DWWinControlsTest, UsersActionsBecomeFactsAndProgrammaticWritesDoNot) {
  RecordingWindow window;
  XDWWinWindow* native = ShowModeless(window, KindsDialog());
  ASSERT_NE(native, nullptr);
  // Showing the window may already have recorded facts; clearing them makes the check below see
  // only the writes.
  window.facts.clear();

  // The program writes: nothing is reported.
  window.UpdateControlValue(kKindsCheck, 0);
  window.UpdateControlValue(kKindsCombo, 2);
  window.UpdateControlValue(kKindsEditableCombo, 1);
  window.UpdateControlValue(kKindsRadios, 2);
  window.UpdateControlValue(kKindsTabs, 2);
  window.UpdateControlValue(kKindsProgress, 75);
  window.UpdateControlValue(kKindsSlider, 30);
  window.UpdateControlValue(kKindsRadio2, 1);
  window.UpdateEditText(kKindsName, UniString("root"));
  window.UpdateEditText(kKindsNotes, UniString("one\rtwo"));
  window.AddListBoxItem(kKindsList, UniString("Vendors"));
  window.UpdateComboBoxText(kKindsCombo, UniString("Something new"));
  window.UpdateButtonText(kKindsOK, UniString("Save & Close"));
  window.UpdateLabel(kKindsLink, UniString("www.example.org"));
  // Pumping lets any posted notification arrive before the check, so a late report would still
  // show up as a fact.
  Pump();
  EXPECT_EQ(window.facts, std::vector<std::string>());
  EXPECT_EQ(window.GetControlValue(kKindsCheck), 0);
  // The combo reads 3 after the write of 2, so the later write of new text changed its chosen
  // entry as well.
  EXPECT_EQ(window.GetControlValue(kKindsCombo), 3);
  EXPECT_EQ(window.GetControlValue(kKindsRadios), 2);
  EXPECT_EQ(window.GetControlValue(kKindsSlider), 30);
  EXPECT_EQ(window.GetControlValue(kKindsRadio2), 1);
  EXPECT_EQ(window.GetControlValue(kKindsRadio1), 0);
  EXPECT_EQ(window.GetComboBoxText(kKindsEditableCombo), UniString("Pear"));
  EXPECT_EQ(window.GetEditText(kKindsName), UniString("root"));
  // A caption with "&" shows it as itself.
  EXPECT_EQ(DWWinWindowText(native->Control(kKindsOK)->hwnd), UniString("Save && Close"));

  // The user acts: one fact each. The dialog keeps its window open and opens no
  // link.
  struct KeepOpen : clsDWEvents {
    // Refusing to close keeps the dialog up, so that the later steps still have a window to act
    // on.
    void ButtonClick(long, bool* close) override { *close = false; }
    void WindowCloseBoxClick(bool* close) override { *close = false; }
    void HyperlinkClick(long, UniString* url) override { *url = UniString(); }
  } keepOpen;
  window.SetEventsObject(&keepOpen);
  XDWWinUserSide user(*native);
  // The facts name controls by number. Starting with the focus on the name edit makes the first
  // click also report "focus left 112", with 112 being that edit.
  ASSERT_TRUE(user.Focus(kKindsName));
  // Each step has a label, an action that returns whether it could be carried out, and the facts
  // it must produce, in order. The "same radio" and "same rows" steps repeat a choice and must
  // report nothing.
  struct Step {
    const char* what;
    std::function<bool()> act;
    std::vector<std::string> facts;
  } const steps[] = {
      // The click takes the focus from the edit that had it.
      {"check box", [&] { return user.Click(kKindsCheck); }, {"focus left 112", "activated 130"}},
      {"button", [&] { return user.Click(kKindsOK); }, {"activated 1"}},
      {"small button", [&] { return user.Click(kKindsSmall); }, {"activated 191"}},
      {"hyperlink", [&] { return user.Click(kKindsLink); }, {"activated 190"}},
      {"radio group", [&] { return user.ChooseRadio(kKindsRadios, 0); }, {"activated 140"}},
      {"same radio", [&] { return user.ChooseRadio(kKindsRadios, 0); }, {}},
      {"radio button", [&] { return user.Click(kKindsRadio1); }, {"activated 192"}},
      {"combo", [&] { return user.ChooseComboItem(kKindsCombo, 0); }, {"combo 150"}},
      {"list", [&] { return user.SelectRows(kKindsList, {2}); }, {"list 160"}},
      {"same rows", [&] { return user.SelectRows(kKindsList, {2}); }, {}},
      {"double click", [&] { return user.DoubleClickRow(kKindsList, 1); }, {"list 160", "double click 160 1"}},
      {"tab", [&] { return user.SwitchTab(kKindsTabs, 0); }, {"activated 170"}},
      {"slider", [&] { return user.MoveSlider(kKindsSlider, 20); }, {"slider 181"}},
      {"close box", [&] { return user.RequestClose(); }, {"close requested"}},
  };
  // Facts are cleared before each step, so each expectation covers only that step. A failed action
  // stops the test.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    window.facts.clear();
    ASSERT_TRUE(step.act());
    EXPECT_EQ(window.facts, step.facts);
  }
  // The click on the first radio button leaves the second one, which was written 1 earlier, at 0.
  EXPECT_EQ(window.GetControlValue(kKindsRadios), 0);
  EXPECT_EQ(window.GetControlValue(kKindsRadio1), 1);
  EXPECT_EQ(window.GetControlValue(kKindsRadio2), 0);
  EXPECT_EQ(window.GetControlValue(kKindsCombo), 0);
  EXPECT_EQ(window.GetControlValue(kKindsSlider), 20);
  // The window is still shown because KeepOpen refused both the OK click and the close box.
  EXPECT_TRUE(native->IsShown());
}

TEST_F(DWWinControlsTest, MemosKeepCrLfInsideAndGiveCrOutside) {
  RecordingWindow window;
  XDWWinWindow* native = ShowModeless(window, KindsDialog());
  ASSERT_NE(native, nullptr);
  HWND memo = native->Control(kKindsNotes)->hwnd;
  // The lines of the layout are shown.
  EXPECT_EQ(DWWinWindowText(memo), UniString("First line of the notes\r\nSecond line"));
  // CR, LF and CR LF go in as CR LF and come out as CR.
  window.UpdateEditText(kKindsNotes, UniString("a\rb\nc\r\nd"));
  EXPECT_EQ(DWWinWindowText(memo), UniString("a\r\nb\r\nc\r\nd"));
  // In the example "a\rb\nc\r\nd", each of the three line ends becomes CR LF in the control and a
  // single CR in the engine text.
  EXPECT_EQ(window.GetEditText(kKindsNotes), UniString("a\rb\rc\rd"));
  UniStringList lines;
  window.GetMultiLineEditText(kKindsNotes, &lines);
  // The four lines are a, b, c and d.
  EXPECT_EQ(lines.Count(), 4u);
  // Selections count a line end once.
  ASSERT_EQ(native->SetTextSelection(kKindsNotes, 4, 5), kDWDone);  // the "c"
  // Inserting replaces the selected "c". Afterwards the caret sits just after the X, at the engine
  // offset 5 with an empty selection.
  window.InsertEditText(kKindsNotes, UniString("X"));
  EXPECT_EQ(window.GetEditText(kKindsNotes), UniString("a\rb\rX\rd"));
  int start = -1, end = -1;
  ASSERT_EQ(native->GetTextSelection(kKindsNotes, start, end), kDWDone);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 5);
  // Typed lines: Return makes a line end in a memo, and the focus loss reports
  // the change once.
  XDWWinUserSide user(*native);
  // Emptying the memo first makes the typed text its whole content. The last argument to Type, 0,
  // means no modifiers.
  window.UpdateEditText(kKindsNotes, UniString());
  ASSERT_TRUE(user.Type(kKindsNotes, UniString("one\rtwo"), 0));
  EXPECT_EQ(DWWinWindowText(memo), UniString("one\r\ntwo"));
  int changes = 0;
  // Count counts the EditChange calls through a pointer to changes.
  struct Count : clsDWEvents {
    int* n;
    explicit Count(int* c) : n(c) {}
    void EditChange(long) override { ++*n; }
  } count(&changes);
  // The events object is set only after typing, so only reports from here on are counted.
  window.SetEventsObject(&count);
  ASSERT_TRUE(user.Focus(kKindsName));
  EXPECT_EQ(changes, 1);
  bool found = false;
  // The engine's item list for the memo now holds the two typed lines. The found flag is required
  // by the call but is not checked.
  EXPECT_EQ(window.GetLayout().FindControlWithID(kKindsNotes, found)->pItems->Count(), 2u);
}

TEST_F(DWWinControlsTest, KeysAreOfferedWithTheirModifiersAndARefusedKeyIsDropped) {
  struct Keys : clsDWEvents {
    std::vector<int> modifiers;
    // Every offered key's modifier set is recorded. Each '0' is refused.
    void EditKeyPress(long, unsigned short character, int mods, bool* accept) override {
      modifiers.push_back(mods);
      if (character == '0') *accept = false;
    }
  } keys;
  RecordingWindow window;
  window.SetEventsObject(&keys);
  XDWWinWindow* native = ShowModeless(window, KindsDialog());
  ASSERT_NE(native, nullptr);
  XDWWinUserSide user(*native);
  window.UpdateEditText(kKindsName, UniString());
  // With the three zeros refused, "102030" leaves "123" in the edit.
  ASSERT_TRUE(user.Type(kKindsName, UniString("102030"), 0));
  EXPECT_EQ(window.GetEditText(kKindsName), UniString("123"));
  keys.modifiers.clear();
  // In this test, bit 4 stands for Ctrl and bit 1 for Shift (see pressA below). So 4 | 1 is
  // Ctrl+Shift, and it must arrive as 5.
  ASSERT_TRUE(user.Type(kKindsName, UniString("x"), 4 | 1));
  ASSERT_EQ(keys.modifiers.size(), 1u);
  EXPECT_EQ(keys.modifiers[0], 5);
  // Tab moves on from a one-line edit; the edit reports its focus loss.
  window.facts.clear();
  ASSERT_TRUE(user.Type(kKindsName, UniString("\t"), 0));
  long focus = 0;
  ASSERT_EQ(native->GetFocus(focus), kDWDone);
  EXPECT_EQ(focus, kKindsPassword);
  // The only fact is the focus loss of the name edit, 112.
  EXPECT_EQ(window.facts, std::vector<std::string>{"focus left 112"});
  // Ctrl+A selects the whole text, Ctrl+Shift+A does not.
  window.UpdateEditText(kKindsName, UniString("abcdef"));
  ASSERT_TRUE(user.Focus(kKindsName));
  // The caret is placed at 2 with nothing selected, so a select-all would show as the change to
  // 0..6.
  native->SetTextSelection(kKindsName, 2, 2);
  HWND edit = native->Control(kKindsName)->hwnd;
  const auto pressA = [&](int modifiers) {
    // The current keyboard state is saved so that it can be restored. Later code must not see Ctrl
    // or Shift still held.
    BYTE before[256];
    GetKeyboardState(before);
    BYTE state[256];
    std::copy(before, before + 256, state);
    // The high bit 0x80 marks a key as down. All other keys keep their saved state.
    state[VK_CONTROL] = (modifiers & 4) ? 0x80 : 0;
    state[VK_SHIFT] = (modifiers & 1) ? 0x80 : 0;
    SetKeyboardState(state);
    // The key is posted and then settled before the state is restored. If the state were restored
    // first, the edit would handle the key with Ctrl already released.
    PostMessageW(edit, WM_KEYDOWN, 'A', 1);
    XDWWinWindow::Settle();
    SetKeyboardState(before);
  };
  int start = -1, end = -1;
  // Ctrl+Shift+A must leave the empty selection at 2..2.
  pressA(4 | 1);
  native->GetTextSelection(kKindsName, start, end);
  EXPECT_EQ(end - start, 0);
  // Ctrl+A alone must select all of "abcdef", from 0 to 6.
  pressA(4);
  native->GetTextSelection(kKindsName, start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 6);
}

TEST_F(DWWinControlsTest, DisablingABoxGreysItsInsideAndEnablingBringsBackOnlyWhatWasEnabled) {
  RecordingWindow window;
  XDWWinWindow* native = ShowModeless(window, KindsDialog());
  ASSERT_NE(native, nullptr);
  // This reads the native window's enabled state, not the engine's.
  const auto enabled = [native](long id) { return IsWindowEnabled(native->Control(id)->hwnd) != FALSE; };
  // The check box is disabled on its own before its group, so enabling the group must not bring it
  // back.
  window.DisableControl(kKindsCheck);
  window.DisableControl(kKindsGroup);
  EXPECT_FALSE(enabled(kKindsName));
  EXPECT_FALSE(enabled(kKindsCheck));
  window.EnableControl(kKindsGroup);
  EXPECT_TRUE(enabled(kKindsName));
  EXPECT_FALSE(enabled(kKindsCheck));
  // A page disabled greys the controls on it.
  window.DisableControl(kKindsPage1);
  EXPECT_FALSE(enabled(kKindsPageEdit));
  window.EnableControl(kKindsPage1);
  EXPECT_TRUE(enabled(kKindsPageEdit));
}

TEST_F(DWWinControlsTest, ASortedListShowsRowsInUnitOrderAndAnswersItemPositions) {
  clsDWLayout layout;
  layout.udtRoot.MakeMeAVBox(100, UniString());
  clsDWLayoutObject* list = layout.udtRoot.AddListBox(160, 150, 120, false, true);
  // The items go in at unit indices 0 = "b", 1 = "A" and 2 = "a".
  for (const char* item : {"b", "A", "a"}) list->AddItem(UniString(item));
  struct Lists : clsDWEvents {
    std::vector<std::string> seen;
    void ListBoxChange(long, int index, bool several) override {
      seen.push_back("change " + std::to_string(index) + (several ? " several" : ""));
    }
    void ListBoxDoubleClick(long, int index, bool) override { seen.push_back("double " + std::to_string(index)); }
  } events;
  RecordingWindow window;
  window.SetEventsObject(&events);
  XDWWinWindow* native = ShowModeless(window, layout);
  ASSERT_NE(native, nullptr);
  HWND hwnd = native->Control(160)->hwnd;
  EXPECT_EQ(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0), 3);
  // The rows are sorted by code unit: 'A' (65) < 'a' (97) < 'b' (98).
  EXPECT_EQ(RowText(hwnd, 0), L"A");
  EXPECT_EQ(RowText(hwnd, 1), L"a");
  EXPECT_EQ(RowText(hwnd, 2), L"b");
  // Item texts are asked by insertion index, so item 0 is "b" even though it shows on row 2.
  EXPECT_EQ(window.GetListBoxItemText(160, 0), UniString("b"));
  XDWWinUserSide user(*native);
  ASSERT_TRUE(user.SelectRows(160, {0}));
  // Row 0 shows item 1, "A", so the value is the item index rather than the row.
  EXPECT_EQ(window.GetControlValue(160), 1);  // the first row shows item 1
  // The new item gets index 3. "B" (66) sorts between "A" and "a", so it shows on row 1.
  EXPECT_EQ(window.AddListBoxItem(160, UniString("B")), 3);
  EXPECT_EQ(RowText(hwnd, 1), L"B");
  EXPECT_EQ(window.GetListBoxSelectedItemText(160), UniString("A"));  // the selection stayed with its item
  // A double click below the last row reports no row.
  events.seen.clear();
  // Row -1 stands for a double click below the last row.
  ASSERT_TRUE(user.DoubleClickRow(160, -1));
  ASSERT_FALSE(events.seen.empty());
  // Only the last event is checked, because others may be reported before it.
  EXPECT_EQ(events.seen.back(), "double -1");
}

}  // namespace
