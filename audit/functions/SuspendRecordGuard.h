// A scope guard for a file's "SuspendRecord" flag.
//
// While an audit function writes records of the user's file itself (a
// roll-back re-creating a deleted record, the first audit of a file), the
// host runs the trigger calculations of the records it writes, and these
// call Record. With "SuspendRecord" at 2 Record answers the trigger text
// unchanged and captures nothing. The guard sets that value and puts back
// the one it found when the scope ends, whichever way it ends.
//
// It keeps no pointer into the per-file tree: a call made while it is held
// may rebuild the file's branch (a forced load of the model) or drop it (a
// deferred schema change). At the end the branch is looked up again by the
// file's name; a dropped branch is loaded again first, since the flag it had
// waits for the next load of the model and would come back held.
//
// clsOwnWrite marks one such write for as long as it lasts: the record's
// trigger calculation, should it refuse its arguments (wired wrongly),
// answers the text the write puts into the trigger field rather than its
// error, and the refusal is kept for the writer to tell (CaptureNotes.h).
#pragma once

#include <cstdint>

#include "audit/structure/PluginVars.h"
#include "core/UniString.h"
#include "sdk/FMXExprEnv.h"

class clsSuspendRecordGuard {
 public:
  // Holds the flag of the file's branch at `held`. Without a branch nothing
  // is held and nothing is put back.
  clsSuspendRecordGuard(clsPluginVars& vars, const fmx::ExprEnv& environment, const UniString& fileName,
                        long held);
  ~clsSuspendRecordGuard();
  clsSuspendRecordGuard(const clsSuspendRecordGuard&) = delete;
  clsSuspendRecordGuard& operator=(const clsSuspendRecordGuard&) = delete;

  bool Held() const { return m_bolHeld; }
  // The value found when the guard was made (0 when the branch had none).
  long Saved() const { return m_intSaved; }

 private:
  clsPluginVars& m_udtVars;
  const fmx::ExprEnv& m_udtEnvironment;
  UniString m_ustrFileName;
  long m_intSaved = 0;
  bool m_bolHeld = false;
};

class clsOwnWrite {
 public:
  // The write of the record (0: a record being made) of the file, putting
  // `triggerText` into its trigger field.
  clsOwnWrite(clsPluginVars& vars, const UniString& fileName, std::int64_t recordID, const UniString& triggerText);
  ~clsOwnWrite();
  clsOwnWrite(const clsOwnWrite&) = delete;
  clsOwnWrite& operator=(const clsOwnWrite&) = delete;

  // The write is over: the error of a trigger calculation that refused its
  // arguments during it, empty when none did.
  UniString End();

 private:
  XCaptureNotes& m_udtNotes;
  bool m_bolEnded = false;
};
