/*
 * Scope guards that change state shared through the plug-in variables and undo it when the scope
 * ends. The suspension guard saves the file's flag, sets the new value and, on destruction, finds
 * the file's branch again by name before writing the saved value back, reloading the model first
 * when the branch is gone. The own-write guard pushes one entry onto the capture notes on
 * construction and pops once, either through End, which answers the refusal kept on the popped
 * entry, or through the destructor.
 */
#include "audit/functions/SuspendRecordGuard.h"

#include "audit/structure/ModelTree.h"
#include "core/DebugLog.h"

namespace {

const char kSuspendRecord[] = "SuspendRecord";

}  // namespace

clsSuspendRecordGuard::clsSuspendRecordGuard(clsPluginVars& vars, const fmx::ExprEnv& environment,
                                             const UniString& fileName, long held)
    : m_udtVars(vars), m_udtEnvironment(environment), m_ustrFileName(fileName) {
  clsMultiVar* branch = nullptr;
  if (FindArray(m_udtVars.m_udtVars, m_ustrFileName, &branch) != tlFound) return;
  long value = 0;
  // A missing or non-integer flag leaves m_intSaved at 0, so the destructor writes 0 back.
  if (FindInteger(*branch, UniString(kSuspendRecord), &value) == tlFound) m_intSaved = value;
  // Held only when the write reports no error; otherwise the destructor puts nothing back.
  m_bolHeld = branch->SetIntegerVar(UniString(kSuspendRecord), held).IsEmpty();
}

clsSuspendRecordGuard::~clsSuspendRecordGuard() {
  if (!m_bolHeld) return;
  try {
    clsMultiVar* branch = nullptr;
    if (FindArray(m_udtVars.m_udtVars, m_ustrFileName, &branch) != tlFound) {
      const UniString error = m_udtVars.LoadCurrentFile(m_udtEnvironment, m_ustrFileName, false);
      if (error.IsNotEmpty() || FindArray(m_udtVars.m_udtVars, m_ustrFileName, &branch) != tlFound) {
        DebugOutput(dlError, UniString("SuspendRecord could not be restored for ") + m_ustrFileName +
                                 UniString(": ") + error);
        return;
      }
    }
    branch->SetIntegerVar(UniString(kSuspendRecord), m_intSaved);
  } catch (...) {
    // Nothing may leave a destructor; the failure to allocate is all that can throw here.
  }
}

clsOwnWrite::clsOwnWrite(clsPluginVars& vars, const UniString& fileName, std::int64_t recordID,
                         const UniString& triggerText)
    : m_udtNotes(vars.m_udtCaptureNotes) {
  stcOwnWrite write;
  write.strFileKey = UpperKey(fileName);
  write.intRecordID = recordID;
  write.ustrTriggerText = triggerText;
  m_udtNotes.PushOwnWrite(write);
}

clsOwnWrite::~clsOwnWrite() {
  if (m_bolEnded) return;
  try {
    m_udtNotes.PopOwnWrite();
  } catch (...) {
    // Nothing may leave a destructor.
  }
}

UniString clsOwnWrite::End() {
  if (m_bolEnded) return UniString();
  m_bolEnded = true;
  return m_udtNotes.PopOwnWrite().ustrRefusal;
}
