// The controls of a GTK dynamic window: one widget group per layout object,
// placed at the layout engine's rectangles, and the primitives that read and
// write them.
#include <algorithm>
#include <cmath>
#include <string>

#include "dynwin/DWMetrics.h"
#include "dynwin/gtk/DWGtkBackEnd.h"
#include "dynwin/gtk/DWGtkCallbacks.h"
#include "dynwin/gtk/DWGtkMetrics.h"
#include "dynwin/gtk/DWGtkPictures.h"
#include "dynwin/gtk/DWGtkStyle.h"
#include "dynwin/gtk/DWGtkText.h"
#include "dynwin/gtk/DWGtkWindow.h"

namespace {

// Blocks our signal handlers of a control while the back end writes to it, so
// that a programmatic change raises no fact.
class XDWGtkQuiet {
 public:
  // Blocks every handler that Connect recorded for this control, including handlers on child
  // widgets such as a combo's entry. GLib counts blocks, so a nested quiet on the same control
  // unblocks only when the outer one ends. The control must outlive the quiet, because only a
  // reference is kept.
  explicit XDWGtkQuiet(stcDWGtkControl& control) : m_udtControl(control) {
    for (auto& handler : control.vecHandlers) g_signal_handler_block(handler.first, handler.second);
  }
  // Unblocks on leaving scope, so in SetText or SetValue the handlers stay blocked through the
  // early returns and are released after the widget has been written.
  ~XDWGtkQuiet() {
    for (auto& handler : m_udtControl.vecHandlers) g_signal_handler_unblock(handler.first, handler.second);
  }
  // A copy would unblock each handler a second time when it is destroyed.
  XDWGtkQuiet(const XDWGtkQuiet&) = delete;
  XDWGtkQuiet& operator=(const XDWGtkQuiet&) = delete;

