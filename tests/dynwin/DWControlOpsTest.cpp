// Control operations of an open window: the object side with its clamps and the
// native control kept in step, on the headless back end.
#include <gtest/gtest.h>

#include <string>

#include "core/DebugLog.h"
#include "tests/dynwin/WindowTestUtil.h"
#include "tests/support/ScopedDebugLevel.h"

namespace {

class ControlOps : public WindowTest {
 protected:
  ControlOps() {
    clsDWLayoutObject& r = root();
    r.AddCheckBox(300, UniString("check"));
    clsDWLayoutObject* radios = r.AddComboBox(310, UniString("Radios"));
    radios->udtType = DWLO_RadioGroup;
    for (const char* item : {"a", "b", "c"}) radios->AddItem(UniString(item));
    clsDWLayoutObject* editable = r.AddComboBox(320, UniString("typed"), 0, true);
    for (const char* item : {"x", "y", "z"}) editable->AddItem(UniString(item));
    clsDWLayoutObject* popup = r.AddComboBox(321, UniString());
    for (const char* item : {"APPLE", "Pear"}) popup->AddItem(UniString(item));
    clsDWLayoutObject* list = r.AddListBox(330, 0, 0, false, true);
    for (const char* item : {"c", "a", "b"}) list->AddItem(UniString(item));
    r.AddProgressBar(340);
    clsDWLayoutObject* slider = r.AddProgressBar(350);
    slider->udtType = DWLO_Slider;
    slider->intMinimum = 10;
    slider->intMaximum = 60;
    clsDWLayoutObject* controller = r.AddRadioController(360);
    for (long id : {361L, 362L, 363L}) controller->AddItem(UniString(id));
    controller->SetValue(0);
    for (long id : {361L, 362L, 363L, 364L}) r.AddRadioButton(id, 360, UniString("r"));
    r.AddRadioController(365);  // no items at all
    clsDWLayoutObject* tabs = r.AddTabControl(370);
    for (long id : {371L, 372L, 373L}) tabs->AddTab(id, UniString("page"), true)->AddLabel(id + 10, UniString("p"));
    r.AddButton(380, UniString("Go"));
    r.AddLabel(390, UniString("label"));
    r.AddEdit(400, UniString("abcdef"));
    r.AddEdit(410, UniString("secret"), 0, 0, true);
    r.AddEdit(420, UniString("memo"), 0, 0, false, false, true);
  }

  XDWMemWindow& native() { return *XDWMemWindow::Of(window); }
};

TEST_F(ControlOps, UpdateControlValueClampsByKindAndSetsTheControl) {
  constexpr int kUnchecked = -99;
  struct Case {
    long id;
    int value;
    int stored;
    int nativeValue;  // kUnchecked: the control has no value to compare
  };
  const Case cases[] = {
      {300, 5, 1, 1},     {300, -3, 0, 0},    // check box
      {310, 7, 2, 2},     {310, -1, 0, 0},    {310, 1, 1, 1},  // radio group of three
      {321, -5, -1, -1},  {321, 9, 1, 1},     // pop-up: no choice, the last item
      {320, -5, -1, -1},  {320, 1, 1, 1},     // editable combo box
      {330, 9, 2, kUnchecked}, {330, -5, -1, kUnchecked},  // list box
      {340, -1, -1, -1},  {340, 150, 100, 100}, {340, 42, 42, 42},  // progress bar
      {350, 3, 10, 10},   {350, 99, 60, 60},  // slider between 10 and 60
      {360, 9, 2, kUnchecked}, {360, -4, 0, kUnchecked},  // radio controller
      {365, 3, 3, kUnchecked},                // controller without items keeps the value
      {370, 0, 1, 0},     {370, 9, 3, 2},     {370, 2, 2, 1},  // tab control: pages 1..3
      {390, 77, 77, kUnchecked},              // any other kind stores the value as given
  };
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " <- " + std::to_string(c.value));
    window.UpdateControlValue(c.id, c.value);
    EXPECT_EQ(Obj(c.id).intValue, c.stored);
    if (c.nativeValue != kUnchecked) {
      EXPECT_EQ(Native(c.id).intValue, c.nativeValue);
    }
  }
}

