// The user's side of a GTK window: actions on the real widgets.
#include "tests/support/gtk/DWGtkUserSide.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "dynwin/DynamicWindow.h"
#include "dynwin/gtk/DWGtkText.h"
#include "dynwin/gtk/DWGtkWindow.h"

namespace {

// The longest wait for the window system to carry out a move or a resize.
constexpr gint64 kWaitMicroseconds = 3000000;

// Polls `condition` without blocking. Each round runs one pass of the default main context and
// sleeps 1 ms only when that pass dispatched nothing. It answers false once more than
// kWaitMicroseconds (3 s) have passed since the call with the condition still unmet.
template <typename Condition>
bool WaitFor(Condition condition) {
  const gint64 until = g_get_monotonic_time() + kWaitMicroseconds;
  while (!condition()) {
    if (g_get_monotonic_time() > until) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

// A plain combo box is not editable here; it counts only with the Editable feature, beside every
// edit.
bool IsEditable(const stcDWGtkControl& control) {
  return control.udtType == DWLO_Edit ||
         (control.udtType == DWLO_ComboBox && control.HasFeature(DWFeature::Editable));
}

// An editable combo box keeps its text entry as the bin's child, so text actions go there rather
// than to the combo box itself.
GtkWidget* TextWidget(const stcDWGtkControl& control) {
  if (control.udtType == DWLO_ComboBox) return gtk_bin_get_child(GTK_BIN(control.pMain));
  return control.pMain;
}

// Maps the driver's modifier bits onto GDK masks, for example 5 (1 | 4) becomes Shift plus
// Control; bits above 8 are ignored.
guint StateOf(int modifiers) {
  guint state = 0;
  if (modifiers & 1) state |= GDK_SHIFT_MASK;
  if (modifiers & 2) state |= GDK_MOD1_MASK;
  if (modifiers & 4) state |= GDK_CONTROL_MASK;
  if (modifiers & 8) state |= GDK_SUPER_MASK;
  return state;
}

// Shift+Tab becomes ISO_Left_Tab, the keyval a real keyboard sends for it, and both line feed and
// carriage return become Return; any other code goes through gdk_unicode_to_keyval, so 0x61 gives
// GDK_KEY_a.
guint KeyvalOf(unsigned long code, int modifiers) {
  switch (code) {
    case 8:
      return GDK_KEY_BackSpace;
    case 9:
      return (modifiers & 1) ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab;
    case 10:
    case 13:
      return GDK_KEY_Return;
    case 27:
      return GDK_KEY_Escape;
    case 127:
      return GDK_KEY_Delete;
    default:
      return gdk_unicode_to_keyval(static_cast<guint32>(code));
  }
}

// Drives the focus the way a click does: a widget that takes the focus on a
// click gets it before the click acts.
void FocusOnClick(GtkWidget* widget) {
  // A widget that cannot take the focus, or that keeps it off on clicks, leaves the focus where it
  // was.
  if (gtk_widget_get_can_focus(widget) && gtk_widget_get_focus_on_click(widget)) gtk_widget_grab_focus(widget);
}

}  // namespace

// An empty UniString when the window has no widget.
UniString XDWGtkUserSide::Title() const {
  GtkWidget* window = m_udtWindow.Widget();
  return window ? DWGtkFromUTF8(gtk_window_get_title(GTK_WINDOW(window))) : UniString();
}

bool XDWGtkUserSide::HasControl(long id) const { return m_udtWindow.Control(id) != nullptr; }

// Null when the window's event target is not a clsDynamicWindow.
clsDynamicWindow* XDWGtkUserSide::Window() const {
  return dynamic_cast<clsDynamicWindow*>(&m_udtWindow.Events());
}

bool XDWGtkUserSide::Reachable(long id) const { return m_udtWindow.IsReachable(id); }

// Buttons, check boxes and radio buttons are clicked through GTK's own clicked signal after the
// focus moves. A label acts only when it is a hyperlink whose outer widget is realized, because
// the synthesized event needs that widget's GdkWindow.
bool XDWGtkUserSide::Click(long id) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  switch (c.udtType) {
    case DWLO_Button:
    case DWLO_SmallButton:
    case DWLO_CheckBox:
    case DWLO_RadioButton:
      FocusOnClick(c.pMain);
      gtk_button_clicked(GTK_BUTTON(c.pMain));
      break;
    case DWLO_Label: {
      if (!c.HasFeature(DWFeature::Hyperlink) || !gtk_widget_get_realized(c.pOuter)) return false;
      // A release of the first mouse button over the link.
      GdkEvent* release = gdk_event_new(GDK_BUTTON_RELEASE);
      // The event holds its own reference to the GdkWindow, which gdk_event_free gives back.
      release->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(c.pOuter)));
      release->button.button = 1;
      release->button.time = GDK_CURRENT_TIME;
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(c.pOuter));
      gdk_event_set_device(release, gdk_seat_get_pointer(seat));
      gboolean handled = FALSE;
      // Emitted straight on the outer widget, not queued through the main loop; whether a handler
      // claimed it is not used.
      g_signal_emit_by_name(c.pOuter, "button-release-event", release, &handled);
      gdk_event_free(release);
      break;
    }
    default:
      return false;
  }
  XDWGtkWindow::Settle();
  return true;
}

