// The operating-system services on this build: the message pump of the
// calling thread, the Windows version text, the shell's URL opener and the
// keyboard's state; each reached through the seams of files/OSServices.h
// when a dialog back end fills them.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "core/OSVersion.h"
#include "files/OSServices.h"

namespace {

// Handles every message waiting for this thread and returns; it never waits.
void WIN_ProcessMessages(EventTypeSpec const* /*filter*/, double /*seconds*/) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

OSEventPump m_fnEventPump = nullptr;
OSKeyboardReader m_fnKeyboardReader = nullptr;
OSURLOpener m_fnURLOpener = nullptr;

// An address the shell may be handed: a scheme of two letters or more (one
// letter would be a drive), then ":"; nothing that starts with "-".
bool HasScheme(const UniString& url) {
  const unsigned short* units = url.GetBytes();
  const int length = url.Length();
  if (length == 0 || units[0] == '-') return false;
  int i = 0;
  while (i < length && ((units[i] >= 'A' && units[i] <= 'Z') || (units[i] >= 'a' && units[i] <= 'z') ||
                        (i > 0 && ((units[i] >= '0' && units[i] <= '9') || units[i] == '+' || units[i] == '-' ||
                                   units[i] == '.'))))
    ++i;
  return i >= 2 && i < length && units[i] == ':';
}

}  // namespace

void OSX_ProcessMessages(EventTypeSpec const* filter, double seconds) {
  if (m_fnEventPump != nullptr) m_fnEventPump(filter, seconds);
  else WIN_ProcessMessages(filter, seconds);
}

AnsiString GetMacOSVersion(int* major, int* minor, int* patch) { return GetOSVersionText(major, minor, patch); }

bool SendURLToBrowser(UniString url) {
  if (!HasScheme(url)) return false;
  if (m_fnURLOpener != nullptr) {
    const AnsiString address = url.GetAnsiString(1);
    return m_fnURLOpener(address.c_str());
  }
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(url.GetBytes()), nullptr,
                                         nullptr, SW_SHOWNORMAL);
  // Above 32: the shell took the address.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void GetKeys(KeyMap keys) {
  if (keys == nullptr) return;
  std::memset(keys, 0, sizeof(KeyMap));
  if (m_fnKeyboardReader != nullptr) {
    m_fnKeyboardReader(keys);
    return;
  }
  // The modifier keys of the system's keyboard state.
  if (GetKeyState(VK_SHIFT) & 0x8000) keys[kKeyCodeShift / 8] |= 1 << (kKeyCodeShift % 8);
  if (GetKeyState(VK_CONTROL) & 0x8000) keys[kKeyCodeControl / 8] |= 1 << (kKeyCodeControl % 8);
}

OSEventPump SetOSEventPump(OSEventPump pump) {
  const OSEventPump previous = m_fnEventPump;
  m_fnEventPump = pump;
  return previous;
}

OSKeyboardReader SetOSKeyboardReader(OSKeyboardReader reader) {
  const OSKeyboardReader previous = m_fnKeyboardReader;
  m_fnKeyboardReader = reader;
  return previous;
}

OSURLOpener SetOSURLOpener(OSURLOpener opener) {
  const OSURLOpener previous = m_fnURLOpener;
  m_fnURLOpener = opener;
  return previous;
}
