/*
 * Gives the plain function pointers stored in a call record a way back into the emulated host. Two
 * process-wide std::function slots hold the current handlers: the environment provider and the
 * script starter. The exported entry points check their pointers, forward to
 * AttachCurrentEnvironment or StartScript, and turn any exception into an error code. Each of
 * those reads its slot and answers kErrFileMissing when no handler is set.
 */
#include "host/HostCallbacks.h"

#include <utility>

namespace zqvhost {

namespace {

// A function-local static, so the slot exists before first use whatever the order of static
// initialization.
clsHostCallbacks::EnvironmentProvider& Provider() {
  static clsHostCallbacks::EnvironmentProvider provider;
  return provider;
}

clsHostCallbacks::ScriptStarter& Starter() {
  static clsHostCallbacks::ScriptStarter starter;
  return starter;
}

// The entry points the plug-in calls; no exception may unwind into it.
fmx::errcode CurrentEnvEntryPoint(fmx::ExprEnv* environment) {
  // The record's call-back may pass null; that is answered without touching the handler.
  if (!environment) return fmx::kErrCommandInvalid;
  try {
    return clsHostCallbacks::AttachCurrentEnvironment(*environment);
  } catch (...) {
    // Any exception, whatever its kind, becomes one error code, so nothing unwinds across the
    // plug-in boundary.
    return fmx::kErrCommandUnavailable;
  }
}

fmx::errcode StartScriptEntryPoint(const fmx::Text* fileName, const fmx::Text* scriptName,
                                   fmx::uint8 control, const fmx::Data* parameter) {
  if (!fileName || !scriptName) return fmx::kErrCommandInvalid;
  try {
    return clsHostCallbacks::StartScript(*fileName, *scriptName, control, parameter);
  } catch (...) {
    return fmx::kErrCommandUnavailable;
  }
}

}  // namespace

void clsHostCallbacks::SetEnvironmentProvider(EnvironmentProvider provider) {
  // Passing nullptr empties the slot, after which calls answer kErrFileMissing.
  Provider() = std::move(provider);
}

void clsHostCallbacks::SetScriptStarter(ScriptStarter starter) { Starter() = std::move(starter); }

fmx::errcode clsHostCallbacks::AttachCurrentEnvironment(fmx::ExprEnv& environment) {
  // The handler is copied before it is called, so a handler that replaces or clears the slot while
  // running does not destroy itself mid-call.
  EnvironmentProvider provider = Provider();
  return provider ? provider(environment) : kErrFileMissing;
}

fmx::errcode clsHostCallbacks::StartScript(const fmx::Text& fileName, const fmx::Text& scriptName,
                                           fmx::uint8 control, const fmx::Data* parameter) {
  ScriptStarter starter = Starter();
  // Same copy-then-call rule as the environment provider.
  return starter ? starter(fileName, scriptName, control, parameter) : kErrFileMissing;
}

fmx::CurrentEnvCallback clsHostCallbacks::CurrentEnvEntry() { return &CurrentEnvEntryPoint; }

fmx::StartScriptCallback clsHostCallbacks::StartScriptEntry() { return &StartScriptEntryPoint; }

}  // namespace zqvhost
