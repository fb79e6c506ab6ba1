// POSIX body of the debug-log lock: a plain (non-recursive) mutex, taken with
// trylock so that a second attempt fails at once, also on the same thread.
#include "core/DebugLock.h"

#include <pthread.h>

#include <new>

namespace {

class XPosixDebugLock final : public XDebugLock {
 public:
  bool Init() noexcept { return m_bolReady = pthread_mutex_init(&m_udtMutex, nullptr) == 0; }
  ~XPosixDebugLock() override {
    if (m_bolReady) pthread_mutex_destroy(&m_udtMutex);
  }
  bool TryEnter() noexcept override { return pthread_mutex_trylock(&m_udtMutex) == 0; }
  void Leave() noexcept override { pthread_mutex_unlock(&m_udtMutex); }

 private:
  pthread_mutex_t m_udtMutex{};
  bool m_bolReady = false;
};

}  // namespace

std::unique_ptr<XDebugLock> XDebugLock::Create() {
  std::unique_ptr<XPosixDebugLock> lock(new (std::nothrow) XPosixDebugLock);
  if (!lock || !lock->Init()) return nullptr;
  return lock;
}
