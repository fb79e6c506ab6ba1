// The signal handlers of the GTK back end: widgets' signals become facts.
#include "dynwin/gtk/DWGtkCallbacks.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <vector>

namespace {

// Null when the control has no window, or when that window is not created, so signals from
// controls of such a window are dropped.
XDWGtkWindow* Live(stcDWGtkControl* control) {
  XDWGtkWindow* window = control->pWindow;
  return window && window->IsCreated() ? window : nullptr;
}

}  // namespace

unsigned short DWGtkKeyUnit(guint keyval) {
  // Keys for editing and navigation get fixed codes: Tab 9, Return 13, Escape 27, BackSpace 8,
  // Delete 127, the arrows 28 to 31, Home 1, End 4, Page Up 11 and Page Down 12. Keypad variants
  // map to the same codes.
  switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
      return 9;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      return 13;
    case GDK_KEY_Escape:
      return 27;
    case GDK_KEY_BackSpace:
      return 8;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return 127;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return 28;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return 29;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return 30;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return 31;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      return 1;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      return 4;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
      return 11;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
      return 12;
    default:
      break;
  }
  // Any other key goes through its Unicode character. A key with no character answers 0, which the
  // controls' key handler passes on to GTK untouched.
  const gunichar character = gdk_keyval_to_unicode(keyval);
  if (character == 0) return 0;
  // Characters above the Basic Multilingual Plane yield only the lead UTF-16 surrogate. For
  // example, U+1F600 gives 0xF600 >> 10 = 0x3D, so the result is 0xD83D.
  if (character > 0xFFFF) return static_cast<unsigned short>(0xD800 + ((character - 0x10000) >> 10));
  return static_cast<unsigned short>(character);
}

// Packs modifiers into bits: Shift 1, Mod1 (Alt) 2, Control 4, Super or Meta 8. For example,
// Shift+Control gives 5.
int DWGtkKeyModifiers(guint state) {
  int modifiers = 0;
  if (state & GDK_SHIFT_MASK) modifiers |= 1;
  if (state & GDK_MOD1_MASK) modifiers |= 2;
  if (state & GDK_CONTROL_MASK) modifiers |= 4;
  if (state & (GDK_SUPER_MASK | GDK_META_MASK)) modifiers |= 8;
  return modifiers;
}

// Walks the controls in m_vecOrder and clicks the first reachable button with the feature. The
// click emits "clicked", which reaches OnClicked like a real press; only one button is pressed.
void XDWGtkWindow::PressButtonWithFeature(int feature) {
  for (long id : m_vecOrder) {
    const stcDWGtkControl* control = Find(id);
    if (control && control->udtType == DWLO_Button && control->HasFeature(feature) && IsReachable(id)) {
      gtk_button_clicked(GTK_BUTTON(control->pMain));
      return;
    }
  }
}

// --- The window ----------------------------------------------------------------------------

