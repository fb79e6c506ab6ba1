// The plug-in module's one exported function. It is a source of the module
// itself, not of the shell library, so that the linker keeps it.
#include "sdk/FMXCallRecord.h"
#include "shell/Lifecycle.h"

FMX_ENTRY_POINT void FMExternCallProc(fmx::ExternCallRecord* record) { PluginEntry(record); }
