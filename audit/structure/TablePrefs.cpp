// Per-table audit preferences: the "Prefs" array of a base table, read from
// and written back to the plug-in's table "ZQV Audit Prefs", one record per
// base table, found by the first occurrence's ID among its "Table IDs".
#include <cstdint>
#include <memory>

#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/Records.h"

namespace {

// The criterion used on load and save to find a base table's record among the preference records:
// its value is ModelValueOf of the table's name in "TableIDs", matched against the record's "Table
// IDs" field.
const char* const kTableIDs = "::CONTAINS-VALUE::Table IDs";
// This preference sits with the per-table ones when loaded, but SaveTablePrefs takes it out of the
// record and writes it only as a global field.
const char* const kIgnore = "Ignore Layout Name Conflicts";

// The preference fields of the table, in the order of the record.
const char* const kPrefFields[] = {"Audit Type", "Layout Name", "Pattern Choice", "Pattern Type", "Pattern",
                                   "User Fields", "Custom Fields", kIgnore};

// Appends every preference the array lacks, with its default.
void AddDefaults(clsMultiVar& prefs) {
  struct {
    const char* name;
    const char* value;
  } const texts[] = {{"Audit Type", "Active Layout"},
                     {"Layout Name", ""},
                     {"Pattern Choice", "do"},
                     {"Pattern Type", "begin with"},
                     {"Pattern", ""}};
  // Only names the array lacks are added, so values read from a record are never overwritten.
  for (const auto& text : texts) {
    if (!prefs.HasVar(UniString(text.name))) prefs.AddStringVar(UniString(text.name), UniString(text.value), true);
  }
  // Both list preferences default to an empty list.
  for (const char* list : {"User Fields", "Custom Fields"}) {
    if (!prefs.HasVar(UniString(list))) prefs.AddListVar(UniString(list), new UniStringList, true, true);
  }
  // It defaults to 0; on save a false value writes nothing to the global field.
  if (!prefs.HasVar(UniString(kIgnore))) prefs.AddIntegerVar(UniString(kIgnore), 0L, true);
}

// Whether the base table's "Prefs" are already there; a "Prefs" of any other
// kind is removed.
bool PrefsLoaded(clsMultiVar& table) {
  clsMultiVar* prefs = nullptr;
  // An invalid "Prefs" is removed so that loadOne can add a fresh array under the same name.
  switch (FindArray(table, UniString("Prefs"), &prefs)) {
    case tlFound:
      return true;
    case tlInvalid:
      table.RemoveVar(UniString("Prefs"));
      return false;
    case tlMissing:
      return false;
  }
  // Reached only for a result outside the three handled cases.
  return false;
}

}  // namespace