struct XDWGtkCallbacks::Window {
  // Returning TRUE stops GTK's default handling, which would destroy the window. While the window
  // is being destroyed, the close request is swallowed silently.
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    XDWGtkWindow* window = static_cast<XDWGtkWindow*>(data);
    // Never destroyed by GTK: the window's own handling decides.
    if (!window->m_bolDestroying) window->m_udtEvents.OnCloseRequested();
    return TRUE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    XDWGtkWindow* window = static_cast<XDWGtkWindow*>(data);
    // Connected after the default handler, so a focused control has already had the key; FALSE
    // lets the key continue.
    if (window->m_bolDestroying) return FALSE;
    // Escape, which no control took, presses the cancel button.
    if (event->keyval == GDK_KEY_Escape && DWGtkKeyModifiers(event->state) == 0) {
      window->PressButtonWithFeature(DWFeature::CancelButton);
      return TRUE;
    }
    return FALSE;
  }

  static void OnSetFocus(GtkWindow*, GtkWidget* widget, gpointer data) {
    XDWGtkWindow* window = static_cast<XDWGtkWindow*>(data);
    if (window->m_bolDestroying) return;
    // 0 means no control holds the focus, for example when focus is removed or moved to a widget
    // that maps to no control.
    const long now = widget ? window->ControlOfWidget(widget) : 0;
    const long before = window->m_lngFocus;
    if (now == before) return;  // within one control (a combo box's parts)
    window->m_lngFocus = now;
    // Only plain edits and editable combo boxes report losing the focus; other controls just
    // update m_lngFocus.
    const stcDWGtkControl* left = window->Find(before);
    if (left && (left->udtType == DWLO_Edit || (left->udtType == DWLO_ComboBox && left->HasFeature(DWFeature::Editable))))
      window->m_udtEvents.OnFocusLeft(before);
  }

  static gboolean OnMap(GtkWidget*, GdkEvent*, gpointer data) {
    XDWGtkWindow* window = static_cast<XDWGtkWindow*>(data);
    // Geometry is read once the window is mapped, since it has no frame on screen before that.
    if (!window->m_bolDestroying) window->UpdateGeometry();
    return FALSE;
  }

  static gboolean ReportResize(gpointer data) {
    static_cast<XDWGtkWindow*>(data)->ReportResize();
    // Runs once; the idle source is removed after this call.
    return G_SOURCE_REMOVE;
  }

  static void OnContentAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    XDWGtkWindow* window = static_cast<XDWGtkWindow*>(data);
    if (window->m_bolDestroying || !window->m_bolShown) return;
    // A repeat allocation of the same size queues nothing, so GTK's repeated size-allocate passes
    // do not cause layout loops.
    if (allocation->width == window->m_intContentWidth && allocation->height == window->m_intContentHeight) return;
    window->m_intContentWidth = allocation->width;
    window->m_intContentHeight = allocation->height;
    // Laid out again outside GTK's own allocation pass.
    if (!window->m_uintResizeIdle) window->m_uintResizeIdle = g_idle_add(ReportResize, window);
  }
};

void XDWGtkCallbacks::ConnectWindow(XDWGtkWindow& window) {
  GtkWidget* w = window.m_pWindow;
  g_signal_connect(w, "delete-event", G_CALLBACK(Window::OnDelete), &window);
  // Connected after, so Escape acts as cancel only when the focused widget did not take the key.
  // The set-focus handler id is kept in m_ulngFocusHandler.
  g_signal_connect_after(w, "key-press-event", G_CALLBACK(Window::OnKey), &window);
  window.m_ulngFocusHandler = g_signal_connect_after(w, "set-focus", G_CALLBACK(Window::OnSetFocus), &window);
  g_signal_connect(w, "map-event", G_CALLBACK(Window::OnMap), &window);
  g_signal_connect(window.m_pContent, "size-allocate", G_CALLBACK(Window::OnContentAllocated), &window);
}

// --- Controls ------------------------------------------------------------------------------

struct XDWGtkCallbacks::Controls {
  // Each control handler goes through this, so signals are dropped once the window is gone or is
  // being destroyed.
  static XDWNativeEvents* Events(stcDWGtkControl* c) {
    XDWGtkWindow* window = Live(c);
    if (!window || window->m_bolDestroying) return nullptr;
    return &window->m_udtEvents;
  }

  static void OnClicked(GtkWidget*, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    if (XDWNativeEvents* events = Events(c)) events->OnControlActivated(c->lngID);
  }

  static void OnToggled(GtkToggleButton* button, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    // Radio buttons report the one that became chosen, not the one left.
    if (c->udtType != DWLO_CheckBox && !gtk_toggle_button_get_active(button)) return;
    if (XDWNativeEvents* events = Events(c)) events->OnControlActivated(c->lngID);
  }

