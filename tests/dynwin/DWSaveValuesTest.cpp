// Reading the controls back into the window's copy of the layout when it closes.
#include <gtest/gtest.h>

#include "tests/dynwin/WindowTestUtil.h"

namespace {

class SaveValues : public WindowTest {
 protected:
  // The fixture gives the root one control of each input kind. It also adds controls whose reading
  // should fail or change nothing: 304 gets no native control, 342's read fails at close, and the
  // label and progress bar carry no input.
  SaveValues() {
    clsDWLayoutObject& r = root();
    r.AddEdit(300, UniString("start"));
    r.AddEdit(301, UniString(), 0, 0, true);
    // 302 and 303 keep their text as items, one per line. 302 starts with two items so that
    // emptying it can be seen.
    clsDWLayoutObject* emptied = r.AddEdit(302, UniString(), 0, 0, false, false, true);
    emptied->AddItem(UniString("was"));
    emptied->AddItem(UniString("here"));
    r.AddEdit(303, UniString(), 0, 0, false, false, true);
    r.AddEdit(304, UniString("no control"));
    clsDWLayoutObject* popup = r.AddComboBox(310, UniString());
    for (const char* item : {"a", "b", "c"}) popup->AddItem(UniString(item));
    clsDWLayoutObject* editable = r.AddComboBox(311, UniString(), 0, true);
    for (const char* item : {"x", "y"}) editable->AddItem(UniString(item));
    clsDWLayoutObject* list = r.AddListBox(320);
    list->AddItem(UniString("only"));
    list->SetValue(0);
    // The sorted list shows its items in sorted order, so a row number differs from the item's
    // index.
    clsDWLayoutObject* sorted = r.AddListBox(321, 0, 0, false, true);
    for (const char* item : {"b", "B", "a"}) sorted->AddItem(UniString(item));
    clsDWLayoutObject* tabs = r.AddTabControl(330);
    tabs->AddTab(331, UniString("one"), true)->AddLabel(335, UniString("1"));
    tabs->AddTab(332, UniString("two"), true)->AddLabel(336, UniString("2"));
    tabs->SetValue(1);
    clsDWLayoutObject* hidden = r.AddVBox(340, UniString("Hidden"), 0, true);
    hidden->bolVisible = false;
    hidden->AddCheckBox(341, UniString("inside"));
    r.AddCheckBox(342, UniString("unreadable"));
    clsDWLayoutObject* radios = r.AddComboBox(350, UniString("Radios"));
    // The type is changed after adding, so the radio group is built from a combo box's items.
    radios->udtType = DWLO_RadioGroup;
    for (const char* item : {"p", "q"}) radios->AddItem(UniString(item));
    clsDWLayoutObject* slider = r.AddProgressBar(360);
    slider->udtType = DWLO_Slider;
    r.AddLabel(370, UniString("label"));
    r.AddProgressBar(380)->SetValue(10);
  }
};

TEST_F(SaveValues, ClosingAModalWindowReadsEveryInputControlBack) {
  // No native control is made for 304, so there is nothing to read its caption from and it stays.
  backEnd.Failures().setNoControl.insert(304);
  Build(kDWModalWindow);
  backEnd.SetModalHandler([&](XDWMemWindow& user) {
    user.SelectText(300, 5, 5);
    user.Paste(300, UniString(" and more"));
    user.Paste(301, UniString("pass word"));
    user.SelectText(302, 0, 100);
    user.Paste(302, UniString());
    user.Paste(303, UniString("l1\nl2\nl3"));
    user.ChooseComboItem(310, 2);
    user.Type(311, UniString("no match"));
    user.SelectRows(321, {0});  // shown B, a, b: "B" is item 1
    user.SwitchTab(330, 0);
    user.SetValue(341, 1);  // the box is hidden; its check box still counts
    user.SetValue(342, 1);
    user.ChooseRadio(350, 1);
    user.MoveSlider(360, 30);
    user.SetText(370, UniString("changed"));
    user.SetValue(380, 90);
    // The read failure is set only after the user's change, so 342 is built and changed but cannot
    // be read at close.
    backEnd.Failures().setFailRead.insert(342);
    window.MyClose();
  });
  window.MyShow();

  // The checks read the window's copy of each object. The selection starts at 5, the end of
  // "start", so the paste is appended.
  EXPECT_EQ(Utf8(Obj(300).ustrCaption), "start and more");
  EXPECT_EQ(Utf8(Obj(301).ustrCaption), "pass word");
  ASSERT_NE(Obj(302).pItems, nullptr);
  EXPECT_EQ(Obj(302).pItems->Count(), 0u);
  // The pasted newlines split the text into three items.
  EXPECT_EQ(Items(Obj(303).pItems.get()), (std::vector<std::string>{"l1", "l2", "l3"}));
  EXPECT_EQ(Utf8(Obj(304).ustrCaption), "no control");
  EXPECT_EQ(Obj(310).intValue, 2);
  EXPECT_EQ(Utf8(Obj(310).ustrCaption), "c");
  EXPECT_EQ(Utf8(Obj(311).ustrCaption), "no match");
  // Typed text that matches no item is saved as the caption, with an index of -1.
  EXPECT_EQ(Obj(311).intValue, -1);
  EXPECT_EQ(Obj(320).intValue, -1);  // nothing selected
  EXPECT_EQ(Obj(321).intValue, 1);
  EXPECT_EQ(Obj(330).intValue, 1);  // the tab control keeps its value
  EXPECT_EQ(Obj(341).intValue, 1);
  EXPECT_EQ(Obj(342).intValue, -1);  // unreadable: kept
  EXPECT_EQ(Obj(350).intValue, 1);
  EXPECT_EQ(Obj(360).intValue, 30);
  EXPECT_EQ(Utf8(Obj(370).ustrCaption), "label");  // labels carry no input
  EXPECT_EQ(Obj(380).intValue, 10);
  // The dialog's own layout is never written.
  bool found = false;
  EXPECT_EQ(Utf8(layout.FindControlWithID(300, found)->ustrCaption), "start");
}

TEST_F(SaveValues, AnEditableComboOnAnItemSavesItsIndexAndAPopUpWithoutChoiceItsText) {
  Build(kDWModalWindow);
  Obj(310).ustrCaption = UniString("kept");
  backEnd.SetModalHandler([&](XDWMemWindow& user) {
    user.ChooseComboItem(311, 1);
    user.SetValue(310, -1);
    window.MyClose();
  });
  window.MyShow();
  EXPECT_EQ(Utf8(Obj(311).ustrCaption), "y");
  EXPECT_EQ(Obj(311).intValue, 1);
  // A pop-up with nothing chosen leaves its caption alone instead of writing an item's text into
  // it.
  EXPECT_EQ(Obj(310).intValue, -1);
  EXPECT_EQ(Utf8(Obj(310).ustrCaption), "kept");
}

}  // namespace
