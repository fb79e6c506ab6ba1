// What survives when a file's branch is rebuilt or dropped: the table
// preferences that wait to be saved ("_Dirty"; without the field list computed
// from them) and the suspension flags. A reload after the plug-in changed the
// file's schema, or a branch dropped after a queued change, would otherwise
// lose preferences the user has set and lift a suspension the user's scripts
// rely on.
#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"

namespace {

const char kSuspendRecord[] = "SuspendRecord";
const char kSuspendAccessLog[] = "SuspendAccessLog";

bool IsDirty(clsMultiVar& prefs) {
  long dirty = 0;
  return FindInteger(prefs, UniString("_Dirty"), &dirty) == tlFound && dirty != 0;
}

}  // namespace

void clsPluginVars::StashCarryOver(const UniString& fileName, clsMultiVar* fileBranch, enumReloadKeep keep) {
  if (!fileBranch || keep == rkNothing) return;
  stcCarryOver& waiting = m_mapCarryOver[UpperKey(fileName)];
  clsMultiVar* tables = nullptr;
  if (FindArray(*fileBranch, UniString("Tables"), &tables) == tlFound) {
    for (clsSingleVar& table : *tables) {
      clsMultiVar* array = table.GetType() == pvtArray ? table.GetArrayValue() : nullptr;
      clsMultiVar* prefs = nullptr;
      UniStringList* siblings = nullptr;
      if (!array || FindArray(*array, UniString("Prefs"), &prefs) != tlFound || !IsDirty(*prefs)) continue;
      if (FindList(*array, UniString("SiblingIDs"), &siblings) != tlFound || siblings->IsEmpty()) continue;
      const UniString firstID = siblings->At(0);
      waiting.udtPrefs.RemoveVar(firstID);
      waiting.udtPrefs.AddArrayVar(firstID, prefs, true, false);
      // The computed field list goes with the old model: the new one computes
      // it again from the preferences (a changed audit type takes effect).
      clsMultiVar* kept = nullptr;
      if (FindArray(waiting.udtPrefs, firstID, &kept) == tlFound) kept->RemoveVar(UniString("_Audit Fields"));
    }
  }
  if (keep == rkDirtyPrefsAndSuspensions) {
    long value = 0;
    waiting.bolHasFlags = true;
    waiting.intSuspendRecord = FindInteger(*fileBranch, UniString(kSuspendRecord), &value) == tlFound ? value : 0;
    value = 0;
    waiting.intSuspendAccessLog = FindInteger(*fileBranch, UniString(kSuspendAccessLog), &value) == tlFound ? value : 0;
  }
}

void clsPluginVars::LimitCarryOver(const UniString& fileName, enumReloadKeep keep) {
  auto waiting = m_mapCarryOver.find(UpperKey(fileName));
  if (waiting == m_mapCarryOver.end()) return;
  if (keep == rkNothing) {
    m_mapCarryOver.erase(waiting);
  } else if (keep == rkDirtyPrefs) {
    waiting->second.bolHasFlags = false;
  }
}

void clsPluginVars::ApplyCarryOver(const UniString& fileName, clsMultiVar* fileBranch) {
  auto waiting = m_mapCarryOver.find(UpperKey(fileName));
  if (waiting == m_mapCarryOver.end()) return;
  clsMultiVar* tables = nullptr;
  if (FindArray(*fileBranch, UniString("Tables"), &tables) == tlFound) {
    for (clsSingleVar& prefs : waiting->second.udtPrefs) {
      clsMultiVar* table = nullptr;
      if (ResolveTable(*tables, prefs.GetName(), &table).IsNotEmpty()) {
        DebugOutput(dlWarning, UniString("The table with the ID ") + prefs.GetName() +
                                   UniString(" is gone; its unsaved preferences are dropped."));
        continue;
      }
      if (FindArray(*table, UniString("Prefs"), nullptr) != tlMissing) continue;
      table->AddArrayVar(UniString("Prefs"), prefs.GetArrayValue(), true, false);
    }
  }
  if (waiting->second.bolHasFlags) {
    fileBranch->SetIntegerVar(UniString(kSuspendRecord), waiting->second.intSuspendRecord);
    fileBranch->SetIntegerVar(UniString(kSuspendAccessLog), waiting->second.intSuspendAccessLog);
  }
  m_mapCarryOver.erase(waiting);
}

void clsPluginVars::DropFileBranch(const UniString& fileName) {
  clsMultiVar::iterator branch;
  if (!m_udtVars.GetVar(fileName, branch)) return;
  StashCarryOver(fileName, branch->GetArrayValue(), rkDirtyPrefsAndSuspensions);
  m_udtVars.RemoveVar(branch);
  m_udtFiles.ForgetCatalogueListsAndFileID(fileName);
}