 private:
  stcDWGtkControl& m_udtControl;
};

// Used by SetValue as the g_timeout_add period for Pulse; each tick advances the bar by its pulse
// step.
constexpr guint kPulseInterval = 100;  // ms between the steps of an indeterminate bar

// The entry of a single-line edit or an editable combo box; null otherwise.
GtkEntry* EntryOf(const stcDWGtkControl& control) {
  // A single-line edit's pMain is the GtkEntry itself; an editable combo's entry is its bin child.
  // Callers test the result for null to choose between the entry path and the others.
  if (control.udtType == DWLO_Edit && !control.IsMultiLine()) return GTK_ENTRY(control.pMain);
  if (control.IsEditableCombo()) return GTK_ENTRY(gtk_bin_get_child(GTK_BIN(control.pMain)));
  return nullptr;
}

// Only a multi-line edit's pMain is a GtkTextView. The null result lets GetText, SetText and the
// selection methods fall through to the next kind of control.
GtkTextBuffer* BufferOf(const stcDWGtkControl& control) {
  return control.IsMultiLine() ? gtk_text_view_get_buffer(GTK_TEXT_VIEW(control.pMain)) : nullptr;
}

// The max is taken last, so low wins when low > high. Clamp(150, 0, 100) is 100 and Clamp(-5, 0,
// 100) is 0, while Clamp(5, 10, 3) gives min(5, 3) = 3 and then max(10, 3) = 10.
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

std::string Utf8(const UniString& text) { return DWGtkUTF8(text); }

// A label that wraps at its width, at word boundaries and, for a word longer than
// the width, between characters: the way the metrics measured its text.
GtkWidget* NewLabel(const UniString& text, float xalign, float yalign, GtkJustification justify) {
  // The temporary UTF-8 string lives until the end of the statement, which is long enough because
  // gtk_label_new copies the text.
  GtkWidget* label = gtk_label_new(Utf8(text).c_str());
  GtkLabel* gtkLabel = GTK_LABEL(label);
  gtk_label_set_line_wrap(gtkLabel, TRUE);
  gtk_label_set_line_wrap_mode(gtkLabel, PANGO_WRAP_WORD_CHAR);
  gtk_label_set_xalign(gtkLabel, xalign);
  gtk_label_set_yalign(gtkLabel, yalign);
  gtk_label_set_justify(gtkLabel, justify);
  return label;
}

// The wrapping label that replaces the plain label of a button or check box.
GtkWidget* SetButtonLabel(GtkWidget* button, const UniString& text, float xalign) {
  // A fresh gtk_button_new has no child, so old is normally null; the removal covers a button that
  // already holds one. The returned label becomes the control's pLabel, which GetText, SetText and
  // Place use later.
  GtkWidget* old = gtk_bin_get_child(GTK_BIN(button));
  if (old) gtk_container_remove(GTK_CONTAINER(button), old);
  // Only a centred label is also centre-justified; any other xalign gives left-justified lines.
  GtkWidget* label =
      NewLabel(text, xalign, 0.5f, xalign == 0.5f ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
  gtk_container_add(GTK_CONTAINER(button), label);
  return label;
}

// Returns a reference the caller owns, or null for an unknown name, empty data or data that does
// not decode as PNG.
GdkPixbuf* LoadPicture(const UniString& name) {
  const stcDWPictureResource* picture = DWFindPicture(name);
  if (!picture || !picture->pData || picture->uintSize == 0) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  // The loader owns the pixbuf it produced, so the extra ref keeps the pixbuf alive after the
  // loader is released.
  if (gdk_pixbuf_loader_write(loader, picture->pData, picture->uintSize, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    // The loader is closed on the failure path as well, so it is finished before it is released.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

// A box that centres a thin widget (a bar, a line) across the rectangle given.
GtkWidget* Centred(GtkWidget* widget, GtkOrientation across) {
  // The box runs along `across`. A progress bar uses VERTICAL: the bar expands over the width and
  // is centred in the height. A vertical separator uses HORIZONTAL: the line fills the height and
  // is centred in the width.
  GtkWidget* box = gtk_box_new(across == GTK_ORIENTATION_VERTICAL ? GTK_ORIENTATION_VERTICAL
                                                                  : GTK_ORIENTATION_HORIZONTAL,
                               0);
  if (across == GTK_ORIENTATION_VERTICAL) {
    gtk_widget_set_valign(widget, GTK_ALIGN_CENTER);
  } else {
    gtk_widget_set_halign(widget, GTK_ALIGN_CENTER);
  }
  gtk_box_set_center_widget(GTK_BOX(box), widget);
  return box;
}

// A timeout callback: G_SOURCE_CONTINUE keeps it firing every kPulseInterval until StopPulse
// removes the source by its id. It receives the bar's widget pointer, so the source has to be
// removed before the bar goes away.
gboolean Pulse(gpointer bar) {
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
  return G_SOURCE_CONTINUE;
}

// Puts the list's cursor on a row (the first selected one, else the first) and
// keeps the selection as it is. GTK selects the cursor row of a list that gets
// the focus without a cursor; a list with one does not change when it is
// tabbed into.
void ParkListCursor(stcDWGtkControl& control, const std::vector<int>& selectedRows) {
  // Does nothing on an empty or missing store. With no selected rows the cursor goes to row 0 and
  // nothing stays selected. Each row in selectedRows must be an existing index; SetListRows
  // filters them first.
  GtkTreeView* view = GTK_TREE_VIEW(control.pMain);
  if (!control.pStore || gtk_tree_model_iter_n_children(GTK_TREE_MODEL(control.pStore), nullptr) == 0) return;
  GtkTreePath* cursor = gtk_tree_path_new_from_indices(selectedRows.empty() ? 0 : selectedRows.front(), -1);
  // In single-selection mode, setting the cursor also selects that row. The unselect-all and
  // reselect that follow restore exactly the rows asked for.
  gtk_tree_view_set_cursor(view, cursor, nullptr, FALSE);
  gtk_tree_path_free(cursor);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  gtk_tree_selection_unselect_all(selection);
  for (int row : selectedRows) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
  }
}

}  // namespace

// --- Placing -------------------------------------------------------------------------------

GtkWidget* XDWGtkWindow::ContainerLayout(const stcDWGtkControl& control, int& originX, int& originY) const {
  // Returns the GtkLayout that holds the control, and the origin to subtract from the control's
  // window-relative bounds. A control directly in the window goes into m_pContent at origin 0. A
  // missing container, or one without an inner layout, gives null, and Place then does nothing.
  originX = 0;
  originY = 0;
  if (control.bolInWindow) return m_pContent;
  const stcDWGtkControl* container = Find(control.lngContainerID);
  if (!container || !container->pInner) return nullptr;
  // Without a back end there are no metrics, so the container's layout is used with a zero origin.
  if (!m_pBackEnd) return container->pInner;
  const stcDWGtkOffsets& offsets = m_pBackEnd->Metrics().Offsets();
  if (container->IsTabPage()) {
    // The children of a page count from the tab control's left edge and from the
    // tab control's top inset; the page area of the notebook begins elsewhere.
    int left = 0;
    int top = 0;
    m_pBackEnd->Metrics().GetControlSpacing(DWSPACE_TabInsetLeftTop, left, top);
    originX = offsets.intPageLeft;
    // Example: intPageLeft 4, intPageTop 30 and a tab inset top of 10 give an origin of (4, 20). A
    // child at (12, 50) is then put at (8, 30) inside the page.
    originY = offsets.intPageTop - top;
  } else {
    // Children of a group box are offset by the frame's border and title, which sit above the
    // inner layout.
    originX = offsets.intFrameChildLeft;
    originY = offsets.intFrameChildTop;
  }
  return container->pInner;
}

// With first true, the widget is put into the layout; later calls only move it, because a widget
// can be put only once. Tab pages are sized by their notebook and are skipped.
void XDWGtkWindow::Place(stcDWGtkControl& control, bool first) {
  if (control.IsTabPage()) return;  // the notebook places its pages
  int originX = 0;
  int originY = 0;
  GtkWidget* layout = ContainerLayout(control, originX, originY);
  if (!layout) return;
  const stcDWRect& b = control.udtBounds;
  if (first) {
    gtk_layout_put(GTK_LAYOUT(layout), control.pOuter, b.intLeft - originX, b.intTop - originY);
  } else {
    gtk_layout_move(GTK_LAYOUT(layout), control.pOuter, b.intLeft - originX, b.intTop - originY);
  }
  // GTK takes -1 to mean "natural size", so a negative width or height is raised to 0 to keep the
  // rectangle the layout engine gave.
  gtk_widget_set_size_request(control.pOuter, std::max(0, b.intWidth), std::max(0, b.intHeight));
  // Each radio's width comes from the group's width, so the radios are laid out again whenever the
  // group moves or resizes.
  if (control.udtType == DWLO_RadioGroup) PlaceRadios(control);
  if (control.pLabel && m_pBackEnd) {
    // A text that a later change makes longer than the control ends in an
    // ellipsis on the last line that fits, rather than running over the
    // controls below.
    gtk_label_set_ellipsize(GTK_LABEL(control.pLabel), PANGO_ELLIPSIZE_END);
    // The line limit comes from the metrics for this type and height, so the ellipsis falls on the
    // last line that the rectangle can show.
    gtk_label_set_lines(GTK_LABEL(control.pLabel),
                        m_pBackEnd->Metrics().LinesFitting(control.udtType, b.intHeight));
  }
}

// Puts each radio into the group's inner layout on the first call (while it has no parent) and
// moves it on later calls. Row i sits at y = t - frameChildTop + i * (rowHeight + rowGap).
// Example: t 20, frameChildTop 18, rowHeight 22 and rowGap 4 put row 2 at 2 + 2 * 26 = 54.
void XDWGtkWindow::PlaceRadios(stcDWGtkControl& control) {
  if (!m_pBackEnd || !control.pInner) return;
  XDWGtkMetrics& metrics = m_pBackEnd->Metrics();
  const stcDWGtkOffsets& offsets = metrics.Offsets();
  int l = 0, t = 0, r = 0, b = 0;
  metrics.GetControlSpacing(DWSPACE_GroupInsetLeftTop, l, t);
  metrics.GetControlSpacing(DWSPACE_GroupInsetRightBottom, r, b);
  // Every radio is as wide as the group minus its left and right insets, and never narrower than
  // 0.
  const int width = std::max(0, control.udtBounds.intWidth - l - r);
  for (std::size_t i = 0; i < control.vecRadios.size(); ++i) {
    GtkWidget* radio = control.vecRadios[i];
    const int x = l - offsets.intFrameChildLeft;
    const int y = t - offsets.intFrameChildTop + static_cast<int>(i) * (control.intRowHeight + control.intRowGap);
    if (gtk_widget_get_parent(radio)) {
      gtk_layout_move(GTK_LAYOUT(control.pInner), radio, x, y);
    } else {
      gtk_layout_put(GTK_LAYOUT(control.pInner), radio, x, y);
    }
    gtk_widget_set_size_request(radio, width, control.intRowHeight);
  }
}

// The handler's user data is the control's address. This works because each control lives in a
// unique_ptr in m_mapControls and does not move. The pair of instance and handler id is recorded
// so that XDWGtkQuiet can block exactly these handlers.
void XDWGtkWindow::Connect(stcDWGtkControl& control, gpointer instance, const char* signal, GCallback callback,
                           bool after) {
  const gulong handler = after ? g_signal_connect_after(instance, signal, callback, &control)
                               : g_signal_connect(instance, signal, callback, &control);
  control.vecHandlers.emplace_back(instance, handler);
}

// Resetting the id to 0 makes a second call harmless, and lets a later SetValue with a negative
// value start a new timer.
void XDWGtkWindow::StopPulse(stcDWGtkControl& control) {
  if (control.uintPulse) {
    g_source_remove(control.uintPulse);
    control.uintPulse = 0;
  }
}

// --- Creating ------------------------------------------------------------------------------

// A group box (a titled frame around a GtkLayout of its children), or a page of
// the tab control that holds it.
bool XDWGtkWindow::MakeBox(stcDWGtkControl& c, const stcDWControlSpec& spec, stcDWGtkControl* container) {
  const std::string text = Utf8(spec.ustrText);
  c.pInner = gtk_layout_new(nullptr, nullptr);
  // CreateControl lets a tab control through with no pInner, so a box in a tab control becomes a
  // page here rather than being put in a layout.
  if (container && container->udtType == DWLO_TabControl) {
    // A tab page: the page of the notebook, titled with the caption.
    c.intFeatures |= DWFeature::TabPage;
    c.pOuter = c.pInner;
    c.pLabel = gtk_label_new(text.c_str());
    gtk_widget_show(c.pLabel);
    // Adding a page can change the notebook's current page. The quiet keeps that from reaching the
    // tab control's handlers as a user's page switch.
    XDWGtkQuiet quiet(*container);
    gtk_notebook_append_page(GTK_NOTEBOOK(container->pMain), c.pInner, c.pLabel);
    // Pages are appended in the same order in the notebook and in vecPages, so SetValue's page
    // count and indices match the notebook.
    container->vecPages.push_back(c.lngID);
    c.pMain = c.pInner;
  } else {
    c.pOuter = c.pMain = gtk_frame_new(text.c_str());
    GtkWidget* title = gtk_frame_get_label_widget(GTK_FRAME(c.pMain));
    if (title) gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
    gtk_container_add(GTK_CONTAINER(c.pMain), c.pInner);
  }
  return true;
}

// A tab control: a notebook whose pages its boxes add.
bool XDWGtkWindow::MakeTabControl(stcDWGtkControl& c, const stcDWControlSpec& /*spec*/) {
  // pInner stays null: a tab control's children are its pages, which MakeBox adds. Scrollable tabs
  // keep many pages from widening the notebook past its rectangle.
  c.pOuter = c.pMain = c.pFocus = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(c.pMain), TRUE);
  return true;
}

// A button or small button, with a wrapping label; the first default button
// becomes the window's default.
bool XDWGtkWindow::MakeButton(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  c.pOuter = c.pMain = c.pFocus = gtk_button_new();
  c.pLabel = SetButtonLabel(c.pMain, spec.ustrText, 0.5f);
  if (c.udtType == DWLO_SmallButton)
    gtk_style_context_add_class(gtk_widget_get_style_context(c.pMain), kDWGtkSmallButtonClass);
  // can_default must be set before the button can be the window's default. Because of the check
  // that follows, only the first default button made becomes the default.
  if (c.udtType == DWLO_Button && c.HasFeature(DWFeature::DefaultButton)) {
    gtk_widget_set_can_default(c.pMain, TRUE);
    if (!gtk_window_get_default_widget(GTK_WINDOW(m_pWindow)))
      gtk_window_set_default(GTK_WINDOW(m_pWindow), c.pMain);
  }
  return true;
}

// A label: plain, or a hyperlink inside an event box that takes its clicks.
bool XDWGtkWindow::MakeLabel(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  // Centred is checked before RightAligned, so a label with both features is centred. yalign 0
  // keeps the text at the top of a rectangle taller than the text.
  float xalign = 0.0f;
  GtkJustification justify = GTK_JUSTIFY_LEFT;
  if (c.HasFeature(DWFeature::Centred)) {
    xalign = 0.5f;
    justify = GTK_JUSTIFY_CENTER;
  } else if (c.HasFeature(DWFeature::RightAligned)) {
    xalign = 1.0f;
    justify = GTK_JUSTIFY_RIGHT;
  }
  c.pLabel = c.pMain = NewLabel(spec.ustrText, xalign, 0.0f, justify);
  // The label keeps its own reference to the attribute list, so this reference is dropped right
  // away.
  if (c.HasFeature(DWFeature::Hyperlink)) {
    gtk_style_context_add_class(gtk_widget_get_style_context(c.pLabel), kDWGtkLinkClass);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    gtk_label_set_attributes(GTK_LABEL(c.pLabel), attributes);
    pango_attr_list_unref(attributes);
    // The label has no window of its own to receive clicks. The event box, given no visible window
    // so it paints nothing, takes the press, release and enter events for it.
    c.pOuter = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(c.pOuter), FALSE);
    gtk_widget_add_events(c.pOuter, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK);
    gtk_container_add(GTK_CONTAINER(c.pOuter), c.pLabel);
  } else {
    // A plain label has no pFocus, so SetFocus returns kDWFailed for it.
    c.pOuter = c.pLabel;
  }
  return true;
}

// An edit: a text view in a scrolled window when multi-line, else an entry.
bool XDWGtkWindow::MakeEdit(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  const std::string text = Utf8(spec.ustrText);
  if (c.IsMultiLine()) {
    c.pOuter = gtk_scrolled_window_new(nullptr, nullptr);
    // There is never a horizontal scroll bar, because the view wraps at word and then character
    // boundaries.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(c.pOuter), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(c.pOuter), GTK_SHADOW_IN);
    c.pMain = c.pFocus = gtk_text_view_new();
    GtkTextView* view = GTK_TEXT_VIEW(c.pMain);
    gtk_text_view_set_wrap_mode(view, GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_left_margin(view, 3);
    gtk_text_view_set_right_margin(view, 1);
    gtk_text_view_set_top_margin(view, 2);
    gtk_text_view_set_bottom_margin(view, 2);
    gtk_text_view_set_editable(view, c.HasFeature(DWFeature::ReadOnly) ? FALSE : TRUE);
    // Without TabInsertsTab, Tab moves the focus instead of typing a tab.
    gtk_text_view_set_accepts_tab(view, c.HasFeature(DWFeature::TabInsertsTab) ? TRUE : FALSE);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    gtk_text_buffer_set_text(buffer, text.c_str(), static_cast<int>(text.size()));
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    // A new multi-line edit starts with the caret at the top. SetText puts it at the end.
    gtk_text_buffer_place_cursor(buffer, &start);
    gtk_container_add(GTK_CONTAINER(c.pOuter), c.pMain);
  } else {
    c.pOuter = c.pMain = c.pFocus = gtk_entry_new();
    GtkEntry* entry = GTK_ENTRY(c.pMain);
    // One character of natural width keeps the entry from asking for more than the rectangle its
    // size request gives it.
    gtk_entry_set_width_chars(entry, 1);
    // Return in the entry activates the window's default button, the one MakeButton chose.
    gtk_entry_set_activates_default(entry, TRUE);
    if (c.HasFeature(DWFeature::Password)) {
      gtk_entry_set_visibility(entry, FALSE);
      gtk_entry_set_input_purpose(entry, GTK_INPUT_PURPOSE_PASSWORD);
    }
    if (c.HasFeature(DWFeature::ReadOnly)) gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
    gtk_entry_set_text(entry, text.c_str());
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);
  }
  return true;
}

// A check box with a wrapping label.
bool XDWGtkWindow::MakeCheckBox(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  c.pOuter = c.pMain = c.pFocus = gtk_check_button_new();
  c.pLabel = SetButtonLabel(c.pMain, spec.ustrText, 0.0f);
  // Only a positive value checks the box; 0 and negative values leave it clear.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.pMain), spec.intValue > 0);
  return true;
}

// A radio button of a radio controller.
bool XDWGtkWindow::MakeRadioButton(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  const clsDWLayoutObject& object = *spec.pObject;
  // The buttons of one controller share a group with a hidden member that
  // stands for "none chosen".
  const long controller = object.lngAssociateID;
  // operator[] inserts a null for a controller seen for the first time, so each controller gets
  // exactly one hidden button. ref_sink takes the floating reference, because the hidden button is
  // never put in a container; m_mapNoneRadios holds it.
  GtkWidget*& none = m_mapNoneRadios[controller];
  if (!none) none = GTK_WIDGET(g_object_ref_sink(gtk_radio_button_new(nullptr)));
  // Buttons joining a group start unchosen. SetValue finds the hidden member as the one group
  // member without a parent.
  c.pOuter = c.pMain = c.pFocus = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(none));
  c.pLabel = SetButtonLabel(c.pMain, spec.ustrText, 0.0f);
  // The hidden member is the group's first and so chosen from the start; a
  // button made unchosen leaves the choice of the buttons made before it.
  if (spec.intValue > 0) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.pMain), TRUE);
  return true;
}

