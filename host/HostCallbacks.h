// The two call-backs every call record carries: attach a calculation
// environment to the host's current state, and start a host script. Both
// are plain function pointers in the record, so they reach the host through
// process-wide handlers (one emulated host per process). The host's engines
// set the handlers; without one, both answer 100 (no file is open).
#pragma once

#include <functional>

#include "sdk/FMXCallRecord.h"
#include "sdk/FMXData.h"
#include "sdk/FMXExprEnv.h"

namespace zqvhost {

constexpr fmx::errcode kErrFileMissing = 100;

class clsHostCallbacks {
 public:
  typedef std::function<fmx::errcode(fmx::ExprEnv& environment)> EnvironmentProvider;
  typedef std::function<fmx::errcode(const fmx::Text& fileName, const fmx::Text& scriptName,
                                     fmx::uint8 control, const fmx::Data* parameter)>
      ScriptStarter;

  static void SetEnvironmentProvider(EnvironmentProvider provider);
  static void SetScriptStarter(ScriptStarter starter);

  // What the record's current-environment call-back does; the host uses it
  // too when it calls a function outside a calculation (console, tests).
  static fmx::errcode AttachCurrentEnvironment(fmx::ExprEnv& environment);
  static fmx::errcode StartScript(const fmx::Text& fileName, const fmx::Text& scriptName,
                                  fmx::uint8 control, const fmx::Data* parameter);

  // The function pointers to put into a call record.
  static fmx::CurrentEnvCallback CurrentEnvEntry();
  static fmx::StartScriptCallback StartScriptEntry();
};

}  // namespace zqvhost
