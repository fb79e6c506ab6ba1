/*
 * Shows a file dialog request as a modal GtkFileChooserDialog and writes the outcome into the
 * reply. Run builds the dialog and adds custom GtkFileFilters whose predicates ask the
 * XFileDialogModel: one per type-menu entry, or a single hidden filter when the menu is hidden but
 * types exist. It then runs the dialog's own loop. A "notify::filter" handler shares a stcRunState
 * on Run's stack, so it is disconnected before that state leaves scope. A test script kept in a
 * static slot is queued as an idle callback, so it runs inside that loop.
 */
#include "files/gtk/GtkFileDialogs.h"

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "core/SystemText.h"
#include "gtkcommon/GtkStartup.h"

namespace {

// The back end object that UseGtkFileDialogs installs; it keeps no state of its own.
XGtkFileDialogBackEnd m_udtGtkFileDialogs;

// A function-local static, so the slot exists on first use whatever the start-up order of
// file-scope objects.
GtkFileDialogScript& ScriptSlot() {
  static GtkFileDialogScript slot;
  return slot;
}

// Put into reply->err when an accepted dialog yields no local file name.
constexpr long kFileNotFound = -43;

std::string Utf8(const UniString& text) { return UniStringToUTF8(text); }

UniString FromUtf8(const char* text) { return text ? UTF8ToUniString(std::string(text)) : UniString(); }

// What the predicate of one filter asks the model: the files of one menu
// entry, or (menuIndex -1) the files of the entry in force.
struct stcFilterData {
  XFileDialogModel* model;
  int menuIndex;
};

// Answers TRUE to show a file; an entry without a display name is hidden.
gboolean FilterPredicate(const GtkFileFilterInfo* info, gpointer data) {
  const stcFilterData* filter = static_cast<const stcFilterData*>(data);
  if (!info || !info->display_name) return FALSE;
  try {
    const UniString name = FromUtf8(info->display_name);
    // Files carry no Mac file type on this system.
    return (filter->menuIndex < 0 ? filter->model->ShowsFile(name, UniString())
                                  : filter->model->EntryShowsFile(filter->menuIndex, name, UniString()))
               ? TRUE
               : FALSE;
  } catch (...) {
    return FALSE;  // nothing may cross into GTK
  }
}

void FreeFilterData(gpointer data) { delete static_cast<stcFilterData*>(data); }

GtkFileFilter* MakeFilter(XFileDialogModel* model, int menuIndex, const UniString& name) {
  GtkFileFilter* filter = gtk_file_filter_new();
  // Sinks the floating reference so the filter stays owned here after the chooser drops it; Run
  // releases it after destroying the dialog.
  g_object_ref_sink(filter);
  gtk_file_filter_set_name(filter, Utf8(name).c_str());
  // The filter owns the new stcFilterData and frees it through FreeFilterData when the filter is
  // finalized.
  gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, FilterPredicate,
                             new stcFilterData{model, menuIndex}, FreeFilterData);
  return filter;
}

// The state the signal handlers of one running dialog share.
struct stcRunState {
  XFileDialogModel* model = nullptr;
  bool save = false;
  std::vector<GtkFileFilter*> filters;  // one per menu entry, in menu order
};

// The user picked another entry of the type menu.
void OnFilterChanged(GObject* object, GParamSpec*, gpointer data) {
  stcRunState* state = static_cast<stcRunState*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(object);
  // The current filter is found by pointer in state->filters, whose index is the menu index; a
  // filter not in the list changes nothing.
  GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
  for (size_t i = 0; i < state->filters.size(); ++i) {
    if (state->filters[i] != current) continue;
    try {
      if (!state->save) {
        state->model->ChooseMenuEntry(static_cast<int>(i), UniString());
        return;
      }
      // Only the save dialog passes the typed name to the model, and the name is written back only
      // when the model answers a different one.
      gchar* typed = gtk_file_chooser_get_current_name(chooser);
      const UniString name = FromUtf8(typed);
      g_free(typed);
      const UniString renamed = state->model->ChooseMenuEntry(static_cast<int>(i), name);
      if (renamed != name) gtk_file_chooser_set_current_name(chooser, Utf8(renamed).c_str());
    } catch (...) {
      // The name stays as it was.
    }
    return;
  }
}

