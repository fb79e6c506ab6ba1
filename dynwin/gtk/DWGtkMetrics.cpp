// Measuring the GTK control metrics from prototype widgets.
#include "dynwin/gtk/DWGtkMetrics.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "dynwin/gtk/DWGtkPictures.h"
#include "dynwin/gtk/DWGtkStyle.h"
#include "dynwin/gtk/DWGtkText.h"
#include "gtkcommon/GtkStartup.h"

namespace {

// The text whose extent is taken away from a prototype's size to find the room
// the control needs beside its text.
const char m_strSample[] = "Xg";

// Spacing in pixels of our style: window margins, gaps between neighbours. The
// group-box and tab-control insets are the measured container borders plus the
// room below.
constexpr int kMargin = 12;           // window margin on every side
constexpr int kGroupPadding = 8;      // inside a group box, beyond its frame
constexpr int kTabPadding = 10;       // inside a tab page, beyond the notebook's frame
constexpr int kGapUnlike[2] = {8, 8};
constexpr int kGapBox[2] = {12, 12};
constexpr int kGapButtons[2] = {6, 6};
constexpr int kGapSmallButtons[2] = {4, 4};
constexpr int kGapRadios[2] = {8, 2};
constexpr int kGapCheckBoxes[2] = {8, 2};
constexpr int kGapEdits[2] = {8, 6};
constexpr int kRadioRowGap = 2;

struct stcPreferred {
  int intMinWidth = 0;
  int intNatWidth = 0;
  int intMinHeight = 0;
  int intNatHeight = 0;
};

stcPreferred Preferred(GtkWidget* widget) {
  stcPreferred size;
  gtk_widget_get_preferred_width(widget, &size.intMinWidth, &size.intNatWidth);
  gtk_widget_get_preferred_height(widget, &size.intMinHeight, &size.intNatHeight);
  return size;
}

// The rectangle of `inner` inside `outer` once `outer` is given its natural
// size: left and top of the inner area, and the border right of and below it.
void InnerArea(GtkWidget* outer, GtkWidget* inner, int& left, int& top, int& right, int& bottom) {
  const stcPreferred size = Preferred(outer);
  GtkAllocation whole = {0, 0, size.intNatWidth, size.intNatHeight};
  gtk_widget_size_allocate(outer, &whole);
  GtkAllocation outerBox;
  GtkAllocation innerBox;
  gtk_widget_get_allocation(outer, &outerBox);
  gtk_widget_get_allocation(inner, &innerBox);
  left = innerBox.x - outerBox.x;
  top = innerBox.y - outerBox.y;
  right = outerBox.width - left - innerBox.width;
  bottom = outerBox.height - top - innerBox.height;
}

// A child for a container prototype: a fixed-size area.
GtkWidget* Filler() {
  GtkWidget* filler = gtk_fixed_new();
  gtk_widget_set_size_request(filler, 100, 50);
  return filler;
}

}  // namespace

XDWGtkMetrics::XDWGtkMetrics()
    : m_udtFallback(std::make_unique<XDWTableMetrics>(g_udtDWMacMetricsTables, XDWFixedPitchMeasurer())) {}

XDWGtkMetrics::~XDWGtkMetrics() {
  if (m_pLayout) g_object_unref(static_cast<PangoLayout*>(m_pLayout));
}

bool XDWGtkMetrics::EnsureMeasured() const {
  // Each call that finds the tables unmeasured tries to start GTK again, so measuring can happen
  // on a later call; once Measure has finished, the flag keeps it from running twice.
  if (!m_bolMeasured && EnsureGtkStarted()) Measure();
  return m_bolMeasured;
}

const XDWMetricsProvider& XDWGtkMetrics::Current() const {
  // Until measuring succeeds every query goes to the fallback tables, which measure text at a
  // fixed pitch.
  if (EnsureMeasured()) return *m_udtMeasured;
  return *m_udtFallback;
}

void XDWGtkMetrics::GetControlTypeMetrics(enumDWLOType kind, stcDWControlMetrics& metrics) const {
  Current().GetControlTypeMetrics(kind, metrics);
}

