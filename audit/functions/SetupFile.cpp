// SetupFile opens the File Setup dialog for the current file, after reading
// the file's model and every table's preferences afresh and warning about
// layouts that bear the names of table occurrences; ListSiblingIDs answers
// the IDs of all occurrences of a base table.
#include <memory>

#include "audit/functions/AuditFunctions.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "dialogs/SetupDialog.h"
#include "dynwin/MessageDialog.h"
#include "hostdata/Calculations.h"

namespace {

const unsigned short kReturn = 13;
const char kIgnoreConflicts[] = "Ignore Layout Name Conflicts";

clsSingleVar Text(const UniString& text) {
  clsSingleVar answer;
  answer.SetStringValue(text);
  return answer;
}

// The names of the entries of "Tables" (occurrence names and IDs, in order)
// that a layout of the file bears too, compared trimmed and in any case.
UniStringList NamesLikeLayouts(const clsMultiVar& tables, const UniStringList& layoutIDs) {
  UniStringList names;
  for (const clsSingleVar& entry : tables) {
    if (ModelIndexOfName(layoutIDs, entry.GetName()) >= 0) names.Add(entry.GetName());
  }
  return names;
}

}  // namespace

clsSingleVar DoSetupFile(const fmx::ExprEnv& environment) {
  clsFuncDebug trace(UniString("DoSetupFile"), dlFull);
  const UniString prefix("ERROR: SetupFile: ");
  clsPluginVars* vars = m_udtPluginVars;
  if (!vars) return Text(prefix + UniString("Plug-in Variables Class is NULL."));
  // Idle time saves and moves nothing while the windows below are shown.
  clsPumpGuard pumping(vars);

  if (!RunningUnderFullAccess(environment)) {
    const UniString text(
        "Due to the level of security a plug-in like ZQV Audit requires, only Full Access users are allowed to "
        "view the Setup File Dialog.");
    SimpleMessageDialog(text, 400, MsgDlg_OK);
    return Text(prefix + text);
  }

  UniString fileName;
  UniString error = DoEvaluate(environment, UniString("Get(FileName)"), &fileName, false);
  if (error.IsNotEmpty()) return Text(prefix + UniString("Could not get File Name; ") + error);
  // The model is read afresh (the suspension flags start again at 0); table
  // preferences the dialog saved but idle time has not yet written stay with
  // it, and so does the file's place in the list of files to save.
  error = vars->LoadCurrentFile(environment, fileName, true, rkDirtyPrefs);
  if (error.IsEmpty()) error = vars->LoadTablePrefs(environment, fileName, UniString());
  if (error.IsNotEmpty()) return Text(prefix + error);

  // The first base table's preferences hold the file-wide setting.
  clsMultiVar* branch = nullptr;
  clsMultiVar* tables = nullptr;
  error = FindTables(vars->m_udtVars, fileName, &branch, &tables);
  if (error.IsNotEmpty()) return Text(prefix + error);
  clsMultiVar* first = nullptr;
  error = ResolveTable(*tables, tables->IsEmpty() ? UniString() : tables->begin()->GetName(), &first);
  if (error.IsNotEmpty()) return Text(prefix + error);
  clsMultiVar* prefs = nullptr;
  switch (FindArray(*first, UniString("Prefs"), &prefs)) {
    case tlMissing:
      return Text(prefix + UniString("Could not load Prefs Variable."));
    case tlInvalid:
      return Text(prefix + UniString("Prefs Variable is invalid."));
    case tlFound:
      break;
  }

  clsMultiVar::iterator ignore;
  const bool ignoring = prefs->GetVar(UniString(kIgnoreConflicts), ignore) && ignore->GetValue_AsBoolean();
  if (!ignoring) {
    UniStringList* layoutIDs = nullptr;
    switch (FindList(*branch, UniString("LayoutIDs"), &layoutIDs)) {
      case tlMissing:
        return Text(prefix + UniString("Could not load LayoutIDs Variable."));
      case tlInvalid:
        return Text(prefix + UniString("LayoutIDs Variable is invalid."));
      case tlFound:
        break;
    }
    const UniStringList conflicts = NamesLikeLayouts(*tables, *layoutIDs);
    if (!conflicts.IsEmpty()) {
      const UniString text =
          UniString(
              "There are Layouts in your Database that have the same names as Table Occurrences in your "
              "Relationship Graph.  For ZQV Audit to work properly, you will need to rename either the Layouts or "
              "the Table Occurrences.\r\rThe following are the Layouts/Table Occurrences that have identical "
              "names:\r\r") +
          conflicts.Text(leNone, UniString(kReturn));
      bool doNotShowAgain = false;
      const int button = MessageDialog(text, MsgDlg_CancelOKCancelDefault, UniString(), &doNotShowAgain,
                                       UniString("Do not show this dialog again for this file."), 500);
      if (button == kMsgDlgCancel) {
        return Text(UniString(
            "Table Setup Dialog Canceled.  (User Canceled after being warned of identical Layout/Table Occurrence "
            "names."));
      }
      trace.Output(dlInfo, UniString("User was informed of identical Layout/Table Occurrence names and proceeded "
                                     "to the File Setup Dialog anyway."));
      // The message dialog runs no host calculation, so the tree it was
      // read from is still the one shown.
      prefs->SetIntegerVar(UniString(kIgnoreConflicts), doNotShowAgain ? 1L : 0L);
      prefs->SetIntegerVar(UniString("_Dirty"), 1L);
      if (!vars->m_ulstDirtyPrefsFiles) vars->m_ulstDirtyPrefsFiles = new UniStringList();
      vars->m_ulstDirtyPrefsFiles->Add(fileName);
    }
  }

  error = ShowSetupDialog(environment, fileName);
  if (error.IsNotEmpty()) return Text(prefix + UniString("Error Showing Dialog: ") + error);
  return Text(UniString("File Setup Dialog Shown."));
}

clsSingleVar DoListSiblingIDs(const fmx::ExprEnv& environment, clsMultiVar* parameters) {
  clsFuncDebug trace(UniString("DoListSiblingIDs"), dlFull);
  const UniString prefix("ERROR: ListSiblingIDs: ");
  UniString table;
  clsMultiVar::iterator found;
  if (parameters && parameters->GetVar(UniString("TableNameOrID"), found)) table = found->GetValue_AsString().Trim();
  if (table.IsEmpty()) {
    return Text(prefix + UniString("You must specify the Table Name or ID to retreive the Sibling IDs of "
                                   "('TableNameOrID' parameter)."));
  }
  clsPluginVars* vars = m_udtPluginVars;
  if (!vars) return Text(prefix + UniString("Plug-in Variables Class is NULL."));

  UniString fileName;
  UniString error = DoEvaluate(environment, UniString("Get(FileName)"), &fileName, false);
  if (error.IsNotEmpty()) return Text(prefix + UniString("Could not get FileName; ") + error);
  error = vars->LoadCurrentFile(environment, fileName, false);
  if (error.IsNotEmpty()) return Text(prefix + error);

  auto siblings = std::make_unique<UniStringList>();
  error = vars->GetSiblingIDs(fileName, table, siblings.get());
  if (error.IsNotEmpty()) return Text(prefix + UniString("Error getting SiblingIDs: ") + error);
  clsSingleVar answer;
  answer.SetListValue(siblings.release(), true);
  return answer;
}
