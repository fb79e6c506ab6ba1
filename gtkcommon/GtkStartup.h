// One start of GTK for the whole plug-in. Every part that opens a native window
// (dialog windows, file choosers) asks for GTK here first, on the host's thread,
// the thread that will run every later GTK call.
#pragma once

// Starts GTK on the first call: the X11 back end only (our windows are placed
// at positions we compute, which other back ends do not allow), no command-line
// arguments. Answers whether GTK is usable: false when no display can be opened.
// A failed start is tried again on the next call, so a display that appears
// later is still found. When the host has started GTK itself, its display is
// used as it is. Once started, GTK stays loaded even when the plug-in is
// unloaded (it cannot be shut down); so does a failed start, once GTK has
// been asked anything.
bool EnsureGtkStarted();

// Whether GTK has been started (by EnsureGtkStarted or by the host), without
// starting it.
bool GtkHasStarted();