// A radio group: a titled frame with one radio button per item.
bool XDWGtkWindow::MakeRadioGroup(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  const clsDWLayoutObject& object = *spec.pObject;
  const std::string text = Utf8(spec.ustrText);
  c.pOuter = c.pMain = gtk_frame_new(text.c_str());
  GtkWidget* title = gtk_frame_get_label_widget(GTK_FRAME(c.pMain));
  if (title) gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
  c.pInner = gtk_layout_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(c.pMain), c.pInner);
  // A hidden member of this group alone; it is never placed, and choosing it clears the visible
  // radios.
  c.pNoneRadio = GTK_WIDGET(g_object_ref_sink(gtk_radio_button_new(nullptr)));
  // Every row is as high as the tallest item, as the layout engine counts.
  int l = 0, t = 0, r = 0, b = 0;
  if (m_pBackEnd) {
    XDWGtkMetrics& metrics = m_pBackEnd->Metrics();
    metrics.GetControlSpacing(DWSPACE_GroupInsetLeftTop, l, t);
    metrics.GetControlSpacing(DWSPACE_GroupInsetRightBottom, r, b);
    stcDWControlMetrics row;
    metrics.GetControlTypeMetrics(DWLO_RadioGroup, row);
    c.intRowGap = row.intRowGap;
    c.intRowHeight = row.intHeight;
    // The items are measured at the object's maximum width less the group's insets; 0 means no
    // wrap width. Example: max width 200 with insets 10 and 10 measures at 180.
    const int wrap = object.intMaxWidth > 0 ? object.intMaxWidth - r - l : 0;
    for (const UniString& item : spec.vecItems) {
      int w = wrap;
      int h = 0;
      // w is passed in as the wrap width and h comes back as the item's height. Only h is used,
      // raising the row height above the type's default row height.
      metrics.GetControlTypeSize(DWLO_RadioGroup, item, w, h);
      c.intRowHeight = std::max(c.intRowHeight, h);
    }
  }
  std::vector<UniString> items = spec.vecItems;
  // A group with no items still gets one placeholder radio, so vecRadios.front() below is valid.
  if (items.empty()) items.push_back(UniString("No Items"));
  for (const UniString& item : items) {
    GtkWidget* radio = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(c.pNoneRadio));
    SetButtonLabel(radio, item, 0.0f);
    c.vecRadios.push_back(radio);
  }
  // The range is checked against spec.vecItems, not items, so an empty group always starts with
  // the hidden member chosen.
  const int chosen = spec.intValue >= 0 && static_cast<std::size_t>(spec.intValue) < spec.vecItems.size()
                         ? spec.intValue
                         : -1;
  // The radios are not put into the layout here; Place calls PlaceRadios when CreateControl places
  // the group.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(chosen >= 0 ? c.vecRadios[chosen] : c.pNoneRadio), TRUE);
  c.pFocus = c.vecRadios.front();
  return true;
}