void XDWGtkMetrics::GetControlTypeSize(enumDWLOType kind, const UniString& text, int& width, int& height) const {
  const XDWMetricsProvider& current = Current();
  // A positive width on entry is a wrap width; for example 200 with a text margin of 30 lets the
  // text wrap at 170, never below 1.
  if (width > 0 && m_bolMeasured) {
    // The wrap width is the most the whole control may take: the text inside
    // wraps at what is left beside the control's own margin, the width the
    // control's label will have.
    stcDWControlMetrics metrics;
    current.GetControlTypeMetrics(kind, metrics);
    if (metrics.bolMeasureText) width = std::max(1, width - metrics.intTextMargin);
  }
  // Kept because the call below overwrites width with the result.
  const int wrapWidth = width;
  current.GetControlTypeSize(kind, text, width, height);
  if (!m_bolMeasured) return;
  // A text of several lines needs the control's own room above and below it.
  for (const auto& margin : m_vecVerticalMargins) {
    // Each kind appears at most once in the list, so the text is measured at most once; a room of
    // 0 or less leaves the table's height alone.
    if (margin.first != kind || margin.second <= 0) continue;
    int textWidth = 0;
    int textHeight = 0;
    MeasureText(text, wrapWidth, textWidth, textHeight);
    // For example a three-line text 51 pixels high in a button with 14 pixels of room needs at
    // least 65.
    height = std::max(height, textHeight + margin.second);
  }
}

void XDWGtkMetrics::GetControlSpacing(enumControlSpaceType index, int& first, int& second) const {
  Current().GetControlSpacing(index, first, second);
}

enumDWPictureStatus XDWGtkMetrics::GetPictureSize(const UniString& name, int sourceKind, int& width,
                                                  int& height) const {
  // The pictures are compiled in; reading their size needs no display.
  XDWTableMetrics pictures(g_udtDWMacMetricsTables, nullptr,
                           [](const UniString& picture, int, std::vector<unsigned char>& bytes) {
                             // Picture sizes come from the compiled-in bytes, so a fresh table is
                             // built per call without starting GTK.
                             return DWGtkPictureBytes(picture, bytes);
                           });
  return pictures.GetPictureSize(name, sourceKind, width, height);
}

int XDWGtkMetrics::LabelTopOffset() const { return Current().LabelTopOffset(); }

int XDWGtkMetrics::TabPageTopOffset() const { return Current().TabPageTopOffset(); }

int XDWGtkMetrics::LinesFitting(enumDWLOType kind, int height) const {
  // Without measured tables or a known line height, one line is assumed.
  if (!EnsureMeasured() || m_intLineHeight <= 0) return 1;
  int room = 0;
  for (const auto& margin : m_vecVerticalMargins) {
    // A negative room counts as 0.
    if (margin.first == kind) room = std::max(0, margin.second);
  }
  // For example a height of 60, a room of 14 and lines of 17 pixels give 46 / 17 = 2 lines; never
  // fewer than 1.
  return std::max(1, (height - room) / m_intLineHeight);
}

void XDWGtkMetrics::MeasureText(const UniString& text, int wrapWidth, int& width, int& height) const {
  PangoLayout* layout = static_cast<PangoLayout*>(m_pLayout);
  // Before Measure has made the layout, text is measured the way the fallback tables measure it.
  if (!layout) {
    XDWFixedPitchMeasurer()(text, wrapWidth, width, height);
    return;
  }
  const std::string bytes = DWGtkUTF8(text);
  pango_layout_set_text(layout, bytes.c_str(), static_cast<int>(bytes.size()));
  // Pango widths are in Pango units; -1 turns wrapping off, so the width is that of the longest
  // line.
  pango_layout_set_width(layout, wrapWidth > 0 ? wrapWidth * PANGO_SCALE : -1);
  PangoRectangle logical;
  // The logical extents include the font's line spacing, not just the inked pixels.
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  width = logical.width;
  height = logical.height;
}

