#include "dynwin/gtk/GtkStartup.h"

#include <gtk/gtk.h>

namespace {

bool m_blnStarted = false;

}  // namespace

bool EnsureGtkStarted() {
  if (m_blnStarted) return true;
  if (gdk_display_get_default() != nullptr) {
    // The host (or an earlier start) has a display open already.
    m_blnStarted = true;
    return true;
  }
  // Without a display name X11 cannot connect; skip the attempt (and GTK's
  // warning on stderr) at once.
  char const* display = g_getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return false;
  gdk_set_allowed_backends("x11");
  m_blnStarted = gtk_init_check(nullptr, nullptr) != FALSE;
  return m_blnStarted;
}
