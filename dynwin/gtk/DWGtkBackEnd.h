// The GTK 3 dialog back end of the Linux build.
//
// Choosing it (DWSelectBackEnd) installs its measured control metrics and its
// operating-system seams (the event pump of OSX_ProcessMessages, the keyboard
// state of GetKeys); GTK itself starts only when the first window is built or
// measured, on the host's thread. Without a display no window can be made:
// BuildWindow answers false and the dialogs take their "cannot build" paths.
//
// At the plug-in's shutdown DestroyAllWindows disposes of every window still
// open, before the module goes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dynwin/DWBackEnd.h"
#include "dynwin/gtk/DWGtkMetrics.h"

class XDWGtkWindow;
class XDWNativeMenu;

class XDWGtkBackEnd : public XDWBackEnd {
 public:
  // Plays the user inside a modal loop instead of the window system (tests).
  using ModalHandler = std::function<void(XDWGtkWindow& window)>;
  // Answers a popped-up menu instead of the user (tests): whether something was
  // chosen, and what.
  using MenuHandler = std::function<bool(XDWGtkWindow& window, const XDWNativeMenu& menu, int x, int y,
                                         int& chosenMenuID, unsigned int& chosenPosition)>;

  XDWGtkBackEnd();
  ~XDWGtkBackEnd() override;
  XDWGtkBackEnd(const XDWGtkBackEnd&) = delete;
  XDWGtkBackEnd& operator=(const XDWGtkBackEnd&) = delete;

  const char* Name() const override { return "gtk"; }
  // Null when GTK cannot be started (no display).
  std::unique_ptr<XDWNativeWindow> NewWindow(XDWNativeEvents& events) override;
  void Activate() override;
  void Deactivate() override;

  // Disposes of every window of this back end that still exists.
  void DestroyAllWindows();
  // The live windows, oldest first.
  const std::vector<XDWGtkWindow*>& Windows() const { return m_vecWindows; }
  // The newest shown window; null when none is shown.
  XDWGtkWindow* FrontWindow() const;
  XDWGtkMetrics& Metrics() { return m_udtMetrics; }

  // With a handler, a modal loop plays it and returns (counting the loops that
  // returned with their window still open); without one it runs the window
  // system until the window closes. Each setter answers the handler set before.
  ModalHandler SetModalHandler(ModalHandler handler);
  MenuHandler SetMenuHandler(MenuHandler handler);
  int AbandonedModalLoops() const { return m_intAbandoned; }

 private:
  friend class XDWGtkWindow;
  void Register(XDWGtkWindow* window);
  void Unregister(XDWGtkWindow* window);

  XDWGtkMetrics m_udtMetrics;
  XDWMetricsProvider* m_pPreviousMetrics = nullptr;
  bool m_bolActive = false;
  std::vector<XDWGtkWindow*> m_vecWindows;
  ModalHandler m_fnModal;
  MenuHandler m_fnMenu;
  int m_intAbandoned = 0;
};

// The back end the plug-in chooses on Linux (made on first use, lives until the
// module is unloaded).
XDWGtkBackEnd& DWGtkBackEnd();

// The plug-in's shutdown, before the module goes: disposes of every GTK window
// still open (a modal loop still running then ends) and, when the GTK back end is
// the chosen one, chooses none, which takes its metrics and seams away.
void DWGtkShutdown();
