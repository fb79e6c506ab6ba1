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
DebugLogFaultHook m_fnDebugLogFaultHook = nullptr;

// The lock and busy flag this thread holds while it writes a line; left set
// only when a fault ends the line without running its destructors.
thread_local XDebugLock* t_pHeldDebugLock = nullptr;
thread_local bool t_bolDebugBusyHere = false;

class XDebugWriterMark {
 public:
  explicit XDebugWriterMark(XDebugLock* lock) noexcept {
    t_pHeldDebugLock = lock;
    t_bolDebugBusyHere = true;
  }
  ~XDebugWriterMark() {
    t_pHeldDebugLock = nullptr;
    t_bolDebugBusyHere = false;
  }
  XDebugWriterMark(const XDebugWriterMark&) = delete;
  XDebugWriterMark& operator=(const XDebugWriterMark&) = delete;
};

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
  XDebugWriterMark writer(g_udtDebugLock.get());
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

stcDebugLogMark MarkDebugLog() noexcept { return stcDebugLogMark{g_intDebugIndent}; }

void RecoverDebugLogAfterFault(const stcDebugLogMark& mark) noexcept {
  if (t_bolDebugBusyHere) {
    g_bolDebugOutputBusy = false;
    t_bolDebugBusyHere = false;
    // Only the lock this thread took, and only while it is still the log's.
    if (t_pHeldDebugLock && t_pHeldDebugLock == g_udtDebugLock.get()) t_pHeldDebugLock->Leave();
    t_pHeldDebugLock = nullptr;
    if (m_fnDebugLogFaultHook) m_fnDebugLogFaultHook();
  }
  g_intDebugIndent = mark.indent;
}

void SetDebugLogFaultHook(DebugLogFaultHook hook) noexcept { m_fnDebugLogFaultHook = hook; }

// The flag and this thread's part in it, so that a fault while it is held is
// recovered.
XDebugBusyGuard::XDebugBusyGuard() noexcept : m_bolAcquired(!g_bolDebugOutputBusy) {
  if (!m_bolAcquired) return;
  g_bolDebugOutputBusy = true;
  t_bolDebugBusyHere = true;
}

XDebugBusyGuard::~XDebugBusyGuard() {
  if (!m_bolAcquired) return;
  g_bolDebugOutputBusy = false;
  t_bolDebugBusyHere = false;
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
