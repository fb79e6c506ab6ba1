#include "shell/Lifecycle.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>

#include "audit/functions/CacheNoticeTelling.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "core/HostCall.h"
#include "core/ProductInfo.h"
#include "core/Startup.h"
#include "files/LogFiles.h"
#include "hostdata/FMPScripts.h"
#include "hostdata/FMWrapperEntryPoints.h"
#include "hostdata/HostSQL.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXText.h"
#include "shell/Configure.h"
#include "shell/Registration.h"
#include "shell/ShellPlatform.h"
#include "callframe/FaultGuard.h"
#include "prefs/Prefs.h"

const char kNameString[] = "ZQV Audit";
// The plug-in id, then the options characters the host reads.
const char kOptionsString[] = "ZQVa1YnYYnn";

namespace {

constexpr fmx::int16 kLowestAPIVersion = 50;
constexpr fmx::int16 kHighestAPIVersion = 255;
constexpr fmx::uint8 kFirstServerProduct = 3;
constexpr fmx::uint8 kHighestIdleLevel = 3;

constexpr fmx::uint32 kNameStringID = 128;
constexpr fmx::uint32 kAppConfigStringID = 129;
constexpr fmx::uint32 kOptionsStringID = 131;

const char kDescription[] = "An Audit Trail Plug-in for FileMaker Pro.";

// The debug log goes to its file unless a sink is in place already (a test's).
void StartDebugLog() {
  if (GetDebugLogSink() == nullptr) InstallDebugLogFile();
  InitDebug();
}

// The host's zero-terminated UTF-16 text; empty for none.
UniString HostVersionText(const fmx::unichar16* text) {
  if (!text) return UniString();
  int length = 0;
  while (text[length] != 0) ++length;
  UniString out;
  out.Assign(text, length);
  return out;
}

}  // namespace

namespace {

// Serves one message of the host; `label` names it for the crash record of a
// fault while it is served (assigning a shorter text than the room reserved
// never allocates).
void ServeCall(fmx::ExternCallRecord* record, std::string& label) {
  // On a platform with resource files the plug-in's own would be made
  // current here and the previous one restored at the end; this one has
  // none, so only the record is kept.
  gFMX_ExternCallPtr = record;
  g_shtResourceID = record->resourceID;
  BeginPluginCall();
  switch (record->whichCall) {
    case fmx::kFMXT_Init: {
      label = "kFMXT_Init";
      StartDebugLog();
      const int answer = PluginInit(record->extnVersion, record->parm1,
                                    reinterpret_cast<const fmx::unichar16*>(record->parm2));
      record->result = answer;
      if (answer != fmx::kInitLoaded) PluginShutdown();
      break;
    }
    case fmx::kFMXT_Idle:
      label = "kFMXT_Idle";
      PluginIdle(record->parm1);
      break;
    case fmx::kFMXT_Shutdown:
      label = "kFMXT_Shutdown";
      PluginShutdown();
      break;
    case fmx::kFMXT_DoAppPreferences:
      label = "kFMXT_DoAppPreferences";
      PluginAppPrefs();
      break;
    case fmx::kFMXT_GetString:
      label = "kFMXT_GetString";
      StartDebugLog();
      PluginGetString(record->extnVersion, record->parm1, record->parm2, record->parm3,
                      reinterpret_cast<fmx::unichar16*>(record->result));
      break;
    default:
      break;
  }
}

}  // namespace

void BeginPluginCall() noexcept { RemoveToldNoticesAtCallStart(m_udtPluginVars); }

// Every message runs inside the crash guard: an exception, and on Windows a
// fault too, leaves a crash record and the host gets its call back.
void PluginEntry(fmx::ExternCallRecord* record) noexcept {
  if (!record) return;
  std::string label;
  try {
    label.reserve(64);
    label = "FMExternCallProc main try/__except";
  } catch (...) {
    return;  // not even the label's room: the message cannot be served safely
  }
  RunFaultGuarded(
      [record, &label] {
        try {
          ServeCall(record, label);
        } catch (...) {
          try {
            DoCrashLog(UniString(label.c_str()));
          } catch (...) {
            // Not even the crash label could be made; the host still gets its call back.
          }
        }
      },
      label);
}

int PluginInit(fmx::int16 apiVersion, fmx::uint8 appType, const fmx::unichar16* versionText) {
  PreparePluginInit();
  clsFuncDebug trace(UniString("PluginInit"), dlFull);
  int answer = fmx::kInitLoaded;
  if (apiVersion < kLowestAPIVersion || apiVersion > kHighestAPIVersion) {
    trace.Output(dlError, UniString("Cannot load: Wrong API version."));
    answer = fmx::kInitBadVersion;
  } else if (appType >= kFirstServerProduct) {
    trace.Output(dlError,
                 UniString("Cannot load: Wrong FM Application. (Client-side plug-in attempting to be loaded on server.)"));
    answer = fmx::kInitRefused;
  } else {
    try {
      trace.Output(dlInfo, UniString("Init Globals"));
      InitGlobals(apiVersion, appType, HostVersionText(versionText));
      trace.Output(dlInfo, UniString("Startup Common"));
      StartupCommon();
      trace.Output(dlInfo, UniString("Load Prefs"));
      // A new run looks at the files at once and tells again what of them
      // could not be read.
      g_udtPrefs.BeginRun();
      g_udtPrefs.LoadPrefs();
      trace.Output(dlInfo, UniString("Internal Plugin Init"));
      Internal_PluginInit();
      if (g_udtPrefs.GetBooleanPref(UniString("UseNewFunctions"), true)) {
        trace.Output(dlInfo, UniString("Registering Functions"));
        if (Internal_RegisterFunctions() != 0) answer = fmx::kInitRefused;
      }
    } catch (...) {
      answer = fmx::kInitRefused;
    }
  }
  trace.Output(dlResult, UniString(long(answer)));
  return answer;
}

