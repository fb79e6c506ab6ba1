// The controls of a Win32 dynamic window: one control (or a container with its
// parts) per layout object, placed at the layout engine's rectangles; the
// primitives that read and write them, and the facts they report.
#include "dynwin/win/DWWinWindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "core/win/ThisModule.h"
#include "dynwin/DWMetrics.h"
#include "dynwin/win/DWWinBackEnd.h"
#include "dynwin/win/DWWinGuard.h"
#include "dynwin/win/DWWinPictures.h"
#include "dynwin/win/DWWinText.h"


namespace {

// The room a combo box's list takes below its field when it drops down.
constexpr int kComboDropHeight = 200;
// The id under which ControlSubclass is installed on a window and removed again at WM_NCDESTROY;
// SetWindowSubclass and RemoveWindowSubclass match a subclass by its procedure and this id
// together.
constexpr UINT_PTR kSubclassID = 0x5A51;

// Bounds value to low..high: std::min caps it at high first, then std::max lifts it to low, so
// when low is above high the answer is low. Example: Clamp(150, 0, 100) is 100 and Clamp(-5, 0,
// 100) is 0.
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// The edit window of a single-line edit, a memo or an editable combo box.
HWND EditOf(const stcDWWinControl& control) {
  // A single-line edit and a memo are both EDIT windows, so the control's own handle is the edit.
  if (control.udtType == DWLO_Edit) return control.hwnd;
  // An editable combo box (CBS_DROPDOWN) holds a child edit, which GetComboBoxInfo names in
  // hwndItem; a drop-down list has no edit field, and any other kind of control answers null.
  if (control.IsEditableCombo()) {
    COMBOBOXINFO info;
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(control.hwnd, &info)) return info.hwndItem;
  }
  return nullptr;
}

// Reads the whole text of an edit window as the edit holds it, for the memo conversions
// (DWWinFromEditLines, DWWinOffsetFromNative, DWWinOffsetToNative) that work on that form.
std::wstring EditText(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  // One unit more than the length, for the terminator GetWindowTextW writes; a negative length
  // counts as zero.
  std::wstring text(static_cast<std::size_t>(std::max(0, length)) + 1, L'\0');
  const int read = GetWindowTextW(edit, &text[0], length + 1);
  // Cut to the units actually copied, which drops the terminator and any spare room when the text
  // shrank between the two calls.
  text.resize(static_cast<std::size_t>(std::max(0, read)));
  return text;
}

// The modifier keys held at the current message, as bits: 1 Shift, 2 Alt (VK_MENU), 4 Control.
// GetKeyState answers a negative value while a key is down. Ctrl+A in HandleControlMessage tests
// for exactly 4, so Ctrl+Shift+A does not match.
int Modifiers() {
  int modifiers = 0;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= 1;
  if (GetKeyState(VK_MENU) < 0) modifiers |= 2;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= 4;
  return modifiers;
}


// The closed box as high as the engine made it: its field's height follows.
// Some systems count the field's padding once in the height they answer and
// once more in the height they take; the second try allows for it.
int ClosedHeight(HWND combo) {
  // The outer height of the combo window as it stands; for a closed box that is its field's
  // height, not the height Place asked for with the dropped list's room added.
  RECT closed;
  GetWindowRect(combo, &closed);
  return static_cast<int>(closed.bottom - closed.top);
}

