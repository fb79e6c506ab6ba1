// The file dialogs on Windows: XFileSpec's open and save dialogs shown as the
// system's Explorer-style common dialogs (with a hook procedure), the
// choose-folder dialog as the shell's folder browser. Each dialog is owned by
// a borderless 5 x 5 window at the centre of the screen, so that it opens
// centred and in front; afterwards the window that was active is activated
// again.
//
// The type menu is the dialog's filter: one entry "description (patterns)" per
// file-type record ("Text (*.txt;*.csv)"), and for the open dialog first
// "All Readable Files" (every record's patterns) and a separator "-" whose
// pattern is one blank, so that it admits no file and the list goes on after
// it. When the user picks another type in the save dialog, the typed name
// takes the type's first extension unless the type lists its extension (or is
// ".*"). A hidden type menu hides the dialog's type box.
#pragma once

#include <windows.h>

#include <functional>

#include "core/UniString.h"
#include "files/FileDialogBackEnd.h"
#include "files/FileDialogModel.h"

// The back end the plug-in installs on Windows (SetFileDialogBackEnd).
XFileDialogBackEnd& WinFileDialogBackEnd();

// ----- parts that tests reach

// The filter of a prepared file dialog: its entries, display text "|"
// pattern, joined by "|" (the system's form has a NUL in place of each "|");
// empty when the dialog has no types.
UniString WinFileDialogFilter(const XFileDialogModel& model);

// Controls of the file dialogs: the type box, and the two boxes that can
// hold the typed name (the Explorer dialog's combo box, the older edit box).
enum : int {
  kWinFileTypeBox = 1136,
  kWinFileNameCombo = 1148,
  kWinFileNameEdit = 1152,
};
// The control of a file dialog window that holds the typed name: the combo
// box when the dialog has one, else the edit box.
int WinFileDialogNameBoxId(HWND dialog);

// A script for tests, called inside the running dialog as a user would act on
// it: dialog is the dialog window (the one the CDM_ messages and the controls
// above belong to; for the folder dialog its own window). An empty function
// removes the script.
enum enumWinFileDialogEvent : int {
  wfeInitDone = 0,    // a file dialog is shown and filled (CDN_INITDONE)
  wfeTypeChange = 1,  // the user picked another type (after the name followed it)
  wfeFolderInit = 2,  // the folder dialog is shown, its start selected
};
using WinFileDialogScript = std::function<void(HWND dialog, enumWinFileDialogEvent event)>;
void SetWinFileDialogScript(WinFileDialogScript script);
