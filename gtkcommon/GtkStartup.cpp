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

bool EnsureGtkStarted() {
  if (m_bolStarted) return true;
  char const* display = g_getenv("DISPLAY");
  const bool named = display != nullptr && display[0] != '\0';
  // GDK can be asked for its display once the host has started it (its types
  // are registered then) or when a display name is there; asked before, in a
  // process without either, it fails inside and takes the process down.
  if ((named || g_type_from_name("GdkDisplayManager") != 0) && gdk_display_get_default() != nullptr) {
    // The host (or an earlier start) has a display open already.
    m_bolStarted = true;
    KeepGtkLoaded();
    return true;
  }
  // Without a display name X11 cannot connect; skip the attempt (and GTK's
  // warning on stderr) at once.
  if (!named) return false;
  gdk_set_allowed_backends("x11");
  // GTK would otherwise set the whole process's locale from the environment,
  // changing how the host formats and reads numbers behind its back.
  gtk_disable_setlocale();
  m_bolStarted = gtk_init_check(nullptr, nullptr) != FALSE;
  if (m_bolStarted) KeepGtkLoaded();
  return m_bolStarted;
}
