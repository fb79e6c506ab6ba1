// Platform seam: the lock that guards the debug log file.
//
// The log never waits: a line that cannot take the lock at once is dropped.
// Each platform supplies Create in its own folder (core/posix/ here).
#pragma once

#include <memory>

class XDebugLock {
 public:
  // A new, free lock; null when the platform cannot make one.
  static std::unique_ptr<XDebugLock> Create();

  virtual ~XDebugLock() = default;
  // Takes the lock without waiting; false when it is held (by anyone, this
  // thread included).
  virtual bool TryEnter() noexcept = 0;
  virtual void Leave() noexcept = 0;

 protected:
  XDebugLock() = default;
  XDebugLock(const XDebugLock&) = delete;
  XDebugLock& operator=(const XDebugLock&) = delete;
};