void Internal_PluginInit() {
  clsFuncDebug trace(UniString("Internal Plugin Init"), dlFull);
  // The host's optional file-SQL entry points first: no external function may
  // run before they are bound.
  InitFMWrapperEntryPoints();
  // The state object; when it cannot be made the plug-in runs without it and
  // every operation that needs it reports its own error.
  if (!m_udtPluginVars) {
    try {
      m_udtPluginVars = new clsPluginVars();
    } catch (...) {
      m_udtPluginVars = nullptr;
    }
    // The record of the host process, before any file is opened: a host
    // that turns the plug-in off before it opens a file still tells other
    // copies that it may hold one.
    if (m_udtPluginVars) m_udtPluginVars->LeaveHostRecord();
  }
  StartPlatformDialogs();
  g_bolDebugIncludeMSecs = true;
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  std::srand(static_cast<unsigned>(ticks ^ (ticks >> 32)));
}

void PluginShutdown() {
  clsFuncDebug trace(UniString("PluginShutdown"), dlFull);
  trace.Output(dlInfo, UniString("Unregistering Functions"));
  Internal_UnregisterFunctions();
  trace.Output(dlInfo, UniString("Internal Plugin Shutdown"));
  Internal_PluginShutdown();
  // The platform's windows go before the common services they rely on.
  ShutdownPlatformDialogs();
  trace.Output(dlInfo, UniString("Shutdown Common"));
  ShutdownCommon();
  trace.Output(dlInfo, UniString("Shutdown Globals"));
  ShutdownGlobals();
}

void Internal_PluginShutdown() {
  clsFuncDebug trace(UniString("Internal Plugin Shutdown"), dlFull);
  // What the last answers told goes before the cache closes.
  RemoveToldNoticesAtCallStart(m_udtPluginVars);
  // The destructor closes the audit cache.
  delete m_udtPluginVars;
  m_udtPluginVars = nullptr;
  CleanUpSQLQueue();
}

void PluginIdle(fmx::uint8 level) { Internal_PluginIdle(level); }

void Internal_PluginIdle(fmx::uint8 level) {
  fmx::ExprEnvAutoPtr environment;
  if (level > kHighestIdleLevel) return;
  ProcessFMPScripts(true, spNormal, 0);
  if (!gFMX_ExternCallPtr || !gFMX_ExternCallPtr->currentEnv) return;
  if (gFMX_ExternCallPtr->currentEnv(environment.get()) != 0) return;
  // At most one queued statement per idle call, and nothing else in that call.
  if (ProcessSQLQueue(*environment)) return;

  // The front file's changed table preferences, then one cached entry. A
  // drain that pumps the host's events holds the pump counter: the branches
  // it works on must not change under it. Exceptions stay in this step.
  clsPluginVars* vars = m_udtPluginVars;
  if (!vars || vars->PumpDepth() > 0) return;
  try {
    // A list holding nothing or a single empty name awaits nothing.
    if (vars->m_ulstDirtyPrefsFiles && !vars->m_ulstDirtyPrefsFiles->IsEmpty()) vars->SaveTablePrefs(*environment);
  } catch (const std::exception& exception) {
    DebugOutput(dlError, UniString("Idle: saving table preferences failed: ") + UniString(exception.what()));
  } catch (...) {
    DebugOutput(dlError, UniString("Idle: saving table preferences failed."));
  }
  try {
    vars->ProcessCache(*environment, false);
  } catch (const std::exception& exception) {
    DebugOutput(dlError, UniString("Idle: moving a cached entry failed: ") + UniString(exception.what()));
  } catch (...) {
    DebugOutput(dlError, UniString("Idle: moving a cached entry failed."));
  }
}

void PluginGetString(fmx::int16 apiVersion, fmx::uint32 stringID, std::uintptr_t capacity, std::uintptr_t,
                     fmx::unichar16* buffer) {
  clsFuncDebug trace(UniString("PluginGetString"), dlFull);
  if (g_fshtFMAPIVersion != apiVersion) g_fshtFMAPIVersion = apiVersion;
  fmx::Text text;
  switch (stringID) {
    case kNameStringID:
      trace.Output(dlFull, UniString("Name String"));
      text.Assign(kNameString, fmx::Text::kEncoding_Native);
      break;
    case kAppConfigStringID:
      trace.Output(dlFull, UniString("App Config String"));
      text.Assign((std::string(kNameString) + " " + kProductVersion + " - " + kDescription).c_str(),
                  fmx::Text::kEncoding_UTF8);
      break;
    case kOptionsStringID:
      trace.Output(dlFull, UniString("Options String"));
      text.Assign(kOptionsString, fmx::Text::kEncoding_UTF8);
      break;
    default:
      trace.Output(dlFull, UniString("Unknown ID: ") + UniString(long(stringID)));
      return;
  }
  // The host tells the buffer's capacity in units, its closing 0 included.
  if (!buffer || capacity == 0) return;
  const fmx::uint32 room = capacity - 1 < text.GetSize() ? static_cast<fmx::uint32>(capacity - 1) : text.GetSize();
  const fmx::uint32 copied = text.GetUnicode(buffer, 0, room);
  buffer[copied] = 0;
}