// A combo box: a pop-up list, or a list with an entry when editable.
bool XDWGtkWindow::MakeComboBox(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  const std::string text = Utf8(spec.ustrText);
  const bool editable = c.IsEditableCombo();
  c.pOuter = c.pMain = c.pFocus = editable ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
  for (const UniString& item : spec.vecItems)
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c.pMain), Utf8(item).c_str());
  // Long items are shortened rather than widening the box past its place.
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(c.pMain));
  for (GList* cell = cells; cell; cell = cell->next) {
    if (GTK_IS_CELL_RENDERER_TEXT(cell->data)) g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  }
  g_list_free(cells);
  const int chosen = spec.intValue >= 0 && static_cast<std::size_t>(spec.intValue) < spec.vecItems.size()
                         ? spec.intValue
                         : -1;
  // An out-of-range value gives -1, which leaves no item chosen.
  gtk_combo_box_set_active(GTK_COMBO_BOX(c.pMain), chosen);
  if (editable) {
    GtkEntry* entry = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(c.pMain)));
    gtk_entry_set_width_chars(entry, 1);
    gtk_entry_set_activates_default(entry, TRUE);
    // The entry's text is set after the active item, because choosing an item writes its text into
    // the entry. The spec's text therefore wins.
    gtk_entry_set_text(entry, text.c_str());
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);
  }
  return true;
}

