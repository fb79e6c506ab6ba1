// The drain loop shared by Init and ShutdownFile.
#include "audit/functions/CacheDrain.h"

#include "core/DebugLog.h"
#include "dynwin/StatusWindow.h"
#include "hostdata/Calculations.h"
#include "files/OSServices.h"
#include "prefs/Prefs.h"

const char* const kDrainStatusText = "Processing Audit Cache; Please Wait...";

namespace {

const char kCacheNotOpen[] = "Could not open cache db.";
const char kLastLeft[] = "LastStatusLeft";
const char kLastTop[] = "LastStatusTop";
// What the window system gets between two steps.
const double kPumpSeconds = 0.001;

void ShowStatusText() {
  clsMultiVar status;
  status.AddStringVar(UniString("Text"), UniString(kDrainStatusText), true);
  g_udtPluginStatus.UpdateStatus(&status);
}

// The share of the first count that has moved, 0 to 100. A count above the
// first (entries captured while the window system ran) shows 0.
int Percentage(long total, long count) {
  if (total <= 0 || count >= total) return 0;
  const double share = (static_cast<double>(total) - static_cast<double>(count < 0 ? 0 : count)) * 100.0 /
                       static_cast<double>(total);
  return share >= 100.0 ? 100 : static_cast<int>(share);
}

// What the bar shows of work that cannot be measured: a negative
// "Progress".
const int kUnmeasured = -1;

// Whether the drain is reading kept rows that entries wait behind, after a
// mover call and what the drain knew before it. The count of entries that
// wait does not fall until every kept row of their kind has been read, so
// the share moved cannot show that work: a call that confirmed kept rows
// and moved no entry starts it, a call that moved entries ends it, and a
// call that did neither leaves it as it was.
bool ReadsKeptRows(bool before, const stcCacheMoveReport& call) {
  if (call.bolMoved) return false;
  return call.bolConfirmed || before;
}

// Whole seconds from one reading of the clock to a later one; a clock set
// back reads as no time.
unsigned long Elapsed(unsigned long start, unsigned long now) { return now > start ? now - start : 0; }

}  // namespace

void OpenProgressWindow(bool allowCancel) {
  g_udtPluginStatus.Show();
  long left = g_udtPrefs.GetIntegerPref(UniString(kLastLeft), 0);
  long top = g_udtPrefs.GetIntegerPref(UniString(kLastTop), 0);
  g_udtPluginStatus.Move(left == 0 ? -1 : static_cast<int>(left), top == 0 ? -1 : static_cast<int>(top));
  if (allowCancel) {
    g_udtPluginStatus.EnableCancelButton();
  } else {
    g_udtPluginStatus.DisableCancelButton(true);
  }
}

void CloseProgressWindow() {
  if (!g_udtPluginStatus.IsOpen()) return;
  g_udtPluginStatus.DisableCancelButton(false);
  int left = 0;
  int top = 0;
  g_udtPluginStatus.GetCoords(&left, &top);
  g_udtPrefs.SetIntegerPref(UniString(kLastLeft), left);
  g_udtPrefs.SetIntegerPref(UniString(kLastTop), top);
  g_udtPrefs.SavePrefs();
  g_udtPluginStatus.Hide();
}

XProgressWindowCloser::~XProgressWindowCloser() {
  try {
    CloseProgressWindow();
  } catch (...) {
    try {
      g_udtPluginStatus.Hide();
    } catch (...) {
      // Nothing more can be done here.
    }
  }
}

