// The plug-in's own tables in the user's database: "ZQV Audit Log", "ZQV
// Access Log", "ZQV Audit Prefs" and "ZQV Audit File" (the file's identity)
// are created or completed just before the plug-in writes into them.
//
// The file's model decides whether anything may be missing. The model can be
// wrong about a table that exists (a layout named like the table makes the
// host answer the layout's fields for it), so before anything is created or
// added, one query of the host's catalogue confirms what the table has; that
// answer holds until the file's next load. An existing table is never
// dropped: only absent tables are created and absent fields added.
#include <string>

#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/HostVersion.h"
#include "hostdata/SchemaChanges.h"
#include "hostdata/SchemaQueries.h"

namespace {

const unsigned short kEquals = '=';

struct stcField {
  const char* name;
  const char* type;
};

const stcField kAuditLogFields[] = {
    {"ID", "varchar"},           {"Local Timestamp", "timestamp"}, {"Host Timestamp", "timestamp"},
    {"User Name", "varchar"},    {"Account Name", "varchar"},      {"Privilege Set", "varchar"},
    {"Action", "varchar"},       {"Field Name", "varchar"},        {"Field ID", "numeric"},
    {"Field Type", "varchar"},   {"Field Value", "varchar"},       {"Record ID", "numeric"},
    {"File Name", "varchar"},    {"Table Name", "varchar"},        {"Table ID", "numeric"},
    {"Layout Name", "varchar"},  {"Layout ID", "numeric"},         {"Machine Address", "varchar"},
};

const stcField kAccessLogFields[] = {
    {"ID", "varchar"},          {"Local Timestamp", "timestamp"}, {"Host Timestamp", "timestamp"},
    {"User Name", "varchar"},   {"Account Name", "varchar"},      {"Privilege Set", "varchar"},
    {"Action", "varchar"},      {"Notes", "varchar"},             {"Record ID", "numeric"},
    {"File Name", "varchar"},   {"Table Name", "varchar"},        {"Table ID", "numeric"},
    {"Layout Name", "varchar"}, {"Layout ID", "numeric"},         {"Machine Address", "varchar"},
};

// The last field's type depends on the host (see TypeOf).
const stcField kPrefsFields[] = {
    {"Table Names", "varchar"},  {"Table IDs", "varchar"},     {"Audit Type", "varchar"},
    {"Layout Name", "varchar"},  {"Pattern Choice", "varchar"}, {"Pattern Type", "varchar"},
    {"Pattern", "varchar"},      {"User Fields", "varchar"},    {"Custom Fields", "varchar"},
    {"Ignore Layout Name Conflicts", "varchar global"},
};

// The file's identity: one record (FileIdentity.cpp).
const stcField kFileIDFields[] = {{kFileIDField, "varchar"}};

const char kGlobalPrefsField[] = "Ignore Layout Name Conflicts";

bool SameName(const UniString& a, const UniString& b) { return a.Trim().UpperCase() == b.Trim().UpperCase(); }

bool HasName(const UniStringList& names, const UniString& name) {
  for (const UniString& item : names) {
    if (SameName(item, name)) return true;
  }
  return false;
}

// A field a schema change named that the host already has.
bool IsAlreadyThere(const UniString& error) {
  return error.Pos(UniString("A Field named")) == 1 && error.Pos(UniString("already exists")) > 0;
}

// A table a creation named that the host already has.
bool IsTableThere(const UniString& error) {
  return error.Pos(UniString("A Table named")) == 1 && error.Pos(UniString("already exists")) > 0;
}

}  // namespace

bool IsOwnTable(const UniString& name) {
  const UniString upper = name.UpperCase();
  for (const char* own : kOwnTables)
    if (upper == UniString(own).UpperCase()) return true;
  return false;
}

struct clsPluginVars::stcOwnTable {
  const char* table;
  const stcField* fields;
  int count;
  bool custom;
  const char* creationMessage;
  const char* fieldsMessage;
};

