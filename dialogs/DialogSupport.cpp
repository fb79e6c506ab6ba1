/*
 * Bodies of the shared dialog helpers: the environment is attached through the host's current call
 * record, and a layout lookup answers null unless the search reports a find.
 */
#include "dialogs/DialogSupport.h"

#include "core/HostCall.h"
#include "dynwin/MessageDialog.h"
#include "sdk/FMXCallRecord.h"

fmx::errcode AttachCurrentEnvironment(fmx::ExprEnv& environment) noexcept {
  if (!gFMX_ExternCallPtr || !gFMX_ExternCallPtr->currentEnv) return fmx::kErrNotImplemented;
  try {
    return gFMX_ExternCallPtr->currentEnv(&environment);
  } catch (...) {
    return fmx::kErrNotImplemented;
  }
}

clsDWLayoutObject* WindowObject(clsDynamicWindow& window, long id) {
  bool found = false;
  clsDWLayoutObject* object = window.GetLayout().FindControlWithID(id, found);
  return found ? object : nullptr;
}

void ShowDialogError(const UniString& message) { SimpleMessageDialog(message, 400, MsgDlg_OK); }
