// The GTK 3 back end of dynamic windows: one GtkWindow per dynamic window and
// one widget (or a small group of widgets) per layout object.
//
// Every widget sits at the rectangle the layout engine computed, inside a
// GtkLayout of ours per native container: the window's content, each group box
// (a titled GtkFrame) and each tab page (a page of a GtkNotebook). The widgets
// are asked for nothing: their sizes are set from the engine's figures, which
// the measured metric table (DWGtkMetrics.h) makes large enough for them.
//
// Kinds and widgets: button and small button GtkButton (a wrapping label inside);
// label GtkLabel (a hyperlink inside a GtkEventBox); edit GtkEntry, or a GtkTextView
// in a GtkScrolledWindow when multi-line; check box GtkCheckButton; radio button
// GtkRadioButton (the buttons of one radio controller share a group); radio group
// a titled GtkFrame with a GtkRadioButton per item; combo box GtkComboBoxText
// (with an entry when editable); list box a GtkTreeView over a GtkListStore in a
// GtkScrolledWindow; progress bar GtkProgressBar (pulsing while its value is
// negative); separator GtkSeparator; picture GtkImage of a PNG compiled into the
// plug-in; slider GtkScale; web view an empty GtkFrame; tab control GtkNotebook.
//
// Programmatic changes raise no facts: every write to a widget runs with our
// signal handlers of that control blocked. Focus moves are the exception the
// native interface asks for: the edit that loses the focus reports it, whoever
// moved it. GTK never destroys one of our windows by itself: a close request
// becomes OnCloseRequested, and the window goes only through DestroyWindow.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <vector>

#include "core/UniString.h"
#include "dynwin/DWNativeWindow.h"

class XDWGtkBackEnd;
class clsDynamicWindow;

// One native control: the widgets of one layout object.
struct stcDWGtkControl : stcDWNativeControl {
  class XDWGtkWindow* pWindow = nullptr;

  GtkWidget* pOuter = nullptr;  // the widget placed in the container
  GtkWidget* pMain = nullptr;   // the widget that shows the value or text
  GtkWidget* pFocus = nullptr;  // the widget that takes the keyboard focus (null: none)
  GtkWidget* pInner = nullptr;  // group box, tab page: the GtkLayout of the children
  GtkWidget* pLabel = nullptr;  // the label that shows the text, where there is one
  std::vector<GtkWidget*> vecRadios;  // radio group: one per item
  GtkWidget* pNoneRadio = nullptr;    // radio group: the hidden member that is "no choice"
  GtkListStore* pStore = nullptr;     // list box
  std::vector<long> vecPages;         // tab control: its pages in order
  int intProgress = 0;  // progress bar: its value, -1 while pulsing
  guint uintPulse = 0;  // progress bar: the pulse timer
  int intRowHeight = 0;  // radio group: the height of one row
  int intRowGap = 0;
  int intSavedSelStart = 0;  // an entry's selection while GTK gives it the focus
  int intSavedSelEnd = 0;
  std::vector<int> vecListRows;  // list box: the selected rows last reported
  // Our signal handlers, blocked while we write to the widgets.
  std::vector<std::pair<gpointer, gulong>> vecHandlers;
};

class XDWGtkWindow : public XDWNativeWindow {
 public:
  XDWGtkWindow(XDWGtkBackEnd& backEnd, XDWNativeEvents& events);
  ~XDWGtkWindow() override;

  // The GTK window of a dynamic window; null when it has none or another back end
  // made it.
  static XDWGtkWindow* Of(const clsDynamicWindow& window);