bool XDWGtkUserSide::ChooseRadio(long id, int index) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  // The index counts the group's radio buttons, from 0 up to one less than the size of vecRadios.
  if (c.udtType != DWLO_RadioGroup || index < 0 || static_cast<std::size_t>(index) >= c.vecRadios.size())
    return false;
  GtkWidget* radio = c.vecRadios[static_cast<std::size_t>(index)];
  FocusOnClick(radio);
  gtk_button_clicked(GTK_BUTTON(radio));
  XDWGtkWindow::Settle();
  return true;
}

bool XDWGtkUserSide::ChooseComboItem(long id, int index) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_ComboBox) return false;
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(c.pMain));
  // Only the model's top-level rows count; a combo box without a model refuses every index.
  if (index < 0 || !model || index >= gtk_tree_model_iter_n_children(model, nullptr)) return false;
  // An editable combo box takes the focus in its entry, as a click into its text would.
  FocusOnClick(c.HasFeature(DWFeature::Editable) ? TextWidget(c) : c.pMain);
  gtk_combo_box_set_active(GTK_COMBO_BOX(c.pMain), index);
  XDWGtkWindow::Settle();
  return true;
}

bool XDWGtkUserSide::Focus(long id) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  // A control with no focus widget cannot be focused, and that is refused before the window is
  // asked.
  if (!c.pFocus) return false;
  return m_udtWindow.SetFocus(id) == kDWDone;
}

bool XDWGtkUserSide::PressKey(unsigned short unit, unsigned short low, int modifiers) {
  GtkWidget* window = m_udtWindow.Widget();
  GdkWindow* gdkWindow = window ? gtk_widget_get_window(window) : nullptr;
  if (!gdkWindow) return false;
  unsigned long code = unit;
  if (unit >= 0xD800 && unit <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF)
    code = 0x10000 + ((static_cast<unsigned long>(unit) - 0xD800) << 10) + (low - 0xDC00);
  const guint keyval = KeyvalOf(code, modifiers);
  // A code with no keyval sends nothing and answers false.
  if (keyval == 0 || keyval == GDK_KEY_VoidSymbol) return false;
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 hardware = 0;
  guint8 group = 0;
  // The hardware keycode and group come from the first keymap entry, so handlers that read them
  // see a key the keyboard could make; a keyval not on the keymap leaves both at 0.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    hardware = static_cast<guint16>(keys[0].keycode);
    group = static_cast<guint8>(keys[0].group);
  }
  // g_free also takes the null left when no entries were found.
  g_free(keys);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  // A press and then a release, each handed to gtk_main_do_event as the window system's events
  // are; send_event marks them as synthesized.
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gdkWindow));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = StateOf(modifiers);
    event->key.keyval = keyval;
    event->key.hardware_keycode = hardware;
    event->key.group = group;
    if (keyboard) gdk_event_set_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
    // The window may have gone while the key was handled.
    if (!m_udtWindow.Widget()) return true;
  }
  XDWGtkWindow::Settle();
  return true;
}

