// The dialog back end of the process: the one maker of native windows.
//
// The plug-in chooses its back end once when it starts (the GTK one when a display
// is there); tests choose the headless one. Until one is chosen no window can be
// built, and every dialog takes its "cannot build" path.
#pragma once

#include <memory>

#include "dynwin/DWNativeWindow.h"

class XDWBackEnd {
 public:
  virtual ~XDWBackEnd() = default;
  // A short name for the debug log ("headless", "gtk").
  virtual const char* Name() const = 0;
  // A new native window that reports the user's actions to `events`; null when
  // none can be made.
  virtual std::unique_ptr<XDWNativeWindow> NewWindow(XDWNativeEvents& events) = 0;
  // Called when the back end is chosen and when it is replaced: the place to
  // install its control metrics and its operating-system seams, and to take them
  // away again.
  virtual void Activate() {}
  virtual void Deactivate() {}
};

// Chooses the back end (not owned; null: none) and answers the one chosen before.
// The previous one is deactivated, the new one activated.
XDWBackEnd* DWSelectBackEnd(XDWBackEnd* backEnd);
// The chosen back end; null when none is.
XDWBackEnd* DWCurrentBackEnd();

// Chooses a back end for the lifetime of this object and puts the previous one
// back afterwards.
class XDWScopedBackEnd {
 public:
  explicit XDWScopedBackEnd(XDWBackEnd& backEnd) : m_pPrevious(DWSelectBackEnd(&backEnd)) {}
  ~XDWScopedBackEnd() { DWSelectBackEnd(m_pPrevious); }
  XDWScopedBackEnd(const XDWScopedBackEnd&) = delete;
  XDWScopedBackEnd& operator=(const XDWScopedBackEnd&) = delete;

 private:
  XDWBackEnd* m_pPrevious;
};