// Brings the closed box to the engine's height by changing the field's item height (wParam -1
// names the field, not the list rows) by the difference. Both values are read once. Example:
// engine height 24, closed height 21, field item height 15: the first try sets 18; if the box then
// measures 26, the second try sets 16 (15 + 3 - 2).
void FitComboHeight(const stcDWWinControl& control) {
  const int difference = control.udtBounds.intHeight - ClosedHeight(control.hwnd);
  // Already as high as the engine made it: nothing changes.
  if (difference == 0) return;
  const int itemHeight = static_cast<int>(SendMessageW(control.hwnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  for (int padding : {0, 2}) {
    // Gives up when the item height cannot be read or the new one would not be positive, leaving
    // the box as it is.
    if (itemHeight <= 0 || itemHeight + difference - padding <= 0) return;
    SendMessageW(control.hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight + difference - padding);
    // Stops at the first try that measures right; after the second try the box keeps whatever
    // height that try gave.
    if (ClosedHeight(control.hwnd) == control.udtBounds.intHeight) return;
  }
}

}  // namespace

// --- Placing -------------------------------------------------------------------------------

RECT XDWWinWindow::PageArea(const stcDWWinControl& tab) const {
  // The page area in the tab control's own client coordinates: TCM_ADJUSTRECT with FALSE shrinks a
  // rectangle the size of the whole control to the part below the tabs. Sizes under 1 are raised
  // to 1 before the adjustment.
  RECT area = {0, 0, std::max(1, tab.udtBounds.intWidth), std::max(1, tab.udtBounds.intHeight)};
  SendMessageW(tab.hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  return area;
}

HWND XDWWinWindow::ContainerHandle(const stcDWWinControl& control, int& originX, int& originY) const {
  // Zero offsets unless the control sits on a tab page: a control straight in the window or in a
  // group box counts from its parent's origin.
  originX = 0;
  originY = 0;
  // A control in the window itself: its bounds are already content coordinates.
  if (control.bolInWindow) return m_hwnd;
  const stcDWWinControl* container = Find(control.lngContainerID);
  // The container is not in the map: no parent can be answered, and CreateControl and Place give
  // up.
  if (!container) return nullptr;
  if (container->udtType == DWLO_TabControl) return GetParent(container->hwnd);  // a page: beside its tab control
  if (container->IsTabPage()) {
    // The children of a page count from the tab control's left edge and from
    // its top inset; the page's window begins at the tab control's page area.
    const stcDWWinControl* tab = Find(container->lngContainerID);
    // Without its tab control the offsets stay zero, but the page's window is still answered as
    // the parent.
    if (tab) {
      int left = 0;
      int top = 0;
      DWMetricsProvider().GetControlSpacing(DWSPACE_TabInsetLeftTop, left, top);
      const RECT area = PageArea(*tab);
      // Example: page area top 28 and inset top 10 give originY 18, so Place puts a child whose
      // bounds top is 40 at 22 inside the page window.
      originX = area.left;
      originY = area.top - top;
    }
  }
  // A group box, a radio group or a page is itself the parent of what it holds.
  return container->hwnd;
}

// Lays a page window over its tab control's page area: the tab control's client origin is mapped
// into the page's parent (the tab control's parent), and the page area's offsets are added to it.
void XDWWinWindow::PlacePage(stcDWWinControl& page) {
  stcDWWinControl* tab = Find(page.lngContainerID);
  // Nothing to place while the page's tab control is gone or the page has no window.
  if (!tab || !page.hwnd) return;
  // The page's window covers the tab control's page area.
  const RECT area = PageArea(*tab);
  POINT origin = {0, 0};
  MapWindowPoints(tab->hwnd, GetParent(page.hwnd), &origin, 1);
  // A page area whose right or bottom is below its left or top gives a zero size rather than a
  // negative one.
  SetWindowPos(page.hwnd, nullptr, origin.x + area.left, origin.y + area.top, std::max(0L, area.right - area.left),
               std::max(0L, area.bottom - area.top), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moves and sizes a control's windows to udtBounds, which are content coordinates, then brings its
// parts along: the group frame, the radio buttons, the combo field's height, the list column, the
// browser and a tab control's pages. CreateControl and PlaceControl call it after storing the
// bounds.
void XDWWinWindow::Place(stcDWWinControl& control) {
  if (!control.hwnd) return;
  // The engine's bounds of a page are not used: its window always follows its tab control's page
  // area.
  if (control.IsTabPage()) {
    PlacePage(control);
    return;
  }
  int originX = 0;
  int originY = 0;
  // With no parent window the control stays where it was.
  if (!ContainerHandle(control, originX, originY)) return;
  const stcDWRect& b = control.udtBounds;
  // A negative height from the engine becomes zero, as does a negative width below.
  int height = std::max(0, b.intHeight);
  // A combo box is given its closed height plus the room of its dropped list.
  if (control.udtType == DWLO_ComboBox) height += kComboDropHeight;
  // The offsets from ContainerHandle turn content coordinates into the parent's; they are zero
  // outside tab pages.
  SetWindowPos(control.hwnd, nullptr, b.intLeft - originX, b.intTop - originY, std::max(0, b.intWidth), height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame of a group box or radio group fills its container, at the container's own origin.
  if (control.hwndFrame) {
    SetWindowPos(control.hwndFrame, nullptr, 0, 0, std::max(0, b.intWidth), std::max(0, b.intHeight),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The radio buttons are laid out again, since their width follows the group's.
  if (control.udtType == DWLO_RadioGroup) PlaceRadios(control);
  // SetWindowPos gave the box its closed height plus the list's room; the field is now brought to
  // the engine's height.
  if (control.udtType == DWLO_ComboBox) FitComboHeight(control);
  // The list view's only column is set to the client width, which leaves out a vertical scroll
  // bar, so a full-row selection spans the visible row.
  if (control.udtType == DWLO_ListBox) {
    RECT client;
    GetClientRect(control.hwnd, &client);
    SendMessageW(control.hwnd, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(std::max(0L, client.right - client.left), 0));
  }
  // The browser fills the client area of its sunken frame.
  if (control.pBrowser) {
    RECT client;
    GetClientRect(control.hwnd, &client);
    control.pBrowser->Resize(client.right - client.left, client.bottom - client.top);
  }
  // The pages of a tab control are its siblings, not its children, so moving or sizing it moves
  // each page explicitly.
  if (control.udtType == DWLO_TabControl) {
    for (long pageID : control.vecPages) {
      if (stcDWWinControl* page = Find(pageID)) PlacePage(*page);
    }
  }
}

// Stacks the radio buttons inside the group's insets, one row each, at the row height and gap the
// metrics gave when the group was made. Example: top inset 16, row height 20, gap 4: the buttons
// go at 16, 40 and 64.
void XDWWinWindow::PlaceRadios(stcDWWinControl& control) {
  int l = 0, t = 0, r = 0, b = 0;
  DWMetricsProvider().GetControlSpacing(DWSPACE_GroupInsetLeftTop, l, t);
  DWMetricsProvider().GetControlSpacing(DWSPACE_GroupInsetRightBottom, r, b);
  // The buttons span the group's width less both side insets, never a negative width.
  const int width = std::max(0, control.udtBounds.intWidth - l - r);
  for (std::size_t i = 0; i < control.vecRadios.size(); ++i) {
    const int y = t + static_cast<int>(i) * (control.intRowHeight + control.intRowGap);
    SetWindowPos(control.vecRadios[i], nullptr, l, y, width, control.intRowHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// --- Creating ------------------------------------------------------------------------------

HWND XDWWinWindow::NewChild(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, HWND parent,
                            stcDWWinControl& control) {
  // Each child window takes the next native id as its control id (the HMENU of a child window),
  // parts included; only the first window made for a control keeps its id in intNativeID.
  const int nativeID = m_intNextNativeID++;
  // Made with no size, which Place gives later; WS_CLIPSIBLINGS keeps overlapping siblings, such
  // as a page lying over its tab control, from painting over each other.
  HWND hwnd = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(nativeID)), WinThisModule(),
                              nullptr);
  if (!hwnd) return nullptr;
  if (!control.intNativeID) control.intNativeID = nativeID;
  // Every child takes the window's font; FALSE asks for no redraw, since nothing is shown yet.
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
  // Every window made for a control, its parts too, maps back to the control's id: FindByHandle
  // and ControlOfHandle go through this map, and a failed CreateControl destroys exactly these
  // windows.
  m_mapHandles[hwnd] = control.lngID;
  return hwnd;
}

// Routes the window's messages through ControlSubclass with the control as reference data; the
// control lives behind a unique_ptr in m_mapControls, so its address does not move as the map
// changes.
void XDWWinWindow::Subclass(HWND hwnd, stcDWWinControl& control) {
  SetWindowSubclass(hwnd, ControlSubclass, kSubclassID, reinterpret_cast<DWORD_PTR>(&control));
}

// Adds the window to the tooltip as a tool identified by its handle (TTF_IDISHWND) under the
// dialog window; TTF_SUBCLASS lets the tooltip watch the tool's mouse messages itself. Nothing
// happens without a tooltip or with an empty hint.
void XDWWinWindow::AddHint(HWND hwnd, const UniString& hint) {
  if (!m_hwndTooltip || hint.IsEmpty()) return;
  std::wstring text = DWWinWide(hint);
  TOOLINFOW tool;
  ZeroMemory(&tool, sizeof(tool));
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = m_hwnd;
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
  tool.lpszText = &text[0];
  SendMessageW(m_hwndTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A group box (a container of ours with its frame and caption inside), or a
// page of the tab control that holds it.
bool XDWWinWindow::MakeBox(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent, stcDWWinControl* container) {
  // The frame caption of a group box uses the literal form (DWWinLiteralCaption); a tab's label
  // uses the plain wide text.
  const std::wstring literal = DWWinLiteralCaption(spec.ustrText);
  const std::wstring text = DWWinWide(spec.ustrText);
  // The container decides the kind: a box inside a tab control becomes a page, and a box anywhere
  // else a group box.
  if (container && container->udtType == DWLO_TabControl) {
    // A tab page: a tab of its tab control and a container of ours over the
    // tab control's page area.
    c.intFeatures |= DWFeature::TabPage;
    TCITEMW item;
    ZeroMemory(&item, sizeof(item));
    item.mask = TCIF_TEXT;
    std::wstring caption = text;
    item.pszText = &caption[0];
    // The new tab goes after the existing ones, so the order of vecPages is the order of the tabs,
    // which SetText and ShowPage rely on.
    const int index = static_cast<int>(container->vecPages.size());
    SendMessageW(container->hwnd, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
    container->vecPages.push_back(c.lngID);
    // Made without WS_VISIBLE: CreateControl shows only the first page, and ShowPage the chosen
    // one afterwards.
    c.hwnd = NewChild(kDWWinContainerClass, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent, c);
    // Above its tab control.
    if (c.hwnd) SetWindowPos(c.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    // A group box: a container with its frame and caption inside.
    c.hwnd = NewChild(kDWWinContainerClass, L"", 0, WS_EX_CONTROLPARENT, parent, c);
    // An empty caption leaves the frame without text; any other caption gets a space on each side.
    const std::wstring caption = spec.ustrText.IsEmpty() ? std::wstring() : L" " + literal + L" ";
    // The frame is a child of the container and maps to the same control id; Place sizes it over
    // the whole container.
    if (c.hwnd) c.hwndFrame = NewChild(L"BUTTON", caption.c_str(), BS_GROUPBOX | WS_VISIBLE, 0, c.hwnd, c);
  }
  return c.hwnd != nullptr;
}

// A tab control; its boxes add the pages.
bool XDWWinWindow::MakeTabControl(stcDWWinControl& c, const stcDWControlSpec& /*spec*/, HWND parent) {
  // The tab control holds the focus itself; MakeBox adds its pages later, as each box inside it is
  // created.
  c.hwnd = c.hwndFocus = NewChild(WC_TABCONTROLW, L"", WS_TABSTOP | TCS_HOTTRACK, 0, parent, c);
  return c.hwnd != nullptr;
}

// A button or small button.
bool XDWWinWindow::MakeButton(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent) {
  const std::wstring literal = DWWinLiteralCaption(spec.ustrText);
  DWORD style = WS_TABSTOP | BS_MULTILINE | BS_PUSHBUTTON;
  // Only a DWLO_Button becomes the default push button; a small button with the feature stays a
  // plain push button.
  if (c.udtType == DWLO_Button && c.HasFeature(DWFeature::DefaultButton)) style |= BS_DEFPUSHBUTTON;
  c.hwnd = c.hwndFocus = NewChild(L"BUTTON", literal.c_str(), style, 0, parent, c);
  return c.hwnd != nullptr;
}

// A label: plain, or a hyperlink in the link font that notifies its clicks.
bool XDWWinWindow::MakeLabel(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent) {
  const std::wstring text = DWWinWide(spec.ustrText);
  // SS_NOPREFIX makes an ampersand show as itself in every alignment.
  DWORD style = SS_NOPREFIX | SS_LEFT;
  if (c.HasFeature(DWFeature::Centred)) {
    style = SS_NOPREFIX | SS_CENTER;
  } else if (c.HasFeature(DWFeature::RightAligned)) {
    style = SS_NOPREFIX | SS_RIGHT;
  }
  // SS_NOTIFY makes the static send STN_CLICKED, which HandleCommand reports for hyperlinks only.
  if (c.HasFeature(DWFeature::Hyperlink)) style |= SS_NOTIFY;
  c.hwnd = NewChild(L"STATIC", text.c_str(), style, 0, parent, c);
  const bool made = c.hwnd != nullptr;
  // Only hyperlinks are subclassed, for the hand cursor that HandleControlMessage sets.
  if (made && c.HasFeature(DWFeature::Hyperlink)) {
    if (m_hLinkFont) SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hLinkFont), FALSE);
    Subclass(c.hwnd, c);
  }
  return made;
}

// An edit: a memo when multi-line, else a one-line field.
bool XDWWinWindow::MakeEdit(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent) {
  const std::wstring text = DWWinWide(spec.ustrText);
  DWORD style = WS_TABSTOP;
  if (c.HasFeature(DWFeature::ReadOnly)) style |= ES_READONLY;
  if (c.IsMultiLine()) {
    // A memo takes Return as a line break (ES_WANTRETURN) and scrolls vertically.
    style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL;
  } else {
    style |= ES_AUTOHSCROLL;
    // A one-line password field hides its characters unless it inserts tabs; a memo never hides
    // them.
    if (c.HasFeature(DWFeature::Password) && !c.HasFeature(DWFeature::TabInsertsTab)) style |= ES_PASSWORD;
  }
  // A memo's text is turned into the edit's line form first; GetText turns it back with
  // DWWinFromEditLines.
  const std::wstring shown = c.IsMultiLine() ? DWWinToEditLines(spec.ustrText) : text;
  c.hwnd = c.hwndFocus = NewChild(L"EDIT", shown.c_str(), style, WS_EX_CLIENTEDGE, parent, c);
  const bool made = c.hwnd != nullptr;
  if (made) {
    // The caret after the text of a one-line edit, before a memo's lines.
    const int caret = c.IsMultiLine() ? 0 : static_cast<int>(shown.size());
    SendMessageW(c.hwnd, EM_SETSEL, caret, caret);
    // Edits are subclassed for the dialog codes, Ctrl+A, key offering, selection on entry and the
    // contextual menu.
    Subclass(c.hwnd, c);
  }
  return made;
}

// A check box (BS_AUTOCHECKBOX), or a radio button of a radio controller
// (BS_RADIOBUTTON: checked by the window, never by the button itself, since
// the buttons of one radio controller need not be neighbours).
bool XDWWinWindow::MakeCheckButton(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent, DWORD kind) {
  const std::wstring literal = DWWinLiteralCaption(spec.ustrText);
  c.hwnd = c.hwndFocus = NewChild(L"BUTTON", literal.c_str(), WS_TABSTOP | BS_MULTILINE | kind, 0, parent, c);
  const bool made = c.hwnd != nullptr;
  // Any value above 0 checks the button; 0 or a negative value leaves it clear.
  if (made) SendMessageW(c.hwnd, BM_SETCHECK, spec.intValue > 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  return made;
}

// A radio group: a container with its frame and one radio button per item.
bool XDWWinWindow::MakeRadioGroup(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent) {
  const std::wstring literal = DWWinLiteralCaption(spec.ustrText);
  // The container of ours holds the frame and the buttons, which are its children, not the
  // window's.
  c.hwnd = NewChild(kDWWinContainerClass, L"", 0, WS_EX_CONTROLPARENT, parent, c);
  if (!c.hwnd) return false;
  c.hwndFrame = NewChild(L"BUTTON", literal.c_str(), BS_GROUPBOX | WS_VISIBLE, 0, c.hwnd, c);
  stcDWControlMetrics metrics;
  DWMetricsProvider().GetControlTypeMetrics(DWLO_RadioGroup, metrics);
  // The row height and gap are kept for PlaceRadios.
  c.intRowHeight = metrics.intHeight;
  c.intRowGap = metrics.intRowGap;
  for (std::size_t i = 0; i < spec.vecItems.size(); ++i) {
    const std::wstring item = DWWinLiteralCaption(spec.vecItems[i]);
    DWORD style = WS_VISIBLE | WS_TABSTOP | BS_MULTILINE | BS_RADIOBUTTON;
    // The first button starts a group for the dialog manager's Tab and arrow keys.
    if (i == 0) style |= WS_GROUP;
    HWND radio = NewChild(L"BUTTON", item.c_str(), style, 0, c.hwnd, c);
    // A button that cannot be made is left out; the group itself is still made.
    if (!radio) continue;
    // Only the button at spec.intValue is checked; -1 or an index past the items checks none.
    SendMessageW(radio, BM_SETCHECK, static_cast<int>(i) == spec.intValue ? BST_CHECKED : BST_UNCHECKED, 0);
    c.vecRadios.push_back(radio);
  }
  // New windows go under their siblings: the frame goes under the buttons.
  if (c.hwndFrame) SetWindowPos(c.hwndFrame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // A radio group counts as made once its container exists, whatever became of the frame and the
  // buttons.
  return true;
}

// A combo box: a pop-up list, or a list with an edit field when editable.
bool XDWWinWindow::MakeComboBox(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent) {
  const std::wstring text = DWWinWide(spec.ustrText);
  // Editable: CBS_DROPDOWN, with an edit field; otherwise CBS_DROPDOWNLIST, a field that only
  // shows the chosen item.
  DWORD style = WS_TABSTOP | WS_VSCROLL | (c.IsEditableCombo() ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
  c.hwnd = c.hwndFocus = NewChild(L"COMBOBOX", L"", style, 0, parent, c);
  if (!c.hwnd) return false;
  for (const UniString& item : spec.vecItems) {
    const std::wstring wide = DWWinWide(item);
    // Without CBS_SORT, CB_ADDSTRING appends, so item indexes match spec.vecItems.
    SendMessageW(c.hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  if (c.IsEditableCombo()) {
    // The editable box starts with the spec's text and the caret after it, saved in
    // intSavedSelStart and intSavedSelEnd for the box to get back when it takes the focus.
    SetWindowTextW(c.hwnd, text.c_str());
    c.intSavedSelStart = c.intSavedSelEnd = static_cast<int>(text.size());
    if (HWND edit = EditOf(c)) {
      // The inner edit maps to the combo's id too, so its messages and its focus are found as the
      // combo's.
      m_mapHandles[edit] = c.lngID;
      Subclass(edit, c);
    }
  } else {
    // A drop-down list shows item spec.intValue; -1 shows none.
    SendMessageW(c.hwnd, CB_SETCURSEL, static_cast<WPARAM>(spec.intValue), 0);
  }
  return true;
}

// A list box: an owner-data report list view with one column.
bool XDWWinWindow::MakeListBox(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent) {
  // Owner-data (LVS_OWNERDATA): the list view keeps no text; the rows live in vecRows and are
  // handed out through LVN_GETDISPINFOW in HandleNotify.
  DWORD style = WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS;
  if (!c.HasFeature(DWFeature::MultipleSelection)) style |= LVS_SINGLESEL;
  c.hwnd = c.hwndFocus = NewChild(WC_LISTVIEWW, L"", style, WS_EX_CLIENTEDGE, parent, c);
  if (!c.hwnd) return false;
  SendMessageW(c.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  LVCOLUMNW column;
  ZeroMemory(&column, sizeof(column));
  column.mask = LVCF_WIDTH;
  // The first column width comes from the bounds at creation; Place widens it to the client width.
  column.cx = std::max(0, c.udtBounds.intWidth);
  SendMessageW(c.hwnd, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  for (const UniString& row : spec.vecItems) c.vecRows.push_back(DWWinWide(row));
  // Only the count of rows goes to the list view.
  SendMessageW(c.hwnd, LVM_SETITEMCOUNT, c.vecRows.size(), 0);
  return true;
}

// A progress bar from 0 to 100.
bool XDWWinWindow::MakeProgressBar(stcDWWinControl& c, const stcDWControlSpec& /*spec*/, HWND parent) {
  c.hwnd = NewChild(PROGRESS_CLASSW, L"", PBS_SMOOTH, 0, parent, c);
  const bool made = c.hwnd != nullptr;
  // Range 0 to 100; SetValue caps values at 100 and takes a negative one as a marquee.
  if (made) SendMessageW(c.hwnd, PBM_SETRANGE32, 0, 100);
  return made;
}

// A separator: an etched line along its longer side.
bool XDWWinWindow::MakeSeparator(stcDWWinControl& c, const stcDWControlSpec& /*spec*/, HWND parent) {
  // Wider than high draws a horizontal line; a square or taller one a vertical line.
  const bool across = c.udtBounds.intHeight < c.udtBounds.intWidth;
  c.hwnd = NewChild(L"STATIC", L"", across ? SS_ETCHEDHORZ : SS_ETCHEDVERT, 0, parent, c);
  return c.hwnd != nullptr;
}

// A picture of the plug-in's own.
bool XDWWinWindow::MakePicture(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent) {
  // A picture that cannot be loaded stays empty.
  c.hwnd = NewChild(L"STATIC", L"", SS_BITMAP | SS_REALSIZECONTROL, 0, parent, c);
  const bool made = c.hwnd != nullptr;
  if (made) {
    // The spec's text names the picture; the bitmap handle is kept in hBitmap, and a null one
    // leaves the static empty.
    c.hBitmap = DWWinLoadPicture(spec.ustrText);
    if (c.hBitmap) SendMessageW(c.hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(c.hBitmap));
  }
  return made;
}

// A slider between the object's minimum and maximum.
bool XDWWinWindow::MakeSlider(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent) {
  const bool vertical = c.HasFeature(DWFeature::Vertical);
  c.hwnd = c.hwndFocus =
      NewChild(TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_AUTOTICKS | (vertical ? TBS_VERT : TBS_HORZ), 0, parent, c);
  if (!c.hwnd) return false;
  SendMessageW(c.hwnd, TBM_SETRANGEMIN, FALSE, c.intMinimum);
  // A maximum below the minimum is raised to the minimum.
  SendMessageW(c.hwnd, TBM_SETRANGEMAX, FALSE, std::max(c.intMinimum, c.intMaximum));
  // TBM_SETTICFREQ takes the frequency in wParam: with TBS_AUTOTICKS, a tick every 10 units.
  SendMessageW(c.hwnd, TBM_SETTICFREQ, 10, 0);
  // The start value is clamped into the slider's range.
  SendMessageW(c.hwnd, TBM_SETPOS, TRUE, Clamp(spec.intValue, c.intMinimum, c.intMaximum));
  return true;
}

// A web view: a sunken frame with the browser inside, which shows its first
// content at once. Without a browser the frame stays blank.
bool XDWWinWindow::MakeWebView(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent) {
  // WS_CLIPCHILDREN keeps the frame from painting over the browser inside it.
  c.hwnd = NewChild(L"STATIC", L"", SS_SUNKEN | WS_CLIPCHILDREN, WS_EX_CLIENTEDGE, parent, c);
  if (!c.hwnd) return false;
  // When no browser can be made the control still counts as made.
  c.pBrowser = DWWinMakeBrowser(c.hwnd, *this);
  if (c.pBrowser) {
    c.pBrowser->SetVisible(c.bolVisible);
    // The same m_bolWebViewLoading flag goes to DWWinWebViewNavigation in OnBeforeNavigate.
    DWWinLoadWebView(*c.pBrowser, spec.ustrText, spec.vecItems, m_bolWebViewLoading);
  }
  return true;
}

// Asked before the browser navigates; the answer is DWWinWebViewNavigation's, from the loading
// flag and the URL, with DWWinOpenURL passed to it.
bool XDWWinWindow::OnBeforeNavigate(const std::wstring& url) {
  return DWWinWebViewNavigation(m_bolWebViewLoading, url, DWWinOpenURL);
}

// Makes the native windows of one layout object: checks the id is new and its container exists,
// enters the control in the map, builds it by type, then places it, shows it and applies enabling.
// Every failure takes the control and its windows out again.
int XDWWinWindow::CreateControl(const stcDWControlSpec& spec) {
  if (!m_hwnd || !spec.pObject) return kDWFailed;
  const clsDWLayoutObject& object = *spec.pObject;
  // A duplicate id fails, and the control already there keeps its windows.
  if (m_mapControls.count(object.lngID)) return kDWFailed;

  auto owned = std::make_unique<stcDWWinControl>();
  stcDWWinControl& c = *owned;
  c.pWindow = this;
  c.TakeSpec(spec);
  c.ustrText = spec.ustrText;

  // A container has to be created before what it holds; otherwise this fails.
  stcDWWinControl* container = c.bolInWindow ? nullptr : Find(c.lngContainerID);
  if (!c.bolInWindow && !container) return kDWFailed;
  // Only boxes, which become pages, may sit in a tab control.
  if (container && container->udtType == DWLO_TabControl && !c.IsBox()) return kDWFailed;
  int originX = 0;
  int originY = 0;
  // Entered before any window is made, since ContainerHandle and the makers look controls up by
  // id.
  m_mapControls.emplace(c.lngID, std::move(owned));
  HWND parent = ContainerHandle(c, originX, originY);
  if (!parent) {
    m_mapControls.erase(c.lngID);
    return kDWFailed;
  }

  // XDWWinQuiet holds m_intQuiet above zero for this scope, so the notifications the new windows
  // send while being set up report no facts (focus loss aside).
  XDWWinQuiet quiet(*this);
  bool made = false;
  switch (c.udtType) {
    case DWLO_HBox:
    case DWLO_VBox:
      made = MakeBox(c, spec, parent, container);
      break;
    case DWLO_TabControl:
      made = MakeTabControl(c, spec, parent);
      break;
    case DWLO_Button:
    case DWLO_SmallButton:
      made = MakeButton(c, spec, parent);
      break;
    case DWLO_Label:
      made = MakeLabel(c, spec, parent);
      break;
    case DWLO_Edit:
      made = MakeEdit(c, spec, parent);
      break;
    case DWLO_CheckBox:
      made = MakeCheckButton(c, spec, parent, BS_AUTOCHECKBOX);
      break;
    case DWLO_RadioButton:
      made = MakeCheckButton(c, spec, parent, BS_RADIOBUTTON);
      break;
    case DWLO_RadioGroup:
      made = MakeRadioGroup(c, spec, parent);
      break;
    case DWLO_ComboBox:
      made = MakeComboBox(c, spec, parent);
      break;
    case DWLO_ListBox:
      made = MakeListBox(c, spec, parent);
      break;
    case DWLO_ProgressBar:
      made = MakeProgressBar(c, spec, parent);
      break;
    case DWLO_Separator:
      made = MakeSeparator(c, spec, parent);
      break;
    case DWLO_Picture:
      made = MakePicture(c, spec, parent);
      break;
    case DWLO_Slider:
      made = MakeSlider(c, spec, parent);
      break;
    case DWLO_WebView:
      made = MakeWebView(c, spec, parent);
      break;
    // A type with no maker is not made, and fails.
    default:
      break;
  }
  if (!made) {
    // Destroys every window NewChild made for the id, parts included, and forgets their handles.
    for (auto it = m_mapHandles.begin(); it != m_mapHandles.end();) {
      if (it->second == c.lngID) {
        ::DestroyWindow(it->first);
        it = m_mapHandles.erase(it);
      } else {
        ++it;
      }
    }
    m_mapControls.erase(c.lngID);
    return kDWFailed;
  }

  // Only controls fully made join m_vecOrder, which ApplyEnabled walks.
  m_vecOrder.push_back(c.lngID);
  // New windows go under their siblings (the order of the keyboard): a group
  // box's frame goes under each control put inside it.
  if (container && container->hwndFrame)
    SetWindowPos(container->hwndFrame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Placed only after the frame order is settled, and before the edit below, which needs its
  // width.
  Place(c);
  if (c.udtType == DWLO_Edit && !c.IsMultiLine()) {
    // Made without a size, the edit scrolled to show its caret: now that it has
    // its width, the text shows from its start, the caret still after it.
    const int length = GetWindowTextLengthW(c.hwnd);
    SendMessageW(c.hwnd, EM_SETSEL, 0, 0);
    SendMessageW(c.hwnd, EM_SCROLLCARET, 0, 0);
    SendMessageW(c.hwnd, EM_SETSEL, length, length);
  }
  // The hint goes to the control's main window only.
  AddHint(c.hwnd, spec.ustrHint);
  // A page shows only when it is the first page of its tab control; the others wait for ShowPage.
  // Any other visible control shows without being activated (SW_SHOWNA).
  if (c.bolVisible && (!c.IsTabPage() || (container && container->vecPages.size() == 1)))
    ::ShowWindow(c.hwnd, SW_SHOWNA);
  // The start value goes through SetValue, so a negative one starts the marquee.
  if (c.udtType == DWLO_ProgressBar) SetValue(c.lngID, spec.intValue);
  // Enabling is applied again to all controls when this one, or any container around it, is
  // disabled.
  if (!c.bolEnabled || (container && !EffectivelyEnabled(*container))) ApplyEnabled();
  return kDWDone;
}

// --- Text ----------------------------------------------------------------------------------

int XDWWinWindow::GetText(long id, UniString& text) {
  // Edits and editable combos read the live text from their windows, a drop-down list its chosen
  // item; the captions of buttons, labels, radio groups and boxes come from ustrText, which
  // SetText keeps. Other kinds fail.
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType == DWLO_Edit) {
    // A memo's native lines are turned back into the text's own form.
    text = c->IsMultiLine() ? DWWinFromEditLines(EditText(c->hwnd)) : DWWinWindowText(c->hwnd);
    return kDWDone;
  }
  if (c->udtType == DWLO_ComboBox) {
    if (c->IsEditableCombo()) {
      text = DWWinWindowText(c->hwnd);
      return kDWDone;
    }
    const LRESULT chosen = SendMessageW(c->hwnd, CB_GETCURSEL, 0, 0);
    // No item chosen, or an empty item, answers an empty text.
    text = UniString();
    if (chosen != CB_ERR) {
      const LRESULT length = SendMessageW(c->hwnd, CB_GETLBTEXTLEN, chosen, 0);
      if (length > 0) {
        // Room for the item and its terminator; the text is taken up to the terminator.
        std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
        SendMessageW(c->hwnd, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(&item[0]));
        text = DWWinFromWide(item.c_str());
      }
    }
    return kDWDone;
  }
  switch (c->udtType) {
    case DWLO_Button:
    case DWLO_SmallButton:
    case DWLO_CheckBox:
    case DWLO_RadioButton:
    case DWLO_Label:
    case DWLO_RadioGroup:
    case DWLO_HBox:
    case DWLO_VBox:
      text = c->ustrText;
      return kDWDone;
    default:
      return kDWFailed;
  }
}

// Writes under XDWWinQuiet, so the change reports no facts; a caption is kept in ustrText, and an
// edit's text lives in the window.
int XDWWinWindow::SetText(long id, const UniString& text) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  XDWWinQuiet quiet(*this);
  if (c->udtType == DWLO_Edit) {
    const std::wstring shown = c->IsMultiLine() ? DWWinToEditLines(text) : DWWinWide(text);
    SetWindowTextW(c->hwnd, shown.c_str());
    // The caret after the text.
    const int length = GetWindowTextLengthW(c->hwnd);
    SendMessageW(c->hwnd, EM_SETSEL, length, length);
    return kDWDone;
  }
  if (c->IsEditableCombo()) {
    SetWindowTextW(c->hwnd, DWWinWide(text).c_str());
    // The caret goes after the text both in the box and in the saved selection, which the box gets
    // back at its next focus.
    const int length = text.Length();
    SendMessageW(c->hwnd, CB_SETEDITSEL, 0, MAKELPARAM(length, length));
    c->intSavedSelStart = c->intSavedSelEnd = length;
    return kDWDone;
  }
  switch (c->udtType) {
    case DWLO_Button:
    case DWLO_SmallButton:
    case DWLO_CheckBox:
    case DWLO_RadioButton:
      // The caption is kept as given, so GetText answers it as given rather than in the form the
      // button shows.
      c->ustrText = text;
      SetWindowTextW(c->hwnd, DWWinLiteralCaption(text).c_str());
      return kDWDone;
    case DWLO_Label:
      c->ustrText = text;
      SetWindowTextW(c->hwnd, DWWinWide(text).c_str());
      // TRUE erases the background, so the remains of a longer earlier text are cleared.
      InvalidateRect(c->hwnd, nullptr, TRUE);
      return kDWDone;
    case DWLO_RadioGroup:
      c->ustrText = text;
      if (c->hwndFrame) SetWindowTextW(c->hwndFrame, DWWinLiteralCaption(text).c_str());
      return kDWDone;
    case DWLO_HBox:
    case DWLO_VBox:
      c->ustrText = text;
      // A page's caption is its tab's label, found by the page's place in vecPages.
      if (c->IsTabPage()) {
        stcDWWinControl* tab = Find(c->lngContainerID);
        if (!tab) return kDWFailed;
        const auto it = std::find(tab->vecPages.begin(), tab->vecPages.end(), id);
        std::wstring caption = DWWinWide(text);
        TCITEMW item;
        ZeroMemory(&item, sizeof(item));
        item.mask = TCIF_TEXT;
        item.pszText = &caption[0];
        SendMessageW(tab->hwnd, TCM_SETITEMW, it - tab->vecPages.begin(), reinterpret_cast<LPARAM>(&item));
      } else if (c->hwndFrame) {
        // A group frame gets the same spaced form MakeBox gives it; an empty text clears it.
        const std::wstring caption = text.IsEmpty() ? std::wstring() : L" " + DWWinLiteralCaption(text) + L" ";
        SetWindowTextW(c->hwndFrame, caption.c_str());
      }
      return kDWDone;
    default:
      return kDWFailed;
  }
}

// EM_GETSEL and CB_GETEDITSEL write the two ends into the DWORDs, which are then put in order.
int XDWWinWindow::GetTextSelection(long id, int& start, int& end) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  DWORD from = 0;
  DWORD to = 0;
  if (c->udtType == DWLO_Edit) {
    SendMessageW(c->hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  } else if (c->IsEditableCombo()) {
    SendMessageW(c->hwnd, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  } else {
    return kDWFailed;
  }
  if (from > to) std::swap(from, to);
  // A memo's native offsets are converted against its native text by DWWinOffsetFromNative; a
  // one-line edit or a combo answers them as they are.
  if (c->IsMultiLine()) {
    const std::wstring native = EditText(c->hwnd);
    start = DWWinOffsetFromNative(native, static_cast<int>(from));
    end = DWWinOffsetFromNative(native, static_cast<int>(to));
  } else {
    start = static_cast<int>(from);
    end = static_cast<int>(to);
  }
  return kDWDone;
}

// Both ends are ordered and clamped to the length of the text GetText answers. Example: (8, 3) on
// a text of 5 units selects 3 to 5.
int XDWWinWindow::SetTextSelection(long id, int start, int end) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType != DWLO_Edit && !c->IsEditableCombo()) return kDWFailed;
  UniString text;
  GetText(id, text);
  const int length = text.Length();
  int from = Clamp(std::min(start, end), 0, length);
  int to = Clamp(std::max(start, end), 0, length);
  XDWWinQuiet quiet(*this);
  // An editable combo saves the selection too, so the box gets it back when it next takes the
  // focus.
  if (c->IsEditableCombo()) {
    SendMessageW(c->hwnd, CB_SETEDITSEL, 0, MAKELPARAM(from, to));
    c->intSavedSelStart = from;
    c->intSavedSelEnd = to;
    return kDWDone;
  }
  // A memo's offsets are converted to native ones against its native text before EM_SETSEL.
  if (c->IsMultiLine()) {
    const std::wstring native = EditText(c->hwnd);
    from = DWWinOffsetToNative(native, from);
    to = DWWinOffsetToNative(native, to);
  }
  SendMessageW(c->hwnd, EM_SETSEL, from, to);
  SendMessageW(c->hwnd, EM_SCROLLCARET, 0, 0);
  return kDWDone;
}

// --- Values --------------------------------------------------------------------------------

int XDWWinWindow::GetValue(long id, int& value) {
  // Check boxes and radio buttons answer 1 or 0; a radio group the index of its checked button
  // (the last, if several) or -1; a combo its chosen index or -1; a progress bar intProgress (-1
  // for a marquee); a slider its position; a tab control its chosen tab.
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  switch (c->udtType) {
    case DWLO_CheckBox:
    case DWLO_RadioButton:
      value = SendMessageW(c->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
      return kDWDone;
    case DWLO_RadioGroup:
      value = -1;
      for (std::size_t i = 0; i < c->vecRadios.size(); ++i) {
        if (SendMessageW(c->vecRadios[i], BM_GETCHECK, 0, 0) == BST_CHECKED) value = static_cast<int>(i);
      }
      return kDWDone;
    case DWLO_ComboBox: {
      const LRESULT chosen = SendMessageW(c->hwnd, CB_GETCURSEL, 0, 0);
      value = chosen == CB_ERR ? -1 : static_cast<int>(chosen);
      return kDWDone;
    }
    case DWLO_ProgressBar:
      value = c->intProgress;
      return kDWDone;
    case DWLO_Slider:
      value = static_cast<int>(SendMessageW(c->hwnd, TBM_GETPOS, 0, 0));
      return kDWDone;
    case DWLO_TabControl:
      value = static_cast<int>(SendMessageW(c->hwnd, TCM_GETCURSEL, 0, 0));
      return kDWDone;
    default:
      return kDWFailed;
  }
}

// Shows the page at the tab control's chosen index, when visible, and hides every other; with no
// tab chosen (TCM_GETCURSEL answers -1) all are hidden.
void XDWWinWindow::ShowPage(stcDWWinControl& tab) {
  const int shown = static_cast<int>(SendMessageW(tab.hwnd, TCM_GETCURSEL, 0, 0));
  for (std::size_t i = 0; i < tab.vecPages.size(); ++i) {
    stcDWWinControl* page = Find(tab.vecPages[i]);
    if (!page || !page->hwnd) continue;
    const bool show = static_cast<int>(i) == shown && page->bolVisible;
    ::ShowWindow(page->hwnd, show ? SW_SHOWNA : SW_HIDE);
  }
}

int XDWWinWindow::SetValue(long id, int value) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  XDWWinQuiet quiet(*this);
  switch (c->udtType) {
    case DWLO_CheckBox:
    case DWLO_RadioButton:
      SendMessageW(c->hwnd, BM_SETCHECK, value > 0 ? BST_CHECKED : BST_UNCHECKED, 0);
      return kDWDone;
    case DWLO_RadioGroup:
      for (std::size_t i = 0; i < c->vecRadios.size(); ++i) {
        // An index out of range unchecks every button of the group.
        SendMessageW(c->vecRadios[i], BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      return kDWDone;
    case DWLO_ComboBox: {
      const int count = static_cast<int>(SendMessageW(c->hwnd, CB_GETCOUNT, 0, 0));
      // An index out of range shows no item.
      SendMessageW(c->hwnd, CB_SETCURSEL, value >= 0 && value < count ? value : -1, 0);
      return kDWDone;
    }
    case DWLO_ProgressBar: {
      // PBM_SETMARQUEE animates only a bar with PBS_MARQUEE in its style, so the style is added or
      // taken away around the messages.
      const LONG_PTR style = GetWindowLongPtrW(c->hwnd, GWL_STYLE);
      if (value < 0) {
        // A bar without a value runs as a marquee; it reads back -1.
        c->intProgress = -1;
        if (!(style & PBS_MARQUEE)) SetWindowLongPtrW(c->hwnd, GWL_STYLE, style | PBS_MARQUEE);
        SendMessageW(c->hwnd, PBM_SETMARQUEE, TRUE, 30);
      } else {
        // Values above 100 are capped: SetValue(150) reads back 100.
        c->intProgress = std::min(value, 100);
        if (style & PBS_MARQUEE) {
          SendMessageW(c->hwnd, PBM_SETMARQUEE, FALSE, 0);
          SetWindowLongPtrW(c->hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
        }
        SendMessageW(c->hwnd, PBM_SETPOS, c->intProgress, 0);
      }
      return kDWDone;
    }
    case DWLO_Slider:
      // The value is clamped into the slider's range.
      SendMessageW(c->hwnd, TBM_SETPOS, TRUE, Clamp(value, c->intMinimum, c->intMaximum));
      return kDWDone;
    case DWLO_TabControl: {
      const int pages = static_cast<int>(c->vecPages.size());
      // An index out of range chooses the first tab; TCM_SETCURSEL sends no TCN_SELCHANGE, so
      // ShowPage switches the pages here.
      SendMessageW(c->hwnd, TCM_SETCURSEL, value >= 0 && value < pages ? value : 0, 0);
      ShowPage(*c);
      return kDWDone;
    }
    default:
      return kDWFailed;
  }
}

// --- State, focus and bounds -----------------------------------------------------------------

bool XDWWinWindow::EffectivelyEnabled(const stcDWWinControl& control) const {
  // Walks up from the control through its containers: false at the first disabled one; true on
  // reaching a control placed in the window, or a container no longer found.
  const stcDWWinControl* c = &control;
  while (c) {
    if (!c->bolEnabled) return false;
    if (c->bolInWindow) return true;
    c = Find(c->lngContainerID);
  }
  return true;
}

void XDWWinWindow::ApplyEnabled() {
  // A control is enabled when it and every container around it are: disabling
  // a box greys what is inside, and enabling it again brings back exactly the
  // controls that were enabled on their own.
  for (long id : m_vecOrder) {
    stcDWWinControl* c = Find(id);
    if (!c || !c->hwnd) continue;
    // Every made control is set again from its own flag and its containers', so the order of
    // SetEnabled calls does not matter.
    const BOOL enabled = EffectivelyEnabled(*c) ? TRUE : FALSE;
    EnableWindow(c->hwnd, enabled);
    // A control's parts follow it: the frame greys its caption, and the radio buttons their items.
    if (c->hwndFrame) EnableWindow(c->hwndFrame, enabled);
    for (HWND radio : c->vecRadios) EnableWindow(radio, enabled);
  }
}

int XDWWinWindow::SetEnabled(long id, bool enabled) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  // Only the control's own flag is stored; the effective state is worked out for all controls.
  c->bolEnabled = enabled;
  ApplyEnabled();
  return kDWDone;
}

int XDWWinWindow::SetVisible(long id, bool visible) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->IsTabPage()) return kDWFailed;  // its tab control shows its pages
  c->bolVisible = visible;
  ::ShowWindow(c->hwnd, visible ? SW_SHOWNA : SW_HIDE);
  // A browser is shown or hidden with its frame.
  if (c->pBrowser) c->pBrowser->SetVisible(visible);
  return kDWDone;
}

// A radio group gives the focus to its checked button, else its first. Controls with no focus
// window (labels, pictures, boxes) fail. Success is checked afterwards, and a child of the target
// holding the focus counts, as with an editable combo's edit.
int XDWWinWindow::SetFocus(long id) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  HWND target = c->hwndFocus;
  if (c->udtType == DWLO_RadioGroup && !c->vecRadios.empty()) {
    target = c->vecRadios.front();
    for (HWND radio : c->vecRadios) {
      if (SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED) target = radio;
    }
  }
  // A disabled target cannot take the focus.
  if (!target || !IsWindowEnabled(target)) return kDWFailed;
  ::SetFocus(target);
  return ::GetFocus() == target || IsChild(target, ::GetFocus()) ? kDWDone : kDWFailed;
}

int XDWWinWindow::ClearFocus() {
  if (!m_hwnd) return kDWNoControl;
  // The window itself holds the focus then: no control does.
  ::SetFocus(m_hwnd);
  return kDWDone;
}

// Moves to the next tab stop after the focused control, or to the first when the focus is
// elsewhere or on the window itself; backwards goes the other way.
int XDWWinWindow::AdvanceFocus(bool backwards) {
  if (!m_hwnd) return kDWNoControl;
  HWND from = ::GetFocus();
  // A focus outside this window is no starting point.
  if (from && from != m_hwnd && !IsChild(m_hwnd, from)) from = nullptr;
  HWND next = GetNextDlgTabItem(m_hwnd, from == m_hwnd ? nullptr : from, backwards ? TRUE : FALSE);
  if (!next) return kDWFailed;
  ::SetFocus(next);
  return kDWDone;
}

// Answers kDWNoControl when the focus is outside the window, on the window itself, or on a window
// not mapped to a control.
int XDWWinWindow::GetFocus(long& id) {
  if (!m_hwnd) return kDWNoControl;
  HWND focus = ::GetFocus();
  const long found = focus && IsChild(m_hwnd, focus) ? ControlOfHandle(focus) : 0;
  if (!found) return kDWNoControl;
  id = found;
  return kDWDone;
}

// The bounds in content coordinates, worked out by DWContentBounds from the stored bounds and the
// top of the tab inset, climbing containers through Find.
int XDWWinWindow::GetControlBounds(long id, stcDWRect& bounds) {
  const stcDWWinControl* control = Find(id);
  if (!control) return kDWNoControl;
  int tabLeft = 0;
  int tabTop = 0;
  DWMetricsProvider().GetControlSpacing(DWSPACE_TabInsetLeftTop, tabLeft, tabTop);
  bounds = DWContentBounds(*control, tabTop, [this](long container) { return Find(container); });
  return kDWDone;
}

// The bounds are stored first, since Place reads udtBounds.
int XDWWinWindow::PlaceControl(long id, const stcDWRect& bounds) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  c->udtBounds = bounds;
  XDWWinQuiet quiet(*this);
  Place(*c);
  return kDWDone;
}

// --- Lists and combo items -------------------------------------------------------------------

int XDWWinWindow::SetListRows(long id, const std::vector<UniString>& rows, const std::vector<int>& selectedRows) {
  // Clears the selection, swaps in the new rows, then selects the valid requested rows, sorted and
  // without duplicates, keeping only the lowest when the list allows one. Example: 3 rows and {2,
  // 7, 2, 0} give {0, 2}, or {0} on a single-selection list. vecListRows takes the result, so
  // CheckListSelection sees no change from it.
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType != DWLO_ListBox) return kDWFailed;
  XDWWinQuiet quiet(*this);
  LVITEMW clear;
  ZeroMemory(&clear, sizeof(clear));
  clear.stateMask = LVIS_SELECTED;
  // Index -1 applies the state to every item: all are deselected.
  SendMessageW(c->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
  c->vecRows.clear();
  for (const UniString& row : rows) c->vecRows.push_back(DWWinWide(row));
  SendMessageW(c->hwnd, LVM_SETITEMCOUNT, c->vecRows.size(), 0);
  std::vector<int> chosen;
  for (int row : selectedRows) {
    if (row >= 0 && static_cast<std::size_t>(row) < rows.size()) chosen.push_back(row);
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  if (!c->HasFeature(DWFeature::MultipleSelection) && chosen.size() > 1) chosen.resize(1);
  for (int row : chosen) {
    LVITEMW item;
    ZeroMemory(&item, sizeof(item));
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(c->hwnd, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }
  c->vecListRows = chosen;
  // The owner-data rows are redrawn, asking again for their text.
  InvalidateRect(c->hwnd, nullptr, TRUE);
  return kDWDone;
}

// LVM_GETNEXTITEM from -1 answers the first selected row, then each selected one after the row
// given, and -1 at the end, so rows come in ascending order; a row past vecRows ends the walk.
int XDWWinWindow::GetListSelection(long id, std::vector<int>& rows) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType != DWLO_ListBox) return kDWFailed;
  rows.clear();
  int row = -1;
  while ((row = static_cast<int>(SendMessageW(c->hwnd, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0) {
    if (static_cast<std::size_t>(row) >= c->vecRows.size()) break;
    rows.push_back(row);
  }
  return kDWDone;
}

int XDWWinWindow::RevealListRow(long id, int row) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType != DWLO_ListBox) return kDWFailed;
  if (row < 0 || static_cast<std::size_t>(row) >= c->vecRows.size()) return kDWFailed;
  // FALSE asks for the row wholly in view, not just partly.
  SendMessageW(c->hwnd, LVM_ENSUREVISIBLE, row, FALSE);
  return kDWDone;
}

// Rebuilds the list from items; an index out of range leaves no item chosen.
int XDWWinWindow::SetComboItems(long id, const std::vector<UniString>& items, int chosen) {
  stcDWWinControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType != DWLO_ComboBox) return kDWFailed;
  XDWWinQuiet quiet(*this);
  SendMessageW(c->hwnd, CB_RESETCONTENT, 0, 0);
  for (const UniString& item : items) {
    const std::wstring wide = DWWinWide(item);
    SendMessageW(c->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  SendMessageW(c->hwnd, CB_SETCURSEL, chosen >= 0 && static_cast<std::size_t>(chosen) < items.size() ? chosen : -1,
               0);
  return kDWDone;
}

// --- Facts ---------------------------------------------------------------------------------

LRESULT XDWWinWindow::HandleCommand(WPARAM wParam, LPARAM lParam) {
  // WM_COMMAND from the window procedure: the notification code is in the high word, the sender's
  // native id in the low word, its handle in lParam. Focus notifications are handled even while
  // quiet; the others report facts only when m_intQuiet is zero.
  const UINT code = HIWORD(wParam);
  const UINT nativeID = LOWORD(wParam);
  HWND from = reinterpret_cast<HWND>(lParam);
  // Nothing is reported while the window is being destroyed.
  if (m_bolDestroying) return 0;
  stcDWWinControl* c = from ? FindByHandle(from) : nullptr;
  if (!c) {
    // Return and Escape from the dialog manager, when no control of ours sent
    // them: the default and the cancel button.
    if (code == BN_CLICKED && m_intQuiet == 0 && (nativeID == IDOK || nativeID == IDCANCEL))
      PressButtonWithFeature(nativeID == IDOK ? DWFeature::DefaultButton : DWFeature::CancelButton);
    return 0;
  }
  const long id = c->lngID;
  switch (code) {
    case CBN_SETFOCUS:
      // The box selects its whole text once it has the focus; like the edits
      // it keeps the selection it had instead, given back right after.
      if (c->IsEditableCombo()) PostMessageW(m_hwnd, kDWWinKeepSelection, static_cast<WPARAM>(id), 0);
      return 0;
    case EN_KILLFOCUS:
    case CBN_KILLFOCUS:
      // The editable combo's selection is saved as it loses the focus, to be given back after
      // CBN_SETFOCUS.
      if (code == CBN_KILLFOCUS && c->IsEditableCombo()) {
        DWORD from = 0;
        DWORD to = 0;
        SendMessageW(c->hwnd, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        c->intSavedSelStart = static_cast<int>(from);
        c->intSavedSelEnd = static_cast<int>(to);
      }
      // Reported also for a move by the program, as the native interface asks.
      if (c->udtType == DWLO_Edit || c->IsEditableCombo()) m_udtEvents.OnFocusLeft(id);
      return 0;
    default:
      break;
  }
  if (m_intQuiet > 0) return 0;
  switch (c->udtType) {
    case DWLO_Button:
    case DWLO_SmallButton:
    case DWLO_CheckBox:
      if (code == BN_CLICKED) m_udtEvents.OnControlActivated(id);
      return 0;
    case DWLO_RadioButton:
      // A BS_RADIOBUTTON does not check itself: the window checks it, quietly, and reports only a
      // change from unchecked.
      if (code == BN_CLICKED && SendMessageW(c->hwnd, BM_GETCHECK, 0, 0) != BST_CHECKED) {
        {
          XDWWinQuiet quiet(*this);
          SendMessageW(c->hwnd, BM_SETCHECK, BST_CHECKED, 0);
        }
        m_udtEvents.OnControlActivated(id);
      }
      return 0;
    case DWLO_RadioGroup: {
      if (code != BN_CLICKED) return 0;
      const auto it = std::find(c->vecRadios.begin(), c->vecRadios.end(), from);
      if (it == c->vecRadios.end()) return 0;
      if (SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED) return 0;  // already chosen
      {
        XDWWinQuiet quiet(*this);
        // Checking one button clears the others of the group.
        for (HWND radio : c->vecRadios) SendMessageW(radio, BM_SETCHECK, radio == from ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      m_udtEvents.OnControlActivated(id);
      return 0;
    }
    case DWLO_Label:
      if (code == STN_CLICKED && c->HasFeature(DWFeature::Hyperlink)) m_udtEvents.OnControlActivated(id);
      return 0;
    case DWLO_ComboBox:
      if (code == CBN_SELCHANGE) {
        if (c->IsEditableCombo()) {
          // The edit field shows the chosen item only after this notification:
          // it is given the item now, so that the fact reads the new text.
          const LRESULT chosen = SendMessageW(c->hwnd, CB_GETCURSEL, 0, 0);
          if (chosen != CB_ERR) {
            const LRESULT length = SendMessageW(c->hwnd, CB_GETLBTEXTLEN, chosen, 0);
            // Room for the item and its terminator; a failed length read leaves room for the
            // terminator only.
            std::wstring item(static_cast<std::size_t>(std::max<LRESULT>(0, length)) + 1, L'\0');
            SendMessageW(c->hwnd, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(&item[0]));
            XDWWinQuiet quiet(*this);
            SetWindowTextW(c->hwnd, item.c_str());
          }
        }
        // Reported for both kinds of combo box, after an editable one's field shows the choice.
        m_udtEvents.OnComboChosen(id);
      }
      return 0;
    default:
      return 0;
  }
}

// Runs when the posted kDWWinListChanged arrives and before a double click is reported: compares
// the selection with vecListRows and reports only a real change. Clearing the pending flag lets
// the next change post again.
void XDWWinWindow::CheckListSelection(long id) {
  stcDWWinControl* c = Find(id);
  if (!c || c->udtType != DWLO_ListBox || m_bolDestroying) return;
  c->bolListCheckPending = false;
  std::vector<int> rows;
  GetListSelection(id, rows);
  if (rows == c->vecListRows) return;
  c->vecListRows = rows;
  m_udtEvents.OnListSelectionChanged(id);
}

LRESULT XDWWinWindow::HandleNotify(LPARAM lParam) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header || m_bolDestroying) return 0;
  stcDWWinControl* c = FindByHandle(header->hwndFrom);
  if (!c) return 0;
  const long id = c->lngID;
  if (c->udtType == DWLO_ListBox) {
    switch (header->code) {
      case LVN_GETDISPINFOW: {
        // The rows are ours: the control asks for the text of each row it draws.
        NMLVDISPINFOW* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
        // Copies as much of the row as the buffer holds, less one unit for the terminator:
        // cchTextMax 4 and a row of 6 units give 3 units and a terminator. A row out of range
        // shows empty.
        if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
          const int row = info->item.iItem;
          const std::wstring text =
              row >= 0 && static_cast<std::size_t>(row) < c->vecRows.size() ? c->vecRows[row] : std::wstring();
          const std::size_t count = std::min(text.size(), static_cast<std::size_t>(info->item.cchTextMax - 1));
          std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), info->item.pszText);
          info->item.pszText[count] = L'\0';
        }
        return 0;
      }
      case LVN_ITEMCHANGED:
      case LVN_ODSTATECHANGED: {
        if (m_intQuiet > 0) return 0;
        if (header->code == LVN_ITEMCHANGED) {
          const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
          // Only changes of the selected state count; focus and other state changes are ignored.
          if (!(change->uChanged & LVIF_STATE) || !((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) return 0;
        }
        // One fact per change of the selection, however many rows it touched.
        if (!c->bolListCheckPending) {
          c->bolListCheckPending = true;
          // The check runs when the posted message arrives, after the list view has finished the
          // change.
          PostMessageW(m_hwnd, kDWWinListChanged, static_cast<WPARAM>(id), 0);
        }
        return 0;
      }
      case NM_DBLCLK: {
        if (m_intQuiet > 0) return 0;
        const NMITEMACTIVATE* activate = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        // A double click off the rows reports row -1.
        const int row = activate->iItem >= 0 && static_cast<std::size_t>(activate->iItem) < c->vecRows.size()
                            ? activate->iItem
                            : -1;
        // The selection the click made is reported first.
        CheckListSelection(id);
        m_udtEvents.OnListDoubleClick(id, row);
        return 0;
      }
      default:
        return 0;
    }
  }
  // A tab changed by the user shows its page at once; the fact is reported only when not quiet.
  if (c->udtType == DWLO_TabControl && header->code == TCN_SELCHANGE) {
    ShowPage(*c);
    if (m_intQuiet == 0) m_udtEvents.OnControlActivated(id);
  }
  return 0;
}

// --- Subclassed controls ---------------------------------------------------------------------

LRESULT CALLBACK XDWWinWindow::ControlSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                               DWORD_PTR data) {
  // Every call runs through DWWinGuardedCall under its name, with the default procedure as the
  // second lambda.
  return DWWinGuardedCall(
      "dynamic window control procedure", message,
      [&]() -> LRESULT {
        // WM_NCDESTROY is a window's last message: the subclass is removed, then the default
        // procedure runs.
        if (message == WM_NCDESTROY) {
          RemoveWindowSubclass(hwnd, ControlSubclass, kSubclassID);
          return DefSubclassProc(hwnd, message, wParam, lParam);
        }
        stcDWWinControl* control = reinterpret_cast<stcDWWinControl*>(data);
        XDWWinWindow* window = control ? control->pWindow : nullptr;
        // While the window is being destroyed or has no handle, controls get only default
        // handling.
        if (!window || window->m_bolDestroying || !window->m_hwnd)
          return DefSubclassProc(hwnd, message, wParam, lParam);
        bool handled = false;
        const LRESULT result = window->HandleControlMessage(*control, hwnd, message, wParam, lParam, handled);
        // Messages not handled go on to the control's own procedure.
        return handled ? result : DefSubclassProc(hwnd, message, wParam, lParam);
      },
      [&]() -> LRESULT { return DefSubclassProc(hwnd, message, wParam, lParam); });
}

// Only hyperlink labels, edits and editable combos' inner edits are subclassed, so past the label
// case the messages are those of edit fields; isEdit tells a plain edit from a combo's.
LRESULT XDWWinWindow::HandleControlMessage(stcDWWinControl& c, HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam, bool& handled) {
  handled = false;
  if (c.udtType == DWLO_Label) {
    // A hyperlink shows the hand over itself.
    if (message == WM_SETCURSOR) {
      SetCursor(LoadCursorA(nullptr, IDC_HAND));
      handled = true;
      return TRUE;
    }
    // All other messages of a hyperlink pass through.
    return 0;
  }
  const long id = c.lngID;
  const bool isEdit = c.udtType == DWLO_Edit;
  switch (message) {
    case WM_GETDLGCODE: {
      // Starts from the edit's own answer and strips its claims on every key and on Tab.
      LRESULT code = DefSubclassProc(hwnd, message, wParam, lParam);
      // Tab, Return and Escape belong to the dialog, except where the edit
      // takes them: Tab in an edit that inserts tabs, Return in a memo.
      code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
      if (isEdit && c.HasFeature(DWFeature::TabInsertsTab)) code |= DLGC_WANTTAB;
      // lParam carries the message the dialog manager is about to hand on, when there is one.
      const MSG* pending = reinterpret_cast<const MSG*>(lParam);
      // A memo takes Return only when that is the pending key.
      if (isEdit && c.IsMultiLine() && pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN)
        code |= DLGC_WANTMESSAGE;
      // Only an edit that asks for it has its whole text selected when Tab
      // brings the focus.
      if (!(isEdit && c.HasFeature(DWFeature::SelectAllOnEntry))) code &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
      handled = true;
      return code;
    }
    case WM_KEYDOWN:
      // Ctrl+A, and only Ctrl, selects the whole text.
      if (wParam == 'A' && Modifiers() == 4) {
        // EM_SETSEL with 0 and -1 selects the whole text.
        SendMessageW(hwnd, EM_SETSEL, 0, -1);
        handled = true;
        return 0;
      }
      return 0;
    case WM_CHAR: {
      // The character of Ctrl+A does not reach the edit (it would beep).
      if (wParam == 1) {
        handled = true;
        return 0;
      }
      // While quiet, characters reach the control without being offered.
      if (m_intQuiet > 0) return 0;
      const unsigned short unit = static_cast<unsigned short>(wParam);
      // A refused key is dropped.
      if (!m_udtEvents.OnKeyTyped(id, unit, Modifiers())) {
        handled = true;
        return 0;
      }
      return 0;
    }
    case WM_SETFOCUS:
      // The default procedure runs first, then the whole text is selected.
      if (isEdit && c.HasFeature(DWFeature::SelectAllOnEntry)) {
        const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        SendMessageW(hwnd, EM_SETSEL, 0, -1);
        handled = true;
        return result;
      }
      return 0;
    case WM_CONTEXTMENU: {
      // The edit's own menu gives way to the dialog's.
      int x = GET_X_LPARAM(lParam);
      int y = GET_Y_LPARAM(lParam);
      // (-1, -1) means the keyboard asked for the menu; the control's top-left corner in content
      // coordinates is used then.
      if (x == -1 && y == -1) {
        stcDWRect bounds;
        GetControlBounds(id, bounds);
        x = bounds.intLeft;
        y = bounds.intTop;
      } else {
        POINT point = {x, y};
        // The screen point turned into the window's client (content) coordinates.
        ScreenToClient(m_hwnd, &point);
        x = point.x;
        y = point.y;
      }
      // m_intContextRequests counts every request passed to the events.
      ++m_intContextRequests;
      m_udtEvents.OnContextMenuRequested(id, x, y);
      handled = true;
      return 0;
    }
    default:
      return 0;
  }
}
