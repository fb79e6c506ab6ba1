#include "dynwin/win/DWWinPump.h"

#include <windows.h>

#include <cstring>

#include "dynwin/win/DWWinWindow.h"

namespace {

// Waits shorter than this are not waited for.
constexpr double kShortestWait = 0.01;
// Messages handled per call at most, so that a source that never runs dry
// cannot hold the caller.
constexpr int kMostMessagesPerCall = 200;

bool m_bolInstalled = false;
OSEventPump m_fnPreviousPump = nullptr;
OSKeyboardReader m_fnPreviousReader = nullptr;

void SetKey(KeyMap keys, short code) {
  keys[code / 8] = static_cast<unsigned char>(keys[code / 8] | (1u << (code % 8)));
}

int HandleWaiting() {
  MSG message;
  int handled = 0;
  while (handled < kMostMessagesPerCall && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ++handled;
    if (message.message == WM_QUIT) {
      // The host is ending: the quit stays for its own loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DWWinDispatch(message);
  }
  return handled;
}

}  // namespace

void DWWinProcessMessages(EventTypeSpec const* filter, double seconds) {
  (void)filter;
  if (HandleWaiting() > 0 || seconds < kShortestWait) return;
  const double milliseconds = seconds * 1000.0;
  const DWORD wait = milliseconds > 3600000.0 ? 3600000u : static_cast<DWORD>(milliseconds);
  if (MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0)
    HandleWaiting();
}

void DWWinReadKeys(KeyMap keys) {
  std::memset(keys, 0, sizeof(KeyMap));
  // The keys held now, not those of the last message handled.
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) SetKey(keys, kKeyCodeShift);
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) SetKey(keys, kKeyCodeControl);
}

void DWWinInstallSeams() {
  if (m_bolInstalled) return;
  m_fnPreviousPump = SetOSEventPump(DWWinProcessMessages);
  m_fnPreviousReader = SetOSKeyboardReader(DWWinReadKeys);
  m_bolInstalled = true;
}

void DWWinRemoveSeams() {
  if (!m_bolInstalled) return;
  SetOSEventPump(m_fnPreviousPump);
  SetOSKeyboardReader(m_fnPreviousReader);
  m_fnPreviousPump = nullptr;
  m_fnPreviousReader = nullptr;
  m_bolInstalled = false;
}