namespace {

// The type a field is made with: the preferences' one global field is a plain
// text field on hosts before 8.5, asked on every call.
UniString TypeOf(const stcField& field) {
  if (std::string(field.name) == kGlobalPrefsField && !RunningUnderFM_8_5_Plus()) return UniString("varchar");
  return UniString(field.type);
}

}  // namespace

bool clsPluginVars::MaybeSetupAuditLogTable(const fmx::ExprEnv& environment, UniString fileName,
                                            UniStringList* customFields, bool immediate) {
  static const stcOwnTable table = {kAuditLogTable, kAuditLogFields, 18, true,
                                    "MaybeSetupAuditLogTable: Could not add audit table: ",
                                    "MaybeSetupAuditLogTable: Error adding audit fields: "};
  return MaybeSetupTable(table, environment, fileName, customFields, immediate);
}

bool clsPluginVars::MaybeSetupAccessLogTable(const fmx::ExprEnv& environment, UniString fileName,
                                             UniStringList* customFields, bool immediate) {
  static const stcOwnTable table = {kAccessLogTable, kAccessLogFields, 15, true,
                                    "MaybeSetupAccessLogTable: Could not add access table: ",
                                    "MaybeSetupAccessLogTable: Error adding access fields: "};
  return MaybeSetupTable(table, environment, fileName, customFields, immediate);
}

bool clsPluginVars::MaybeSetupPrefsTable(const fmx::ExprEnv& environment, UniString fileName, bool immediate) {
  static const stcOwnTable table = {kPrefsTable, kPrefsFields, 10, false,
                                    "MaybeSetupPrefsTable: Could not add prefs table: ",
                                    "MaybeSetupPrefsTable: Error adding prefs fields: "};
  return MaybeSetupTable(table, environment, fileName, nullptr, immediate);
}

bool clsPluginVars::MaybeSetupFileIDTable(const fmx::ExprEnv& environment, UniString fileName, bool immediate) {
  static const stcOwnTable table = {kFileIDTable, kFileIDFields, 1, false,
                                    "MaybeSetupFileIDTable: Could not add file table: ",
                                    "MaybeSetupFileIDTable: Error adding file fields: "};
  return MaybeSetupTable(table, environment, fileName, nullptr, immediate);
}

