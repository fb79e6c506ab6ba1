// The GTK 3 window of a dynamic window: the window, its geometry, its modal
// loop and its menus. The controls are in DWGtkControls.cpp.
#include "dynwin/gtk/DWGtkWindow.h"

#include <algorithm>
#include <string>

#include "dynwin/DWMenu.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/gtk/DWGtkBackEnd.h"
#include "dynwin/gtk/DWGtkCallbacks.h"
#include "dynwin/gtk/DWGtkStyle.h"
#include "dynwin/gtk/DWGtkText.h"
#include "gtkcommon/GtkStartup.h"

// Registers with the back end as soon as it exists; the destructor unregisters only while
// m_pBackEnd is still set, since the header says it is nulled once the back end is gone.
XDWGtkWindow::XDWGtkWindow(XDWGtkBackEnd& backEnd, XDWNativeEvents& events)
    : m_pBackEnd(&backEnd), m_udtEvents(events) {
  backEnd.Register(this);
}

XDWGtkWindow::~XDWGtkWindow() {
  // The GTK widgets, timers and list stores go first, and only then does the back end forget this
  // window.
  DestroyWindow();
  if (m_pBackEnd) m_pBackEnd->Unregister(this);
}

XDWGtkWindow* XDWGtkWindow::Of(const clsDynamicWindow& window) {
  // dynamic_cast answers null both for a native window of another back end and for a dynamic
  // window without one.
  return dynamic_cast<XDWGtkWindow*>(window.GetNativeWindow());
}

stcDWGtkControl* XDWGtkWindow::Find(long id) {
  auto it = m_mapControls.find(id);
  return it == m_mapControls.end() ? nullptr : it->second.get();
}

const stcDWGtkControl* XDWGtkWindow::Find(long id) const {
  auto it = m_mapControls.find(id);
  return it == m_mapControls.end() ? nullptr : it->second.get();
}

const stcDWGtkControl* XDWGtkWindow::Control(long id) const { return Find(id); }

bool XDWGtkWindow::HasControl(long id) { return Find(id) != nullptr; }

long XDWGtkWindow::ControlOfWidget(GtkWidget* widget) const {
  // Walks up from the widget through its parents, so an inner widget (the label inside a button, a
  // cell area inside a view) answers the control of the nearest ancestor found in m_mapWidgets.
  for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
    auto it = m_mapWidgets.find(w);
    if (it != m_mapWidgets.end()) return it->second;
  }
  return 0;
}

bool XDWGtkWindow::IsReachable(long id) const {
  if (!m_bolShown) return false;
  const stcDWGtkControl* control = Find(id);
  if (!control || !control->bolEnabled || !control->bolVisible) return false;
  // Climbs from the control through its containers until one sits directly in the window. Each
  // container must be enabled and visible. Under a tab control, the page must be the one the
  // notebook shows: a control on the page at index 1 of vecPages is unreachable while
  // gtk_notebook_get_current_page answers 0.
  while (!control->bolInWindow) {
    const stcDWGtkControl* container = Find(control->lngContainerID);
    if (!container || !container->bolEnabled || !container->bolVisible) return false;
    if (container->udtType == DWLO_TabControl) {
      const auto& pages = container->vecPages;
      // vecPages holds page ids in notebook order, so an id's position is the notebook's page
      // index; an id missing from the list also fails.
      const auto page = std::find(pages.begin(), pages.end(), control->lngID);
      const int shown = gtk_notebook_get_current_page(GTK_NOTEBOOK(container->pMain));
      if (page == pages.end() || page - pages.begin() != shown) return false;
    }
    control = container;
  }
  return true;
}