  // --- XDWNativeWindow -------------------------------------------------------------
  int CreateWindow(const stcDWWindowSpec& spec) override;
  int CreateControl(const stcDWControlSpec& spec) override;
  int ShowWindow() override;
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
  bool IsCreated() const { return m_pWindow != nullptr; }
  bool IsShown() const { return m_bolShown; }
  bool InModalLoop() const { return m_intModalDepth > 0; }
  const stcDWWindowSpec& Spec() const { return m_udtSpec; }
  GtkWidget* Widget() const { return m_pWindow; }
  GtkWidget* Content() const { return m_pContent; }
  // The control, or null.
  const stcDWGtkControl* Control(long id) const;
  // The ids of the controls in creation order.
  const std::vector<long>& ControlOrder() const { return m_vecOrder; }
  XDWNativeEvents& Events() const { return m_udtEvents; }
  // The control can take the user's actions now: shown, enabled and visible up to
  // the window, on the page its tab control shows.
  bool IsReachable(long id) const;
  // The control that a widget belongs to (the widget or one of its ancestors);
  // 0 when none does.
  long ControlOfWidget(GtkWidget* widget) const;
  // Waits (handling events) until the shown window is on the screen, for a few
  // seconds at most; answers whether it is.
  bool WaitUntilMapped();
  // Handles the window system's events until none is waiting (at most `turns`).
  static void Settle(int turns = 200);

 private:
  friend class XDWGtkBackEnd;
  friend struct XDWGtkCallbacks;

  stcDWGtkControl* Find(long id);
  const stcDWGtkControl* Find(long id) const;
  // The GtkLayout a control of that container goes into, and where the
  // container's coordinates begin inside it.
  GtkWidget* ContainerLayout(const stcDWGtkControl& control, int& originX, int& originY) const;
  // The widgets of one kind of control, made into `c`; false when it has none.
  bool MakeBox(stcDWGtkControl& c, const stcDWControlSpec& spec, stcDWGtkControl* container);
  bool MakeTabControl(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeButton(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeLabel(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeEdit(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeCheckBox(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeRadioButton(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeRadioGroup(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeComboBox(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeListBox(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeProgressBar(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeSeparator(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakePicture(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeSlider(stcDWGtkControl& c, const stcDWControlSpec& spec);
  bool MakeWebView(stcDWGtkControl& c, const stcDWControlSpec& spec);
  void Place(stcDWGtkControl& control, bool first);
  void PlaceRadios(stcDWGtkControl& control);
  void Connect(stcDWGtkControl& control, gpointer instance, const char* signal, GCallback callback,
               bool after = false);
  void ForgetWidget(GtkWidget* widget);
  void StopPulse(stcDWGtkControl& control);
  void UpdateGeometry();
  // Sends what GDK holds for the server and waits until the server has done it.
  static void LeaveScreenNow();
  void ReportResize();
  void PressButtonWithFeature(int feature);

  XDWGtkBackEnd* m_pBackEnd;  // null once the back end is gone
  XDWNativeEvents& m_udtEvents;
  stcDWWindowSpec m_udtSpec;
  GtkWidget* m_pWindow = nullptr;
  GtkWidget* m_pContent = nullptr;
  bool m_bolShown = false;
  bool m_bolDestroying = false;
  int m_intModalDepth = 0;
  std::map<long, std::unique_ptr<stcDWGtkControl>> m_mapControls;
  std::vector<long> m_vecOrder;
  std::map<GtkWidget*, long> m_mapWidgets;   // every widget we made, to its control
  std::map<long, GtkWidget*> m_mapNoneRadios;  // radio controller id: its hidden "no choice"
  long m_lngFocus = 0;                         // the control that holds the focus; 0 none
  gulong m_ulngFocusHandler = 0;

  // Geometry: the frame's top-left as last asked for or seen, the content size,
  // and the room the window manager's frame takes on each side.
  int m_intFrameX = 0;
  int m_intFrameY = 0;
  int m_intContentWidth = 0;
  int m_intContentHeight = 0;
  int m_intDecoLeft = 0;
  int m_intDecoTop = 0;
  int m_intDecoRight = 0;
  int m_intDecoBottom = 0;
  bool m_bolMovePending = false;  // a move asked for and not yet seen done
  gint64 m_lngMoveAsked = 0;
  int m_intReportedWidth = 0;  // the content size last reported to the window
  int m_intReportedHeight = 0;
  guint m_uintResizeIdle = 0;
};

// Draws the window as it stands into a PNG file (for people to look at the
// dialogs built in tests). False when the window is not shown or the file
// cannot be written.
bool DWGtkSaveScreenshot(XDWGtkWindow& window, const char* path);