stcDrainResult DrainCache(clsPluginVars& vars, const fmx::ExprEnv& environment, const stcDrainSettings& settings) {
  clsFuncDebug trace(UniString("DrainCache"), dlFull);
  clsPumpGuard pumping(&vars);
  stcDrainResult result;

  bool shown = false;
  if (settings.bolWindowAtOnce) {
    // Init shows the window before its tables; it stays as Init left it.
    if (!g_udtPluginStatus.IsOpen()) OpenProgressWindow(settings.bolAllowCancel);
    ShowStatusText();
    shown = true;
  }

  // The host is asked again about the log tables that entries wait for.
  UniString fileName;
  if (DoEvaluate(environment, UniString("Get(FileName)"), &fileName, true).IsEmpty())
    vars.LookAtOwnTablesAgain(fileName, false);

  // A closed cache answers 0 entries, as an empty one does: it is told
  // apart, and so is a first step that could not count or read the entries.
  if (!vars.m_udtCacheDB) {
    result.ustrUnread = UniString(kCacheNotOpen);
    return result;
  }
  const unsigned long start = vars.Now().GetAsSeconds();
  stcCacheMoveReport report;
  const long total = vars.ProcessCache(environment, true, &report);
  trace.Output(dlFull, UniString("Cache entries to move: ") + UniString(total));
  if (total == 0 && report.ustrError.IsNotEmpty()) {
    result.ustrUnread = report.ustrError;
    return result;
  }
  long count = total;
  int lastPercent = 0;
  bool readsKept = ReadsKeptRows(false, report);
  int withoutProgress = 0;
  while (count != 0 || settings.bolThroughKeptRows) {
    if (settings.fncDone && settings.fncDone()) break;
    if (!shown && Elapsed(start, vars.Now().GetAsSeconds()) > kDrainWindowDelaySeconds) {
      OpenProgressWindow(settings.bolAllowCancel);
      ShowStatusText();
      shown = true;
    }
    if (shown) {
      if (g_udtPluginStatus.HasBeenCancelled()) {
        trace.Output(dlInfo, UniString("Cancelled with ") + UniString(count) + UniString(" entries left."));
        result.bolCancelled = true;
        break;
      }
      // While kept rows are read the bar runs without a measure (rather
      // than stand at 0 % to the end); then it shows the share moved.
      const int percent = readsKept ? kUnmeasured : Percentage(total, count);
      if (percent != lastPercent) {
        lastPercent = percent;
        clsMultiVar progress;
        progress.AddIntegerVar(UniString("Progress"), percent, true);
        g_udtPluginStatus.UpdateStatus(&progress);
      }
      OSX_ProcessMessages(nullptr, kPumpSeconds);
    }
    const long previousCount = count;
    const long previousAside = report.intSetAside;
    count = vars.ProcessCache(environment, true, &report);
    trace.Output(dlFull, UniString("Cache entries left: ") + UniString(count));
    readsKept = ReadsKeptRows(readsKept, report);
    // Kept rows confirmed bring the entries that wait behind them nearer.
    const bool progressed = report.bolMoved || report.bolConfirmed || count < previousCount ||
                            report.intSetAside > previousAside;
    withoutProgress = progressed ? 0 : withoutProgress + 1;
    if (withoutProgress >= kDrainCallsWithoutProgress) {
      trace.Output(dlError, UniString("The cache mover made no progress in ") +
                                UniString(long(kDrainCallsWithoutProgress)) +
                                UniString(" calls; the drain stops: ") + report.ustrError);
      break;
    }
  }
  // The cache closed under the drain (made anew after damage): what is left
  // in it is not known.
  if (!vars.m_udtCacheDB) result.ustrUnread = UniString(kCacheNotOpen);
  // The last answer counted the entries that call moved.
  long left = count - report.intMoved;
  if (left < 0) left = 0;
  result.intRemaining = left + report.intSetAside;
  result.intSetAside = report.intSetAside;
  result.intWaitingForAuditLog = report.intWaitingForAuditLog;
  result.intWaitingForAccessLog = report.intWaitingForAccessLog;
  result.udtAuditLogLack = report.udtAuditLogLack;
  result.udtAccessLogLack = report.udtAccessLogLack;
  result.intWaitingForAnotherRun = report.intWaitingForAnotherRun;
  result.bolWaitMayHaveEnded = report.bolWaitMayHaveEnded;
  result.vecRefusedWaits = report.vecRefusedWaits;
  return result;
}