void XDWGtkMetrics::Measure() const {
  // An off-screen window shows nothing, and styling it like our windows makes the prototypes take
  // our CSS.
  GtkWidget* window = gtk_offscreen_window_new();
  DWGtkStyleWindow(window);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  // Positions do not matter, since only preferred sizes and container allocations are read.
  auto put = [fixed](GtkWidget* widget) {
    gtk_fixed_put(GTK_FIXED(fixed), widget, 0, 0);
    return widget;
  };

  GtkWidget* label = put(gtk_label_new(m_strSample));
  GtkWidget* button = put(gtk_button_new_with_label(m_strSample));
  GtkWidget* small = put(gtk_button_new_with_label(m_strSample));
  // The class gives this prototype the look of our small buttons, so its sizes differ from the
  // plain button's.
  gtk_style_context_add_class(gtk_widget_get_style_context(small), kDWGtkSmallButtonClass);
  GtkWidget* check = put(gtk_check_button_new_with_label(m_strSample));
  GtkWidget* radio = put(gtk_radio_button_new_with_label(nullptr, m_strSample));
  GtkWidget* entry = put(gtk_entry_new());
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
  GtkWidget* combo = put(gtk_combo_box_text_new());
  gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), m_strSample);
  GtkWidget* progress = put(gtk_progress_bar_new());
  GtkWidget* scale = put(gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1));
  // Without the drawn value, the scale's height is that of the slider alone.
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  GtkWidget* frame = put(gtk_frame_new(m_strSample));
  GtkWidget* frameChild = Filler();
  gtk_container_add(GTK_CONTAINER(frame), frameChild);
  GtkWidget* notebook = put(gtk_notebook_new());
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
  GtkWidget* page = Filler();
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), page, gtk_label_new(m_strSample));
  GtkWidget* tree = put(gtk_tree_view_new());
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(tree), -1, "", gtk_cell_renderer_text_new(), "text",
                                              0, nullptr);
  // Shown so that the containers count and allocate their children when sized below.
  gtk_widget_show_all(window);

  // A second measurement replaces the earlier layout instead of leaking it.
  if (m_pLayout) g_object_unref(static_cast<PangoLayout*>(m_pLayout));
  // A layout made from the label carries the label's font and context, so texts are measured as
  // labels draw them; the layout belongs to this object and outlives the window.
  PangoLayout* layout = gtk_widget_create_pango_layout(label, nullptr);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  m_pLayout = layout;
  int textWidth = 0;
  int textHeight = 0;
  // The unwrapped width of the sample is the base the margin lambda subtracts from.
  MeasureText(UniString(m_strSample), 0, textWidth, textHeight);

  const stcPreferred labelSize = Preferred(label);
  const stcPreferred buttonSize = Preferred(button);
  const stcPreferred smallSize = Preferred(small);
  const stcPreferred checkSize = Preferred(check);
  const stcPreferred radioSize = Preferred(radio);
  const stcPreferred entrySize = Preferred(entry);
  const stcPreferred comboSize = Preferred(combo);
  const stcPreferred progressSize = Preferred(progress);
  const stcPreferred scaleSize = Preferred(scale);
  stcDWGtkOffsets offsets;
  InnerArea(frame, frameChild, offsets.intFrameChildLeft, offsets.intFrameChildTop, offsets.intFrameChildRight,
            offsets.intFrameChildBottom);
  InnerArea(notebook, page, offsets.intPageLeft, offsets.intPageTop, offsets.intPageRight, offsets.intPageBottom);

  // A list shows about three rows before it is given more room.
  GtkCellRenderer* cell = GTK_CELL_RENDERER(g_object_ref_sink(gtk_cell_renderer_text_new()));
  g_object_set(cell, "text", m_strSample, nullptr);
  int cellHeight = 0;
  // The tree view gives the renderer its style; the cell is sunk and unreferenced so it is freed
  // here.
  gtk_cell_renderer_get_preferred_height(cell, tree, &cellHeight, nullptr);
  g_object_unref(cell);

  // For example a button 46 pixels wide around an 18-pixel sample needs 28 pixels beside its text;
  // a negative difference counts as 0.
  auto margin = [textWidth](const stcPreferred& size) { return std::max(0, size.intNatWidth - textWidth); };

  // The room above and below two lines of text in the controls that show one.
  const char twoLines[] = "Xg\nXg";
  int twoWidth = 0;
  int twoHeight = 0;
  MeasureText(UniString(twoLines), 0, twoWidth, twoHeight);
  m_vecVerticalMargins.clear();
  // The single-line sizes above were read first; after this the prototypes hold two-line labels.
  for (GtkWidget* widget : {button, small, check, radio}) {
    gtk_button_set_label(GTK_BUTTON(widget), twoLines);
  }
  // The room is the control's minimum height with two lines less the two lines' own height, e.g.
  // 60 - 34 = 26.
  const int buttonRoom = Preferred(button).intMinHeight - twoHeight;
  const int smallRoom = Preferred(small).intMinHeight - twoHeight;
  const int checkRoom = Preferred(check).intMinHeight - twoHeight;
  const int radioRoom = Preferred(radio).intMinHeight - twoHeight;
  // A radio group takes the room measured on the single radio button.
  m_vecVerticalMargins = {{DWLO_Button, buttonRoom},     {DWLO_SmallButton, smallRoom},
                          {DWLO_CheckBox, checkRoom},    {DWLO_RadioButton, radioRoom},
                          {DWLO_RadioGroup, radioRoom}};
  // The row height of a label is at least what the label itself asks for, even when Pango reports
  // less.
  const int lineHeight = std::max(textHeight, labelSize.intMinHeight);
  m_intLineHeight = textHeight;
  // For example cells of 24 pixels and lines of 17 give 3 * 24 + 4 = 76.
  const int listHeight = 3 * std::max(cellHeight, lineHeight) + 4;

  // measure text, height, row gap, minimum width, text margin, expands H, expands V
  m_vecRows = {
      {DWLO_Button, {true, buttonSize.intMinHeight, 0, 76, margin(buttonSize), false, false}},
      {DWLO_SmallButton, {true, smallSize.intMinHeight, 0, 20, margin(smallSize), false, false}},
      {DWLO_Label, {true, lineHeight, 0, 0, margin(labelSize), false, false}},
      {DWLO_Edit, {false, entrySize.intMinHeight, 0, 60, 0, true, false}},
      {DWLO_CheckBox, {true, checkSize.intMinHeight, 0, 0, margin(checkSize), false, false}},
      {DWLO_RadioButton, {true, radioSize.intMinHeight, 0, 0, margin(radioSize), false, false}},
      {DWLO_RadioGroup, {true, radioSize.intMinHeight, kRadioRowGap, 0, margin(radioSize), true, false}},
      {DWLO_ComboBox, {false, comboSize.intMinHeight, 0, std::max(90, comboSize.intMinWidth), 0, true, false}},
      {DWLO_ListBox, {false, listHeight, 0, 90, 0, true, true}},
      {DWLO_WebView, {false, listHeight, 0, 90, 0, true, true}},
      {DWLO_ProgressBar, {false, std::max(progressSize.intMinHeight, lineHeight), 0, 100, 0, true, false}},
      {DWLO_Separator, {false, 3, 0, 50, 0, false, false}},
      {DWLO_Slider, {false, scaleSize.intMinHeight, 0, 100, 0, false, false}},
      {DWLO_TabControl, {false, 0, 0, 0, 0, true, true}},
  };
  m_udtOffsets = offsets;
  // The table points into m_vecRows, so the vector must not change while the measured provider is
  // in use.
  m_udtTables.pRows = m_vecRows.data();
  m_udtTables.uintRowCount = m_vecRows.size();
  // Ordered by spacing index; the group-box entries add padding to the measured frame borders,
  // e.g. a left border of 1 gives 9, and the top takes only half the padding.
  const int spacing[kDWSpacingCount][2] = {
      {kMargin, kMargin},
      {kMargin, kMargin},
      {offsets.intFrameChildLeft + kGroupPadding, offsets.intFrameChildTop + kGroupPadding / 2},
      {offsets.intFrameChildRight + kGroupPadding, offsets.intFrameChildBottom + kGroupPadding},
      {kGapUnlike[0], kGapUnlike[1]},
      {kGapBox[0], kGapBox[1]},
      {kGapButtons[0], kGapButtons[1]},
      {kGapSmallButtons[0], kGapSmallButtons[1]},
      {kGapRadios[0], kGapRadios[1]},
      {kGapCheckBoxes[0], kGapCheckBoxes[1]},
      {kGapEdits[0], kGapEdits[1]},
      {kGapUnlike[0], kGapUnlike[1]},
      {offsets.intPageLeft + kTabPadding, offsets.intPageTop + kTabPadding},
      {offsets.intPageRight + kTabPadding, offsets.intPageBottom + kTabPadding},
  };
  // Flattens the 2 x kDWSpacingCount array into the table's array of the same shape.
  std::copy(&spacing[0][0], &spacing[0][0] + 2 * kDWSpacingCount, &m_udtTables.aintSpacing[0][0]);
  m_udtTables.intMeasuredTextExtra = 0;
  // A one-line label beside an edit shows its text on the edit's text line.
  m_udtTables.intLabelTopOffset = std::max(0, (entrySize.intMinHeight - lineHeight) / 2);
  m_udtTables.intTabPageTopOffset = 0;
  // The measured provider measures text through this object, which owns it, so it cannot outlive
  // the layout.
  m_udtMeasured = std::make_unique<XDWTableMetrics>(
      m_udtTables, [this](const UniString& text, int wrapWidth, int& width, int& height) {
        MeasureText(text, wrapWidth, width, height);
      });
  // Destroying the window frees every prototype; only the layout and the filled tables remain.
  gtk_widget_destroy(window);
  // Set last, so Current switches to the measured tables only once all of them are filled.
  m_bolMeasured = true;
}

enumDWPictureStatus DWGtkPictureBytes(const UniString& name, std::vector<unsigned char>& bytes) {
  const stcDWPictureResource* picture = DWFindPicture(name);
  // No entry of that name gives NoResource; an entry with no bytes gives CannotOpen.
  if (!picture) return DWPIC_NoResource;
  if (!picture->pData || picture->uintSize == 0) return DWPIC_CannotOpen;
  // The bytes are copied, so the caller's vector does not depend on the compiled-in table.
  bytes.assign(picture->pData, picture->pData + picture->uintSize);
  return DWPIC_OK;
}
