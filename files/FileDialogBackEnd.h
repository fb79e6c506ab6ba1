// The native half of the file dialogs: something that shows an open, save or
// choose-folder dialog and reports the user's choice. XFileSpec's dialog
// operations prepare a XFileDialogModel, hand it to the installed back end and
// turn the reply into a location or an error text. Without a back end (or when
// it cannot show a dialog, for example without a display) the dialogs fail with
// their "Could not create ... Dialog." texts.
//
// While the dialog runs the back end asks the model: the type menu's entries
// and the entry in force, which files to show (folders are always shown), and,
// when the user picks another type in the save dialog, the new proposed name.
#pragma once

#include <string>

#include "core/UniString.h"
#include "files/FileDialogModel.h"

// Native paths are UTF-8 text (on Windows: plain Windows paths).
struct stcFileDialogRequest {
  int kind = fdkOpen;            // enumFileDialogKind
  UniString prompt;              // the dialog's message; empty: none
  std::string startFolder;       // native path of the folder to start in; empty: the back end's choice
  UniString proposedName;        // the name shown at the start (decoded; save dialog, and on Windows the
                                 // open dialog for an existing file); may be empty
  XFileDialogModel* model = nullptr;  // never null while a dialog runs
};

struct stcFileDialogReply {
  enumFileDialogOutcome outcome = fdoCannotCreate;
  long err = 0;         // Mac error number for fdoShowError and fdoNoSelection
  std::string path;     // native path: the chosen file (open), the folder to save in (save), the chosen folder
  std::string name;     // save dialog: the name the user gave (native)
};

class XFileDialogBackEnd {
 public:
  virtual ~XFileDialogBackEnd() = default;
  // Shows the dialog modally on the calling thread and fills the reply.
  virtual void Run(const stcFileDialogRequest& request, stcFileDialogReply* reply) = 0;
};

// Installs the back end the dialogs use (not owned; null: none) and answers
// the one installed before.
XFileDialogBackEnd* SetFileDialogBackEnd(XFileDialogBackEnd* backEnd);
XFileDialogBackEnd* GetFileDialogBackEnd();