bool XDWGtkUserSide::Type(long id, const UniString& text, int modifiers) {
  if (!Reachable(id) || !IsEditable(*m_udtWindow.Control(id))) return false;
  long focused = 0;
  // The focus is moved only when it is not already on the control.
  if (m_udtWindow.GetFocus(focused) != kDWDone || focused != id) {
    if (m_udtWindow.SetFocus(id) != kDWDone) return false;
  }
  const unsigned short* units = text.GetBytes();
  // A string with no buffer counts as empty: nothing is typed and the answer is true.
  const int length = units ? text.Length() : 0;
  for (int i = 0; i < length; ++i) {
    // Each key goes where the focus is now: Tab moves it on.
    if (!m_udtWindow.IsShown()) break;
    // The next unit, or 0 after the last, lets PressKey join a surrogate pair.
    const unsigned short low = i + 1 < length ? units[i + 1] : 0;
    if (!PressKey(units[i], low, modifiers)) return false;
    // Skips the low surrogate that PressKey has already used.
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) ++i;
  }
  return true;
}

bool XDWGtkUserSide::Paste(long id, const UniString& text) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  if (!IsEditable(c)) return false;
  // A read-only edit refuses the paste before the focus moves.
  if (c.udtType == DWLO_Edit && c.HasFeature(DWFeature::ReadOnly)) return false;
  if (m_udtWindow.SetFocus(id) != kDWDone) return false;
  const std::string bytes = DWGtkUTF8(text);
  GtkWidget* widget = TextWidget(c);
  if (GTK_IS_TEXT_VIEW(widget)) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    // The interactive variants, with editable as the default, respect the text view's editable
    // state, as a user's paste would.
    gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
    gtk_text_buffer_insert_interactive_at_cursor(buffer, bytes.c_str(), static_cast<int>(bytes.size()), TRUE);
  } else {
    GtkEditable* editable = GTK_EDITABLE(widget);
    gtk_editable_delete_selection(editable);
    // gtk_editable_insert_text moves `position` past the inserted text, and the caret is then put
    // there.
    gint position = gtk_editable_get_position(editable);
    gtk_editable_insert_text(editable, bytes.c_str(), static_cast<int>(bytes.size()), &position);
    gtk_editable_set_position(editable, position);
  }
  XDWGtkWindow::Settle();
  return true;
}

bool XDWGtkUserSide::SelectText(long id, int start, int end) {
  if (!Reachable(id) || !IsEditable(*m_udtWindow.Control(id))) return false;
  // How `start` and `end` are read is left to the window's SetTextSelection.
  return m_udtWindow.SetTextSelection(id, start, end) == kDWDone;
}

// Every row is checked before anything changes, so one out-of-range row fails the whole call.
// Duplicates merge, for example {3, 1, 3} becomes {1, 3}, and two or more distinct rows need
// MultipleSelection. An empty list clears the selection and puts the cursor on row 0.
bool XDWGtkUserSide::SelectRows(long id, const std::vector<int>& rows) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_ListBox || !c.pStore) return false;
  const int count = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(c.pStore), nullptr);
  std::vector<int> selection;
  for (int row : rows) {
    if (row < 0 || row >= count) return false;
    selection.push_back(row);
  }
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  if (selection.size() > 1 && !c.HasFeature(DWFeature::MultipleSelection)) return false;
  GtkTreeSelection* treeSelection = gtk_tree_view_get_selection(GTK_TREE_VIEW(c.pMain));
  // One change, as one click or one shift-click makes it: the selection signal
  // is held back until the rows are set.
  for (auto& handler : c.vecHandlers) g_signal_handler_block(handler.first, handler.second);
  FocusOnClick(c.pMain);
  // The cursor goes to the lowest chosen row first, because gtk_tree_view_set_cursor selects the
  // cursor row; the unselect_all after it starts the selection over.
  GtkTreePath* cursor = gtk_tree_path_new_from_indices(selection.empty() ? 0 : selection.front(), -1);
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(c.pMain), cursor, nullptr, FALSE);
  gtk_tree_path_free(cursor);
  gtk_tree_selection_unselect_all(treeSelection);
  for (int row : selection) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(treeSelection, path);
    gtk_tree_path_free(path);
  }
  for (auto& handler : c.vecHandlers) g_signal_handler_unblock(handler.first, handler.second);
  // Emitted once after the handlers are unblocked, so they see only the final selection.
  g_signal_emit_by_name(treeSelection, "changed");
  XDWGtkWindow::Settle();
  return true;
}

