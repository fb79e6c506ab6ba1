// The dialog scripts (tests/support/DialogScripts.h) played on GTK: the GTK
// binding. Screenshots go to the build folder.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "dynwin/DWBackEnd.h"
#include "dynwin/DynamicWindow.h"
#include "dynwin/gtk/DWGtkBackEnd.h"
#include "dynwin/gtk/DWGtkWindow.h"
#include "gtkcommon/GtkStartup.h"
#include "tests/dynwin_gtk/GtkTestUtil.h"
#include "tests/support/DialogScripts.h"
#include "tests/support/gtk/DWGtkUserSide.h"

namespace {

// The GTK back end is selected only if GTK starts. The destructor destroys every window and then
// restores the back end that was selected before, and only if the constructor selected GTK. Each
// query answers false when the window has no GTK native.
class XDWGtkScriptBinding : public XDWScriptBinding {
 public:
  XDWGtkScriptBinding() {
    if (!EnsureGtkStarted()) return;
    m_pPrevious = DWSelectBackEnd(&DWGtkBackEnd());
    m_bolSelected = true;
  }
  ~XDWGtkScriptBinding() override {
    if (!m_bolSelected) return;
    DWGtkBackEnd().DestroyAllWindows();
    DWSelectBackEnd(m_pPrevious);
  }

  bool Ready(std::string& why) override {
    // When GTK could not start, the scripts are told why instead of being run.
    if (!m_bolSelected) why = "needs an X display (the test command runs xvfb-run)";
    return m_bolSelected;
  }
  std::unique_ptr<XDWDialogDriver> MakeDriver() override { return std::make_unique<XDWGtkDriver>(DWGtkBackEnd()); }
  std::unique_ptr<XDWUserSide> UserSide(clsDynamicWindow& window) override {
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    if (!native) return nullptr;
    return std::make_unique<XDWGtkUserSide>(*native);
  }

  void Settle(int milliseconds) override { Pump(milliseconds); }
  bool WaitUntilShown(clsDynamicWindow& window) override {
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    return native && native->WaitUntilMapped();
  }
  bool IsShown(clsDynamicWindow& window) override {
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    return native && native->IsShown();
  }
  bool SaveScreenshot(clsDynamicWindow& window, const std::string& name) override {
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    return native && DWGtkSaveScreenshot(*native, ScreenshotPath(name).c_str());
  }
  bool PressKey(clsDynamicWindow& window, unsigned short key) override {
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    // Only Return and Escape are synthesised; any other key answers false without sending an
    // event.
    if (!native || !native->Widget() || (key != kDWKeyReturn && key != kDWKeyEscape)) return false;
    GtkWidget* widget = native->Widget();
    // A key event of the keyboard, handed to the window as GTK hands it.
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event holds its own reference to the GDK window, which gdk_event_free releases along
    // with the event.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.keyval = key == kDWKeyReturn ? GDK_KEY_Return : GDK_KEY_Escape;
    event->key.time = GDK_CURRENT_TIME;
    // Key bindings (Return activates the default) match the hardware key.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)),
                                          event->key.keyval, &keys, &count) &&
        count > 0) {
      // The first keymap entry for the key is used. If the lookup fails, the event goes out
      // without a hardware keycode or group.
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    // g_free is also called when the lookup left keys null.
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(widget))));
    gtk_main_do_event(event);
    gdk_event_free(event);
    // A button activated by the keyboard is clicked once its pressed look has
    // been shown (a quarter of a second).
    PumpUntil([&window] { return window.IsModalLoopDone(); }, 500);
    return true;
  }

  bool HasCloseBox(clsDynamicWindow& window) override {
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    return native && native->Widget() && gtk_window_get_deletable(GTK_WINDOW(native->Widget()));
  }
  bool IsControlEnabled(clsDynamicWindow& window, long id) override {
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    const stcDWGtkControl* control = native ? native->Control(id) : nullptr;
    return control && control->pMain && gtk_widget_get_sensitive(control->pMain);
  }
  bool ShowsIndeterminateBar(clsDynamicWindow& window, long id) override {
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    const stcDWGtkControl* control = native ? native->Control(id) : nullptr;
    // The bar counts as indeterminate while its control's uintPulse is nonzero.
    return control && control->uintPulse != 0;
  }
  bool FramePosition(clsDynamicWindow& window, int& left, int& top) override {
    XDWGtkWindow* native = XDWGtkWindow::Of(window);
    if (!native || !native->Widget()) return false;
    // The position is read from the toplevel GtkWindow of the native window.
    gtk_window_get_position(GTK_WINDOW(native->Widget()), &left, &top);
    return true;
  }

 private:
  XDWBackEnd* m_pPrevious = nullptr;
  bool m_bolSelected = false;
};

}  // namespace

// The shared dialog scripts get their binding from this factory, so linking this file runs them on
// GTK.
std::unique_ptr<XDWScriptBinding> DWMakeScriptBinding() { return std::make_unique<XDWGtkScriptBinding>(); }
