/*
 * Implements the three host callbacks. Each one runs a lambda inside RunCallbackFrame, with a
 * style that names the callback and sets how its answer is traced. The lambda reads the host's
 * arguments through the frame into named parameters, calls a worker and stores the worker's answer
 * in frame.Answer(). PluginFunctionCallback maps the function ID to a name and to that function's
 * argument checks. Configure and Version mark a password argument, and an answer that may hold
 * one, as secret so they stay out of the trace.
 */
#include "shell/Callbacks.h"

#include "audit/functions/AuditFunctions.h"
#include "shell/Configure.h"
#include "callframe/CallbackFrame.h"

namespace {

const stcCallbackStyle kPluginFunctionStyle = {"PluginFunctionCallback", "PluginFunctionCallback", atErrorsAtError,
                                               false};
const stcCallbackStyle kConfigureStyle = {"ConfigureCallback", "ConfigureCallback", atEveryAnswerAtResult, false};
const stcCallbackStyle kVersionStyle = {"VersionCallback", "VersionCallback", atEveryAnswerAtResult, false};

constexpr fmx::int16 kInitID = 7;
constexpr fmx::int16 kListSiblingIDsID = 25;
constexpr fmx::int16 kShutdownFileID = 42;
constexpr fmx::int16 kStartupFileID = 43;
constexpr fmx::int16 kSuspendFileID = 45;
constexpr fmx::int16 kRollBackID = 46;
constexpr fmx::int16 kSetupFileID = 50;
constexpr fmx::int16 kVersionAutoUpdateID = 1003;

// The name of a function PluginFunctionCallback serves; null for any other ID.
const char* ServedFunction(fmx::int16 id) {
  switch (id) {
    case kInitID: return "Init";
    case kListSiblingIDsID: return "ListSiblingIDs";
    case kRollBackID: return "RollBack";
    case kSetupFileID: return "SetupFile";
    case kShutdownFileID: return "ShutdownFile";
    case kStartupFileID: return "StartupFile";
    case kSuspendFileID: return "SuspendFile";
    default: return nullptr;
  }
}

// The value of a named parameter as text; empty when it is not there.
UniString ParameterText(const clsMultiVar& parameters, const char* name) {
  clsMultiVar::const_iterator found;
  return parameters.GetVar(UniString(name), found) ? found->GetValue_AsString() : UniString();
}

// The unknown-function error is set first and cleared only once the ID is known, so an unserved ID
// returns with that error as its answer. The crash label is set before any argument is read, so a
// fault while reading is recorded under the function's name.
void DispatchPluginFunction(fmx::int16 id, const fmx::ExprEnv& environment, clsCallbackFrame& frame) {
  frame.SetError(UniString("ERROR: PluginFunctionCallback: Unknown Plug-in Function."));
  const char* function = ServedFunction(id);
  if (!function) return;
  frame.SetCrashLabel(function);
  frame.Trace(dlInfo, UniString(function));
  frame.SetError(UniString());
  const UniString label(function);
  const fmx::uint32 count = frame.ArgumentCount();
  clsMultiVar* parameters = &frame.Parameters();
  switch (id) {
    case kInitID:
      frame.Answer() = DoInit(environment);
      break;
    case kListSiblingIDsID:
    case kRollBackID: {
      const bool siblings = id == kListSiblingIDsID;
      // Both need one text argument. Without it a count error is set, and the worker runs only
      // when ReadArgument succeeds.
      if (count == 0) {
        frame.SetCountError(label);
      } else if (frame.ReadArgument(0, label, UniString(siblings ? "TableNameOrID" : "AuditID"), petText)) {
        frame.Answer() = siblings ? DoListSiblingIDs(environment, parameters) : DoRollBack(environment, parameters);
      }
      break;
    }
    case kSetupFileID:
      frame.Answer() = DoSetupFile(environment);
      break;
    case kShutdownFileID:
      // AllowCancel is optional. When it is absent or empty the worker runs. When it is present
      // but ReadArgument fails, the worker is skipped.
      if (count >= 1 && !frame.IsEmptyArgument(0) &&
          !frame.ReadArgument(0, label, UniString("AllowCancel"), petBoolean)) {
        break;
      }
      frame.Answer() = DoShutdownFile(environment, parameters);
      break;
    case kStartupFileID:
      frame.Answer() = DoStartupFile(environment);
      break;
    case kSuspendFileID:
      if (count == 0) {
        frame.SetCountError(label);
        break;
      }
      if (!frame.ReadArgument(0, label, UniString("TrueOrFalse"), petBoolean)) break;
      // The second argument is optional in the same way as ShutdownFile's AllowCancel.
      if (count > 1 && !frame.IsEmptyArgument(1) &&
          !frame.ReadArgument(1, label, UniString("Function"), petText)) {
        break;
      }
      frame.Answer() = DoSuspendFile(environment, parameters);
      break;
    default:
      break;
  }
}

}  // namespace