void XDWGtkWindow::Settle(int turns) {
  // Iterations never block (FALSE) and stop as soon as nothing is pending, so this never waits.
  // `turns` bounds the work when sources keep becoming ready.
  for (int i = 0; i < turns && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

bool XDWGtkWindow::WaitUntilMapped() {
  // 3000000 microseconds of monotonic time: three seconds.
  const gint64 until = g_get_monotonic_time() + 3000000;
  while (m_pWindow && m_bolShown && !gtk_widget_get_mapped(m_pWindow)) {
    if (g_get_monotonic_time() > until) return false;
    // When no event was dispatched it sleeps 1 ms instead of spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  // A handler may have destroyed or hidden the window during the wait; that answers false, the
  // same as a timeout.
  if (!m_pWindow || !m_bolShown) return false;
  // Lets the events that follow mapping be handled before the caller acts on the window.
  Settle();
  return true;
}

// --- The window ----------------------------------------------------------------------------

int XDWGtkWindow::CreateWindow(const stcDWWindowSpec& spec) {
  // A second CreateWindow on the same object fails instead of replacing the window.
  if (m_pWindow) return kDWFailed;
  if (!EnsureGtkStarted()) return kDWFailed;
  m_udtSpec = spec;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtkWindow = GTK_WINDOW(window);
  DWGtkStyleWindow(window);
  gtk_window_set_title(gtkWindow, DWGtkUTF8(spec.ustrTitle).c_str());
  // intType 0 gives a normal window, 2 a utility window kept above, and any other value a modal
  // dialog.
  switch (spec.intType) {
    case 0:
      gtk_window_set_type_hint(gtkWindow, GDK_WINDOW_TYPE_HINT_NORMAL);
      break;
    case 2:
      // A modeless utility window that stays in front (the progress window).
      gtk_window_set_type_hint(gtkWindow, GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_set_keep_above(gtkWindow, TRUE);
      gtk_window_set_skip_taskbar_hint(gtkWindow, TRUE);
      break;
    default:
      gtk_window_set_type_hint(gtkWindow, GDK_WINDOW_TYPE_HINT_DIALOG);
      gtk_window_set_modal(gtkWindow, TRUE);
      break;
  }
  gtk_window_set_deletable(gtkWindow, spec.bolCloseBox ? TRUE : FALSE);

  // A GtkLayout places children at fixed coordinates, which is what the layout engine's computed
  // rectangles need.
  GtkWidget* content = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(window), content);
  // Sizes are clamped to at least 1, so a zero or negative spec never requests an empty content
  // area.
  m_intContentWidth = std::max(1, spec.intContentWidth);
  m_intContentHeight = std::max(1, spec.intContentHeight);
  // Starting the reported size at the initial size keeps ReportResize from announcing the window's
  // first size as a resize.
  m_intReportedWidth = m_intContentWidth;
  m_intReportedHeight = m_intContentHeight;
  const bool resizable = spec.bolResizableH || spec.bolResizableV;
  // The content's size request becomes the minimum, the default size the initial size. A max of 0
  // or less falls back to the initial size, so with intMaxWidth 0 and width 400 the window can
  // shrink to intMinWidth but never grow past 400.
  if (resizable) {
    gtk_widget_set_size_request(content, std::max(1, spec.intMinWidth), std::max(1, spec.intMinHeight));
    gtk_window_set_default_size(gtkWindow, m_intContentWidth, m_intContentHeight);
    GdkGeometry hints = {};
    hints.max_width = spec.intMaxWidth > 0 ? spec.intMaxWidth : m_intContentWidth;
    hints.max_height = spec.intMaxHeight > 0 ? spec.intMaxHeight : m_intContentHeight;
    gtk_window_set_geometry_hints(gtkWindow, nullptr, &hints, GDK_HINT_MAX_SIZE);
  } else {
    // Without resizing, the content's size request alone fixes the window's size.
    gtk_window_set_resizable(gtkWindow, FALSE);
    gtk_widget_set_size_request(content, m_intContentWidth, m_intContentHeight);
  }
  gtk_widget_show(content);

  m_pWindow = window;
  m_pContent = content;
  // Connected only after m_pWindow and m_pContent are set, since the callbacks work through them.
  XDWGtkCallbacks::ConnectWindow(*this);

  // The decorations are not measured before the window is mapped, so the content size stands for
  // the frame's. Example: work area x 0, width 1920, y 0, height 1080 and content 400×300 give x
  // 760 and y 260.
  if (spec.udtPlacement == DWPLACE_Alert) {
    // Centred across the main display's usable area, a third of the way down.
    stcDWDisplay main;
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Falls back to the first monitor when none is primary; with no monitor at all the area stays
    // zero.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area = {0, 0, 0, 0};
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    m_intFrameX = area.x + (area.width - m_intContentWidth) / 2;
    // max keeps the top inside the work area when the content is taller than the area.
    m_intFrameY = std::max(area.y, area.y + (area.height - m_intContentHeight) / 3);
  } else {
    // Every other placement starts the frame at (100, 100).
    m_intFrameX = 100;
    m_intFrameY = 100;
  }
  gtk_window_move(gtkWindow, m_intFrameX, m_intFrameY);
  return kDWDone;
}

int XDWGtkWindow::ShowWindow() {
  if (!m_pWindow) return kDWNoControl;
  // GTK forgets where a hidden window stood: put it back there.
  gtk_window_move(GTK_WINDOW(m_pWindow), m_intFrameX, m_intFrameY);
  // Transient for the dynamic window in front as it opens (the owner a dialog
  // has on Windows); none when no other is shown.
  XDWGtkWindow* front = m_pBackEnd ? m_pBackEnd->FrontWindow() : nullptr;
  // The parent is the back end's front window, unless that is this window itself or has no GTK
  // window, in which case it is null.
  GtkWindow* parent = front && front != this && front->m_pWindow ? GTK_WINDOW(front->m_pWindow) : nullptr;
  gtk_window_set_transient_for(GTK_WINDOW(m_pWindow), parent);
  gtk_widget_show(m_pWindow);
  // Only dialogs (types other than 0 and 2) are presented, which raises and focuses them; normal
  // and utility windows are just shown.
  if (m_udtSpec.intType != 0 && m_udtSpec.intType != 2) gtk_window_present(GTK_WINDOW(m_pWindow));
  m_bolShown = true;
  return kDWDone;
}

int XDWGtkWindow::HideWindow() {
  if (!m_pWindow) return kDWNoControl;
  // Read while the window is still mapped, so the position saved is where the user left the frame;
  // ShowWindow moves it back there.
  UpdateGeometry();
  gtk_widget_hide(m_pWindow);
  m_bolShown = false;
  LeaveScreenNow();
  return kDWDone;
}

void XDWGtkWindow::RunModalLoop(const bool& done) {
  // `done` is a reference, read again after every iteration, so the loop ends once a handler sets
  // it. m_intModalDepth lets DestroyWindow know a loop must be woken.
  if (done || !m_pWindow) return;
  ++m_intModalDepth;
  XDWGtkBackEnd* backEnd = m_pBackEnd;
  // A modal handler on the back end replaces the event loop entirely.
  if (backEnd && backEnd->m_fnModal) {
    // A copy: the handler may install the handler of a nested dialog.
    XDWGtkBackEnd::ModalHandler handler = backEnd->m_fnModal;
    handler(*this);
    // A handler that returns before `done` was set is counted in the back end's m_intAbandoned.
    if (!done) ++backEnd->m_intAbandoned;
  } else {
    while (!done && m_pWindow) g_main_context_iteration(nullptr, TRUE);
  }
  --m_intModalDepth;
}

// Only wakes a blocked iteration: the loop re-checks `done` and m_pWindow, so it ends only if one
// of them has changed.
void XDWGtkWindow::QuitModalLoop() { g_main_context_wakeup(nullptr); }

void XDWGtkWindow::DestroyWindow() {
  if (!m_pWindow) return;
  // Set while tearing down so that a ReportResize running now does nothing. The resize idle, the
  // pulse timers and the list stores go before the widgets, so no callback meets a half-destroyed
  // window.
  m_bolDestroying = true;
  if (m_uintResizeIdle) {
    g_source_remove(m_uintResizeIdle);
    m_uintResizeIdle = 0;
  }
  for (auto& entry : m_mapControls) {
    stcDWGtkControl& control = *entry.second;
    StopPulse(control);
    if (control.pStore) {
      g_object_unref(control.pStore);
      control.pStore = nullptr;
    }
  }
  if (m_ulngFocusHandler) {
    g_signal_handler_disconnect(m_pWindow, m_ulngFocusHandler);
    m_ulngFocusHandler = 0;
  }
  // Read before the destroy, since the widget cannot be asked afterwards; only a window that was
  // on the screen needs the sync.
  const bool wasMapped = gtk_widget_get_mapped(m_pWindow);
  gtk_widget_destroy(m_pWindow);
  if (wasMapped) LeaveScreenNow();
  // The members that stand for "no choice" belong to no container.
  for (auto& entry : m_mapControls) {
    // The hidden "no choice" radios sit in no container, so destroying the window does not reach
    // them. Each is destroyed here, and the reference this object holds is dropped.
    if (entry.second->pNoneRadio) {
      gtk_widget_destroy(entry.second->pNoneRadio);
      g_object_unref(entry.second->pNoneRadio);
    }
  }
  for (auto& entry : m_mapNoneRadios) {
    gtk_widget_destroy(entry.second);
    g_object_unref(entry.second);
  }
  m_mapNoneRadios.clear();
  // Freed only after every widget is gone, since the controls own the pointers used above.
  m_mapControls.clear();
  m_vecOrder.clear();
  m_mapWidgets.clear();
  m_pWindow = nullptr;
  m_pContent = nullptr;
  m_bolShown = false;
  m_lngFocus = 0;
  m_bolDestroying = false;
  // A modal loop of this window waiting for events ends now.
  if (m_intModalDepth > 0) g_main_context_wakeup(nullptr);
}

void XDWGtkWindow::LeaveScreenNow() {
  // GDK keeps its requests until it next talks to the server, which may be
  // long after the plug-in's call has answered (the plug-in handles GTK's
  // events only while its windows are open): the window is gone from the
  // screen once the server has had them.
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

// --- Geometry ------------------------------------------------------------------------------

void XDWGtkWindow::UpdateGeometry() {
  // Only a mapped window has been placed by the window manager; otherwise the stored position and
  // decorations stay as they were.
  if (!m_pWindow || !gtk_widget_get_mapped(m_pWindow)) return;
  // Asked of the window system now: the frame with the window manager's border.
  GdkWindow* window = gtk_widget_get_window(m_pWindow);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(window, &x, &y);
  GdkRectangle frame;
  gdk_window_get_frame_extents(window, &frame);
  const int width = gdk_window_get_width(window);
  const int height = gdk_window_get_height(window);
  // Each side's decoration is the gap between the client area and the frame extents. Example:
  // origin (110, 140), frame (100, 100, 420, 280) and a client of 400×230 give left 10, top 40,
  // right 10 and bottom 10.
  m_intDecoLeft = std::max(0, x - frame.x);
  m_intDecoTop = std::max(0, y - frame.y);
  m_intDecoRight = std::max(0, frame.x + frame.width - x - width);
  m_intDecoBottom = std::max(0, frame.y + frame.height - y - height);
  // A window manager carries out a move a moment after it was asked for: until
  // the frame shows it, or for a second at most, it stands where it was asked.
  if (m_bolMovePending) {
    const bool arrived = frame.x == m_intFrameX && frame.y == m_intFrameY;
    // 1000000 microseconds: a move not yet seen is trusted for one second, after which the frame's
    // real position wins.
    if (!arrived && g_get_monotonic_time() - m_lngMoveAsked < 1000000) return;
    m_bolMovePending = false;
  }
  m_intFrameX = frame.x;
  m_intFrameY = frame.y;
}

int XDWGtkWindow::GetGeometry(stcDWWindowGeometry& geometry) {
  if (!m_pWindow) return kDWNoControl;
  UpdateGeometry();
  // The frame is rebuilt from the content size and the measured decorations. With the numbers
  // above, at (100, 100) that gives the frame (100, 100, 420, 280) and the content (110, 140, 400,
  // 230).
  geometry.udtFrame = {m_intFrameX, m_intFrameY, m_intContentWidth + m_intDecoLeft + m_intDecoRight,
                       m_intContentHeight + m_intDecoTop + m_intDecoBottom};
  geometry.udtContent = {m_intFrameX + m_intDecoLeft, m_intFrameY + m_intDecoTop, m_intContentWidth,
                         m_intContentHeight};
  return kDWDone;
}

int XDWGtkWindow::GetDisplay(int x, int y, stcDWDisplay& display) {
  // Works before CreateWindow too, through the default display.
  GdkDisplay* gdkDisplay = m_pWindow ? gtk_widget_get_display(m_pWindow) : gdk_display_get_default();
  if (!gdkDisplay) return kDWFailed;
  GdkMonitor* chosen = nullptr;
  const int count = gdk_display_get_n_monitors(gdkDisplay);
  // The first monitor whose geometry contains (x, y) wins; then the primary, then monitor 0. It
  // fails only when the display has no monitor.
  for (int i = 0; i < count && !chosen; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(gdkDisplay, i);
    GdkRectangle bounds;
    gdk_monitor_get_geometry(monitor, &bounds);
    if (x >= bounds.x && x < bounds.x + bounds.width && y >= bounds.y && y < bounds.y + bounds.height)
      chosen = monitor;
  }
  if (!chosen) chosen = gdk_display_get_primary_monitor(gdkDisplay);
  if (!chosen && count > 0) chosen = gdk_display_get_monitor(gdkDisplay, 0);
  if (!chosen) return kDWFailed;
  GdkRectangle bounds;
  GdkRectangle usable;
  gdk_monitor_get_geometry(chosen, &bounds);
  gdk_monitor_get_workarea(chosen, &usable);
  display.udtBounds = {bounds.x, bounds.y, bounds.width, bounds.height};
  display.udtUsable = {usable.x, usable.y, usable.width, usable.height};
  return kDWDone;
}

int XDWGtkWindow::MoveFrame(int x, int y) {
  if (!m_pWindow) return kDWNoControl;
  // Kept on the display that holds the frame's corner.
  stcDWDisplay display;
  if (GetDisplay(x, y, display) == kDWDone) {
    const stcDWRect& a = display.udtUsable;
    const int w = m_intContentWidth + m_intDecoLeft + m_intDecoRight;
    const int h = m_intContentHeight + m_intDecoTop + m_intDecoBottom;
    // min pulls the far edges back inside the usable area; max, applied last, keeps the left and
    // top on the area when the frame is larger than it.
    x = std::max(std::min(x, a.Right() - w), a.intLeft);
    y = std::max(std::min(y, a.Bottom() - h), a.intTop);
  }
  m_intFrameX = x;
  m_intFrameY = y;
  // Only a mapped window's move is awaited; UpdateGeometry then keeps the asked position until the
  // frame shows it or a second has passed.
  if (gtk_widget_get_mapped(m_pWindow)) {
    m_bolMovePending = true;
    m_lngMoveAsked = g_get_monotonic_time();
  }
  gtk_window_move(GTK_WINDOW(m_pWindow), x, y);
  return kDWDone;
}

int XDWGtkWindow::SetFrameSize(int width, int height) {
  if (!m_pWindow) return kDWNoControl;
  // Example: a 420×280 frame with decorations 10, 40, 10 and 10 gives 400×230 content; a frame no
  // larger than its decorations fails.
  const int contentWidth = width - m_intDecoLeft - m_intDecoRight;
  const int contentHeight = height - m_intDecoTop - m_intDecoBottom;
  if (contentWidth <= 0 || contentHeight <= 0) return kDWFailed;
  m_intContentWidth = contentWidth;
  m_intContentHeight = contentHeight;
  // The reported size moves with it, so ReportResize does not echo a size set by the program back
  // as a user's resize.
  m_intReportedWidth = contentWidth;
  m_intReportedHeight = contentHeight;
  if (gtk_window_get_resizable(GTK_WINDOW(m_pWindow))) {
    // The limits follow a size set by the program.
    int minWidth = 0;
    int minHeight = 0;
    gtk_widget_get_size_request(m_pContent, &minWidth, &minHeight);
    // The minimum is lowered and the maximum raised only as far as needed for the new size to lie
    // within the limits before the resize is asked for.
    gtk_widget_set_size_request(m_pContent, std::min(minWidth, contentWidth), std::min(minHeight, contentHeight));
    m_udtSpec.intMaxWidth = std::max(m_udtSpec.intMaxWidth, contentWidth);
    m_udtSpec.intMaxHeight = std::max(m_udtSpec.intMaxHeight, contentHeight);
    GdkGeometry hints = {};
    hints.max_width = m_udtSpec.intMaxWidth;
    hints.max_height = m_udtSpec.intMaxHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(m_pWindow), nullptr, &hints, GDK_HINT_MAX_SIZE);
    gtk_window_set_default_size(GTK_WINDOW(m_pWindow), contentWidth, contentHeight);
    gtk_window_resize(GTK_WINDOW(m_pWindow), contentWidth, contentHeight);
  } else {
    gtk_widget_set_size_request(m_pContent, contentWidth, contentHeight);
  }
  return kDWDone;
}

void XDWGtkWindow::ReportResize() {
  // Cleared first, because a zero id is how DestroyWindow knows no idle is scheduled. A content
  // size equal to the last report is not reported again.
  m_uintResizeIdle = 0;
  if (!m_pWindow || m_bolDestroying) return;
  if (m_intContentWidth == m_intReportedWidth && m_intContentHeight == m_intReportedHeight) return;
  m_intReportedWidth = m_intContentWidth;
  m_intReportedHeight = m_intContentHeight;
  m_udtEvents.OnContentResized(m_intContentWidth, m_intContentHeight);
}

// --- Menus ---------------------------------------------------------------------------------

namespace {

// Shared by every item of one popup and by the menu's "deactivate" handler. It lives on
// PopUpMenu's stack, which waits for bolDone and destroys the menu before returning.
struct stcMenuChoice {
  bool bolChosen = false;
  int intMenuID = 0;
  unsigned int uintPosition = 0;
  bool bolDone = false;
};

// One per command item. The signal connection owns it, and FreeEntry deletes it when the
// connection goes with the item.
struct stcMenuEntryData {
  stcMenuChoice* pChoice;
  int intMenuID;
  unsigned int uintPosition;
  int intCommand;
  GtkWidget* pTarget;  // the widget that held the focus when the menu opened
};

// Carries out a standard command on the text widget that held the focus.
void RunCommand(int command, GtkWidget* target) {
  // Target is the window's focus widget when the menu opened; with none, choosing an item still
  // records the choice and runs no command.
  if (!target) return;
  const char* signal = nullptr;
  switch (command) {
    case DWCMD_Cut:
      signal = "cut-clipboard";
      break;
    case DWCMD_Copy:
      signal = "copy-clipboard";
      break;
    case DWCMD_Paste:
      signal = "paste-clipboard";
      break;
    case DWCMD_Clear:
      // Clear and Select All act on the widget directly and return; Cut, Copy and Paste only
      // choose a keybinding signal, emitted at the end.
      if (GTK_IS_EDITABLE(target)) {
        gtk_editable_delete_selection(GTK_EDITABLE(target));
      } else if (GTK_IS_TEXT_VIEW(target)) {
        gtk_text_buffer_delete_selection(gtk_text_view_get_buffer(GTK_TEXT_VIEW(target)), TRUE, TRUE);
      }
      return;
    case DWCMD_SelectAll:
      if (GTK_IS_EDITABLE(target)) {
        gtk_editable_select_region(GTK_EDITABLE(target), 0, -1);
      } else if (GTK_IS_TEXT_VIEW(target)) {
        g_signal_emit_by_name(target, "select-all", TRUE);
      }
      return;
    default:
      return;
  }
  // The clipboard signals go only to entries and text views, the widgets that define them.
  if (GTK_IS_ENTRY(target) || GTK_IS_TEXT_VIEW(target)) g_signal_emit_by_name(target, signal);
}

void OnMenuEntry(GtkMenuItem*, gpointer data) {
  stcMenuEntryData* entry = static_cast<stcMenuEntryData*>(data);
  entry->pChoice->bolChosen = true;
  entry->pChoice->intMenuID = entry->intMenuID;
  entry->pChoice->uintPosition = entry->uintPosition;
  RunCommand(entry->intCommand, entry->pTarget);
}

void OnMenuDone(GtkMenuShell*, gpointer data) { static_cast<stcMenuChoice*>(data)->bolDone = true; }

void FreeEntry(gpointer data, GClosure*) { delete static_cast<stcMenuEntryData*>(data); }

// Positions are 1-based, as menu.Entry takes them, and every submenu shares the same choice. Past
// 16 levels a submenu entry is built as a plain item.
GtkWidget* BuildMenu(const XDWNativeMenu& menu, stcMenuChoice& choice, GtkWidget* target, int depth) {
  GtkWidget* gtkMenu = gtk_menu_new();
  for (unsigned int position = 1; position <= menu.Count(); ++position) {
    const stcDWNativeMenuEntry& entry = menu.Entry(position);
    GtkWidget* item;
    if (entry.bolSeparator) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_label(DWGtkUTF8(entry.ustrText).c_str());
      if (entry.pSubMenu && depth < 16) {
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), BuildMenu(*entry.pSubMenu, choice, target, depth + 1));
      } else {
        // Undo and redo have no GTK text command to run.
        if (entry.intCommand == DWCMD_Undo || entry.intCommand == DWCMD_Redo) gtk_widget_set_sensitive(item, FALSE);
        // The id of the menu or submenu that holds the item, so the chosen pair also tells which
        // submenu it came from.
        auto* data = new stcMenuEntryData{&choice, menu.GetID(), position, entry.intCommand, target};
        g_signal_connect_data(item, "activate", G_CALLBACK(OnMenuEntry), data, FreeEntry, GConnectFlags(0));
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), item);
  }
  gtk_widget_show_all(gtkMenu);
  return gtkMenu;
}

}  // namespace