// A list box: a one-column tree view over a list store, in a scrolled window.
bool XDWGtkWindow::MakeListBox(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  c.pOuter = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(c.pOuter), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(c.pOuter), GTK_SHADOW_IN);
  // One string column; inserting at position -1 appends, so row i of the store is item i.
  c.pStore = gtk_list_store_new(1, G_TYPE_STRING);
  for (const UniString& row : spec.vecItems) {
    GtkTreeIter iter;
    gtk_list_store_insert_with_values(c.pStore, &iter, -1, 0, Utf8(row).c_str(), -1);
  }
  c.pMain = c.pFocus = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c.pStore));
  GtkTreeView* view = GTK_TREE_VIEW(c.pMain);
  gtk_tree_view_set_headers_visible(view, FALSE);
  // With search off, typing in the list does not open a search box.
  gtk_tree_view_set_enable_search(view, FALSE);
  GtkCellRenderer* cell = gtk_cell_renderer_text_new();
  g_object_set(cell, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  gtk_tree_view_insert_column_with_attributes(view, -1, "", cell, "text", 0, nullptr);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(view), c.HasFeature(DWFeature::MultipleSelection)
                                                                     ? GTK_SELECTION_MULTIPLE
                                                                     : GTK_SELECTION_SINGLE);
  // With no rows selected, the cursor is parked on row 0 and no row is selected.
  ParkListCursor(c, {});
  gtk_container_add(GTK_CONTAINER(c.pOuter), c.pMain);
  return true;
}

// A progress bar, centred across its rectangle.
bool XDWGtkWindow::MakeProgressBar(stcDWGtkControl& c, const stcDWControlSpec& /*spec*/) {
  c.pMain = gtk_progress_bar_new();
  // The progress bar has no pFocus and no label. It fills the width while Centred keeps it at
  // mid-height.
  gtk_widget_set_hexpand(c.pMain, TRUE);
  c.pOuter = Centred(c.pMain, GTK_ORIENTATION_VERTICAL);
  return true;
}

// A separator line, centred across its rectangle.
bool XDWGtkWindow::MakeSeparator(stcDWGtkControl& c, const stcDWControlSpec& /*spec*/) {
  const bool vertical = c.HasFeature(DWFeature::Vertical);
  c.pMain = gtk_separator_new(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL);
  if (vertical) {
    gtk_widget_set_vexpand(c.pMain, TRUE);
  } else {
    gtk_widget_set_hexpand(c.pMain, TRUE);
  }
  c.pOuter = Centred(c.pMain, vertical ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL);
  return true;
}

// A picture compiled into the plug-in; none when it cannot be loaded.
bool XDWGtkWindow::MakePicture(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  GdkPixbuf* pixbuf = LoadPicture(spec.ustrText);
  // A failure here makes CreateControl fail, so no control is recorded for an unknown or
  // unreadable picture.
  if (!pixbuf) return false;
  c.pOuter = c.pMain = gtk_image_new_from_pixbuf(pixbuf);
  // The image holds its own reference, so the reference that LoadPicture returned is dropped.
  g_object_unref(pixbuf);
  return true;
}

// A slider between the object's minimum and maximum.
bool XDWGtkWindow::MakeSlider(stcDWGtkControl& c, const stcDWControlSpec& spec) {
  const bool vertical = c.HasFeature(DWFeature::Vertical);
  const double low = c.intMinimum;
  // GTK needs the minimum below the maximum. A range of 5 to 5 becomes 5 to 6, and Clamp then
  // still gives the value 5.
  const double high = c.intMaximum > c.intMinimum ? c.intMaximum : c.intMinimum + 1;
  c.pOuter = c.pMain = c.pFocus = gtk_scale_new_with_range(
      vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, low, high, 1.0);
  GtkScale* scale = GTK_SCALE(c.pMain);
  gtk_scale_set_draw_value(scale, FALSE);
  gtk_scale_set_digits(scale, 0);
  // The smallest value at the bottom of a vertical slider.
  if (vertical) gtk_range_set_inverted(GTK_RANGE(scale), TRUE);
  gtk_range_set_value(GTK_RANGE(scale), Clamp(spec.intValue, c.intMinimum, c.intMaximum));
  return true;
}

// A web view: an empty sunken frame (this back end shows no web content).
bool XDWGtkWindow::MakeWebView(stcDWGtkControl& c, const stcDWControlSpec& /*spec*/) {
  c.pOuter = c.pMain = gtk_frame_new(nullptr);
  gtk_frame_set_shadow_type(GTK_FRAME(c.pMain), GTK_SHADOW_IN);
  return true;
}

