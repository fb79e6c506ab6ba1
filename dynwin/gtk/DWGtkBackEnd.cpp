// The GTK 3 dialog back end: the window maker, its metrics and seams.
#include "dynwin/gtk/DWGtkBackEnd.h"

#include <algorithm>

#include "dynwin/gtk/DWGtkPump.h"
#include "dynwin/gtk/DWGtkWindow.h"
#include "gtkcommon/GtkStartup.h"

XDWGtkBackEnd::XDWGtkBackEnd() = default;

XDWGtkBackEnd::~XDWGtkBackEnd() {
  if (m_bolActive) Deactivate();
  for (XDWGtkWindow* window : m_vecWindows) window->m_pBackEnd = nullptr;
}

std::unique_ptr<XDWNativeWindow> XDWGtkBackEnd::NewWindow(XDWNativeEvents& events) {
  if (!EnsureGtkStarted()) return nullptr;
  return std::make_unique<XDWGtkWindow>(*this, events);
}

void XDWGtkBackEnd::Activate() {
  if (m_bolActive) return;
  m_pPreviousMetrics = DWInstallMetricsProvider(&m_udtMetrics);
  DWGtkInstallSeams();
  m_bolActive = true;
}

void XDWGtkBackEnd::Deactivate() {
  if (!m_bolActive) return;
  DWGtkRemoveSeams();
  // Put the provider back only when ours is still the one installed.
  if (&DWMetricsProvider() == &m_udtMetrics) DWInstallMetricsProvider(m_pPreviousMetrics);
  m_pPreviousMetrics = nullptr;
  m_bolActive = false;
}

void XDWGtkBackEnd::DestroyAllWindows() {
  // A copy: destroying leaves the window registered (its object lives on), but
  // keep the walk safe from changes all the same.
  const std::vector<XDWGtkWindow*> windows = m_vecWindows;
  for (XDWGtkWindow* window : windows) window->DestroyWindow();
}

XDWGtkWindow* XDWGtkBackEnd::FrontWindow() const {
  for (auto it = m_vecWindows.rbegin(); it != m_vecWindows.rend(); ++it) {
    if ((*it)->IsShown()) return *it;
  }
  return nullptr;
}

XDWGtkBackEnd::ModalHandler XDWGtkBackEnd::SetModalHandler(ModalHandler handler) {
  ModalHandler previous = std::move(m_fnModal);
  m_fnModal = std::move(handler);
  return previous;
}

XDWGtkBackEnd::MenuHandler XDWGtkBackEnd::SetMenuHandler(MenuHandler handler) {
  MenuHandler previous = std::move(m_fnMenu);
  m_fnMenu = std::move(handler);
  return previous;
}

void XDWGtkBackEnd::Register(XDWGtkWindow* window) { m_vecWindows.push_back(window); }

void XDWGtkBackEnd::Unregister(XDWGtkWindow* window) {
  m_vecWindows.erase(std::remove(m_vecWindows.begin(), m_vecWindows.end(), window), m_vecWindows.end());
}

XDWGtkBackEnd& DWGtkBackEnd() {
  static XDWGtkBackEnd backEnd;
  return backEnd;
}

void DWGtkShutdown() {
  XDWGtkBackEnd& backEnd = DWGtkBackEnd();
  backEnd.DestroyAllWindows();
  if (DWCurrentBackEnd() == &backEnd) DWSelectBackEnd(nullptr);
}