bool clsPluginVars::MaybeSetupTable(const stcOwnTable& own, const fmx::ExprEnv& environment, UniString fileName,
                                    UniStringList* customFields, bool immediate) {
  fileName = fileName.Trim();
  if (fileName.IsEmpty()) return false;
  const UniString tableName(own.table);

  // The model: the file must be loaded; the table's entry may be an alias of
  // its base table's first occurrence.
  clsMultiVar* tables = nullptr;
  if (FindTables(m_udtVars, fileName, nullptr, &tables).IsNotEmpty()) return false;
  clsMultiVar* entry = nullptr;
  const bool inModel = ResolveTable(*tables, tableName, &entry).IsEmpty();
  long fieldCount = 0;
  const bool validCount = inModel && FindInteger(*entry, UniString("FieldCount"), &fieldCount) == tlFound &&
                          fieldCount != 0;
  UniStringList* modelFields = nullptr;
  if (validCount && FindList(*entry, UniString("FieldIDs"), &modelFields) != tlFound) return false;

  // The fields the table must have: the standard ones, then the custom ones.
  // A custom name that repeats a standard or an earlier custom field (ASCII
  // case ignored), or that holds a line break or a NUL, would spoil every
  // statement made with it: it is left out.
  std::vector<std::pair<UniString, UniString>> wanted;
  for (int i = 0; i < own.count; ++i) wanted.emplace_back(UniString(own.fields[i].name), TypeOf(own.fields[i]));
  if (own.custom && customFields) {
    for (const UniString& line : *customFields) {
      const UniString name = line.GetName(kEquals);
      if (name.IsEmpty()) continue;
      bool refused = name.Pos(static_cast<unsigned short>(13)) > 0 || name.Pos(static_cast<unsigned short>(10)) > 0 ||
                     name.Pos(static_cast<unsigned short>(0)) > 0;
      for (const auto& field : wanted) refused = refused || SameName(field.first, name);
      if (refused) {
        DebugOutput(dlWarning, UniString("Custom field \"") + name + UniString("\" of \"") + tableName +
                                   UniString("\" is left out: its name is taken or holds a line break."));
        continue;
      }
      wanted.emplace_back(name, UniString("varchar"));
    }
  }

  // What the table has. A model that lists every wanted field is believed;
  // otherwise the host's catalogue is asked once per load.
  if (modelFields) {
    bool complete = true;
    for (const auto& field : wanted) complete = complete && ModelIndexOfName(*modelFields, field.first) >= 0;
    if (complete) return false;
  }
  stcFileMemory& memory = m_udtFiles.Of(fileName);
  const std::string tableKey = UpperKey(tableName);
  auto known = memory.mapCatalogue.find(tableKey);
  if (known == memory.mapCatalogue.end()) {
    stcFileMemory::stcCatalogue catalogue;
    catalogue.bolExists = TableExists(environment, UniString(), tableName);
    if (catalogue.bolExists) {
      const UniString error = GetFieldNames(environment, UniString(), tableName, &catalogue.ulstFields, true);
      if (error.IsNotEmpty()) {
        DebugOutput(dlError, UniString(own.fieldsMessage) + error);
        return false;
      }
    }
    known = memory.mapCatalogue.emplace(tableKey, std::move(catalogue)).first;
  }
  stcFileMemory::stcCatalogue& catalogue = known->second;

  UniString error;
  bool changed = false;
  if (catalogue.bolExists) {
    for (const auto& field : wanted) {
      if (HasName(catalogue.ulstFields, field.first)) continue;
      const auto refusalKey = std::make_pair(tableKey, UpperKey(field.first));
      if (memory.setRefused.count(refusalKey)) continue;
      const UniString answer =
          AddField(environment, UniString(), tableName, field.first, field.second, true, immediate);
      if (answer.IsEmpty() || IsAlreadyThere(answer)) {
        catalogue.ulstFields.Add(field.first);
        if (answer.IsEmpty()) changed = true;
        continue;
      }
      // Refused for a lasting reason, as far as anyone can tell: tried once.
      memory.setRefused.insert(refusalKey);
      error += answer;
      changed = true;
    }
    if (error.IsNotEmpty()) DebugOutput(dlError, UniString(own.fieldsMessage) + error);
  } else {
    const auto refusalKey = std::make_pair(tableKey, std::string());
    if (memory.setRefused.count(refusalKey)) return false;
    clsMultiVar columns;
    for (const auto& field : wanted) columns.AddStringVar(field.first, field.second, true);
    error = AddTable(environment, UniString(), tableName, &columns, immediate);
    if (error.IsNotEmpty()) {
      DebugOutput(dlError, UniString(own.creationMessage) + error);
      // A table made meanwhile is looked at anew at the next call; any other
      // refusal is not tried again.
      if (IsTableThere(error)) {
        memory.mapCatalogue.erase(known);
      } else {
        memory.setRefused.insert(refusalKey);
      }
    } else {
      catalogue.bolExists = true;
      for (const auto& field : wanted) catalogue.ulstFields.Add(field.first);
    }
    changed = true;
  }
  if (!changed) return false;

  // The model follows the schema: rebuilt at once, or dropped to be loaded
  // anew by its next user once the queued statements have run. Either way
  // the preferences that wait to be saved and the suspension flags stay.
  if (!immediate) {
    DropFileBranch(fileName);
  } else if (error.IsEmpty()) {
    LoadCurrentFile(environment, fileName, true, rkDirtyPrefsAndSuspensions);
  }
  return true;
}
