// clsFuncDebug: entry, exit and inner lines of a traced operation, indented by
// the number of trace objects alive.
#include "core/DebugLog.h"

#include <utility>

namespace {
constexpr int kMaxIndent = 50;
}

UniString DebugIndent() {
  int depth = g_intDebugIndent;
  if (depth > kMaxIndent) depth = kMaxIndent;
  return UniString::StringOfChar(' ', depth);
}

clsFuncDebug::clsFuncDebug(UniString name, enumDebugLevel level)
    : m_ustrName(std::move(name)), m_intLevel(level) {
  if (DebugLevelWanted(m_intLevel))
    DebugOutput(m_intLevel, DebugIndent() + UniString("==>> ") + m_ustrName);
  ++g_intDebugIndent;
}

clsFuncDebug::~clsFuncDebug() {
  if (g_intDebugIndent > 0) --g_intDebugIndent;
  try {
    if (DebugLevelWanted(m_intLevel))
      DebugOutput(m_intLevel, DebugIndent() + UniString("<<== ") + m_ustrName);
  } catch (...) {
    // A destructor never throws; the exit line is lost.
  }
}

void clsFuncDebug::Output(enumDebugLevel level, const UniString& text) {
  const enumDebugLevel lower = level < m_intLevel ? level : m_intLevel;
  if (DebugLevelWanted(lower))
    DebugOutput(lower, DebugIndent() + m_ustrName + UniString(": ") + text);
}
