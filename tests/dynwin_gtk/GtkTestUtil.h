// Helpers of the GTK back-end tests: a fixture that chooses the GTK back end on
// the display, waiting for the window system, and screenshots in the build folder.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dynwin/DWBackEnd.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/gtk/DWGtkBackEnd.h"
#include "dynwin/gtk/DWGtkWindow.h"
#include "dynwin/DWLayoutObject.h"
#include "gtkcommon/GtkStartup.h"
#include "tests/core/TextTestUtil.h"

#ifndef ZQV_SCREENSHOT_DIR
#define ZQV_SCREENSHOT_DIR "."
#endif

// Handles the window system's events for a while (the X server works on its own).
inline void Pump(int milliseconds = 50) {
  const gint64 until = g_get_monotonic_time() + milliseconds * 1000;
  while (g_get_monotonic_time() < until) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
}

// Pumps until the condition holds, for at most a few seconds.
template <typename Condition>
bool PumpUntil(Condition condition, int milliseconds = 3000) {
  const gint64 until = g_get_monotonic_time() + milliseconds * 1000;
  while (!condition()) {
    if (g_get_monotonic_time() > until) return false;
    Pump(5);
  }
  return true;
}

inline std::string ScreenshotPath(const std::string& name) {
  g_mkdir_with_parents(ZQV_SCREENSHOT_DIR, 0755);
  return std::string(ZQV_SCREENSHOT_DIR) + "/" + name + ".png";
}

class GtkWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGtkStarted()) << "needs an X display (the test command runs xvfb-run)";
    m_pPrevious = DWSelectBackEnd(&DWGtkBackEnd());
  }
  void TearDown() override {
    DWGtkBackEnd().DestroyAllWindows();
    DWSelectBackEnd(m_pPrevious);
  }
  XDWGtkBackEnd& BackEnd() { return DWGtkBackEnd(); }

 private:
  XDWBackEnd* m_pPrevious = nullptr;
};

// --- Whether a dialog shows its controls whole ------------------------------------

namespace gtkcheck {

struct stcShownControl {
  const clsDWLayoutObject* pObject;
  const stcDWGtkControl* pControl;
  GdkRectangle udtRect;  // in the content area's coordinates
};

// The controls on view: visible, and on the page each tab control shows.
inline void CollectShown(XDWGtkWindow& native, const clsDWLayoutObject& parent, bool onView,
                         std::vector<stcShownControl>& shown) {
  for (const clsDWLayoutObject& child : parent.Children()) {
    const bool childOnView = onView && child.bolVisible;
    const stcDWGtkControl* control = native.Control(child.lngID);
    if (control && control->pOuter && childOnView && !child.IsTabPage()) shown.push_back({&child, control, {}});
    if (child.udtType == DWLO_TabControl && control) {
      const int current = gtk_notebook_get_current_page(GTK_NOTEBOOK(control->pMain ? control->pMain : control->pOuter));
      int page = 0;
      for (const clsDWLayoutObject& tab : child.Children()) CollectShown(native, tab, childOnView && page++ == current, shown);
    } else {
      CollectShown(native, child, childOnView, shown);
    }
  }
}

inline void CollectLabels(GtkWidget* widget, std::vector<GtkLabel*>& labels) {
  if (GTK_IS_LABEL(widget)) {
    if (gtk_widget_get_mapped(widget)) labels.push_back(GTK_LABEL(widget));
    return;
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) { CollectLabels(child, *static_cast<std::vector<GtkLabel*>*>(data)); },
        &labels);
  }
}