TEST_F(ControlOps, ValueSideEffectsOfCombosListsAndRadioControllers) {
  XDWMemWindow& mem = Show();
  // An editable box shows the chosen item, or nothing; its own text stays.
  window.UpdateControlValue(320, 2);
  EXPECT_EQ(Utf8(Native(320).ustrText), "z");
  window.UpdateControlValue(320, -5);
  EXPECT_EQ(Utf8(Native(320).ustrText), "");
  EXPECT_EQ(Utf8(Obj(320).ustrCaption), "typed");

  // A list box scrolls its item into view (shown sorted: a, b, c) and keeps its
  // selection.
  ASSERT_TRUE(mem.SelectRows(330, {0}));
  window.UpdateControlValue(330, 0);  // item "c", the third row
  EXPECT_EQ(Native(330).intRevealedRow, 2);
  EXPECT_EQ(Native(330).vecSelectedRows, (std::vector<int>{0}));

  // The controller's choice checks exactly one button.
  window.UpdateControlValue(360, 2);
  for (long id : {361L, 362L, 363L}) EXPECT_EQ(Native(id).intValue, id == 363 ? 1 : 0) << id;
}

TEST_F(ControlOps, RadioButtonValueChoosesThroughItsControllerWithoutAnEvent) {
  Show();
  window.UpdateControlValue(362, 1);
  EXPECT_EQ(Obj(360).intValue, 1);
  for (long id : {361L, 362L, 363L}) EXPECT_EQ(Native(id).intValue, id == 362 ? 1 : 0) << id;
  EXPECT_EQ(window.GetControlValue(362), 1);

  window.UpdateControlValue(363, 0);  // 0 unchecks nothing
  EXPECT_EQ(Obj(360).intValue, 1);
  EXPECT_EQ(Native(362).intValue, 1);
  EXPECT_TRUE(events.log.empty());
}

TEST_F(ControlOps, RadioChoiceOutsideTheItemsChoosesNoButton) {
  Show();
  // A button missing from its controller's items leaves the controller at -1.
  window.UpdateControlValue(364, 1);
  EXPECT_EQ(Obj(360).intValue, -1);
  for (long id : {361L, 362L, 363L, 364L}) EXPECT_EQ(Native(id).intValue, 0) << id;

  // A stored value past the items, and an empty item list, choose none either.
  window.UpdateControlValue(361, 1);
  Obj(360).intValue = 7;
  window.SetRadioButtons(Obj(360));
  for (long id : {361L, 362L, 363L}) EXPECT_EQ(Native(id).intValue, 0) << id;
  Obj(360).pItems->Clear();
  window.UpdateControlValue(360, 2);
  EXPECT_EQ(Obj(360).intValue, -1);
}

TEST_F(ControlOps, GetControlValueReadsTheControlAndStoresWhatItRead) {
  XDWMemWindow& mem = Show();
  ASSERT_TRUE(mem.Click(300));
  ASSERT_TRUE(mem.ChooseRadio(310, 2));
  ASSERT_TRUE(mem.ChooseComboItem(321, 1));
  ASSERT_TRUE(mem.SelectRows(330, {1}));  // shown a, b, c: item "b" is item 2
  ASSERT_TRUE(mem.SwitchTab(370, 2));
  struct Case {
    long id;
    int answer;
    int stored;
  };
  for (const Case& c : {Case{300, 1, 1}, Case{310, 2, 2}, Case{321, 1, 1}, Case{330, 2, -1}, Case{340, 0, 0},
                        Case{370, -1, -1}, Case{390, -1, -1}}) {
    EXPECT_EQ(window.GetControlValue(c.id), c.answer) << c.id;
    EXPECT_EQ(Obj(c.id).intValue, c.stored) << c.id;
  }
  // The tab control answers what was last stored, not the page the user chose.
  window.UpdateControlValue(370, 2);
  mem.SwitchTab(370, 0);
  EXPECT_EQ(window.GetControlValue(370), 2);
  EXPECT_EQ(window.GetControlValue(999), 0);
}