  static gboolean OnLinkRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    // Only the primary button (1) follows a link; returning TRUE consumes the release.
    if (event->button != 1) return FALSE;
    if (XDWNativeEvents* events = Events(c)) events->OnControlActivated(c->lngID);
    return TRUE;
  }

  static gboolean OnLinkEnter(GtkWidget* widget, GdkEventCrossing* event, gpointer) {
    // The cursor reference is dropped right after being set, because the GdkWindow holds its own.
    GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(widget), "pointer");
    if (hand) {
      gdk_window_set_cursor(event->window, hand);
      g_object_unref(hand);
    }
    return FALSE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    const unsigned short unit = DWGtkKeyUnit(event->keyval);
    if (unit == 0) return FALSE;
    XDWNativeEvents* events = Events(c);
    if (!events) return FALSE;
    // A refused key goes no further.
    return events->OnKeyTyped(c->lngID, unit, DWGtkKeyModifiers(event->state)) ? FALSE : TRUE;
  }

  static void RequestMenu(stcDWGtkControl* c, int rootX, int rootY) {
    XDWGtkWindow* window = Live(c);
    if (!window || window->m_bolDestroying) return;
    int originX = 0;
    int originY = 0;
    GdkWindow* content = gtk_widget_get_window(window->m_pContent);
    if (content) gdk_window_get_origin(content, &originX, &originY);
    // The menu position is made relative to the content area's GdkWindow by subtracting that
    // window's screen origin.
    window->m_udtEvents.OnContextMenuRequested(c->lngID, rootX - originX, rootY - originY);
  }

  static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    // Lets GTK decide which press means "context menu", usually the secondary button; other
    // presses go on to the edit.
    if (!gdk_event_triggers_context_menu(reinterpret_cast<GdkEvent*>(event))) return FALSE;
    RequestMenu(static_cast<stcDWGtkControl*>(data), static_cast<int>(event->x_root),
                static_cast<int>(event->y_root));
    return TRUE;
  }

  static gboolean OnPopupMenu(GtkWidget* widget, gpointer data) {
    // From the keyboard: the menu opens at the control's corner.
    int x = 0;
    int y = 0;
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window) gdk_window_get_origin(window, &x, &y);
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    // A widget without its own GdkWindow has an allocation relative to its parent's window, so
    // that offset is added to reach the control's corner.
    if (!gtk_widget_get_has_window(widget)) {
      x += box.x;
      y += box.y;
    }
    // y + height places the menu under the control's bottom-left corner.
    RequestMenu(static_cast<stcDWGtkControl*>(data), x, y + box.height);
    return TRUE;
  }

  static void OnGrabFocusBefore(GtkWidget* widget, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    // Runs before GTK's grab-focus handler selects the whole text, saving the selection so
    // OnGrabFocusAfter can put it back.
    gtk_editable_get_selection_bounds(GTK_EDITABLE(widget), &c->intSavedSelStart, &c->intSavedSelEnd);
  }

  static void OnGrabFocusAfter(GtkWidget* widget, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    // GTK selects the whole text of an entry that gets the focus; our edits keep
    // their caret, unless they ask for the whole text to be selected.
    if (c->udtType == DWLO_Edit && c->HasFeature(DWFeature::SelectAllOnEntry)) {
      gtk_editable_select_region(GTK_EDITABLE(widget), 0, -1);
    } else {
      gtk_editable_select_region(GTK_EDITABLE(widget), c->intSavedSelStart, c->intSavedSelEnd);
    }
  }

  static void OnComboChanged(GtkComboBox* combo, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    // Typing into an editable box changes no choice of the list.
    if (gtk_combo_box_get_active(combo) < 0) return;
    if (XDWNativeEvents* events = Events(c)) events->OnComboChosen(c->lngID);
  }

  static void OnSelectionChanged(GtkTreeSelection*, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    XDWGtkWindow* window = Live(c);
    if (!window || window->m_bolDestroying) return;
    std::vector<int> rows;
    window->GetListSelection(c->lngID, rows);
    // GTK also emits "changed" when the rows stay the same, so the cached vecListRows filters
    // those out and only real changes are reported.
    if (rows == c->vecListRows) return;
    c->vecListRows = rows;
    window->m_udtEvents.OnListSelectionChanged(c->lngID);
  }

  static void OnRowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    const gint* indices = gtk_tree_path_get_indices(path);
    // The index is of the top-level row; -1 is passed when the path has no indices.
    if (XDWNativeEvents* events = Events(c)) events->OnListDoubleClick(c->lngID, indices ? indices[0] : -1);
  }

  static void OnSliderChanged(GtkRange*, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    if (XDWNativeEvents* events = Events(c)) events->OnSliderMoved(c->lngID);
  }

  static void OnSwitchPage(GtkNotebook*, GtkWidget*, guint, gpointer data) {
    stcDWGtkControl* c = static_cast<stcDWGtkControl*>(data);
    // Connected after the default handler, so the new page is already current when this is
    // reported.
    if (XDWNativeEvents* events = Events(c)) events->OnControlActivated(c->lngID);
  }
};

