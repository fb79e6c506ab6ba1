// The file dialogs on GTK 3: the open, save and choose-folder dialogs of
// XFileSpec shown as a GtkFileChooserDialog. The type menu is the chooser's
// filter list, one GtkFileFilter per menu entry whose custom predicate asks the
// dialog model; choosing another type in the save dialog renames the proposed
// name as the model says; the save dialog asks before an existing file is
// chosen. Without a display the dialogs answer their "Could not create ...
// Dialog." texts.
#pragma once

#include <functional>

#include "files/FileDialogBackEnd.h"

typedef struct _GtkWidget GtkWidget;

class XGtkFileDialogBackEnd : public XFileDialogBackEnd {
 public:
  void Run(const stcFileDialogRequest& request, stcFileDialogReply* reply) override;
};

// Installs the GTK back end for XFileSpec's dialogs (the plug-in's start-up
// calls it once).
void UseGtkFileDialogs();

// For tests: called with the dialog (a GtkFileChooserDialog) once it is shown,
// inside its modal loop, so that a script can act on it as a user would and
// end it with gtk_dialog_response. An empty function removes the script.
using GtkFileDialogScript = std::function<void(GtkWidget* dialog)>;
void SetGtkFileDialogScript(GtkFileDialogScript script);
