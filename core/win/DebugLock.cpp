// Windows body of the debug-log lock: the named mutex of DebugLock.h, taken
// without waiting. A Windows mutex may be taken again by the thread that owns
// it; the lock refuses that, so that a second attempt fails at once on the
// same thread too, as on every platform.
#include "core/DebugLock.h"

#include "core/win/DebugLock.h"

#include <windows.h>

#include <atomic>
#include <new>

namespace {

std::wstring& NameSuffix() {
  static std::wstring suffix;
  return suffix;
}

class XWinDebugLock final : public XDebugLock {
 public:
  bool Init() noexcept {
    m_hndMutex = CreateMutexW(nullptr, FALSE, DebugLockName().c_str());
    return m_hndMutex != nullptr;
  }
  ~XWinDebugLock() override {
    if (m_bolHeld) ReleaseMutex(m_hndMutex);
    if (m_hndMutex) CloseHandle(m_hndMutex);
  }
  bool TryEnter() noexcept override {
    if (m_bolHeld) return false;
    const DWORD result = WaitForSingleObject(m_hndMutex, 0);
    // An abandoned mutex (its owner ended while holding it) is ours now.
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) return false;
    m_bolHeld = true;
    return true;
  }
  void Leave() noexcept override {
    if (!m_bolHeld) return;
    m_bolHeld = false;
    ReleaseMutex(m_hndMutex);
  }

 private:
  HANDLE m_hndMutex = nullptr;
  std::atomic<bool> m_bolHeld{false};
};

}  // namespace

std::wstring DebugLockName() { return L"com.zqv.ZQV_Audit.DebugLock" + NameSuffix(); }

void SetDebugLockNameSuffix(const std::wstring& suffix) { NameSuffix() = suffix; }

std::unique_ptr<XDebugLock> XDebugLock::Create() {
  std::unique_ptr<XWinDebugLock> lock(new (std::nothrow) XWinDebugLock);
  if (!lock || !lock->Init()) return nullptr;
  return lock;
}
