// The common start-up and shutdown steps of the shared code. The shell's init
// handler calls StartupCommon after it has stored the host facts; its
// shutdown sequence calls ShutdownCommon after its own steps and before its
// globals are freed.
#pragma once

// Nothing to do at start-up: everything the shared code needs is made on
// first use.
void StartupCommon() noexcept;

// Frees, in this order: the parameter extractor, the file layer's cached
// volume names (when that layer has handed in its step), every loaded charset
// table, and the debug log's lock (the log is no longer initialised). Each is
// made again on its next first use, the log by InitDebug.
void ShutdownCommon() noexcept;

// The file layer's step of ShutdownCommon. The file layer sits above core, so
// it hands the step in (when it first fills its volume cache); null takes it
// out. The step must not throw.
typedef void (*ShutdownStepProc)();
void SetFileLayerShutdownStep(ShutdownStepProc step) noexcept;