TEST_F(ControlOps, MissingNativeControlKeepsWhatWasStoredBeforeIt) {
  for (long id : {300L, 340L, 321L, 420L}) backEnd.Failures().setNoControl.insert(id);
  Show();
  window.UpdateControlValue(300, 5);  // clamped and stored before the control is needed
  EXPECT_EQ(Obj(300).intValue, 1);
  EXPECT_EQ(window.GetControlValue(300), 0);
  EXPECT_EQ(Obj(300).intValue, 1);
  window.UpdateControlValue(340, 50);  // a progress bar needs its control first
  EXPECT_EQ(Obj(340).intValue, -1);
  window.UpdateComboBoxText(321, UniString("Plum"));
  EXPECT_EQ(Obj(321).pItems->Count(), 2u);
  window.UpdateEditText(420, UniString("a\rb"));
  EXPECT_EQ(Items(Obj(420).pItems.get()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Utf8(window.GetEditText(420)), "");
}

TEST_F(ControlOps, ButtonAndLabelTextsChangeOnlyWhenDifferent) {
  XDWMemWindow& mem = Show();
  ASSERT_EQ(mem.SetText(380, UniString("native")), kDWDone);
  window.UpdateButtonText(380, UniString("Go"));  // the caption it has: untouched
  EXPECT_EQ(Utf8(Native(380).ustrText), "native");
  window.UpdateButtonText(380, UniString("Stop"));
  EXPECT_EQ(Utf8(Native(380).ustrText), "Stop");
  EXPECT_EQ(Utf8(Obj(380).ustrCaption), "Stop");

  window.UpdateLabel(390, UniString("new label"));
  EXPECT_EQ(Utf8(Native(390).ustrText), "new label");
  window.UpdateLabel(380, UniString("not a label"));
  window.UpdateButtonText(390, UniString("not a button"));
  EXPECT_EQ(Utf8(Obj(380).ustrCaption), "Stop");
  EXPECT_EQ(Utf8(Obj(390).ustrCaption), "new label");
}

TEST_F(ControlOps, EnableDisableActOnChangeAndFocusMoves) {
  XDWMemWindow& mem = Show();
  window.DisableControl(300);
  EXPECT_FALSE(Obj(300).bolEnabled);
  EXPECT_FALSE(Native(300).bolEnabled);
  EXPECT_FALSE(mem.Click(300));
  window.EnableControl(300);
  EXPECT_TRUE(Native(300).bolEnabled);

  // Enabling an enabled control does not reach the control.
  mem.SetEnabled(300, false);
  window.EnableControl(300);
  EXPECT_FALSE(Native(300).bolEnabled);

  window.UpdateFocus(400);
  EXPECT_EQ(mem.FocusedID(), 400);
  window.UpdateFocus(330);
  EXPECT_EQ(mem.FocusedID(), 330);
}

TEST_F(ControlOps, PopUpTextChoosesAnItemOrAddsItToObjectAndControlAlike) {
  XDWMemWindow& mem = Show();
  window.UpdateComboBoxText(321, UniString("apple"));
  EXPECT_EQ(Obj(321).intValue, 0);
  EXPECT_EQ(Native(321).intValue, 0);
  EXPECT_EQ(Utf8(Obj(321).ustrCaption), "APPLE");

  window.UpdateComboBoxText(321, UniString("Plum"));
  EXPECT_EQ(Items(Obj(321).pItems.get()), (std::vector<std::string>{"APPLE", "Pear", "Plum"}));
  EXPECT_EQ(Texts(Native(321).vecItems), (std::vector<std::string>{"APPLE", "Pear", "Plum"}));
  EXPECT_EQ(Native(321).intValue, 2);
  EXPECT_EQ(Utf8(window.GetComboBoxText(321)), "Plum");
  window.MyClose();
  EXPECT_EQ(Obj(321).intValue, 2);
  EXPECT_EQ(Utf8(Obj(321).ustrCaption), "Plum");

  // A control that cannot take the new item leaves both lists as they were.
  window.MyShow();
  backEnd.Failures().setFailWrite.insert(321);
  window.UpdateComboBoxText(321, UniString("Fig"));
  EXPECT_EQ(Obj(321).pItems->Count(), 3u);
  EXPECT_EQ(Obj(321).intValue, -1);
  EXPECT_EQ(Native(321).intValue, -1);

  ASSERT_TRUE(mem.ChooseComboItem(321, 1));
  EXPECT_EQ(Utf8(window.GetComboBoxText(321)), "Pear");
  EXPECT_EQ(Utf8(Obj(321).ustrCaption), "Pear");
}

TEST_F(ControlOps, EditableComboTextGoesBothWays) {
  XDWMemWindow& mem = Show();
  window.UpdateComboBoxText(320, UniString("free"));
  EXPECT_EQ(Utf8(Obj(320).ustrCaption), "free");
  EXPECT_EQ(Utf8(Native(320).ustrText), "free");
  ASSERT_TRUE(mem.Type(320, UniString("!")));
  EXPECT_EQ(Utf8(window.GetComboBoxText(320)), "free!");
  EXPECT_EQ(Utf8(Obj(320).ustrCaption), "free!");
  EXPECT_EQ(Utf8(window.GetComboBoxText(330)), "");
}

TEST_F(ControlOps, SingleLineEditTextAndInsertion) {
  XDWMemWindow& mem = Show();
  ASSERT_TRUE(mem.SelectText(400, 2, 4));
  window.InsertEditText(400, UniString("X"));
  EXPECT_EQ(Utf8(Obj(400).ustrCaption), "abXef");
  EXPECT_EQ(Utf8(Native(400).ustrText), "abXef");
  EXPECT_EQ(Native(400).intSelStart, 3);
  EXPECT_EQ(Native(400).intSelEnd, 3);

  ASSERT_TRUE(mem.Paste(410, UniString("!")));
  EXPECT_EQ(Utf8(window.GetEditText(410)), "!secret");
  EXPECT_EQ(Utf8(Obj(410).ustrCaption), "!secret");
  window.UpdateEditText(400, UniString("set"));
  EXPECT_EQ(Utf8(Native(400).ustrText), "set");

  // A text that cannot be read leaves the object as it was.
  backEnd.Failures().setFailRead.insert(400);
  EXPECT_EQ(Utf8(window.GetEditText(400)), "");
  EXPECT_EQ(Utf8(Obj(400).ustrCaption), "set");
}

TEST_F(ControlOps, MultiLineEditKeepsItsTextAsLines) {
  XDWMemWindow& mem = Show();
  // Built without lines, an update gives it lines and fills the control.
  window.UpdateEditText(420, UniString("one\rtwo"));
  EXPECT_EQ(Items(Obj(420).pItems.get()), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(Units(Native(420).ustrText), u"one\rtwo");
  EXPECT_EQ(Native(420).intSelStart, 0);

  // Text typed with a line feed comes back joined with carriage returns.
  ASSERT_EQ(mem.SetText(420, UniString("a\nb")), kDWDone);
  EXPECT_EQ(Units(window.GetEditText(420)), u"a\rb");
  EXPECT_EQ(Items(Obj(420).pItems.get()), (std::vector<std::string>{"a", "b"}));

  ASSERT_TRUE(mem.SelectText(420, 1, 1));
  window.InsertEditText(420, UniString("Z\rY"));
  EXPECT_EQ(Units(Native(420).ustrText), u"aZ\rY\nb");
  EXPECT_EQ(Items(Obj(420).pItems.get()), (std::vector<std::string>{"aZ", "Y", "b"}));
  EXPECT_EQ(Native(420).intSelStart, 4);

  UniStringList lines;
  lines.Add(UniString("stale"));
  window.GetMultiLineEditText(420, &lines);
  EXPECT_EQ(Items(&lines), (std::vector<std::string>{"aZ", "Y", "b"}));
  window.GetMultiLineEditText(400, &lines);  // a single-line edit: emptied, nothing more
  EXPECT_EQ(lines.Count(), 0u);

  lines.Add(UniString("first"));
  lines.Add(UniString(""));
  lines.Add(UniString("third"));
  window.UpdateMultiLineEditText(420, &lines);
  EXPECT_EQ(Items(Obj(420).pItems.get()), (std::vector<std::string>{"first", "", "third"}));
  EXPECT_EQ(Units(Native(420).ustrText), u"first\r\rthird");
  window.UpdateMultiLineEditText(420, nullptr);
  EXPECT_EQ(Obj(420).pItems->Count(), 3u);

  window.ClearMultiLineEdit(420);
  EXPECT_EQ(Obj(420).pItems->Count(), 0u);
  EXPECT_EQ(Utf8(Native(420).ustrText), "");
}

TEST_F(ControlOps, FailedMultiLineWritesAreLogged) {
  ShutdownDebug();
  InitDebug();
  zqvtest::ScopedDebugLevel debugLevel(dlError);
  XDebugCaptureSink sink;
  Show();
  Obj(420).ustrCaption = UniString("Notes");
  backEnd.Failures().setFailWrite.insert(420);
  window.UpdateEditText(420, UniString("x"));
  window.InsertEditText(420, UniString("y"));
  window.ClearMultiLineEdit(420);
  std::vector<std::string> lines;
  for (const UniString& line : sink.Lines()) {
    const std::string text = Utf8(line);
    const auto at = text.find("Could not");
    if (at != std::string::npos) lines.push_back(text.substr(at));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Could not Update Text Data of TXN Object for MultiLine Edit Control: 420; Notes; -2",
                       "Could not Insert Text Data of TXN Object for MultiLine Edit Control: 420; Notes; -2",
                       "Could not Clear Text Data of TXN Object for MultiLine Edit Control: 420; Notes; -2"}));
  // The update still moved the selection to the start.
  EXPECT_EQ(Native(420).intSelStart, 0);
  ShutdownDebug();
}

}  // namespace
