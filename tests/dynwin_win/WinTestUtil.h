// Helpers of the Win32 back-end tests: a fixture that chooses the Win32 back end,
// a dialog with a control of every kind, a window that records the facts its
// native window reports, and the check that a window shows its texts whole.
#pragma once

#include "dynwin/win/DWWinBackEnd.h"
#include "dynwin/win/DWWinWindow.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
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

// --- Whether a dialog shows its texts whole ----------------------------------------

namespace wincheck {

// The extent of a text in a control's own font, wrapped to wrapWidth when that
// is positive.
inline SIZE TextExtent(HWND hwnd, const std::wstring& text, int wrapWidth, UINT extraFlags) {
  SIZE size = {0, 0};
  HDC dc = GetDC(hwnd);
  if (!dc) return size;
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  RECT rect = {0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
  UINT flags = DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | extraFlags;
  if (wrapWidth > 0) flags |= DT_WORDBREAK;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(hwnd, dc);
  size.cx = rect.right - rect.left;
  size.cy = rect.bottom - rect.top;
  return size;
}

inline std::wstring TextOf(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(hwnd, &text[0], length + 1))));
  return text;
}

inline std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t unit : text) out += unit < 128 ? static_cast<char>(unit) : '?';
  return out;
}

// A text inside a box of the client size less the room the control's own
// drawing takes on each side: wrapped to the room's width where the control
// wraps, it needs no more width and no more lines than the room has.
inline void CheckText(HWND hwnd, int sideRoom, int topRoom, bool wraps, UINT flags, const std::string& id,
                      std::vector<std::string>& faults) {
  const std::wstring text = TextOf(hwnd);
  if (text.empty()) return;
  RECT client;
  GetClientRect(hwnd, &client);
  const int width = client.right - 2 * sideRoom;
  const int height = client.bottom - 2 * topRoom;
  const SIZE needed = TextExtent(hwnd, text, wraps ? std::max(1, width) : 0, flags);
  if (needed.cx > width || needed.cy > height)
    faults.push_back(id + "\"" + Narrow(text) + "\" needs " + std::to_string(needed.cx) + "x" +
                     std::to_string(needed.cy) + ", has " + std::to_string(width) + "x" + std::to_string(height));
}

inline void CollectShown(XDWWinWindow& native, const clsDWLayoutObject& parent, bool onView,
                         std::vector<const clsDWLayoutObject*>& shown) {
  for (const clsDWLayoutObject& child : parent.Children()) {
    const bool childOnView = onView && child.bolVisible;
    const stcDWWinControl* control = native.Control(child.lngID);
    if (control && control->hwnd && childOnView && !child.IsTabPage()) shown.push_back(&child);
    if (child.udtType == DWLO_TabControl && control) {
      const int current = static_cast<int>(SendMessageW(control->hwnd, TCM_GETCURSEL, 0, 0));
      int page = 0;
      for (const clsDWLayoutObject& tab : child.Children()) CollectShown(native, tab, childOnView && page++ == current, shown);
    } else {
      CollectShown(native, child, childOnView, shown);
    }
  }
}

}  // namespace wincheck

// The texts the window shows now that do not fit their controls, one line each
// (none: every text is shown whole), measured in each control's own font: a
// label's lines within its height at its width, a button's and a check box's
// caption inside the room its frame and its box leave, a group box's title
// within its frame, the tabs of a tab control within its width; and every
// control lies inside the window's client area.
inline std::vector<std::string> WinShownTextFaults(clsDynamicWindow& window) {
  using namespace wincheck;
  std::vector<std::string> faults;
  XDWWinWindow* native = XDWWinWindow::Of(window);
  if (!native || !native->Handle()) return {"the window has no Win32 window"};
  Pump(20);
  std::vector<const clsDWLayoutObject*> shown;
  CollectShown(*native, window.GetLayout().udtRoot, true, shown);
  RECT clientArea;
  GetClientRect(native->Handle(), &clientArea);
  const int checkRoom = GetSystemMetrics(SM_CXMENUCHECK) + 4;
  for (const clsDWLayoutObject* object : shown) {
    const stcDWWinControl* control = native->Control(object->lngID);
    const std::string id = "control " + std::to_string(object->lngID) + ": ";
    if (!IsWindowVisible(control->hwnd)) {
      faults.push_back(id + "not visible");
      continue;
    }
    RECT r;
    GetWindowRect(control->hwnd, &r);
    MapWindowPoints(nullptr, native->Handle(), reinterpret_cast<POINT*>(&r), 2);
    if (r.left < 0 || r.top < 0 || r.right > clientArea.right || r.bottom > clientArea.bottom)
      faults.push_back(id + "outside the client area");
    switch (object->udtType) {
      case DWLO_Label:
        CheckText(control->hwnd, 0, 0, true, DT_NOPREFIX, id, faults);
        break;
      case DWLO_Button:
      case DWLO_SmallButton:
        CheckText(control->hwnd, 3, 2, true, 0, id, faults);
        break;
      case DWLO_CheckBox:
      case DWLO_RadioButton: {
        const std::wstring text = TextOf(control->hwnd);
        RECT client;
        GetClientRect(control->hwnd, &client);
        const SIZE needed = TextExtent(control->hwnd, text, std::max(1, int(client.right) - checkRoom), 0);
        if (!text.empty() && (needed.cx > client.right - checkRoom || needed.cy > client.bottom))
          faults.push_back(id + "\"" + Narrow(text) + "\" does not fit beside its box");
        break;
      }
      case DWLO_RadioGroup:
        for (HWND radio : control->vecRadios) CheckText(radio, 0, 0, true, 0, id, faults);
        [[fallthrough]];
      case DWLO_HBox:
      case DWLO_VBox:
        if (control->hwndFrame) {
          const std::wstring title = TextOf(control->hwndFrame);
          RECT frame;
          GetClientRect(control->hwndFrame, &frame);
          if (!title.empty() && TextExtent(control->hwndFrame, title, 0, 0).cx > frame.right - 16)
            faults.push_back(id + "the title \"" + Narrow(title) + "\" is wider than its frame");
        }
        break;
      case DWLO_TabControl: {
        const int count = static_cast<int>(SendMessageW(control->hwnd, TCM_GETITEMCOUNT, 0, 0));
        RECT client;
        GetClientRect(control->hwnd, &client);
        RECT item;
        if (count > 0 && SendMessageW(control->hwnd, TCM_GETITEMRECT, count - 1, reinterpret_cast<LPARAM>(&item)) &&
            item.right > client.right)
          faults.push_back(id + "its tabs are wider than the control");
        break;
      }
      default:
        break;
    }
  }
  return faults;
}

inline void ExpectWinShownWhole(clsDynamicWindow& window, const std::string& what) {
  for (const std::string& fault : WinShownTextFaults(window)) ADD_FAILURE() << what << ": " << fault;
}