void XDWGtkCallbacks::ConnectControl(XDWGtkWindow& window, stcDWGtkControl& c) {
  // Every handler here casts its data to the control, so each connection is made for c through the
  // window's Connect.
  auto connect = [&window, &c](gpointer instance, const char* signal, GCallback callback, bool after = false) {
    window.Connect(c, instance, signal, callback, after);
  };
  switch (c.udtType) {
    case DWLO_Button:
    case DWLO_SmallButton:
      connect(c.pMain, "clicked", G_CALLBACK(Controls::OnClicked));
      break;
    case DWLO_Label:
      if (c.HasFeature(DWFeature::Hyperlink)) {
        connect(c.pOuter, "button-release-event", G_CALLBACK(Controls::OnLinkRelease));
        connect(c.pOuter, "enter-notify-event", G_CALLBACK(Controls::OnLinkEnter));
      }
      break;
    case DWLO_Edit:
      connect(c.pMain, "key-press-event", G_CALLBACK(Controls::OnKey));
      connect(c.pMain, "button-press-event", G_CALLBACK(Controls::OnButtonPress));
      connect(c.pMain, "popup-menu", G_CALLBACK(Controls::OnPopupMenu));
      // Only single-line edits get the selection handlers, which work through GtkEditable.
      if (!c.HasFeature(DWFeature::MultiLine)) {
        connect(c.pMain, "grab-focus", G_CALLBACK(Controls::OnGrabFocusBefore));
        connect(c.pMain, "grab-focus", G_CALLBACK(Controls::OnGrabFocusAfter), true);
      }
      break;
    case DWLO_CheckBox:
    case DWLO_RadioButton:
      connect(c.pMain, "toggled", G_CALLBACK(Controls::OnToggled));
      break;
    case DWLO_RadioGroup:
      for (GtkWidget* radio : c.vecRadios) connect(radio, "toggled", G_CALLBACK(Controls::OnToggled));
      break;
    case DWLO_ComboBox:
      connect(c.pMain, "changed", G_CALLBACK(Controls::OnComboChanged));
      if (c.HasFeature(DWFeature::Editable)) {
        // An editable combo box's text field is its child entry, so the focus handlers go on that
        // entry.
        GtkWidget* entry = gtk_bin_get_child(GTK_BIN(c.pMain));
        connect(entry, "grab-focus", G_CALLBACK(Controls::OnGrabFocusBefore));
        connect(entry, "grab-focus", G_CALLBACK(Controls::OnGrabFocusAfter), true);
      }
      break;
    case DWLO_ListBox:
      // The cache is emptied so that the first real selection after connecting is reported.
      c.vecListRows.clear();
      connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(c.pMain)), "changed",
              G_CALLBACK(Controls::OnSelectionChanged));
      connect(c.pMain, "row-activated", G_CALLBACK(Controls::OnRowActivated));
      break;
    case DWLO_Slider:
      connect(c.pMain, "value-changed", G_CALLBACK(Controls::OnSliderChanged));
      break;
    case DWLO_TabControl:
      connect(c.pMain, "switch-page", G_CALLBACK(Controls::OnSwitchPage), true);
      break;
    default:
      break;
  }
}
