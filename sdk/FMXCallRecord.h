// The host call record that the host hands to the plug-in's entry point
// FMExternCallProc with every message, the message numbers, and the two
// call-backs the record carries.
#pragma once

#include <cstdint>

#include "sdk/FMXExport.h"
#include "sdk/FMXTypes.h"

namespace fmx {

class Data;
class ExprEnv;
class Text;

// Messages (the record's `whichCall`); every other value is to be ignored.
enum : uint8 {
  kFMXT_Init = 0,
  kFMXT_Idle = 1,
  kFMXT_Shutdown = 4,
  kFMXT_DoAppPreferences = 5,
  kFMXT_GetString = 7,
};

// Answers of Init: loaded, wrong API version, refused or failed.
enum : int32 {
  kInitLoaded = 52,
  kInitBadVersion = -1,
  kInitRefused = -2,
};

// Starts a host script: file name, script name, control byte and parameter
// (null for none); 0 when the host accepted the start.
typedef errcode (*StartScriptCallback)(const Text* fileName, const Text* scriptName,
                                       uint8 control, const Data* parameter);

// Attaches `environment` to the host's current state (the front file's
// window); 0 on success.
typedef errcode (*CurrentEnvCallback)(ExprEnv* environment);

// The call record, its fields in the host's order. The fields that carry an
// address are pointer-sized.
struct ExternCallRecord {
  int16 extnVersion;   // the host's plug-in API version
  int16 resourceID;    // the plug-in's resource file (none on this platform: 0)
  uint8 whichCall;     // the message
  uint8 parm1;         // Init: application type; Idle: idle level; GetString: string ID
  std::uintptr_t parm2;  // Init: address of the host's version text (zero-terminated
                         // UTF-16); GetString: capacity of the output buffer in UTF-16
                         // units, its closing 0 unit included
  std::uintptr_t parm3;  // not used
  std::intptr_t result;  // Init: the plug-in's answer (written);
                         // GetString: address of the host's UTF-16 output buffer
  StartScriptCallback startScript;
  CurrentEnvCallback currentEnv;
};

}  // namespace fmx

// The plug-in's one exported entry point.
extern "C" {
typedef void (*FMExternCallProcPtr)(fmx::ExternCallRecord* record);
}

// Marks the entry point for export from a plug-in module built with hidden
// visibility: FMX_ENTRY_POINT void FMExternCallProc(fmx::ExternCallRecord*).
#if defined(_WIN32)
#  define FMX_ENTRY_POINT extern "C" __declspec(dllexport)
#else
#  define FMX_ENTRY_POINT extern "C" __attribute__((visibility("default")))
#endif
