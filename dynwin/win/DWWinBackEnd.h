// The Win32 dialog back end of the Windows build.
//
// Choosing it (DWSelectBackEnd) installs the Windows control metrics
// (DWWinMetrics.h), the event pump behind OSX_ProcessMessages and the keyboard
// reader behind GetKeys (Shift 0x38, Control 0x3B). Its windows are plain Win32
// windows of our own classes, owned by the host's active window.
//
// Its window classes are registered under the module that holds their
// procedures, when the first window is made. At the plug-in's shutdown
// DWWinShutdown disposes of every window still open and unregisters the
// classes, before the module goes, so that a module loaded later at the same
// address (of whatever build) registers its own; the module's detach gives
// up what a window left then still held (DWWinReleaseClasses).
#pragma once

#include <windows.h>
// The window-creating macro of windows.h would rename the native interface's
// CreateWindow.
#undef CreateWindow

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "dynwin/DWBackEnd.h"
#include "dynwin/DWMetrics.h"

class XDWWinWindow;

class XDWWinBackEnd : public XDWBackEnd {
 public:
  // Plays the user inside a modal loop instead of the window system (tests).
  using ModalHandler = std::function<void(XDWWinWindow& window)>;

  XDWWinBackEnd();
  ~XDWWinBackEnd() override;
  XDWWinBackEnd(const XDWWinBackEnd&) = delete;
  XDWWinBackEnd& operator=(const XDWWinBackEnd&) = delete;

  const char* Name() const override { return "win32"; }
  std::unique_ptr<XDWNativeWindow> NewWindow(XDWNativeEvents& events) override;
  void Activate() override;
  void Deactivate() override;

  // Disposes of every window of this back end that still exists.
  void DestroyAllWindows();
  // The live windows, oldest first.
  const std::vector<XDWWinWindow*>& Windows() const { return m_vecWindows; }
  // The newest shown window; null when none is shown.
  XDWWinWindow* FrontWindow() const;
  // The window of ours that a native window handle belongs to (the top-level
  // window or any window inside it); null when none does.
  XDWWinWindow* WindowOf(HWND hwnd) const;

  // With a handler, a modal loop plays it and returns (counting the loops that
  // returned with their window still open); without one it runs the window
  // system until the window closes. Answers the handler set before. (Pop-up
  // menus have their own: DWWinSetMenuHandler, DWWinMenus.h.)
  ModalHandler SetModalHandler(ModalHandler handler);
  int AbandonedModalLoops() const { return m_intAbandoned; }

 private:
  friend class XDWWinWindow;
  void Register(XDWWinWindow* window);
  void Unregister(XDWWinWindow* window);
  // The system's setting for showing window contents while dragging: the
  // first resizable window notes it, the last one gone puts it back.
  void HoldDragSetting(const XDWWinWindow* window, bool liveResize);
  void ReleaseDragSetting(const XDWWinWindow* window);
  void ApplyDragSetting(BOOL wanted);

  XDWMetricsProvider* m_pPreviousMetrics = nullptr;
  bool m_bolActive = false;
  std::vector<XDWWinWindow*> m_vecWindows;
  ModalHandler m_fnModal;
  int m_intAbandoned = 0;
  // The resizable windows that hold the drag setting, oldest first, with their
  // live resizing; the user's own setting, noted by the first.
  std::vector<std::pair<const XDWWinWindow*, bool>> m_vecDragHolders;
  BOOL m_bolSavedDragFull = TRUE;
};

// The back end the plug-in chooses on Windows (made on first use, lives until
// the module is unloaded).
XDWWinBackEnd& DWWinBackEnd();

// The names of our window classes: the dialog windows, and the containers
// inside them (tab pages, group boxes, radio groups).
extern const wchar_t kDWWinWindowClass[];
extern const wchar_t kDWWinContainerClass[];

// The plug-in's shutdown, before the module goes: disposes of every Win32 window
// still open (a modal loop still running then ends), when the Win32 back end is
// the chosen one chooses none, which takes its metrics and seams away, and
// unregisters the window classes (DWWinReleaseClasses). The next window made
// registers them again.
void DWWinShutdown();

// Unregisters the window classes whose procedures are in this module; answers
// whether none of them is registered any longer. A class stays while a window
// of it lives (one left on another thread at shutdown): the module's detach
// calls this again, when such a window may have gone with its thread or its
// owner. Safe at the detach: it makes no window and loads nothing.
bool DWWinReleaseClasses() noexcept;
