// The Win32 back end of dynamic windows: one top-level window of our own class
// per dynamic window, and one control (or a small group of controls) per layout
// object.
//
// Every control sits at the rectangle the layout engine computed, inside its
// native container: the window's client area, a group box or a tab page. Group
// boxes, radio groups and tab pages are container windows of ours (their
// children's notifications are handed on to the top-level window); a group box
// and a radio group draw their frame with a group-box button inside.
//
// Kinds and controls: button and small button BUTTON; label STATIC (a
// hyperlink is blue, underlined and shows the hand cursor); edit EDIT, a memo
// when multi-line (CR LF inside, CR outside); check box and radio button BUTTON;
// radio group a container with a radio BUTTON per item; combo box COMBOBOX (its
// items in the order given); list box an owner-data report list view with one
// column and no header; progress bar a smooth bar (a marquee while its value is
// -1); separator an etched STATIC; picture an SS_BITMAP STATIC; slider a
// trackbar; web view a sunken frame holding the WebBrowser control (blank when
// it cannot be had; DWWinWebView.h); tab control SysTabControl32; hints
// go into one tooltip per window.
//
// Programmatic changes raise no facts: every write runs under the window's
// suppress counter. Focus moves are the exception the native interface asks
// for: the edit that loses the focus reports it, whoever moved it. A close
// request becomes OnCloseRequested; the window goes only through DestroyWindow.
// Every window and subclass procedure runs inside DWWinGuardedCall.
#pragma once

#include <windows.h>
// The window-creating macro of windows.h would rename the native interface's
// CreateWindow.
#undef CreateWindow

#include <map>
#include <memory>
#include <vector>

#include "core/UniString.h"
#include "dynwin/DWNativeWindow.h"
#include "dynwin/win/DWWinWebView.h"

class XDWWinBackEnd;
class clsDynamicWindow;

// Private messages of our windows.
constexpr UINT kDWWinListChanged = WM_APP + 0x71;  // wParam: layout id of a list box
constexpr UINT kDWWinKeepSelection = WM_APP + 0x72;  // wParam: layout id of an editable combo box

// One native control: the windows of one layout object.
struct stcDWWinControl : stcDWNativeControl {
  class XDWWinWindow* pWindow = nullptr;

  HWND hwnd = nullptr;       // the window placed in the container
  HWND hwndFocus = nullptr;  // the window that takes the keyboard focus (null: none)
  HWND hwndFrame = nullptr;  // group box, radio group: the frame drawn inside
  std::vector<HWND> vecRadios;        // radio group: one per item
  std::vector<long> vecPages;         // tab control: its pages in order
  std::vector<std::wstring> vecRows;  // list box: the row texts in display order
  std::vector<int> vecListRows;       // list box: the selected rows last reported
  bool bolListCheckPending = false;
  UniString ustrText;  // the text as set (buttons, labels, boxes, pages)
  HBITMAP hBitmap = nullptr;
  int intNativeID = 0;
  int intProgress = 0;  // progress bar: its value, -1 while it runs as a marquee
  int intSavedSelStart = 0;  // editable combo box: its field's selection while it has no focus
  int intSavedSelEnd = 0;
  int intRowHeight = 0;  // radio group: the height of one row
  int intRowGap = 0;
  std::unique_ptr<XDWWinBrowser> pBrowser;  // web view: its browser, null when none could be made
};

class XDWWinWindow : public XDWNativeWindow, private XDWWinBrowserEvents {
 public:
  XDWWinWindow(XDWWinBackEnd& backEnd, XDWNativeEvents& events);
  ~XDWWinWindow() override;

  // The Win32 window of a dynamic window; null when it has none or another back
  // end made it.
  static XDWWinWindow* Of(const clsDynamicWindow& window);

  // --- XDWNativeWindow -------------------------------------------------------------
  int CreateWindow(const stcDWWindowSpec& spec) override;
  int CreateControl(const stcDWControlSpec& spec) override;
  int ShowWindow() override;
  bool AnnouncesEveryShow() const override { return true; }
  int ButtonMenuGap() const override { return 0; }
  int HideWindow() override;
  void RunModalLoop(const bool& done) override;
  void QuitModalLoop() override;
  void DestroyWindow() override;
  int GetGeometry(stcDWWindowGeometry& geometry) override;
  int GetDisplay(int x, int y, stcDWDisplay& display) override;
  int MoveFrame(int x, int y) override;
  int SetFrameSize(int width, int height) override;
  int PopUpMenu(const XDWNativeMenu& menu, int x, int y, int& chosenMenuID, unsigned int& chosenPosition) override;
  bool HasControl(long id) override;
  int GetText(long id, UniString& text) override;
  int SetText(long id, const UniString& text) override;
  int GetValue(long id, int& value) override;
  int SetValue(long id, int value) override;
  int GetTextSelection(long id, int& start, int& end) override;
  int SetTextSelection(long id, int start, int end) override;
  int SetEnabled(long id, bool enabled) override;
  int SetVisible(long id, bool visible) override;
  int SetFocus(long id) override;
  int ClearFocus() override;
  int AdvanceFocus(bool backwards) override;
  int GetFocus(long& id) override;
  int GetControlBounds(long id, stcDWRect& bounds) override;
  int PlaceControl(long id, const stcDWRect& bounds) override;
  int SetListRows(long id, const std::vector<UniString>& rows, const std::vector<int>& selectedRows) override;
  int GetListSelection(long id, std::vector<int>& rows) override;
  int RevealListRow(long id, int row) override;
  int SetComboItems(long id, const std::vector<UniString>& items, int chosen) override;

