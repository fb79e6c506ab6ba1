// The core half of the debug log: start and stop, the level filter, the line
// format, the busy flag and the lock. The finished line goes to the sink.
#include "core/DebugLog.h"

#include "core/DateTime.h"
#include "core/OSVersion.h"
#include "core/ProductInfo.h"

bool g_bolDebugInitialized = false;
std::unique_ptr<XDebugLock> g_udtDebugLock;
bool g_bolDebugOutputBusy = false;
int g_intDebugLevel = dlNone;
bool g_bolDebugIncludeMSecs = false;
UniString g_ustrDebugLogFileName;
int g_intDebugIndent = 0;

namespace {

XDebugLogSink* m_udtDebugLogSink = nullptr;

// Leaves the lock when the line is done, on every path.
class XDebugLockScope {
 public:
  explicit XDebugLockScope(XDebugLock* lock) noexcept
      : m_udtLock(lock != nullptr && lock->TryEnter() ? lock : nullptr) {}
  ~XDebugLockScope() {
    if (m_udtLock) m_udtLock->Leave();
  }
  bool Held() const noexcept { return m_udtLock != nullptr; }
  XDebugLockScope(const XDebugLockScope&) = delete;
  XDebugLockScope& operator=(const XDebugLockScope&) = delete;

 private:
  XDebugLock* m_udtLock;
};

}  // namespace

XDebugLogSink* SetDebugLogSink(XDebugLogSink* sink) noexcept {
  XDebugLogSink* previous = m_udtDebugLogSink;
  m_udtDebugLogSink = sink;
  return previous;
}

XDebugLogSink* GetDebugLogSink() noexcept { return m_udtDebugLogSink; }

UniString DebugLevelTag(int level) {
  static const char* const kTags[] = {"None: ", "Err : ", "Warn: ", "Res : ", "Info: ", "Full: "};
  if (level < dlNone || level > dlFull) return UniString();
  return UniString(kTags[level]);
}

bool DebugLevelWanted(int level) noexcept {
  if (level == dlFull && g_intDebugLevel != dlFull) return false;
  return g_bolDebugInitialized && !g_bolDebugOutputBusy && g_intDebugLevel >= level;
}

void DebugOutput(enumDebugLevel level, const UniString& text, bool /*unused*/) noexcept {
  // A line above the debug level would never reach the file: reject it before
  // the lock is touched or the line is built.
  if (!DebugLevelWanted(level)) return;
  XDebugLockScope lock(g_udtDebugLock.get());
  if (!lock.Held()) return;
  XDebugBusyGuard busy;
  if (!busy.Acquired()) return;
  try {
    clsDateTime now;
    now.SetToNow();
    UniString line(now.GetTimeAsString(g_bolDebugIncludeMSecs));
    line += UniString(" ");
    line += DebugLevelTag(level);
    line += text;
    if (m_udtDebugLogSink) m_udtDebugLogSink->WriteDebugLine(line);
  } catch (...) {
    // The line is lost; the guards release the flag and the lock.
  }
}

void InitDebug() {
  if (g_bolDebugInitialized) return;
  g_bolDebugInitialized = true;
  if (!g_udtDebugLock) {
    try {
      g_udtDebugLock = XDebugLock::Create();
    } catch (...) {
      g_udtDebugLock.reset();
    }
  }
  // The header reaches the file only when the level is already Error or above.
  if (!DebugLevelWanted(dlError)) return;
  DebugOutput(dlError, UniString("*** ") + UniString(kProductName) + UniString(" v.") +
                           UniString(kProductVersion));
  DebugOutput(dlError, UniString("*** ") + UniString(GetOSVersionText(nullptr, nullptr, nullptr)));
  clsDateTime now;
  now.SetToNow();
  DebugOutput(dlError, UniString("*** File DateTime Stamp: ") + UniString(now.GetAsString()));
}

void ShutdownDebug() noexcept {
  if (!g_bolDebugInitialized) return;
  g_bolDebugInitialized = false;
  g_udtDebugLock.reset();
}

void XDebugCaptureSink::WriteDebugLine(const UniString& line) { m_vecLines.push_back(line); }
