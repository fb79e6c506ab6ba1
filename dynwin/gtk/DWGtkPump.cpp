#include "dynwin/gtk/DWGtkPump.h"

#include <gtk/gtk.h>

#include <cstring>

#include "gtkcommon/GtkStartup.h"

namespace {

// Waits shorter than this are not waited for.
constexpr double kShortestWait = 0.01;
// Events handled per call at most, so that a source that is always ready cannot
// hold the caller forever.
constexpr int kMostEventsPerCall = 200;

bool m_bolInstalled = false;
OSEventPump m_fnPreviousPump = nullptr;
OSKeyboardReader m_fnPreviousReader = nullptr;

gboolean WakeUp(gpointer fired) {
  *static_cast<bool*>(fired) = true;
  return G_SOURCE_REMOVE;
}

void SetKey(KeyMap keys, short code) {
  keys[code / 8] = static_cast<unsigned char>(keys[code / 8] | (1u << (code % 8)));
}

}  // namespace

void DWGtkProcessMessages(EventTypeSpec const* filter, double seconds) {
  (void)filter;
  // Before GTK has started there is nothing to handle (and GDK may not be
  // asked anything).
  if (!GtkHasStarted() || !gdk_display_get_default()) return;
  GMainContext* context = g_main_context_default();
  // Another thread running the loop owns the events; leave them to it.
  if (!g_main_context_acquire(context)) return;
  int handled = 0;
  while (handled < kMostEventsPerCall && g_main_context_pending(context)) {
    g_main_context_iteration(context, FALSE);
    ++handled;
  }
  if (handled == 0 && seconds >= kShortestWait) {
    bool fired = false;
    const guint interval = seconds * 1000.0 > 3600000.0 ? 3600000u : static_cast<guint>(seconds * 1000.0);
    GSource* timer = g_timeout_source_new(interval);
    g_source_set_callback(timer, WakeUp, &fired, nullptr);
    g_source_attach(timer, context);
    // One blocking turn: an event or the timer ends it.
    g_main_context_iteration(context, TRUE);
    if (!fired) g_source_destroy(timer);
    g_source_unref(timer);
  }
  g_main_context_release(context);
}

void DWGtkReadKeys(KeyMap keys) {
  std::memset(keys, 0, sizeof(KeyMap));
  // The keys are read when a dialog is about to open, which starts GTK
  // anyway: they are read from the display's own state, also before the
  // first window. Without a display no key is held.
  if (!EnsureGtkStarted()) return;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  // Asked of the window system now, through the seat's pointer (a round trip
  // to the server on X11): GDK's keymap would answer the state it last saw,
  // which lags while no window of the plug-in handles events.
  guint state = 0;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  GdkModifierType mask = static_cast<GdkModifierType>(0);
  if (pointer && root) {
    gdk_window_get_device_position(root, pointer, nullptr, nullptr, &mask);
    state = mask;
  } else {
    state = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display));
  }
  if (state & GDK_SUPER_MASK) SetKey(keys, 0x37);
  if (state & GDK_SHIFT_MASK) SetKey(keys, kKeyCodeShift);
  if (state & GDK_MOD1_MASK) SetKey(keys, 0x3A);
  if (state & GDK_CONTROL_MASK) SetKey(keys, kKeyCodeControl);
}

void DWGtkInstallSeams() {
  if (m_bolInstalled) return;
  m_fnPreviousPump = SetOSEventPump(DWGtkProcessMessages);
  m_fnPreviousReader = SetOSKeyboardReader(DWGtkReadKeys);
  m_bolInstalled = true;
}

void DWGtkRemoveSeams() {
  if (!m_bolInstalled) return;
  SetOSEventPump(m_fnPreviousPump);
  SetOSKeyboardReader(m_fnPreviousReader);
  m_fnPreviousPump = nullptr;
  m_fnPreviousReader = nullptr;
  m_bolInstalled = false;
}
