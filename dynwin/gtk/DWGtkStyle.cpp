#include "dynwin/gtk/DWGtkStyle.h"

namespace {

// Smaller paddings and heights than the desktop theme's defaults: dialogs built
// from layout trees place many controls in rows, and the layout engine's tables
// are measured from widgets in this style.
const char m_strCompactCSS[] =
    ".zqv-dialog button { min-height: 18px; min-width: 0; padding: 2px 10px; }\n"
    ".zqv-dialog button.zqv-small { min-height: 14px; padding: 0 4px; }\n"
    ".zqv-dialog entry { min-height: 20px; padding-left: 6px; padding-right: 6px; }\n"
    ".zqv-dialog combobox button { min-height: 18px; padding: 2px 6px; }\n"
    ".zqv-dialog combobox entry { min-height: 18px; }\n"
    ".zqv-dialog notebook tab { min-height: 16px; padding: 3px 10px; }\n"
    ".zqv-dialog progressbar trough, .zqv-dialog progressbar progress { min-height: 8px; }\n"
    ".zqv-dialog checkbutton, .zqv-dialog radiobutton { padding: 0; }\n"
    ".zqv-dialog .zqv-link { color: #1b6acb; }\n"
    ".zqv-dialog .zqv-link:disabled { color: alpha(#1b6acb, 0.5); }\n";

GdkScreen* m_pStyledScreen = nullptr;

}  // namespace

void DWGtkInstallStyle() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen || screen == m_pStyledScreen) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, m_strCompactCSS, -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  m_pStyledScreen = screen;
}

void DWGtkStyleWindow(GtkWidget* window) {
  DWGtkInstallStyle();
  gtk_style_context_add_class(gtk_widget_get_style_context(window), kDWGtkWindowClass);
}