  // --- For the back end, its test driver and tests ------------------------------------
  HWND Handle() const { return m_hwnd; }
  HWND Owner() const { return m_hwndOwner; }
  bool IsCreated() const { return m_hwnd != nullptr; }
  bool IsShown() const { return m_bolShown; }
  bool InModalLoop() const { return m_intModalDepth > 0; }
  const stcDWWindowSpec& Spec() const { return m_udtSpec; }
  // The control, or null.
  const stcDWWinControl* Control(long id) const;
  // The ids of the controls in creation order.
  const std::vector<long>& ControlOrder() const { return m_vecOrder; }
  XDWNativeEvents& Events() const { return m_udtEvents; }
  // Enabled, visible and on a shown page, up to the window.
  bool IsReachable(long id) const;
  // The control a native window belongs to (it or one of its ancestors); 0 when
  // none does.
  long ControlOfHandle(HWND hwnd) const;
  // How many contextual menus the window's controls have asked for.
  int ContextRequests() const { return m_intContextRequests; }
  // Ctrl+W in a modal window with a close box asks the window to close, as the
  // close box does; answers whether the key was taken.
  bool HandleShortcut(const MSG& message);
  // Draws the outlines of the layout's boxes onto the screen over the window
  // (layouts that ask for them; 500 ms after the last repaint).
  void DrawOutlines();

  // Set while a web view loads its first content.
  bool WebViewLoading() const { return m_bolWebViewLoading; }

  // Handles the messages that are waiting (at most `turns`), as the modal loop
  // does.
  static void Settle(int turns = 500);

  // The procedures of our window classes (registered by the back end).
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ControlSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR data);

 private:
  friend class XDWWinBackEnd;
  friend class XDWWinQuiet;

  stcDWWinControl* Find(long id);
  const stcDWWinControl* Find(long id) const;
  stcDWWinControl* FindByHandle(HWND hwnd);
  // The window a control of that container goes into, and where the container's
  // coordinates begin inside it.
  HWND ContainerHandle(const stcDWWinControl& control, int& originX, int& originY) const;
  // The windows of one kind of control, made into `c` under `parent`; false when
  // it has none.
  bool MakeBox(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent, stcDWWinControl* container);
  bool MakeTabControl(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakeButton(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakeLabel(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakeEdit(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  // kind: BS_AUTOCHECKBOX for a check box, BS_RADIOBUTTON for a radio button.
  bool MakeCheckButton(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent, DWORD kind);
  bool MakeRadioGroup(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakeComboBox(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakeListBox(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakeProgressBar(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakeSeparator(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakePicture(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakeSlider(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  bool MakeWebView(stcDWWinControl& c, const stcDWControlSpec& spec, HWND parent);
  void Place(stcDWWinControl& control);
  void PlaceRadios(stcDWWinControl& control);
  void PlacePage(stcDWWinControl& page);
  // The tab control's page area, relative to the tab control.
  RECT PageArea(const stcDWWinControl& tab) const;
  void ShowPage(stcDWWinControl& tab);
  bool EffectivelyEnabled(const stcDWWinControl& control) const;
  void ApplyEnabled();
  void AddHint(HWND hwnd, const UniString& hint);
  HWND NewChild(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, HWND parent,
                stcDWWinControl& control);
  void Subclass(HWND hwnd, stcDWWinControl& control);
  void PressButtonWithFeature(int feature);
  long DefaultButton() const;
  void UpdateGrip();
  RECT FrameFor(int contentWidth, int contentHeight) const;

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleCommand(WPARAM wParam, LPARAM lParam);
  LRESULT HandleNotify(LPARAM lParam);
  LRESULT HandleControlMessage(stcDWWinControl& control, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                               bool& handled);
  void CheckListSelection(long id);
  // XDWWinBrowserEvents: a web view's rule before each navigation.
  bool OnBeforeNavigate(const std::wstring& url) override;

  XDWWinBackEnd* m_pBackEnd;  // null once the back end is gone
  XDWNativeEvents& m_udtEvents;
  stcDWWindowSpec m_udtSpec;
  HWND m_hwnd = nullptr;
  HWND m_hwndOwner = nullptr;
  HWND m_hwndTooltip = nullptr;
  HWND m_hwndLastFocus = nullptr;
  HFONT m_hFont = nullptr;
  HFONT m_hLinkFont = nullptr;
  bool m_bolOwnFont = false;
  bool m_bolShown = false;
  bool m_bolEverShown = false;
  bool m_bolDestroying = false;
  bool m_bolHoldsDragSetting = false;
  bool m_bolWebViewLoading = false;
  int m_intQuiet = 0;
  int m_intModalDepth = 0;
  int m_intNextNativeID = 100;
  int m_intContextRequests = 0;
  int m_intContentWidth = 0;
  int m_intContentHeight = 0;
  int m_intReportedWidth = 0;
  int m_intReportedHeight = 0;
  RECT m_udtGrip = {0, 0, 0, 0};
  std::map<long, std::unique_ptr<stcDWWinControl>> m_mapControls;
  std::vector<long> m_vecOrder;
  std::map<HWND, long> m_mapHandles;  // every window we made, to its control
};

// Raises a window's suppress counter for its lifetime: what the back end writes
// to its controls meanwhile reports nothing.
class XDWWinQuiet {
 public:
  explicit XDWWinQuiet(XDWWinWindow& window) : m_udtWindow(window) { ++m_udtWindow.m_intQuiet; }
  ~XDWWinQuiet() { --m_udtWindow.m_intQuiet; }
  XDWWinQuiet(const XDWWinQuiet&) = delete;
  XDWWinQuiet& operator=(const XDWWinQuiet&) = delete;

 private:
  XDWWinWindow& m_udtWindow;
};

// Handles one message of the thread's queue the way our windows want it: keys
// for a window of ours go through the dialog manager (Tab, Return, Escape),
// everything else is translated and dispatched.
void DWWinDispatch(MSG& message);
