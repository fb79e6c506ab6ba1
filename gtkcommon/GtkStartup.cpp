#include "gtkcommon/GtkStartup.h"

#include <dlfcn.h>
#include <gtk/gtk.h>

namespace {

bool m_bolStarted = false;

// Keeps the shared library that holds `symbol` loaded for the life of the
// process. GTK and GLib cannot be unloaded once started (their types, their
// display connection and their exit handlers stay registered), but the host
// unloads the plug-in, which would take them along.
void KeepLoaded(const void* symbol) {
  Dl_info info;
  if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return;
  // Not closed again: the handle is what keeps the library.
  dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void KeepGtkLoaded() {
  KeepLoaded(reinterpret_cast<const void*>(&gtk_init_check));
  KeepLoaded(reinterpret_cast<const void*>(&gdk_display_get_default));
  KeepLoaded(reinterpret_cast<const void*>(&g_object_ref));
  KeepLoaded(reinterpret_cast<const void*>(&g_main_context_default));
}

}  // namespace

bool GtkHasStarted() {
  if (m_bolStarted) return true;
  // Until GDK's types are registered (by the host's start of GTK or by ours)
  // GDK may not be asked anything: asked without a display it fails inside
  // and takes the process down.
  if (g_type_from_name("GdkDisplayManager") == 0) return false;
  KeepGtkLoaded();
  m_bolStarted = gdk_display_get_default() != nullptr;
  return m_bolStarted;
}

bool EnsureGtkStarted() {
  // The host (or an earlier start) has a display open already.
  if (GtkHasStarted()) return true;
  // Without a display name X11 cannot connect; skip the attempt (and GTK's
  // warning on stderr) at once.
  char const* display = g_getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return false;
  // GDK registers its types now, also when the start fails: they must not
  // outlive the code they name when the plug-in is unloaded.
  KeepGtkLoaded();
  gdk_set_allowed_backends("x11");
  // GTK would otherwise set the whole process's locale from the environment,
  // changing how the host formats and reads numbers behind its back.
  gtk_disable_setlocale();
  m_bolStarted = gtk_init_check(nullptr, nullptr) != FALSE;
  return m_bolStarted;
}