inline bool Overlap(const GdkRectangle& a, const GdkRectangle& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

inline std::string Describe(const GdkRectangle& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

}  // namespace gtkcheck

// The faults of the controls the window shows now, one line each (none: the
// dialog is shown whole). Each control on view must be mapped; lie inside the
// content area and inside its container (group box or tab page); overlap no
// other control of its container; be at least its layout minimum and the size
// the engine gave it; show every caption whole (no ellipsis, every line of a
// wrapped text, one line where the layout gives no maximum width); and a
// pop-up must be wide enough for its widest item.
inline std::vector<std::string> ShownControlFaults(clsDynamicWindow& window) {
  using namespace gtkcheck;
  std::vector<std::string> faults;
  XDWGtkWindow* native = XDWGtkWindow::Of(window);
  if (!native || !native->Content()) return {"the window has no GTK window"};
  XDWGtkWindow::Settle();
  std::vector<stcShownControl> shown;
  CollectShown(*native, window.GetLayout().udtRoot, true, shown);
  GtkWidget* content = native->Content();
  const int contentWidth = gtk_widget_get_allocated_width(content);
  const int contentHeight = gtk_widget_get_allocated_height(content);

  for (stcShownControl& s : shown) {
    const std::string id = "control " + std::to_string(s.pObject->lngID) + ": ";
    GtkWidget* outer = s.pControl->pOuter;
    if (!gtk_widget_get_mapped(outer)) {
      faults.push_back(id + "not mapped");
      continue;
    }
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(outer, content, 0, 0, &x, &y);
    s.udtRect = {x, y, gtk_widget_get_allocated_width(outer), gtk_widget_get_allocated_height(outer)};
    const GdkRectangle& r = s.udtRect;
    if (r.x < 0 || r.y < 0 || r.x + r.width > contentWidth || r.y + r.height > contentHeight)
      faults.push_back(id + "outside the content area (" + Describe(r) + ")");
    if (!s.pControl->bolInWindow) {
      const stcDWGtkControl* container = native->Control(s.pControl->lngContainerID);
      GtkWidget* inner = container ? (container->pInner ? container->pInner : container->pOuter) : nullptr;
      if (inner) {
        int cx = 0;
        int cy = 0;
        gtk_widget_translate_coordinates(outer, inner, 0, 0, &cx, &cy);
        if (cx < 0 || cy < 0 || cx + r.width > gtk_widget_get_allocated_width(inner) ||
            cy + r.height > gtk_widget_get_allocated_height(inner))
          faults.push_back(id + "outside its container " + std::to_string(s.pControl->lngContainerID));
      }
    }
    if (r.width < s.pObject->intMinWidth || r.height < s.pObject->intMinHeight)
      faults.push_back(id + "smaller than its minimum (" + Describe(r) + ")");
    if (r.width < s.pControl->udtBounds.intWidth || r.height < s.pControl->udtBounds.intHeight)
      faults.push_back(id + "smaller than the engine's size (" + Describe(r) + ")");

    if (s.pObject->udtType == DWLO_ComboBox) {
      int minimum = 0;
      int natural = 0;
      gtk_widget_get_preferred_width(outer, &minimum, &natural);
      if (r.width < natural)
        faults.push_back(id + "pop-up " + std::to_string(r.width) + " wide, its widest item needs " +
                         std::to_string(natural));
      continue;
    }
    std::vector<GtkLabel*> labels;
    CollectLabels(outer, labels);
    for (GtkLabel* label : labels) {
      // Only the control's own texts: a tab control's tab captions, not the
      // controls on its pages (they are checked as themselves).
      const long owner = native->ControlOfWidget(GTK_WIDGET(label));
      bool found = false;
      const clsDWLayoutObject* object = window.GetLayout().FindControlWithID(owner, found);
      if (!found || (owner != s.pObject->lngID && !(object->IsTabPage() && s.pObject->udtType == DWLO_TabControl)))
        continue;
      const std::string text = gtk_label_get_text(label);
      PangoLayout* layout = gtk_label_get_layout(label);
      if (pango_layout_is_ellipsized(layout)) faults.push_back(id + "\"" + text + "\" is cut");
      int minimumHeight = 0;
      int naturalHeight = 0;
      gtk_widget_get_preferred_height_for_width(GTK_WIDGET(label), gtk_widget_get_allocated_width(GTK_WIDGET(label)),
                                                &minimumHeight, &naturalHeight);
      if (gtk_widget_get_allocated_height(GTK_WIDGET(label)) < naturalHeight)
        faults.push_back(id + "\"" + text + "\" is lower than its lines");
      // Without a maximum width a caption keeps to its own lines.
      int lines = 1;
      const UniString& caption = object->ustrCaption;
      for (int i = 0; i < caption.Length(); ++i) {
        const unsigned short unit = caption.GetBytes()[i];
        if (unit == 10 || (unit == 13 && !(i + 1 < caption.Length() && caption.GetBytes()[i + 1] == 10))) ++lines;
      }
      if (object->intMaxWidth == 0 && pango_layout_get_line_count(layout) > lines)
        faults.push_back(id + "\"" + text + "\" wraps");
    }
  }

  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const stcShownControl& a = shown[i];
      const stcShownControl& b = shown[j];
      if (a.pControl->bolInWindow != b.pControl->bolInWindow ||
          a.pControl->lngContainerID != b.pControl->lngContainerID)
        continue;
      if (a.udtRect.width > 0 && b.udtRect.width > 0 && Overlap(a.udtRect, b.udtRect))
        faults.push_back("controls " + std::to_string(a.pObject->lngID) + " and " + std::to_string(b.pObject->lngID) +
                         " overlap (" + Describe(a.udtRect) + " and " + Describe(b.udtRect) + ")");
    }
  }
  return faults;
}

// Fails the running test with every fault of the window as shown now.
inline void ExpectShownWhole(clsDynamicWindow& window, const std::string& what) {
  for (const std::string& fault : ShownControlFaults(window)) ADD_FAILURE() << what << ": " << fault;
}