namespace {

// "the field "A"", "the fields "A" and "B"", "the fields "A", "B" and "C"".
UniString FieldNames(const UniStringList& fields) {
  UniString names = UniString(fields.Count() == 1 ? "the field " : "the fields ");
  for (unsigned int i = 0; i < fields.Count(); ++i) {
    if (i > 0) names += UniString(i + 1 == fields.Count() ? " and " : ", ");
    names += UniString("\"") + fields.At(i) + UniString("\"");
  }
  return names;
}

// The line for entries that wait for one log table.
UniString WaitingForTable(long count, const char* table, const stcOwnTableLack& lack) {
  const bool one = count == 1;
  const bool fields = !lack.bolTable && lack.ulstFields.IsNotEmpty();
  UniString line = UniString(count) +
                   UniString(one ? " cached entry of this file waits for " : " cached entries of this file wait for ");
  if (fields) {
    line += FieldNames(lack.ulstFields) + UniString(" of its table \"") + UniString(table) + UniString("\"");
  } else {
    line += UniString("its table \"") + UniString(table) + UniString("\"");
  }
  const bool plural = fields && lack.ulstFields.Count() > 1;
  if (lack.ustrRefusal.IsNotEmpty()) {
    UniString refusal = lack.ustrRefusal;
    if (refusal.Right(1) == UniString(".")) refusal = refusal.Left(refusal.Length() - 1);
    line += UniString(fields ? ", which the host refused to add: " : ", which the host refused to make: ") + refusal +
            UniString(plural ? ". The plug-in asks for them again " : ". The plug-in asks for it again ") +
            UniString(one ? "when the file is next opened or initialised; it moves then."
                          : "when the file is next opened or initialised; they move then.");
    return line;
  }
  if (fields && lack.ustrFieldFailure.IsNotEmpty()) {
    // Not a refusal of the name: the host may take it at the next try.
    line += UniString(", which could not be added: ") + lack.ustrFieldFailure +
            UniString("; the plug-in tries again.");
    return line;
  }
  line += UniString(fields ? ", which the plug-in adds at idle time while the file is open; "
                           : ", which the plug-in makes at idle time while the file is open; ") +
          UniString(one ? "it moves then." : "they move then.");
  return line;
}

}  // namespace

UniString DescribeDrainWaiting(const stcDrainResult& drained) {
  const struct {
    long count;
    const char* table;
    const stcOwnTableLack& lack;
  } waiting[] = {{drained.intWaitingForAuditLog, "ZQV Audit Log", drained.udtAuditLogLack},
                 {drained.intWaitingForAccessLog, "ZQV Access Log", drained.udtAccessLogLack}};
  UniString lines;
  for (const auto& wait : waiting) {
    if (wait.count <= 0) continue;
    if (lines.IsNotEmpty()) lines += UniString("\r");
    lines += WaitingForTable(wait.count, wait.table, wait.lack);
  }
  if (drained.intWaitingForAnotherRun > 0 && !drained.bolWaitMayHaveEnded) {
    const bool one = drained.intWaitingForAnotherRun == 1;
    if (lines.IsNotEmpty()) lines += UniString("\r");
    lines += UniString(drained.intWaitingForAnotherRun) +
             UniString(one ? " cached entry of this file waits for another copy of the host that has the file open "
                             "and is moving or writing the entries before it; it moves once that copy has done so, "
                             "has closed the file, or has quit."
                           : " cached entries of this file wait for another copy of the host that has the file open "
                             "and is moving or writing the entries before them; they move once that copy has done "
                             "so, has closed the file, or has quit.");
  } else if (drained.intWaitingForAnotherRun > 0) {
    // No lock shows whether that copy lives (a volume without locks, or a
    // copy that could not make its run file): it was seen lately.
    const bool one = drained.intWaitingForAnotherRun == 1;
    if (lines.IsNotEmpty()) lines += UniString("\r");
    lines += UniString(drained.intWaitingForAnotherRun) +
             UniString(one ? " cached entry of this file waits for another copy of the host, or one that ended less "
                             "than ten minutes ago, which had the file open and was moving or writing the entries "
                             "before it; it moves once that copy has done so, or ten minutes after it ended."
                           : " cached entries of this file wait for another copy of the host, or one that ended less "
                             "than ten minutes ago, which had the file open and was moving or writing the entries "
                             "before them; they move once that copy has done so, or ten minutes after it ended.");
  }
  return lines;
}