// Runs once from the idle queue inside gtk_dialog_run's loop; G_SOURCE_REMOVE keeps it from
// running again.
gboolean RunScript(gpointer data) {
  GtkWidget* dialog = static_cast<GtkWidget*>(data);
  if (ScriptSlot()) ScriptSlot()(dialog);
  return G_SOURCE_REMOVE;
}

const char* DefaultTitle(int kind) {
  switch (kind) {
    case fdkOpen: return "Open";
    case fdkSave: return "Save As";
    default: return "Choose a Folder";
  }
}

}  // namespace

void XGtkFileDialogBackEnd::Run(const stcFileDialogRequest& request, stcFileDialogReply* reply) {
  // Starts as fdoCannotCreate, so a missing model, GTK failing to start or no dialog all leave
  // that outcome.
  reply->outcome = fdoCannotCreate;
  XFileDialogModel* model = request.model;
  if (!model || !EnsureGtkStarted()) return;

  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* accept = "_Choose";
  if (request.kind == fdkSave) {
    action = GTK_FILE_CHOOSER_ACTION_SAVE;
    accept = "_Save";
  } else if (request.kind == fdkChooseFolder) {
    action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  }
  const std::string title = request.prompt.IsNotEmpty() ? Utf8(request.prompt) : DefaultTitle(request.kind);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  accept, GTK_RESPONSE_ACCEPT, nullptr);
  if (!dialog) return;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  if (!request.startFolder.empty()) gtk_file_chooser_set_current_folder(chooser, request.startFolder.c_str());
  if (request.kind == fdkSave) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (request.proposedName.IsNotEmpty())
      gtk_file_chooser_set_current_name(chooser, Utf8(request.proposedName).c_str());
  }

  stcRunState state;
  state.model = model;
  state.save = request.kind == fdkSave;
  // Set only when types exist but the menu is hidden; built with menuIndex -1 so the predicate
  // asks ShowsFile.
  GtkFileFilter* hiddenFilter = nullptr;
  if (model->ShowsTypeMenu()) {
    const std::vector<UniString>& entries = model->MenuEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
      GtkFileFilter* filter = MakeFilter(model, static_cast<int>(i), entries[i]);
      state.filters.push_back(filter);
      gtk_file_chooser_add_filter(chooser, filter);
    }
    const int chosen = model->ChosenMenuIndex();
    if (chosen >= 0 && chosen < static_cast<int>(state.filters.size()))
      gtk_file_chooser_set_filter(chooser, state.filters[static_cast<size_t>(chosen)]);
    // The handler gets the address of the local state, so it is disconnected below before Run
    // returns.
    g_signal_connect(dialog, "notify::filter", G_CALLBACK(OnFilterChanged), &state);
  } else if (model->HasTypes()) {
    // A hidden type menu still filters: by every record.
    hiddenFilter = MakeFilter(model, -1, UniString());
    gtk_file_chooser_set_filter(chooser, hiddenFilter);
  }

  // Queued before gtk_dialog_run so the script acts on the dialog while its modal loop is running.
  if (ScriptSlot()) g_idle_add(RunScript, dialog);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(chooser);
    if (!chosen) {
      reply->outcome = fdoNoSelection;  // nothing local was chosen
      reply->err = kFileNotFound;
    } else {
      const std::string path = chosen;
      g_free(chosen);
      reply->outcome = fdoChosen;
      if (request.kind == fdkSave) {
        // The save dialog answers the folder and the name given in it.
        const size_t slash = path.rfind('/');
        reply->path = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
        reply->name = slash == std::string::npos ? path : path.substr(slash + 1);
      } else {
        reply->path = path;
      }
    }
  } else {
    reply->outcome = fdoCanceled;
  }

  // No handler may reach state once Run has returned.
  g_signal_handlers_disconnect_by_data(dialog, &state);
  gtk_widget_destroy(dialog);
  // Drops the references taken by g_object_ref_sink in MakeFilter.
  for (GtkFileFilter* filter : state.filters) g_object_unref(filter);
  if (hiddenFilter) g_object_unref(hiddenFilter);
  // Let the window go from the screen before the caller goes on.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void UseGtkFileDialogs() { SetFileDialogBackEnd(&m_udtGtkFileDialogs); }

// An empty function empties the slot, which both Run and RunScript test before calling it.
void SetGtkFileDialogScript(GtkFileDialogScript script) { ScriptSlot() = std::move(script); }
