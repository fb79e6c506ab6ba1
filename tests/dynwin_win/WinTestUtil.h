// Helpers of the Win32 back-end tests: a fixture that chooses the Win32 back end,
// a dialog with a control of every kind, and a window that records the facts its
// native window reports.
#pragma once

#include "dynwin/win/DWWinBackEnd.h"
#include "dynwin/win/DWWinWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dynwin/DWBackEnd.h"
#include "dynwin/DWLayout.h"
#include "dynwin/DynamicWindow.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/ShowUniString.h"

// Handles the messages waiting for a while.
inline void Pump(int milliseconds = 30) {
  const DWORD until = GetTickCount() + static_cast<DWORD>(milliseconds);
  do {
    XDWWinWindow::Settle();
    Sleep(2);
  } while (static_cast<int>(until - GetTickCount()) > 0);
}

class WinWindowTest : public testing::Test {
 protected:
  void SetUp() override { m_pPrevious = DWSelectBackEnd(&DWWinBackEnd()); }
  void TearDown() override {
    DWWinBackEnd().DestroyAllWindows();
    DWSelectBackEnd(m_pPrevious);
    Pump(5);
  }
  XDWWinBackEnd& BackEnd() { return DWWinBackEnd(); }

 private:
  XDWBackEnd* m_pPrevious = nullptr;
};

enum {
  kKindsRoot = 100,
  kKindsGroup = 110,
  kKindsName = 112,
  kKindsPassword = 114,
  kKindsNotes = 120,
  kKindsCheck = 130,
  kKindsRadios = 140,
  kKindsCombo = 150,
  kKindsEditableCombo = 151,
  kKindsList = 160,
  kKindsTabs = 170,
  kKindsPage1 = 171,
  kKindsPage2 = 172,
  kKindsPageEdit = 173,
  kKindsPageCheck = 174,
  kKindsPageLabel = 175,
  kKindsProgress = 180,
  kKindsSlider = 181,
  kKindsSeparator = 182,
  kKindsWebView = 183,
  kKindsPicture = 184,
  kKindsLink = 190,
  kKindsSmall = 191,
  kKindsRadio1 = 192,
  kKindsRadio2 = 193,
  kKindsController = 194,
  kKindsCancel = 2,
  kKindsOK = 1
};

