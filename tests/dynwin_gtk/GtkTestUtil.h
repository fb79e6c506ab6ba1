// Helpers of the GTK back-end tests: a fixture that chooses the GTK back end on
// the display, waiting for the window system, and screenshots in the build folder.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "dynwin/DWBackEnd.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/gtk/DWGtkBackEnd.h"
#include "dynwin/gtk/DWGtkWindow.h"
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
