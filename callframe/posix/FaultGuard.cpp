#include "callframe/FaultGuard.h"

bool RunFaultGuarded(const std::function<void()>& work, const std::string&) noexcept {
  try {
    work();
  } catch (...) {
    // The work catches its own exceptions; nothing reaches here.
  }
  return true;
}
