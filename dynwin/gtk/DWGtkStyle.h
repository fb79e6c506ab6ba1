// The look of our own windows: a compact style, scoped by a style class so that
// no other window of the process (the host's) changes.
#pragma once

#include <gtk/gtk.h>

// The style class of every window we build, and of the prototypes measured for
// the control metrics.
constexpr char kDWGtkWindowClass[] = "zqv-dialog";
// Extra classes of single widgets.
constexpr char kDWGtkSmallButtonClass[] = "zqv-small";
constexpr char kDWGtkLinkClass[] = "zqv-link";

// Installs the style on the default screen (once); GTK must be started.
void DWGtkInstallStyle();
// Gives a toplevel window our style class (installing the style when needed).
void DWGtkStyleWindow(GtkWidget* window);