// Fails for a missing window or layout object, or an id already in use. Until the emplace, the
// control is held in a unique_ptr, so each failing return frees it.
int XDWGtkWindow::CreateControl(const stcDWControlSpec& spec) {
  if (!m_pWindow || !spec.pObject) return kDWFailed;
  const clsDWLayoutObject& object = *spec.pObject;
  if (m_mapControls.count(object.lngID)) return kDWFailed;

  auto owned = std::make_unique<stcDWGtkControl>();
  stcDWGtkControl& c = *owned;
  c.pWindow = this;
  c.TakeSpec(spec);

  stcDWGtkControl* container = c.bolInWindow ? nullptr : Find(c.lngContainerID);
  // A child needs a known container with an inner layout. The one exception is a tab control,
  // whose boxes become pages.
  if (!c.bolInWindow && (!container || (!container->pInner && container->udtType != DWLO_TabControl)))
    return kDWFailed;

  bool built = false;
  switch (c.udtType) {
    case DWLO_HBox:
    case DWLO_VBox:
      built = MakeBox(c, spec, container);
      break;
    case DWLO_TabControl:
      built = MakeTabControl(c, spec);
      break;
    case DWLO_Button:
    case DWLO_SmallButton:
      built = MakeButton(c, spec);
      break;
    case DWLO_Label:
      built = MakeLabel(c, spec);
      break;
    case DWLO_Edit:
      built = MakeEdit(c, spec);
      break;
    case DWLO_CheckBox:
      built = MakeCheckBox(c, spec);
      break;
    case DWLO_RadioButton:
      built = MakeRadioButton(c, spec);
      break;
    case DWLO_RadioGroup:
      built = MakeRadioGroup(c, spec);
      break;
    case DWLO_ComboBox:
      built = MakeComboBox(c, spec);
      break;
    case DWLO_ListBox:
      built = MakeListBox(c, spec);
      break;
    case DWLO_ProgressBar:
      built = MakeProgressBar(c, spec);
      break;
    case DWLO_Separator:
      built = MakeSeparator(c, spec);
      break;
    case DWLO_Picture:
      built = MakePicture(c, spec);
      break;
    case DWLO_Slider:
      built = MakeSlider(c, spec);
      break;
    case DWLO_WebView:
      built = MakeWebView(c, spec);
      break;
    default:
      break;
  }
  if (!built) return kDWFailed;

  if (!spec.ustrHint.IsEmpty()) gtk_widget_set_tooltip_text(c.pOuter, Utf8(spec.ustrHint).c_str());
  // Place must come before show_all: PlaceRadios puts a group's radios into the layout, and
  // show_all then shows them. A hidden member is never put in, so it stays unshown.
  Place(c, true);
  gtk_widget_show_all(c.pOuter);
  if (!c.bolVisible) gtk_widget_hide(c.pOuter);
  if (!c.bolEnabled) {
    gtk_widget_set_sensitive(c.pOuter, FALSE);
    // A tab's title is a separate widget outside the page, so it is dimmed on its own.
    if (c.IsTabPage() && c.pLabel) gtk_widget_set_sensitive(c.pLabel, FALSE);
  }

  // Each of up to four widgets maps back to the control's id. Where two pointers are the same
  // widget, the entry is simply written twice.
  for (GtkWidget* widget : {c.pOuter, c.pMain, c.pFocus, c.pInner}) {
    if (widget) m_mapWidgets[widget] = c.lngID;
  }
  // Moving the unique_ptr into the map keeps the control's address, so made stays valid
  // afterwards.
  stcDWGtkControl* made = owned.get();
  m_mapControls.emplace(c.lngID, std::move(owned));
  m_vecOrder.push_back(made->lngID);
  // The starting value goes through SetValue, so a negative value starts the pulse timer. No
  // handlers are connected yet, so this raises no fact.
  if (made->udtType == DWLO_ProgressBar) {
    made->intProgress = 0;
    SetValue(made->lngID, spec.intValue);
  }
  // Handlers are connected last, once the widgets exist and the control can be found by its id.
  XDWGtkCallbacks::ConnectControl(*this, *made);
  return kDWDone;
}

// --- Text ----------------------------------------------------------------------------------

int XDWGtkWindow::GetText(long id, UniString& text) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  // Checked in order: entry, text buffer, combo, label, frame. An editable combo is caught as an
  // entry first, so the combo branch reads only the chosen item of a pop-up list.
  if (GtkEntry* entry = EntryOf(*c)) {
    text = DWGtkFromUTF8(gtk_entry_get_text(entry));
    return kDWDone;
  }
  if (GtkTextBuffer* buffer = BufferOf(*c)) {
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* bytes = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    text = DWGtkFromUTF8(bytes);
    g_free(bytes);
    return kDWDone;
  }
  if (c->udtType == DWLO_ComboBox) {
    gchar* active = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(c->pMain));
    text = DWGtkFromUTF8(active);
    g_free(active);
    return kDWDone;
  }
  // Buttons, check boxes, radio buttons, labels and tab pages have a pLabel; for a tab page it is
  // the tab's title.
  if (c->pLabel) {
    text = DWGtkFromUTF8(gtk_label_get_text(GTK_LABEL(c->pLabel)));
    return kDWDone;
  }
  // Group boxes and radio groups return their frame title.
  if (GTK_IS_FRAME(c->pMain)) {
    text = DWGtkFromUTF8(gtk_frame_get_label(GTK_FRAME(c->pMain)));
    return kDWDone;
  }
  return kDWFailed;
}

int XDWGtkWindow::SetText(long id, const UniString& text) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  // The quiet is taken before any branch writes, so no change fact is raised for a programmatic
  // text.
  XDWGtkQuiet quiet(*c);
  const std::string bytes = Utf8(text);
  if (GtkEntry* entry = EntryOf(*c)) {
    gtk_entry_set_text(entry, bytes.c_str());
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);  // the caret after the text
    return kDWDone;
  }
  if (GtkTextBuffer* buffer = BufferOf(*c)) {
    gtk_text_buffer_set_text(buffer, bytes.c_str(), static_cast<int>(bytes.size()));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_place_cursor(buffer, &end);
    return kDWDone;
  }
  if (c->pLabel) {
    gtk_label_set_text(GTK_LABEL(c->pLabel), bytes.c_str());
    return kDWDone;
  }
  // A web view is a frame with no title; setting one would show text on it, so it falls through to
  // kDWFailed. A pop-up combo also fails.
  if (GTK_IS_FRAME(c->pMain) && c->udtType != DWLO_WebView) {
    gtk_frame_set_label(GTK_FRAME(c->pMain), bytes.c_str());
    return kDWDone;
  }
  return kDWFailed;
}