// A resizable dialog with a control of every kind, some in a group box and on
// the pages of a tab control.
inline clsDWLayout KindsDialog() {
  clsDWLayout layout;
  clsDWLayoutObject& root = layout.udtRoot;
  root.MakeMeAVBox(kKindsRoot, UniString());
  clsDWLayoutObject* group = root.AddVBox(kKindsGroup, UniString("Account & login"), 0, true);
  clsDWLayoutObject* row = group->AddHBox(1101, UniString());
  row->AddLabel(111, UniString("User name:"), 90);
  row->AddEdit(kKindsName, UniString("admin"), 200)->SetHint(UniString("The name you log in with"));
  row = group->AddHBox(1102, UniString());
  row->AddLabel(113, UniString("Password:"), 90);
  row->AddEdit(kKindsPassword, UniString(), 200, 0, true);
  group->AddCheckBox(kKindsCheck, UniString("Audit every field"), 0, 0, true);
  clsDWLayoutObject* notes = root.AddEdit(kKindsNotes, UniString(), 0, 60, false, false, true);
  notes->AddItem(UniString("First line of the notes"));
  notes->AddItem(UniString("Second line"));
  clsDWLayoutObject* middle = root.AddHBox(1103, UniString());
  clsDWLayoutObject* left = middle->AddVBox(1104, UniString());
  // Kinds without a builder of their own: made as another kind and retyped.
  clsDWLayoutObject* radios = left->AddComboBox(kKindsRadios, UniString("Keep"), 160);
  radios->udtType = DWLO_RadioGroup;
  radios->AddItem(UniString("A week"));
  radios->AddItem(UniString("A month"));
  radios->AddItem(UniString("For ever"));
  radios->intValue = 1;
  clsDWLayoutObject* combo = left->AddComboBox(kKindsCombo, UniString(), 160);
  combo->AddItem(UniString("All fields"));
  combo->AddItem(UniString("Fields on the layout"));
  combo->AddItem(UniString("A user-defined list of fields"));
  combo->intValue = 1;
  clsDWLayoutObject* editable = left->AddComboBox(kKindsEditableCombo, UniString("Custom"), 160, true);
  editable->AddItem(UniString("Apple"));
  editable->AddItem(UniString("Pear"));
  clsDWLayoutObject* list = middle->AddListBox(kKindsList, 140, 90);
  list->AddItem(UniString("Customers"));
  list->AddItem(UniString("Invoices"));
  list->AddItem(UniString("Line items"));
  clsDWLayoutObject* tabs = root.AddTabControl(kKindsTabs, 300, 60);
  clsDWLayoutObject* page = tabs->AddTab(kKindsPage1, UniString("General"), true);
  page->AddEdit(kKindsPageEdit, UniString("On a page"), 150);
  page->AddCheckBox(kKindsPageCheck, UniString("Keep the log"));
  page = tabs->AddTab(kKindsPage2, UniString("About"), true);
  page->AddLabel(kKindsPageLabel, UniString("The second page"));
  clsDWLayoutObject* radioRow = root.AddHBox(1105, UniString());
  clsDWLayoutObject* controller = radioRow->AddRadioController(kKindsController);
  controller->AddItem(UniString(static_cast<long>(kKindsRadio1)));
  controller->AddItem(UniString(static_cast<long>(kKindsRadio2)));
  controller->intValue = 0;
  radioRow->AddRadioButton(kKindsRadio1, kKindsController, UniString("Daily"));
  radioRow->AddRadioButton(kKindsRadio2, kKindsController, UniString("Weekly"));
  clsDWLayoutObject* barRow = root.AddHBox(1106, UniString());
  barRow->AddProgressBar(kKindsProgress, 150)->intValue = 40;
  clsDWLayoutObject* slider = barRow->AddProgressBar(kKindsSlider, 100);
  slider->udtType = DWLO_Slider;
  slider->intMinimum = 0;
  slider->intMaximum = 50;
  slider->intValue = 10;
  // A picture whose resource is missing stays an empty frame of its size.
  barRow->AddPicture(kKindsPicture, 0, 32, 32, 32, 32)->intFeatures = 1;
  root.AddSeparator(kKindsSeparator, 200);
  clsDWLayoutObject* web = root.AddListBox(kKindsWebView, 200, 40);
  web->udtType = DWLO_WebView;
  clsDWLayoutObject* buttons = root.AddHBox(1107, UniString());
  buttons->AddLabel(kKindsLink, UniString("www.example.com"))->intFeatures = 1;
  buttons->AddFill(1108);
  buttons->AddSmallButton(kKindsSmall, UniString("..."));
  buttons->AddButton(kKindsCancel, UniString("Cancel"), 0, 0, false, true, true);
  buttons->AddButton(kKindsOK, UniString("OK"), 0, 0, true, false, true);
  layout.SetTitle(UniString("Every Kind"));
  layout.SetResizable(true, true);
  return layout;
}

// Builds and shows a window modeless (type 0), so that the test plays the user.
inline XDWWinWindow* ShowModeless(clsDynamicWindow& window, const clsDWLayout& layout) {
  window.SetWindowType(kDWModelessWindow);
  if (!window.BuildWindow(layout, 0, 0, 0, 0)) return nullptr;
  window.MyShow();
  Pump(20);
  return XDWWinWindow::Of(window);
}

// Where a control's window stands, in the client coordinates of the window.
inline stcDWRect NativeRect(XDWWinWindow& native, long id) {
  const stcDWWinControl* control = native.Control(id);
  if (!control || !control->hwnd) return {-1, -1, -1, -1};
  RECT rect;
  GetWindowRect(control->hwnd, &rect);
  MapWindowPoints(nullptr, native.Handle(), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}
