// The GTK signal handlers of the back end's windows and controls (internal to
// the back end). Each turns a widget's signal into a fact for the window's
// events; none acts while a window is being destroyed.
#pragma once

#include <gtk/gtk.h>

#include "dynwin/gtk/DWGtkWindow.h"

struct XDWGtkCallbacks {
  // The window's own signals: close requests, keys, focus, moves and resizes.
  static void ConnectWindow(XDWGtkWindow& window);
  // The signals of one control, by its kind.
  static void ConnectControl(XDWGtkWindow& window, stcDWGtkControl& control);

 private:
  struct Window;
  struct Controls;
};

// The first UTF-16 unit a key stands for in a key fact (Tab 9, Return 13,
// Escape 27, Backspace 8, forward delete 127, the arrows 28 to 31, Home 1, End 4,
// Page Up 11, Page Down 12, else its character); 0 for a key without one.
unsigned short DWGtkKeyUnit(guint keyval);
// The modifier bits of a key fact: 1 Shift, 2 Alt, 4 Control, 8 Super.
int DWGtkKeyModifiers(guint state);
