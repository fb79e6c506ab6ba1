// A sample dialog with a control of every kind, for the tests of the native
// back ends (the dialog scripts, DialogScripts.h) and their screenshots.
#pragma once

#include "dynwin/DWLayout.h"

// Control IDs are grouped by area in tens; Cancel and OK take 2 and 1, the same numbers the
// message dialog answers for Cancel and OK in DialogScripts.cpp. The boxes get 1101 to 1107
// directly, outside the enum.
enum {
  kSampleRoot = 100,
  kSampleGroup = 110,
  kSampleNameLabel = 111,
  kSampleName = 112,
  kSamplePasswordLabel = 113,
  kSamplePassword = 114,
  kSampleNotes = 120,
  kSampleCheck = 130,
  kSampleRadios = 140,
  kSampleCombo = 150,
  kSampleEditableCombo = 151,
  kSampleList = 160,
  kSampleTabs = 170,
  kSamplePage1 = 171,
  kSamplePage2 = 172,
  kSamplePageEdit = 173,
  kSamplePageCheck = 174,
  kSamplePageLabel = 175,
  kSampleProgress = 180,
  kSamplePercent = 181,
  kSampleLink = 190,
  kSampleCancel = 2,
  kSampleOK = 1
};

// Builds a fresh layout on each call, root box first, then each row in the order added;
// DialogScripts.cpp relies on these contents: "admin" in the name edit, the combo at 1 and four
// list rows.
inline clsDWLayout SampleDialog() {
  clsDWLayout layout;
  clsDWLayoutObject& root = layout.udtRoot;
  root.MakeMeAVBox(kSampleRoot, UniString());
  clsDWLayoutObject* group = root.AddVBox(kSampleGroup, UniString("Account"), 0, true);
  clsDWLayoutObject* row = group->AddHBox(1101, UniString());
  row->AddLabel(kSampleNameLabel, UniString("User name:"), 90);
  row->AddEdit(kSampleName, UniString("admin"), 200);
  row = group->AddHBox(1102, UniString());
  row->AddLabel(kSamplePasswordLabel, UniString("Password:"), 90);
  row->AddEdit(kSamplePassword, UniString(), 200, 0, true);
  clsDWLayoutObject* notes = root.AddEdit(kSampleNotes, UniString(), 0, 60, false, false, true);
  notes->AddItem(UniString("First line of the notes"));
  notes->AddItem(UniString("Second line"));
  clsDWLayoutObject* middle = root.AddHBox(1103, UniString());
  clsDWLayoutObject* left = middle->AddVBox(1104, UniString());
  left->AddCheckBox(kSampleCheck, UniString("Audit every field"), 0, 0, true);
  clsDWLayoutObject* combo = left->AddComboBox(kSampleCombo, UniString(), 160);
  combo->AddItem(UniString("All fields"));
  combo->AddItem(UniString("Fields on the layout"));
  combo->AddItem(UniString("A user-defined list of fields"));
  // Starts the combo on its second item, so the script's choice of 2 is a change.
  combo->intValue = 1;
  // The editable combo starts with the text "Custom", which the script types after.
  clsDWLayoutObject* editable = left->AddComboBox(kSampleEditableCombo, UniString("Custom"), 160, true);
  editable->AddItem(UniString("Apple"));
  editable->AddItem(UniString("Pear"));
  // Row 3 of this list is "Products", the row the resizable dialog test selects.
  clsDWLayoutObject* list = middle->AddListBox(kSampleList, 140, 90);
  list->AddItem(UniString("Customers"));
  list->AddItem(UniString("Invoices"));
  list->AddItem(UniString("Line items"));
  list->AddItem(UniString("Products"));
  clsDWLayoutObject* tabs = root.AddTabControl(kSampleTabs, 300, 60);
  clsDWLayoutObject* page = tabs->AddTab(kSamplePage1, UniString("General"), true);
  page->AddEdit(kSamplePageEdit, UniString("On a page"), 150);
  page->AddCheckBox(kSamplePageCheck, UniString("Keep the log"));
  page = tabs->AddTab(kSamplePage2, UniString("About"), true);
  page->AddLabel(kSamplePageLabel, UniString("The second page"));
  clsDWLayoutObject* progressRow = root.AddHBox(1105, UniString());
  progressRow->AddProgressBar(kSampleProgress, 150)->intValue = 40;
  progressRow->AddLabel(kSamplePercent, UniString("40%"), 30);
  root.AddLabel(kSampleLink, UniString("www.example.com"))->intFeatures = 1;
  clsDWLayoutObject* buttons = root.AddHBox(1106, UniString());
  // The fill takes the row's spare width ahead of the buttons; the resize test expects OK's right
  // edge at the window margin.
  buttons->AddFill(1107);
  buttons->AddButton(kSampleCancel, UniString("Cancel"), 0, 0, false, true, true);
  buttons->AddButton(kSampleOK, UniString("OK"), 0, 0, true, false, true);
  layout.SetTitle(UniString("Sample Dialog"));
  // Resizable in both directions, which the test needs in order to resize the content to 500 x
  // 640.
  layout.SetResizable(true, true);
  return layout;
}
