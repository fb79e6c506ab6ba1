// The debug log and function tracing.
//
// Every subsystem writes one line per event through DebugOutput, filtered by
// the process-wide debug level g_intDebugLevel. A line reads: the time of day,
// one blank, the level tag and the text. The core half here decides whether a
// line is written, builds it and hands it to the installed sink; the sink that
// appends to the log file plugs in through SetDebugLogSink.
//
// Re-entry: while one line is being written (g_bolDebugOutputBusy), every other
// line is dropped, including the lines that the file operations of the sink
// trace themselves. A line that cannot take the lock at once is dropped too.
#pragma once

#include <memory>
#include <vector>

#include "core/DebugLock.h"
#include "core/UniString.h"

enum enumDebugLevel : int {
  dlNone = 0,
  dlError = 1,
  dlWarning = 2,
  dlResult = 3,
  dlInfo = 4,
  dlFull = 5,
};

// The log may be written (set by InitDebug, cleared by ShutdownDebug).
extern bool g_bolDebugInitialized;
// The log's lock; null until InitDebug, or when it could not be made.
extern std::unique_ptr<XDebugLock> g_udtDebugLock;
// A line is being written at this moment; the crash log shares this flag.
extern bool g_bolDebugOutputBusy;
// Lines of a higher level number than this are dropped (0 None .. 5 Full).
extern int g_intDebugLevel;
// Time stamps carry fractions of a second.
extern bool g_bolDebugIncludeMSecs;
// Full path of the log file last written (kept by the file sink).
extern UniString g_ustrDebugLogFileName;
// Depth of the trace objects alive at this moment.
extern int g_intDebugIndent;

// Where finished lines go. WriteDebugLine runs with the lock and the busy flag
// held; it writes one line (without line end) and reports nothing. Exceptions
// it throws are swallowed.
class XDebugLogSink {
 public:
  virtual ~XDebugLogSink() = default;
  virtual void WriteDebugLine(const UniString& line) = 0;
};

// Installs the sink that receives every line (null: lines go nowhere) and
// answers the one installed before. The sink is not owned.
XDebugLogSink* SetDebugLogSink(XDebugLogSink* sink) noexcept;
XDebugLogSink* GetDebugLogSink() noexcept;

// Starts the log once: creates the lock and writes three header lines at
// level Error. Later calls do nothing until ShutdownDebug.
void InitDebug();
// The log's step of the common shutdown: the log is no longer initialised and
// its lock is deleted. InitDebug starts it again.
void ShutdownDebug() noexcept;

// Writes one line at a level when the log is initialised, not busy, its lock
// free and the debug level admits the level. The bool is not used.
void DebugOutput(enumDebugLevel level, const UniString& text, bool unused = false) noexcept;

// Whether a line of this level would pass the level filter and the busy flag
// at this moment; lets callers skip building texts that would be dropped.
bool DebugLevelWanted(int level) noexcept;

// The same for a UTF-8 literal, which is only decoded when the line is wanted.
inline void DebugOutput(enumDebugLevel level, const char* text, bool unused = false) noexcept {
  if (!DebugLevelWanted(level)) return;
  try {
    DebugOutput(level, UniString(text), unused);
  } catch (...) {
    // The line is lost, as every failing line is.
  }
}

// The tag of a level ("Err : " for Error); empty for a level outside 0..5.
UniString DebugLevelTag(int level);

// Putting the debug log right after a fault. A structured exception caught by
// a crash guard ends the thread's work without running its destructors; when
// it struck while this thread was writing a line, the busy flag would stay
// set and the lock held, and every later line (and crash record) would be
// lost. A guard takes a mark before its work and recovers after a fault.
struct stcDebugLogMark {
  int indent;
};
stcDebugLogMark MarkDebugLog() noexcept;
// Abandons a line or crash record this thread was writing (clears the busy
// flag, leaves the lock this thread holds, calls the fault hook) and puts the
// indent back to the mark's. A line being written by another thread is left
// alone.
void RecoverDebugLogAfterFault(const stcDebugLogMark& mark) noexcept;
// What the writer of the log files (files/LogFiles.h) puts right for this
// thread when a fault cut one of its writes off; null: nothing.
using DebugLogFaultHook = void (*)() noexcept;
void SetDebugLogFaultHook(DebugLogFaultHook hook) noexcept;

// Sets the busy flag for its lifetime when it was clear (Acquired() tells);
// leaves it alone otherwise. Used by the log itself and by the crash log.
class XDebugBusyGuard {
 public:
  XDebugBusyGuard() noexcept;
  ~XDebugBusyGuard();
  bool Acquired() const noexcept { return m_bolAcquired; }
  XDebugBusyGuard(const XDebugBusyGuard&) = delete;
  XDebugBusyGuard& operator=(const XDebugBusyGuard&) = delete;

 private:
  bool m_bolAcquired;
};

// A sink that keeps the lines in memory; installs itself for its lifetime and
// puts the previous sink back afterwards. Tests read what was logged with it.
class XDebugCaptureSink : public XDebugLogSink {
 public:
  XDebugCaptureSink() noexcept : m_udtPrevious(SetDebugLogSink(this)) {}
  ~XDebugCaptureSink() override { SetDebugLogSink(m_udtPrevious); }
  void WriteDebugLine(const UniString& line) override;
  const std::vector<UniString>& Lines() const noexcept { return m_vecLines; }
  void Clear() noexcept { m_vecLines.clear(); }

 private:
  XDebugLogSink* m_udtPrevious;
  std::vector<UniString> m_vecLines;
};

// Trace object: an operation creates one on entry with its own name and a
// level. Construction logs "==>> " + name, destruction "<<== " + name, and
// Output logs name + ": " + text, each indented by one blank per trace object
// alive (at most 50 blanks).
class clsFuncDebug {
 public:
  clsFuncDebug(UniString name, enumDebugLevel level);
  ~clsFuncDebug();
  // Logs at the lower of the given level and the object's own.
  void Output(enumDebugLevel level, const UniString& text);

  clsFuncDebug(const clsFuncDebug&) = delete;
  clsFuncDebug& operator=(const clsFuncDebug&) = delete;

 private:
  UniString m_ustrName;
  enumDebugLevel m_intLevel;
};

// The indent for the current tracing depth: min(g_intDebugIndent, 50) blanks.
UniString DebugIndent();
