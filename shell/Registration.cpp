/*
 * Lists the product's external functions with their help texts and registers them with the host,
 * after whichever file functions were chosen. Each row goes in under the plug-in id, with a
 * prefixed name and prototype and with ServeFunction as its callback. So every call first runs
 * BeginPluginCall, then finds its row's own callback by id. A test build's table, stored
 * beforehand by SetTestFunctions, is registered after the product's rows with its own callbacks
 * and is unregistered with them. Registration stops at the first code the host refuses;
 * unregistration ignores the host's answers, so it can follow a partial registration.
 */
#include "shell/Registration.h"

#include <string>

#include "audit/functions/AuditFunctions.h"
#include "core/DebugLog.h"
#include "filefuncs/FileFuncModule.h"
#include "sdk/FMXExprEnv.h"
#include "shell/Callbacks.h"
#include "shell/Lifecycle.h"
#include "shell/ShellPlatform.h"
#include "callframe/FaultGuard.h"
#include "callframe/FunctionResult.h"
#include "prefs/Prefs.h"

namespace {

// The same flags go with every registration, the test build's rows included.
constexpr fmx::uint32 kFunctionFlags = 0xFF01;
// Put before both the name and the prototype, so the row "AccessLog" is registered as
// "ZQVAudit_AccessLog".
const char kNamePrefix[] = "ZQVAudit_";

const char* const kAccessLogHelp[] = {
    "/*",
    "Action = The User-Defined Action to Log to the Access Log. [Examples: \"User Login\" or \"Record Viewed\".]",
    "Notes = Any User-Defined Notes to add to the Access Log for this Action. [Example: A \"Failed Login\" Action "
    "could have a Note explaining why the login failed.]",
    "*/",
    nullptr};
const char* const kListSiblingIDsHelp[] = {
    "/*TableNameOrID = The Table [Occurrence] Name or ID that you want the Sibling IDs of.*/", nullptr};
const char* const kRollBackHelp[] = {
    "/*AuditID = The value of the ID field from the ZQV Audit Log table for the data you want to Roll Back.*/",
    nullptr};
const char* const kShutdownFileHelp[] = {
    "/*AllowCancel = If False and there is enough data in the Audit Trail Cache to bring up a progress dialog, "
    "this disables the Cancel button. [Default is True.]*/",
    nullptr};
const char* const kSuspendFileHelp[] = {
    "/*",
    "TrueOrFalse = Specify True to Disable Auditing or False to Enable Auditing.",
    "Function = Indicates which function to Suspend. Specify \"Record\", \"AccessLog\", or \"Both\". [Default is "
    "\"Record\".]",
    "Note: This function only Suspends Auditing for the Current File.",
    "*/",
    nullptr};
const char* const kConfigureHelp[] = {
    "/*",
    "Calling this function with no parameters will show the Configuration Dialog.",
    "Option = Specify the name of a Tab in the Configuration Dialog to show it opened to that Tab.",
    "         Specify \"Get\" with the PrefName parameter to get a preference value. [If not found, and PrefValue "
    "is defined, PrefValue will be returned.]",
    "         Specify \"Set\" with the PrefName and PrefValue parameters to set a preference value.",
    "PrefName = The Name of the Preference to Get or Set.",
    "PrefValue = The Value of the Preference to Set.",
    "*/",
    nullptr};

// Registration follows this order, not the ids' order. ServeFunction takes the first row whose id
// matches, so ids must be unique. The rows that share PluginFunctionCallback receive the row's id
// as the callback's first argument. A maxArgs of -1 allows any number of arguments from minArgs
// up.
const stcPluginFunction kFunctions[] = {
    {5, "AccessLog", "AccessLog( Action {; Notes } )", 0, -1, AccessLogCallback, kAccessLogHelp},
    {7, "Init", "Init", 0, 0, PluginFunctionCallback, nullptr},
    {25, "ListSiblingIDs", "ListSiblingIDs( TableNameOrID )", 1, 1, PluginFunctionCallback, kListSiblingIDsHelp},
    {40, "Record", "Record( ZQV Audit Timestamp ; ZQV Audit Trigger )", 1, -1, RecordCallback, nullptr},
    {41, "RecordDelete", "RecordDelete", 0, 0, RecordDeleteCallback, nullptr},
    {46, "RollBack", "RollBack( AuditID )", 1, 1, PluginFunctionCallback, kRollBackHelp},
    {50, "SetupFile", "SetupFile", 0, 0, PluginFunctionCallback, nullptr},
    {42, "ShutdownFile", "ShutdownFile{( AllowCancel )}", 0, -1, PluginFunctionCallback, kShutdownFileHelp},
    {43, "StartupFile", "StartupFile", 0, 0, PluginFunctionCallback, nullptr},
    {45, "SuspendFile", "SuspendFile( TrueOrFalse {; Function } )", 0, -1, PluginFunctionCallback, kSuspendFileHelp},
    {1000, "Version", "Version", 0, -1, VersionCallback, nullptr},
    {1003, "VersionAutoUpdate", "VersionAutoUpdate", 0, -1, VersionCallback, nullptr},
    {1002, "Configure", "Configure{( Option {; PrefName {; PrefValue }} )}", 0, -1, ConfigureCallback,
     kConfigureHelp},
};

}  // namespace

