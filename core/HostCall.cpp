/*
 * Holds the host-call facts, starting at zero or empty. InitGlobals stores them first and then
 * logs them through a Full trace object, whose inner lines drop to level Error and so reach any
 * switched-on log.
 */
#include "core/HostCall.h"

#include "core/DebugLog.h"

fmx::ExternCallRecord* gFMX_ExternCallPtr = nullptr;
std::int16_t g_shtResourceID = 0;
std::int16_t g_fshtFMAPIVersion = 0;
std::uint8_t g_fudtFMProduct = 0;
UniString g_ustrFMVersionStr;

void InitGlobals(std::int16_t apiVersion, std::uint8_t appType, const UniString& versionText) {
  clsFuncDebug trace(UniString("InitGlobals"), dlFull);
  g_fshtFMAPIVersion = apiVersion;
  g_fudtFMProduct = appType;
  g_ustrFMVersionStr = versionText;
  trace.Output(dlError, UniString("FileMaker API Version: ") + UniString(static_cast<long>(apiVersion)));
  trace.Output(dlError, UniString("FileMaker Product: ") + UniString(static_cast<long>(appType)));
  trace.Output(dlError, UniString("FileMaker Version Str: ") + versionText);
}

void ShutdownGlobals() { clsFuncDebug trace(UniString("ShutdownGlobals"), dlFull); }
