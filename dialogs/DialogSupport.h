// What the plug-in's dialogs share: the guard around their event handlers,
// the attachment of a calculation environment to the host's current state,
// and small readers of a window's layout.
#pragma once

#include <exception>

#include "core/DebugLog.h"
#include "core/UniString.h"
#include "dynwin/DWLayoutObject.h"
#include "dynwin/DynamicWindow.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXTypes.h"

// Runs one event handler of a dialog. The handlers are called from the
// window system's own callbacks, which no exception may cross: whatever one
// throws is logged at level Error under the handler's name and ends the
// handler; the dialog stays as it was left.
template <typename Handler>
void RunDialogHandler(const char* name, Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    DebugOutput(dlError, UniString(name) + UniString(": unexpected error: ") + UniString(e.what()));
  } catch (...) {
    DebugOutput(dlError, UniString(name) + UniString(": unexpected error."));
  }
}

// Attaches the environment to the host's current state through the call
// record of the host call in progress. Answers the host's code: 0 when
// attached; 1223 (not implemented) when there is no call record or it has no
// such call-back; the code of a call-back that throws is 1223 too.
fmx::errcode AttachCurrentEnvironment(fmx::ExprEnv& environment) noexcept;

// The object of that id in the window's own layout copy; null when there is
// none.
clsDWLayoutObject* WindowObject(clsDynamicWindow& window, long id);

// Shows an error of a dialog's button: the message alone with an OK button,
// at most 400 pixels wide.
void ShowDialogError(const UniString& message);