int XDWGtkWindow::PopUpMenu(const XDWNativeMenu& menu, int x, int y, int& chosenMenuID,
                            unsigned int& chosenPosition) {
  if (!m_pWindow) return kDWNoControl;
  // A menu handler on the back end answers in place of a real popup.
  if (m_pBackEnd && m_pBackEnd->m_fnMenu) {
    XDWGtkBackEnd::MenuHandler handler = m_pBackEnd->m_fnMenu;
    int menuID = 0;
    unsigned int position = 0;
    if (!handler(*this, menu, x, y, menuID, position)) return kDWFailed;
    chosenMenuID = menuID;
    chosenPosition = position;
    return kDWDone;
  }
  // Needs the content's GdkWindow, which exists only once the content is realized.
  if (!gtk_widget_get_realized(m_pContent)) return kDWFailed;
  stcMenuChoice choice;
  GtkWidget* target = gtk_window_get_focus(GTK_WINDOW(m_pWindow));
  GtkWidget* gtkMenu = BuildMenu(menu, choice, target, 0);
  // Takes the floating reference, so the menu object outlives gtk_widget_destroy until the unref
  // at the end.
  g_object_ref_sink(gtkMenu);
  g_signal_connect(gtkMenu, "deactivate", G_CALLBACK(OnMenuDone), &choice);
  gtk_menu_attach_to_widget(GTK_MENU(gtkMenu), m_pContent, nullptr);
  GdkRectangle at = {x, y, 1, 1};
  GdkWindow* content = gtk_widget_get_window(m_pContent);
  // GTK takes the device and the time of its grab from the event that opened the
  // menu; a menu opened by the program makes one up.
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger) {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(content));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = 3;
    gdk_event_set_device(trigger, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(content))));
  }
  gtk_menu_popup_at_rect(GTK_MENU(gtkMenu), content, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  // A menu that did not come up will never send "deactivate", so the wait below would never end.
  if (!gtk_widget_get_visible(gtkMenu)) choice.bolDone = true;
  // The menu is modal: wait here for the choice, as the platform's menus do.
  while (!choice.bolDone) g_main_context_iteration(nullptr, TRUE);
  // "activate" of the chosen item comes after "deactivate" of the menu.
  Settle();
  // Detached, destroyed, then the reference from g_object_ref_sink dropped.
  gtk_menu_detach(GTK_MENU(gtkMenu));
  gtk_widget_destroy(gtkMenu);
  g_object_unref(gtkMenu);
  // A menu dismissed without a choice fails, leaving the out parameters untouched.
  if (!choice.bolChosen) return kDWFailed;
  chosenMenuID = choice.intMenuID;
  chosenPosition = choice.uintPosition;
  return kDWDone;
}

bool DWGtkSaveScreenshot(XDWGtkWindow& window, const char* path) {
  GtkWidget* widget = window.Widget();
  if (!widget || !window.IsShown() || !path) return false;
  // Pending allocation and drawing are handled first so the picture shows the window as it stands;
  // an allocation of 1 or less means it was never laid out.
  XDWGtkWindow::Settle();
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  if (width <= 1 || height <= 1) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // The whole window widget is drawn into an ARGB32 surface; only a success status from the PNG
  // writer answers true.
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}
