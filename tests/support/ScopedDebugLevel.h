// Sets the debug level for the scope and puts the previous one back, also when
// a failed assertion ends the test early. Header only; it needs core.
#pragma once

#include "core/DebugLog.h"

namespace zqvtest {

class ScopedDebugLevel {
 public:
  explicit ScopedDebugLevel(int level) : m_intPrevious(g_intDebugLevel) { g_intDebugLevel = level; }
  ~ScopedDebugLevel() { g_intDebugLevel = m_intPrevious; }
  ScopedDebugLevel(const ScopedDebugLevel&) = delete;
  ScopedDebugLevel& operator=(const ScopedDebugLevel&) = delete;

 private:
  int m_intPrevious;
};

}  // namespace zqvtest
