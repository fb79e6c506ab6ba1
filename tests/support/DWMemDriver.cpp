// The scripted dialog driver on the headless back end.
#include "tests/support/DWMemDriver.h"

#include "dynwin/DynamicWindow.h"

// Binds the scripted dialog driver to the headless back end: the constructor installs modal and
// menu handlers that wrap the window in an XDWMemUserSide and play a queued script or choose a
// menu entry, and the destructor puts back the handlers it replaced.
UniString XDWMemUserSide::Title() const { return m_udtWindow.Spec().ustrTitle; }

bool XDWMemUserSide::HasControl(long id) const { return m_udtWindow.Control(id) != nullptr; }

clsDynamicWindow* XDWMemUserSide::Window() const { return dynamic_cast<clsDynamicWindow*>(&m_udtWindow.Events()); }

XDWMemDriver::XDWMemDriver(XDWMemBackEnd& backEnd) : m_udtBackEnd(backEnd) {
  m_fnPreviousModal = backEnd.SetModalHandler([this](XDWMemWindow& window) {
    XDWMemUserSide side(window);
    PlayModal(side);
  });
  m_fnPreviousMenu = backEnd.SetMenuHandler(
      [this](XDWMemWindow&, const XDWNativeMenu& menu, int, int, int& chosenMenuID, unsigned int& chosenPosition) {
        return ChooseFromMenu(menu, chosenMenuID, chosenPosition);
      });
}

XDWMemDriver::~XDWMemDriver() {
  m_udtBackEnd.SetMenuHandler(std::move(m_fnPreviousMenu));
  m_udtBackEnd.SetModalHandler(std::move(m_fnPreviousModal));
}

std::unique_ptr<XDWUserSide> XDWMemDriver::FindShownWindow(const XDWScript& script) {
  const std::vector<XDWMemWindow*>& windows = m_udtBackEnd.Windows();
  // Searches from the end of the back end's list and answers the first shown window that the
  // script fits.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!(*it)->IsShown()) continue;
    auto side = std::make_unique<XDWMemUserSide>(**it);
    if (script.Fits(*side, nullptr)) return side;
  }
  return nullptr;
}
