// Platform seam of the shell (posix/ here): what start-up and shutdown need
// of the platform's windows, and the platform's line end in help texts.
#pragma once

// The very start of start-up, before anything else runs: on Windows the
// floating-point exceptions of the host's thread are masked again, whatever
// the host did to its control word since the module was loaded.
void PreparePluginInit() noexcept;

// Start-up: chooses the platform's dialog back end when none is chosen yet,
// and the platform's file dialogs.
void StartPlatformDialogs();

// Every shutdown, before the common shutdown: disposes of the platform's
// windows still open and gives their back end up.
void ShutdownPlatformDialogs() noexcept;

// The line end that goes before every line of a function's help text.
const char* HelpLineEnd() noexcept;