bool XDWGtkUserSide::DoubleClickRow(long id, int row) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_ListBox || !c.pStore) return false;
  if (row < 0 || row >= gtk_tree_model_iter_n_children(GTK_TREE_MODEL(c.pStore), nullptr)) return false;
  // The first click selects the row; its handlers may remove the control, so it is looked up
  // again, and a control that is gone still counts as played.
  if (!SelectRows(id, {row})) return false;
  const stcDWGtkControl* still = m_udtWindow.Control(id);
  if (!still) return true;
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  // The activation names the first column, as a double click on the row's start would.
  gtk_tree_view_row_activated(GTK_TREE_VIEW(still->pMain), path, gtk_tree_view_get_column(GTK_TREE_VIEW(still->pMain), 0));
  gtk_tree_path_free(path);
  XDWGtkWindow::Settle();
  return true;
}

bool XDWGtkUserSide::SwitchTab(long id, int page) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_TabControl || page < 0 || static_cast<std::size_t>(page) >= c.vecPages.size()) return false;
  gtk_notebook_set_current_page(GTK_NOTEBOOK(c.pMain), page);
  XDWGtkWindow::Settle();
  // The answer comes from the page actually current after settling, since handlers may refuse the
  // switch or change it.
  return gtk_notebook_get_current_page(GTK_NOTEBOOK(c.pMain)) == page;
}

bool XDWGtkUserSide::MoveSlider(long id, int value) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  if (c.udtType != DWLO_Slider) return false;
  FocusOnClick(c.pMain);
  // The value is clamped to the slider's limits, for example 150 with limits 0 and 100 becomes
  // 100.
  gtk_range_set_value(GTK_RANGE(c.pMain), std::max(c.intMinimum, std::min(value, c.intMaximum)));
  XDWGtkWindow::Settle();
  return true;
}

// The event carries root coordinates: the content area's screen origin plus (x, y). It is sent to
// the text widget of an editable control and to the main widget of the rest. The answer is true
// only when a handler claimed the press.
bool XDWGtkUserSide::ContextClick(long id, int x, int y) {
  if (!Reachable(id)) return false;
  const stcDWGtkControl& c = *m_udtWindow.Control(id);
  GtkWidget* target = IsEditable(c) ? TextWidget(c) : c.pMain;
  GdkWindow* content = gtk_widget_get_window(m_udtWindow.Content());
  GdkWindow* where = gtk_widget_get_window(target);
  if (!content || !where) return false;
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(content, &originX, &originY);
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.window = GDK_WINDOW(g_object_ref(where));
  press->button.button = 3;
  press->button.time = GDK_CURRENT_TIME;
  press->button.x_root = originX + x;
  press->button.y_root = originY + y;
  gdk_event_set_device(press, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(where))));
  gboolean handled = FALSE;
  g_signal_emit_by_name(target, "button-press-event", press, &handled);
  gdk_event_free(press);
  XDWGtkWindow::Settle();
  return handled != FALSE;
}