// Loads "Prefs" for the named table, or for every base table of the file when the name is empty.
// Tables already loaded are left alone. Returns the error text, which is empty on success; a
// failed record look-up only logs a warning and falls back to the defaults.
UniString clsPluginVars::LoadTablePrefs(const fmx::ExprEnv& environment, UniString fileName, UniString table) {
  clsFuncDebug trace(UniString("LoadTablePrefs"), dlFull);
  fileName = fileName.Trim();
  table = table.Trim();
  if (fileName.IsEmpty()) {
    UniString error("You must specify the File Name.");
    trace.Output(dlError, error);
    return error;
  }
  if (table.IsEmpty()) {
    trace.Output(dlInfo, UniString("Reading in Prefs for All Tables in the File: ") + fileName);
  } else {
    // The level check comes first, so the message text is built only when info output is wanted.
    if (DebugLevelWanted(dlInfo))
      trace.Output(dlInfo, UniString("Read in Prefs for the Table: ") + table + UniString(" in the File: ") + fileName);
  }

  UniString error;
  clsMultiVar* branch = nullptr;
  clsMultiVar* tables = nullptr;
  UniStringList* tableIDs = nullptr;
  error = FindTables(m_udtVars, fileName, &branch, &tables);
  if (error.IsEmpty()) {
    // "TableIDs" is required because the criteria used to find each record come from it.
    switch (FindList(*branch, UniString("TableIDs"), &tableIDs)) {
      case tlMissing:
        error = UniString("Could not load TableIDs Variable.");
        break;
      case tlInvalid:
        error = UniString("TableIDs Variable is invalid.");
        break;
      case tlFound:
        break;
    }
  }

  if (error.IsEmpty()) {
    const UniString prefsTable(kPrefsTable);
    // The preferences table's fields, looked up once a table's record is read.
    bool hasTable = false;
    bool checked = false;
    UniStringList fields;
    // The host is asked about the preferences table and its fields at most once per call, and only
    // when some base table still needs loading.
    auto checkTable = [&]() {
      if (checked) return;
      checked = true;
      hasTable = CheckForTable(fileName, prefsTable);
      if (!hasTable) return;
      for (const char* name : kPrefFields) fields.Add(UniString(name));
      CheckForFields(fileName, prefsTable, &fields);
    };

    // One base table (array, named name): its record, or the defaults.
    auto loadOne = [&](clsMultiVar& base, const UniString& name, bool single) {
      checkTable();
      clsMultiVar records;
      // Without the table, or with no field left after CheckForFields, records stays empty and the
      // table gets the defaults alone.
      if (hasTable && !fields.IsEmpty()) {
        clsMultiVar criteria;
        criteria.AddStringVar(UniString(kTableIDs), ModelValueOf(*tableIDs, name), true);
        UniString found = FindRecords(environment, UniString(), prefsTable, &criteria, &records, &fields,
                                      nullptr, /*skipTableCheck=*/true, /*skipFieldCheck=*/true,
                                      /*caseSensitive=*/false, nullptr);
        // A failed find is treated as no record, so the defaults still apply.
        if (found.IsNotEmpty()) {
          trace.Output(dlWarning, single ? UniString("Error trying to load table prefs record: ") + found
                                         : UniString("Error trying to load table prefs record for \"") + name +
                                               UniString("\": ") + found);
          records.Clear();
        }
      }
      auto prefs = std::make_unique<clsMultiVar>();
      if (records.IsNotEmpty()) {
        // Only the first record found is used.
        clsMultiVar* record = records.begin()->GetArrayValue();
        if (record) {
          // The list preferences are coerced to lists before Assign, so an entry read back in
          // another form still becomes a list.
          record->CoerceVarType(UniString("User Fields"), pvtList);
          record->CoerceVarType(UniString("Custom Fields"), pvtList);
          prefs->Assign(record);
        }
      }
      // The defaults fill any field the record did not supply, or all of them when there was no
      // record.
      AddDefaults(*prefs);
      // release hands the pointer to AddArrayVar, and the unique_ptr no longer deletes it.
      base.AddArrayVar(UniString("Prefs"), prefs.release(), true, true);
    };

    if (table.IsNotEmpty()) {
      clsMultiVar* base = nullptr;
      error = ResolveTable(*tables, table, &base);
      if (error.IsEmpty()) {
        if (PrefsLoaded(*base)) {
          trace.Output(dlInfo, UniString("Prefs for this Table are already loaded."));
        } else {
          // The base table's own name: the first occurrence that names the array.
          UniString baseName = table;
          // The name used for the look-up is the one under which tables holds this array. The name
          // the caller gave stays when no entry holds it.
          for (const clsSingleVar& var : *tables) {
            if (var.GetArrayValue() == base) baseName = var.GetName();
          }
          loadOne(*base, baseName, true);
        }
      }
    } else {
      for (clsSingleVar& var : *tables) {
        clsMultiVar* base = var.GetType() == pvtArray ? var.GetArrayValue() : nullptr;
        // Only array entries are base tables, and only they receive "Prefs".
        if (!base) continue;  // aliases
        if (PrefsLoaded(*base)) {
          trace.Output(dlInfo, UniString("Prefs for the Table \"") + var.GetName() +
                                   UniString("\" are already loaded."));
          continue;
        }
        loadOne(*base, var.GetName(), false);
      }
    }
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

bool clsPluginVars::SaveTablePrefs(const fmx::ExprEnv& environment) {
  UniString fileName;
  // The file is named by the host's own Get(FileName) calculation.
  UniString error = DoEvaluate(environment, UniString("Get(FileName)"), &fileName, true);
  if (error.IsNotEmpty()) {
    DebugOutput(dlError, UniString("SaveTablePrefs: Could not get File Name: ") + error);
    return false;
  }
  // When the dirty list exists, only a file listed there is saved.
  if (m_ulstDirtyPrefsFiles && m_ulstDirtyPrefsFiles->IndexOf(fileName, false) < 0) return false;

  clsMultiVar* branch = nullptr;
  clsMultiVar* tables = nullptr;
  UniStringList* tableIDs = nullptr;
  // A missing file, "TableIDs" or "Tables" ends the call quietly. An invalid one is logged as an
  // error.
  switch (FindArray(m_udtVars, fileName, &branch)) {
    case tlMissing:
      return false;
    case tlInvalid:
      error = UniString("File Variable is invalid.");
      break;
    case tlFound:
      switch (FindList(*branch, UniString("TableIDs"), &tableIDs)) {
        case tlMissing:
          return false;
        case tlInvalid:
          error = UniString("TableIDs Variable is invalid.");
          break;
        case tlFound:
          switch (FindArray(*branch, UniString("Tables"), &tables)) {
            case tlMissing:
              return false;
            case tlInvalid:
              error = UniString("Tables Variable is invalid.");
              break;
            case tlFound:
              break;
          }
      }
  }

  const UniString prefsTable(kPrefsTable);
  bool first = true;
  if (error.IsEmpty()) {
    for (clsSingleVar& var : *tables) {
      clsMultiVar* base = var.GetType() == pvtArray ? var.GetArrayValue() : nullptr;
      if (!base) continue;
      UniStringList* siblings = nullptr;
      clsMultiVar* prefs = nullptr;
      long dirty = 0;
      // A base table is saved only if it has "SiblingIDs" and "Prefs" and its "_Dirty" flag is
      // nonzero.
      if (FindList(*base, UniString("SiblingIDs"), &siblings) != tlFound) continue;
      if (FindArray(*base, UniString("Prefs"), &prefs) != tlFound) continue;
      if (FindInteger(*prefs, UniString("_Dirty"), &dirty) != tlFound || dirty == 0) continue;

      // The table setup runs once, just before the first dirty table is written.
      if (first) {
        first = false;
        // The table was just made or completed: the model was reloaded, so
        // this branch is gone; the file stays listed for a later call.
        if (MaybeSetupPrefsTable(environment, fileName, true)) return false;
      }
      const UniString name = var.GetName();

      clsMultiVar record;
      record.Assign(prefs);
      // Entries with an empty name or a leading "_", such as "_Dirty", are not fields, so they are
      // dropped. RemoveVar returns the next iterator.
      for (auto it = record.begin(); it != record.end();) {
        const UniString varName = it->GetName();
        it = (varName.IsEmpty() || varName.Left(1) == UniString("_")) ? record.RemoveVar(it) : std::next(it);
      }
      clsMultiVar globals;
      clsMultiVar::iterator ignore;
      // The ignore flag becomes the global field "Yes". It is written with record ID 0, which
      // updates every record.
      if (record.GetVar(UniString(kIgnore), ignore) && ignore->GetValue_AsBoolean()) {
        globals.AddStringVar(UniString(kIgnore), UniString("Yes"), true);
      }
      // It is removed whether set or not, so it is never written as a field of this table's
      // record.
      record.RemoveVar(UniString(kIgnore));
      if (globals.IsNotEmpty()) {
        UniString global = UpdateRecordByID(environment, UniString(), prefsTable, 0, &globals,
                                            /*skipTableCheck=*/true, /*skipRecordCheck=*/true,
                                            /*skipFieldCheck=*/true);
        if (global.IsNotEmpty()) {
          DebugOutput(dlWarning, UniString("Could not save out Global Prefs Fields: ") + global);
        }
      }

      auto names = std::make_unique<UniStringList>();
      // "Table Names" follows the order of "SiblingIDs", one model name per ID, alongside the
      // "Table IDs" copy.
      for (const UniString& id : *siblings) {
        names->Add(ModelNameOf(*tableIDs, id));
      }
      record.AddListVar(UniString("Table Names"), names.release(), true, true);
      auto ids = std::make_unique<UniStringList>();
      ids->Assign(siblings);
      record.AddListVar(UniString("Table IDs"), ids.release(), true, true);

      // The earlier record of this table. A failed look-up ends the call:
      // adding a record then would leave two for one table.
      UniStringList rowidField;
      rowidField.Add(UniString("rowid"));
      UniStringList rows;
      clsMultiVar criteria;
      criteria.AddStringVar(UniString(kTableIDs), ModelValueOf(*tableIDs, name), true);
      UniString found = FindRecords(environment, UniString(), prefsTable, &criteria, &rows, &rowidField,
                                    nullptr, /*columnSeparator=*/1, /*rowSeparator=*/1,
                                    /*skipTableCheck=*/false, /*skipFieldCheck=*/false,
                                    /*caseSensitive=*/false, nullptr);
      if (found.IsNotEmpty()) {
        error = UniString("Attempting to Find a Previous Record for this Table resulted in an error: ") + found;
        break;
      }
      if (!rows.IsEmpty()) {
        // Record ID 0 would update every record of the table.
        const std::int64_t rowid = rows.At(0).Trim().ToInt();
        if (rowid <= 0) {
          error = UniString("Could not Update Table Prefs Record: the record ID \"") + rows.At(0) +
                  UniString("\" is invalid.");
          break;
        }
        UniString updated = UpdateRecordByID(environment, UniString(), prefsTable, rowid, &record,
                                             /*skipTableCheck=*/true, /*skipRecordCheck=*/true,
                                             /*skipFieldCheck=*/true);
        if (updated.IsNotEmpty()) {
          error = UniString("Could not Update Table Prefs Record: ") + updated;
          break;
        }
      } else {
        // With no earlier record found, a new one is added.
        UniString added = AddRecord(environment, UniString(), prefsTable, &record, true, true);
        if (added.IsNotEmpty()) {
          error = UniString("Could not Add New Table Prefs Record: ") + added;
          break;
        }
      }
    }
  }
  // Only a run with no error takes the file off the dirty list. After an error (each break ends
  // the loop, so later tables stay unsaved) it remains listed for another call.
  if (error.IsEmpty()) {
    if (m_ulstDirtyPrefsFiles) {
      const int at = m_ulstDirtyPrefsFiles->IndexOf(fileName, false);
      if (at >= 0) m_ulstDirtyPrefsFiles->Delete(static_cast<unsigned int>(at));
    }
  } else {
    DebugOutput(dlError, UniString("SaveTablePrefs: ") + error);
  }
  return false;
}