fmx::errcode PluginFunctionCallback(fmx::int16 functionId, const fmx::ExprEnv& environment,
                                    const fmx::DataVect& arguments, fmx::Data& result) {
  return RunCallbackFrame(kPluginFunctionStyle, arguments, result, [&](clsCallbackFrame& frame) {
    DispatchPluginFunction(functionId, environment, frame);
  });
}

fmx::errcode ConfigureCallback(fmx::int16, const fmx::ExprEnv& environment, const fmx::DataVect& arguments,
                               fmx::Data& result) {
  return RunCallbackFrame(kConfigureStyle, arguments, result, [&](clsCallbackFrame& frame) {
    frame.SetCrashLabel("Configure");
    frame.Trace(dlInfo, UniString("Configure"));
    static const char* const kNames[] = {"Option", "PrefName", "PrefValue"};
    // Each of the three positions is optional. A skipped one leaves no named value, and
    // DoConfigure reads that as empty text.
    for (fmx::uint32 i = 0; i < 3; ++i) {
      if (i >= frame.ArgumentCount() || frame.IsEmptyArgument(i)) continue;
      // The value of a password preference never reaches the debug log.
      const bool secret = i == 2 && NamesPasswordPref(ParameterText(frame.Parameters(), "PrefName"));
      // Returning leaves DoConfigure uncalled.
      if (!frame.ReadArgument(i, UniString("Configure"), UniString(kNames[i]), petText, secret)) return;
    }
    bool secretAnswer = false;
    frame.Answer() = DoConfigure(&frame.Parameters(), environment, &secretAnswer);
    if (secretAnswer) frame.HideAnswerInTrace();
  });
}

fmx::errcode VersionCallback(fmx::int16 functionId, const fmx::ExprEnv& environment, const fmx::DataVect& arguments,
                             fmx::Data& result) {
  return RunCallbackFrame(kVersionStyle, arguments, result, [&](clsCallbackFrame& frame) {
    clsMultiVar* parameters = &frame.Parameters();
    bool secretAnswer = false;
    // This form ignores the host's arguments and asks DoVersion for the auto-update text. For
    // example, "1.0003" loses its dot and is wrapped in "0" and "00", giving "01000300".
    if (functionId == kVersionAutoUpdateID) {
      parameters->AddStringVar(UniString("var0"), UniString("Auto Update"), true);
      clsSingleVar answer = DoVersion(parameters, environment);
      UniString text = answer.GetValue_AsString();
      // An error answer passes through unchanged.
      if (text.Left(6) != UniString("ERROR:")) {
        answer.SetStringValue(UniString("0") + text.StrSub(UniString("."), UniString()) + UniString("00"));
      }
      frame.Answer() = answer;
      return;
    }
    for (fmx::uint32 i = 0; i < frame.ArgumentCount(); ++i) {
      // After "Set" or "Get" and a password preference's name, the third
      // argument is that password.
      const bool secret = i == 2 && NamesPasswordPref(ParameterText(*parameters, "var1"));
      // Arguments are named "var0", "var1" and so on, so the Set or Get and the preference name
      // land where DoVersion and DoConfigure look for them.
      frame.ExtractArgument(i, UniString("var") + UniString(long(i)), petText, secret);
    }
    frame.Answer() = DoVersion(parameters, environment, &secretAnswer);
    if (secretAnswer) frame.HideAnswerInTrace();
  });
}
