// Small helpers shared by the host-data operations (not part of their
// interface).
#pragma once

#include <memory>
#include <new>

#include "core/DebugLog.h"
#include "core/UniString.h"
#include "sdk/FMXText.h"

// The units of a UniString as a host text.
inline fmx::Text ToFMXText(const UniString& text) {
  fmx::Text out;
  if (text.IsNotEmpty())
    out.AssignUnicode(text.GetBytes(), static_cast<fmx::uint32>(text.Length()));
  return out;
}

// A trace object that may be left out: a quiet call makes none, and one that
// cannot be allocated only switches tracing off.
class XOptionalTrace {
 public:
  XOptionalTrace(const char* name, enumDebugLevel level, bool enabled) noexcept {
    if (!enabled) return;
    try {
      m_udtTrace.reset(new clsFuncDebug(UniString(name), level));
    } catch (...) {
      m_udtTrace.reset();
    }
  }
  bool Active() const noexcept { return m_udtTrace != nullptr; }
  void Output(enumDebugLevel level, const UniString& text) {
    if (m_udtTrace) m_udtTrace->Output(level, text);
  }

 private:
  std::unique_ptr<clsFuncDebug> m_udtTrace;
};