bool XDWGtkUserSide::RequestClose() {
  if (!m_udtWindow.IsShown()) return false;
  // gtk_window_close goes the way of the close box, so delete-event handlers may still keep the
  // window open.
  gtk_window_close(GTK_WINDOW(m_udtWindow.Widget()));
  XDWGtkWindow::Settle();
  return true;
}

bool XDWGtkUserSide::ResizeContent(int width, int height) {
  if (!m_udtWindow.IsShown()) return false;
  const stcDWWindowSpec& spec = m_udtWindow.Spec();
  stcDWWindowGeometry geometry;
  m_udtWindow.GetGeometry(geometry);
  const stcDWRect now = geometry.udtContent;
  // Each resizable axis is clamped to its limits, for example 1000 with limits 200 and 800 gives
  // 800; a fixed axis keeps its current size.
  width = spec.bolResizableH ? std::max(spec.intMinWidth, std::min(width, spec.intMaxWidth)) : now.intWidth;
  height = spec.bolResizableV ? std::max(spec.intMinHeight, std::min(height, spec.intMaxHeight)) : now.intHeight;
  // A request that changes nothing answers false without resizing.
  if (width == now.intWidth && height == now.intHeight) return false;
  gtk_window_resize(GTK_WINDOW(m_udtWindow.Widget()), width, height);
  XDWGtkWindow* window = &m_udtWindow;
  // Until GTK has allocated the new size and the controls have been placed.
  return WaitFor([window, width, height] {
    // Besides the new content size, the main context must have nothing pending, so work queued
    // after the allocation, such as placing the controls, has run.
    stcDWWindowGeometry after;
    return window->GetGeometry(after) == kDWDone && after.udtContent.intWidth == width &&
           after.udtContent.intHeight == height && !g_main_context_pending(nullptr);
  });
}

// Compares the frame's top-left corner; the answer is false when the window manager has not put it
// there within 3 seconds.
bool XDWGtkUserSide::DragTo(int x, int y) {
  if (!m_udtWindow.IsShown()) return false;
  gtk_window_move(GTK_WINDOW(m_udtWindow.Widget()), x, y);
  XDWGtkWindow* window = &m_udtWindow;
  return WaitFor([window, x, y] {
    stcDWWindowGeometry after;
    return window->GetGeometry(after) == kDWDone && after.udtFrame.intLeft == x && after.udtFrame.intTop == y;
  });
}

// --- The driver's binding ------------------------------------------------------------------

XDWGtkDriver::XDWGtkDriver(XDWGtkBackEnd& backEnd) : m_udtBackEnd(backEnd) {
  // The handler it replaces is kept so the destructor can put it back.
  m_fnPreviousModal = backEnd.SetModalHandler([this](XDWGtkWindow& window) {
    // The script plays on a window that is on the screen, as a user sees it.
    window.WaitUntilMapped();
    XDWGtkUserSide side(window);
    PlayModal(side);
  });
  m_fnPreviousMenu = backEnd.SetMenuHandler(
      [this](XDWGtkWindow&, const XDWNativeMenu& menu, int, int, int& chosenMenuID, unsigned int& chosenPosition) {
        return ChooseFromMenu(menu, chosenMenuID, chosenPosition);
      });
}

XDWGtkDriver::~XDWGtkDriver() {
  // The handlers go back in the reverse order from the one the constructor set them in.
  m_udtBackEnd.SetMenuHandler(std::move(m_fnPreviousMenu));
  m_udtBackEnd.SetModalHandler(std::move(m_fnPreviousModal));
}

std::unique_ptr<XDWUserSide> XDWGtkDriver::FindShownWindow(const XDWScript& script) {
  const std::vector<XDWGtkWindow*>& windows = m_udtBackEnd.Windows();
  // Walks the back end's list from last to first and answers the first shown window the script
  // fits, or null if none does.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!(*it)->IsShown()) continue;
    (*it)->WaitUntilMapped();
    auto side = std::make_unique<XDWGtkUserSide>(**it);
    if (script.Fits(*side, nullptr)) return side;
  }
  return nullptr;
}
