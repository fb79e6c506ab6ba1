// Emptying the current file's audit cache into its log tables under the
// progress window: the loop that Init and ShutdownFile share.
//
// The loop calls the cache mover (clsPluginVars::ProcessCache, tables must
// exist) until it answers 0 (or, for the roll-back of a deletion, which
// waits for kept rows to be confirmed, until they are: bolThroughKeptRows
// below). The first answer is the number of entries to
// move; each later one shows how far the drain has come, as a percentage in
// the progress window. While the mover confirms kept rows that entries wait
// behind (CacheKeptRows.h), their count does not fall: the bar then runs
// without a measure (a negative "Progress") until entries move. Between
// steps the window system may process events (the message pump), so that
// the window is drawn and its Cancel button works. The state object's pump counter is held for the whole drain: idle
// time neither saves preferences nor moves entries under it.
//
// Two settings: Init shows the window before the first step and always
// allows Cancel; ShutdownFile moves entries back to back, without window,
// pump or Cancel test, and shows the window only once the state object's
// clock reads more than five seconds past the start, with Cancel as its
// caller allows.
//
// A drain also ends when the mover makes no progress for a while (an entry it
// can neither move nor set aside); the entries left are then reported, as are
// those the mover set aside.
//
// A drain never changes the file's schema. Before its first step the host is
// asked again whether the log tables that entries wait for are there now
// (another client may have made them), so that they move at once when they
// are.
#pragma once

#include <functional>
#include <vector>

#include "audit/structure/PluginVars.h"
#include "sdk/FMXExprEnv.h"

// How a drain runs.
struct stcDrainSettings {
  bool bolWindowAtOnce = false;  // show the window before the first step
  bool bolAllowCancel = true;    // the window's Cancel button is enabled
  // Asked after each step: true ends the drain there (what its caller
  // needs has moved). None: the drain runs until nothing more can move.
  std::function<bool()> fncDone;
  // With fncDone: the caller waits for kept rows to be confirmed
  // (CacheKeptRows.h), which a step confirms for its time whether or not
  // entries wait behind them. A step that answers no entry then does not
  // end the drain: it goes on until fncDone holds, or until the steps make
  // no progress (the rows set aside, or left to another copy).
  bool bolThroughKeptRows = false;
};

// How a drain ended.
struct stcDrainResult {
  // The cache could not be read for the drain (closed, its entries not
  // counted, or the mover's first look failed): why; empty when it was. Then
  // nothing is known of the entries that wait, and none has moved.
  UniString ustrUnread;
  bool bolCancelled = false;  // Cancel was pressed
  long intRemaining = 0;      // the file's entries left in the cache (not moved, set aside)
  // Of those, the entries set aside after failing to move: rows that wait,
  // and kept rows whose records could not be added again (a kept row counts
  // nowhere else), until they are added.
  long intSetAside = 0;
  // Entries that wait because a log table of the file is missing, or lacks
  // a custom field they name: the drain never makes one; idle time does,
  // unless the host refused it. What each table lacks, and why.
  long intWaitingForAuditLog = 0;
  long intWaitingForAccessLog = 0;
  stcOwnTableLack udtAuditLogLack, udtAccessLogLack;
  // Entries that wait for another copy of the host with the file open; and
  // whether that copy may have ended (no lock tells that it lives, as on a
  // volume without locks: its entries move ten minutes after its end).
  long intWaitingForAnotherRun = 0;
  bool bolWaitMayHaveEnded = false;
  // Base tables whose entries wait while their choice names a custom log
  // field that the host refused, with how many wait
  // (clsPluginVars::DescribeRefusedCustomFields tells them).
  std::vector<stcRefusedFieldWait> vecRefusedWaits;
};

// The lines that tell how many entries a drain left waiting and what makes
// them move: for each log table that is missing or lacks fields (and the
// host's reason, where it refused the table or its own fields, or where a
// custom field could not be added for another reason than its name), and
// for another copy of the host; empty when none wait. (Entries that wait for
// a custom log field whose name the host refused are told apart, with what
// to do.)
UniString DescribeDrainWaiting(const stcDrainResult& drained);

// Seconds after which ShutdownFile's drain shows the window: it shows once
// the clock reads more than this past the start.
constexpr unsigned long kDrainWindowDelaySeconds = 5;
// Calls in a row without progress after which a drain gives up.
constexpr int kDrainCallsWithoutProgress = 10;

// The progress window's status text while the cache is emptied.
extern const char* const kDrainStatusText;

// Shows the progress window at the position kept in the preferences
// "LastStatusLeft" and "LastStatusTop" (0, or no value, centres it in that
// direction) and enables its Cancel button, or disables it and forgets an
// earlier Cancel. Nothing when the window cannot be shown.
void OpenProgressWindow(bool allowCancel);

// When the progress window is open: disables its Cancel button (the cancelled
// state stays), keeps its position in the preferences, saves them and hides
// the window.
void CloseProgressWindow();

// Closes the progress window when the scope ends, however it ends. A failure
// while closing (no memory to keep the position) is dropped: the window is
// hidden all the same and the host gets its call back.
class XProgressWindowCloser {
 public:
  XProgressWindowCloser() = default;
  ~XProgressWindowCloser();
  XProgressWindowCloser(const XProgressWindowCloser&) = delete;
  XProgressWindowCloser& operator=(const XProgressWindowCloser&) = delete;
};

// Empties the environment's file's cache, which the caller has opened. The
// first step always runs; Cancel is tested before every later one while the
// window counts as shown. The window is left open for the caller to close
// (CloseProgressWindow).
stcDrainResult DrainCache(clsPluginVars& vars, const fmx::ExprEnv& environment, const stcDrainSettings& settings);
