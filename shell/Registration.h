// The plug-in's external functions as the host registers them: under the
// plug-in id "ZQVa", named "ZQVAudit_" + the function's name, with a
// prototype the host shows in its calculation dialogs (and, while the
// preference "AddHelp" holds, the function's help lines after it), the
// allowed number of arguments, the flags 0xFF01 and the callback.
#pragma once

#include <cstddef>

#include "core/UniString.h"
#include "sdk/FMXBinaryData.h"
#include "sdk/FMXHostBridge.h"
#include "sdk/FMXTypes.h"

// One row of the function table.
struct stcPluginFunction {
  fmx::int16 id;
  const char* name;       // without the product prefix: "AccessLog"
  const char* prototype;  // without the product prefix
  fmx::int16 minArgs;
  fmx::int16 maxArgs;     // -1: any number
  fmx::ExtPluginType callback;
  const char* const* help;  // its help lines, null-terminated; null: no help
};

// The thirteen functions, in the order of registration.
const stcPluginFunction* PluginFunctions(std::size_t* count);

// The plug-in id "ZQVa".
fmx::QuadChar PluginID();

// "ZQVAudit_" + the function's name.
UniString RegisteredName(const stcPluginFunction& function);
// "ZQVAudit_" + the prototype; with addHelp and a help text, every help line
// follows, each after the platform's line end.
UniString RegisteredPrototype(const stcPluginFunction& function, bool addHelp);

// A test build of the plug-in adds functions of its own: one table, set by a
// unit of the test build before the host loads it; registered after the
// thirteen under their names and prototypes as written, and unregistered
// with them. The product sets none.
void SetTestFunctions(const stcPluginFunction* functions, std::size_t count);

// Registers the file functions chosen (none), then the thirteen functions;
// stops at the first registration the host refuses and answers its code
// (the functions registered before it stay registered); 0 when all went in.
fmx::errcode Internal_RegisterFunctions();

// Unregisters every file function and the thirteen functions; the host's
// answers are not looked at, so it never fails and may run twice.
void Internal_UnregisterFunctions();
