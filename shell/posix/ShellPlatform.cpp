// The shell's platform half on Linux: the GTK 3 dialogs and file choosers,
// and the Mac-like carriage return in help texts.
#include "shell/ShellPlatform.h"

#include "dynwin/DWBackEnd.h"
#include "dynwin/gtk/DWGtkBackEnd.h"
#include "files/gtk/GtkFileDialogs.h"

// Nothing to put right before start-up here.
void PreparePluginInit() noexcept {}

void StartPlatformDialogs() {
  // A back end chosen before (a test's, or the host's own) is kept.
  if (DWCurrentBackEnd() == nullptr) DWSelectBackEnd(&DWGtkBackEnd());
  UseGtkFileDialogs();
}

void ShutdownPlatformDialogs() noexcept {
  try {
    DWGtkShutdown();
  } catch (...) {
    // The windows are gone with the module either way.
  }
}

const char* HelpLineEnd() noexcept { return "\r"; }