// The count is written only when a pointer is given; the table is answered either way.
const stcPluginFunction* PluginFunctions(std::size_t* count) {
  if (count) *count = sizeof kFunctions / sizeof kFunctions[0];
  return kFunctions;
}

namespace {

// Null with a count of 0 unless a test build set a table; the count drives both test loops below.
const stcPluginFunction* g_udtTestFunctions = nullptr;
std::size_t g_intTestFunctionCount = 0;

}  // namespace

// Only the pointer is kept, so the table must live until unregistration. A null table forces the
// count to 0, so the loops never index it.
void SetTestFunctions(const stcPluginFunction* functions, std::size_t count) {
  g_udtTestFunctions = functions;
  g_intTestFunctionCount = functions ? count : 0;
}

fmx::QuadChar PluginID() { return fmx::QuadChar('Z', 'Q', 'V', 'a'); }

namespace {

// The callback the host is given for each of the product's functions: the
// call begins as every call of the plug-in does (BeginPluginCall), then the
// function's own callback serves it. (The test build's own functions are
// registered with their callbacks alone: they look at the plug-in's state
// without changing it.)
fmx::errcode ServeFunction(fmx::int16 functionId, const fmx::ExprEnv& environment, const fmx::DataVect& arguments,
                           fmx::Data& result) {
  // Inside the crash guard, as a callback's own work: a fault there leaves
  // its record, and the function is served all the same.
  try {
    static const std::string kLabel = "BeginPluginCall";
    RunFaultGuarded([] { BeginPluginCall(); }, kLabel);
  } catch (...) {
    // No room for the label: the call goes on without the removal, which
    // the next call tries again.
  }
  // Only the product's rows are searched, since test rows are registered with their own callbacks.
  // An unknown id answers 0 and leaves the result untouched.
  for (const stcPluginFunction& function : kFunctions)
    if (function.id == functionId) return function.callback(functionId, environment, arguments, result);
  return 0;
}

}  // namespace

UniString RegisteredName(const stcPluginFunction& function) {
  return UniString(kNamePrefix) + UniString(function.name);
}

UniString RegisteredPrototype(const stcPluginFunction& function, bool addHelp) {
  UniString prototype = UniString(kNamePrefix) + UniString(function.prototype);
  if (addHelp && function.help) {
    const UniString lineEnd(HelpLineEnd());
    for (const char* const* line = function.help; *line; ++line) prototype = prototype + lineEnd + UniString(*line);
  }
  return prototype;
}

fmx::errcode Internal_RegisterFunctions() {
  clsFuncDebug trace(UniString("Internal Register Functions"), dlFull);
  // Help is added when the preference is missing.
  const bool addHelp = g_udtPrefs.GetBooleanPref(UniString("AddHelp"), true);
  if (addHelp) trace.Output(dlFull, UniString("Adding Help to Functions"));

  trace.Output(dlInfo, UniString("Adding File Functions"));
  // This product offers no file function; a build that chose its own keeps it.
  if (!FileFuncMaskChosen()) ChooseFileFuncs(0);
  const fmx::errcode fileFunctions = RegisterFileFuncs(addHelp, true);
  trace.Output(dlInfo, UniString("Adding Plug-in Functions"));
  // A refused file function stops registration before any of the thirteen is tried.
  if (fileFunctions != 0) return fileFunctions;

  const fmx::QuadChar pluginId = PluginID();
  for (const stcPluginFunction& function : kFunctions) {
    trace.Output(dlInfo, UniString("Adding ") + UniString(function.name) + UniString(" Function"));
    // ServeFunction, not the row's callback, is handed to the host, so BeginPluginCall runs before
    // each of these functions.
    const fmx::errcode code = fmx::ExprEnv::RegisterExternalFunction(
        pluginId, function.id, HostTextOf(RegisteredName(function)),
        HostTextOf(RegisteredPrototype(function, addHelp)), function.minArgs, function.maxArgs, kFunctionFlags,
        ServeFunction);
    // Rows registered before this one stay registered; Internal_UnregisterFunctions removes them
    // again.
    if (code != 0) return code;
  }
  for (std::size_t i = 0; i < g_intTestFunctionCount; ++i) {
    const stcPluginFunction& function = g_udtTestFunctions[i];
    // Test rows go in unprefixed, without help and with their own callbacks, so BeginPluginCall
    // does not run for them.
    const fmx::errcode code = fmx::ExprEnv::RegisterExternalFunction(
        pluginId, function.id, HostTextOf(UniString(function.name)), HostTextOf(UniString(function.prototype)),
        function.minArgs, function.maxArgs, kFunctionFlags, function.callback);
    if (code != 0) return code;
  }
  return 0;
}

void Internal_UnregisterFunctions() {
  clsFuncDebug trace(UniString("Internal Unregister Functions"), dlFull);
  trace.Output(dlInfo, UniString("Removing File Functions"));
  UnregisterFileFuncs();
  trace.Output(dlInfo, UniString("Removing Plug-in Functions"));
  const fmx::QuadChar pluginId = PluginID();
  // Every id is unregistered whether or not its registration went in, and the answers are ignored.
  for (const stcPluginFunction& function : kFunctions) fmx::ExprEnv::UnRegisterExternalFunction(pluginId, function.id);
  for (std::size_t i = 0; i < g_intTestFunctionCount; ++i) {
    fmx::ExprEnv::UnRegisterExternalFunction(pluginId, g_udtTestFunctions[i].id);
  }
}