int XDWGtkWindow::GetTextSelection(long id, int& start, int& end) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  UniString text;
  int from = 0;
  int to = 0;
  if (GtkEntry* entry = EntryOf(*c)) {
    text = DWGtkFromUTF8(gtk_entry_get_text(entry));
    // GTK gives positions in characters. They are converted below into UniString units.
    gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &from, &to);
  } else if (GtkTextBuffer* buffer = BufferOf(*c)) {
    GetText(id, text);
    GtkTextIter a;
    GtkTextIter b;
    gtk_text_buffer_get_selection_bounds(buffer, &a, &b);
    from = gtk_text_iter_get_offset(&a);
    to = gtk_text_iter_get_offset(&b);
  } else {
    return kDWFailed;
  }
  // The ends are put in order, so start is never after end however the selection was made.
  if (from > to) std::swap(from, to);
  start = DWGtkUnitsOfChars(text, from);
  end = DWGtkUnitsOfChars(text, to);
  return kDWDone;
}

int XDWGtkWindow::SetTextSelection(long id, int start, int end) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  UniString text;
  if (!EntryOf(*c) && !BufferOf(*c)) return kDWFailed;
  GetText(id, text);
  // The units asked for are clamped to the text and put in order before becoming characters.
  // Example: start 7, end 2 and length 5 give units 2 to 5.
  const int length = text.Length();
  const int from = DWGtkCharsOfUnits(text, Clamp(std::min(start, end), 0, length));
  const int to = DWGtkCharsOfUnits(text, Clamp(std::max(start, end), 0, length));
  // The quiet comes after GetText, which only reads; the selection writes that follow raise no
  // fact.
  XDWGtkQuiet quiet(*c);
  if (GtkEntry* entry = EntryOf(*c)) {
    gtk_editable_select_region(GTK_EDITABLE(entry), from, to);
    return kDWDone;
  }
  GtkTextBuffer* buffer = BufferOf(*c);
  GtkTextIter a;
  GtkTextIter b;
  gtk_text_buffer_get_iter_at_offset(buffer, &a, from);
  gtk_text_buffer_get_iter_at_offset(buffer, &b, to);
  // The first iterator becomes the caret, so the caret sits at the selection's end, and the view
  // scrolls it into sight.
  gtk_text_buffer_select_range(buffer, &b, &a);
  gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(c->pMain), gtk_text_buffer_get_insert(buffer));
  return kDWDone;
}

// --- Values --------------------------------------------------------------------------------

int XDWGtkWindow::GetValue(long id, int& value) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  switch (c->udtType) {
    case DWLO_CheckBox:
    case DWLO_RadioButton:
      value = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->pMain)) ? 1 : 0;
      return kDWDone;
    case DWLO_RadioGroup: {
      // The last chosen radio wins; -1 when the hidden member is chosen.
      value = -1;
      for (std::size_t i = 0; i < c->vecRadios.size(); ++i) {
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->vecRadios[i]))) value = static_cast<int>(i);
      }
      return kDWDone;
    }
    case DWLO_ComboBox:
      // -1 when no item is chosen. An editable combo with typed text that matches no item also
      // counts as none.
      value = gtk_combo_box_get_active(GTK_COMBO_BOX(c->pMain));
      return kDWDone;
    case DWLO_ProgressBar:
      value = c->intProgress;
      return kDWDone;
    case DWLO_Slider:
      // The slider's double is rounded to the nearest whole value.
      value = static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(c->pMain))));
      return kDWDone;
    case DWLO_TabControl:
      value = gtk_notebook_get_current_page(GTK_NOTEBOOK(c->pMain));
      return kDWDone;
    default:
      return kDWFailed;
  }
}

int XDWGtkWindow::SetValue(long id, int value) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  XDWGtkQuiet quiet(*c);
  switch (c->udtType) {
    case DWLO_CheckBox:
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->pMain), value > 0);
      return kDWDone;
    // A positive value chooses this button. Any other value clears it only if it is chosen; an
    // unchosen button is left as it is.
    case DWLO_RadioButton: {
      if (value > 0) {
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c->pMain), TRUE);
      } else if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->pMain))) {
        // A radio button is cleared by choosing the group's hidden member.
        GSList* group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(c->pMain));
        for (GSList* member = group; member; member = member->next) {
          GtkWidget* other = GTK_WIDGET(member->data);
          // The visible buttons are all placed in layouts, so the member without a parent is the
          // controller's hidden button.
          if (!gtk_widget_get_parent(other)) {
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(other), TRUE);
            break;
          }
        }
      }
      return kDWDone;
    }
    case DWLO_RadioGroup: {
      // An out-of-range value, including -1, chooses the hidden member and clears every visible
      // radio.
      const bool chosen = value >= 0 && static_cast<std::size_t>(value) < c->vecRadios.size();
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(chosen ? c->vecRadios[value] : c->pNoneRadio), TRUE);
      return kDWDone;
    }
    case DWLO_ComboBox: {
      GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(c->pMain));
      const int count = model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
      // The value is checked against the current item count, so an index past the items leaves no
      // item chosen.
      gtk_combo_box_set_active(GTK_COMBO_BOX(c->pMain), value >= 0 && value < count ? value : -1);
      return kDWDone;
    }
    case DWLO_ProgressBar: {
      GtkProgressBar* bar = GTK_PROGRESS_BAR(c->pMain);
      // Any negative value makes the bar indeterminate and records -1 for GetValue. The timer
      // starts only if none is running, so repeated calls do not stack timers.
      if (value < 0) {
        c->intProgress = -1;
        if (!c->uintPulse) {
          gtk_progress_bar_set_pulse_step(bar, 0.05);
          gtk_progress_bar_pulse(bar);
          c->uintPulse = g_timeout_add(kPulseInterval, Pulse, bar);
        }
      } else {
        StopPulse(*c);
        // Values over 100 are held at 100: 250 gives a fraction of 1.0 and GetValue then reports
        // 100.
        c->intProgress = std::min(value, 100);
        gtk_progress_bar_set_fraction(bar, c->intProgress / 100.0);
      }
      return kDWDone;
    }
    case DWLO_Slider:
      gtk_range_set_value(GTK_RANGE(c->pMain), Clamp(value, c->intMinimum, c->intMaximum));
      return kDWDone;
    case DWLO_TabControl: {
      const int pages = static_cast<int>(c->vecPages.size());
      // An out-of-range page index goes to page 0, not to no page.
      gtk_notebook_set_current_page(GTK_NOTEBOOK(c->pMain), value >= 0 && value < pages ? value : 0);
      return kDWDone;
    }
    default:
      return kDWFailed;
  }
}

// --- State, focus and bounds -----------------------------------------------------------------

int XDWGtkWindow::SetEnabled(long id, bool enabled) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  // bolEnabled is recorded because SetFocus refuses a disabled control.
  c->bolEnabled = enabled;
  gtk_widget_set_sensitive(c->pOuter, enabled ? TRUE : FALSE);
  if (c->IsTabPage() && c->pLabel) gtk_widget_set_sensitive(c->pLabel, enabled ? TRUE : FALSE);
  return kDWDone;
}

int XDWGtkWindow::SetVisible(long id, bool visible) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  // A page's visibility is up to the notebook, so a request for one fails and bolVisible keeps its
  // value.
  if (c->IsTabPage()) return kDWFailed;  // the notebook shows its pages
  c->bolVisible = visible;
  gtk_widget_set_visible(c->pOuter, visible ? TRUE : FALSE);
  return kDWDone;
}

int XDWGtkWindow::SetFocus(long id) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  GtkWidget* target = c->pFocus;
  // A radio group gives the focus to its chosen radio, or to its first radio when none is chosen.
  if (c->udtType == DWLO_RadioGroup) {
    for (GtkWidget* radio : c->vecRadios) {
      if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(radio))) target = radio;
    }
  }
  if (!target || !c->bolEnabled) return kDWFailed;
  // An editable combo's typing happens in its entry, so the entry takes the focus.
  if (GTK_IS_COMBO_BOX(target) && c->IsEditableCombo()) target = gtk_bin_get_child(GTK_BIN(target));
  gtk_widget_grab_focus(target);
  return kDWDone;
}

int XDWGtkWindow::ClearFocus() {
  if (!m_pWindow) return kDWNoControl;
  gtk_window_set_focus(GTK_WINDOW(m_pWindow), nullptr);
  return kDWDone;
}

int XDWGtkWindow::AdvanceFocus(bool backwards) {
  if (!m_pWindow) return kDWNoControl;
  // GTK's focus chain runs through the controls by their places, top to bottom
  // and left to right, and wraps around at the end.
  if (!gtk_widget_child_focus(m_pWindow, backwards ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD)) return kDWFailed;
  return kDWDone;
}

int XDWGtkWindow::GetFocus(long& id) {
  // An id of 0 means no control has the focus.
  if (!m_pWindow || m_lngFocus == 0) return kDWNoControl;
  id = m_lngFocus;
  return kDWDone;
}

int XDWGtkWindow::GetControlBounds(long id, stcDWRect& bounds) {
  const stcDWGtkControl* control = Find(id);
  if (!control) return kDWNoControl;
  int tabLeft = 0;
  int tabTop = 0;
  if (m_pBackEnd) m_pBackEnd->Metrics().GetControlSpacing(DWSPACE_TabInsetLeftTop, tabLeft, tabTop);
  // The lookup lambda lets DWContentBounds walk up through the containers, using the tab control's
  // top inset for tab pages.
  bounds = DWContentBounds(*control, tabTop, [this](long container) { return Find(container); });
  return kDWDone;
}

int XDWGtkWindow::PlaceControl(long id, const stcDWRect& bounds) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  // The bounds are kept before moving, because Place and later GetControlBounds read udtBounds.
  c->udtBounds = bounds;
  Place(*c, false);
  return kDWDone;
}

// --- Lists and combo items -------------------------------------------------------------------

int XDWGtkWindow::SetListRows(long id, const std::vector<UniString>& rows, const std::vector<int>& selectedRows) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType != DWLO_ListBox || !c->pStore) return kDWFailed;
  XDWGtkQuiet quiet(*c);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(c->pMain));
  // The selection is emptied before the store is cleared.
  gtk_tree_selection_unselect_all(selection);
  gtk_list_store_clear(c->pStore);
  for (const UniString& row : rows) {
    GtkTreeIter iter;
    gtk_list_store_insert_with_values(c->pStore, &iter, -1, 0, Utf8(row).c_str(), -1);
  }
  std::vector<int> chosen;
  // Out-of-range rows are dropped, then sorted and de-duplicated. A single-selection list keeps
  // only the lowest. Example: five rows with {3, -1, 3, 7, 1} give {1, 3}, and {1} in single mode.
  for (int row : selectedRows) {
    if (row >= 0 && static_cast<std::size_t>(row) < rows.size()) chosen.push_back(row);
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  if (!c->HasFeature(DWFeature::MultipleSelection) && chosen.size() > 1) chosen.resize(1);
  ParkListCursor(*c, chosen);
  c->vecListRows = chosen;
  return kDWDone;
}

int XDWGtkWindow::GetListSelection(long id, std::vector<int>& rows) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType != DWLO_ListBox) return kDWFailed;
  rows.clear();
  // Each selected path's first index is its row, since the store is a flat list.
  GList* paths = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(c->pMain)), nullptr);
  for (GList* path = paths; path; path = path->next) {
    const gint* indices = gtk_tree_path_get_indices(static_cast<GtkTreePath*>(path->data));
    if (indices) rows.push_back(indices[0]);
  }
  g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  std::sort(rows.begin(), rows.end());
  return kDWDone;
}

int XDWGtkWindow::RevealListRow(long id, int row) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType != DWLO_ListBox || !c->pStore) return kDWFailed;
  if (row < 0 || row >= gtk_tree_model_iter_n_children(GTK_TREE_MODEL(c->pStore), nullptr)) return kDWFailed;
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  // Without alignment, the list scrolls only as far as needed to show the row.
  gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(c->pMain), path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
  return kDWDone;
}

int XDWGtkWindow::SetComboItems(long id, const std::vector<UniString>& items, int chosen) {
  stcDWGtkControl* c = Find(id);
  if (!c) return kDWNoControl;
  if (c->udtType != DWLO_ComboBox) return kDWFailed;
  XDWGtkQuiet quiet(*c);
  GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(c->pMain);
  // Removing all items and setting the chosen one happen under the quiet, so neither raises a
  // fact.
  gtk_combo_box_text_remove_all(combo);
  for (const UniString& item : items) gtk_combo_box_text_append_text(combo, Utf8(item).c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo),
                           chosen >= 0 && static_cast<std::size_t>(chosen) < items.size() ? chosen : -1);
  return kDWDone;
}
