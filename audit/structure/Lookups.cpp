// The look-ups of the per-file tree that the other parts share.
#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"

namespace {

// The table's "FieldIDs" list, reached through the alias rule; null when any
// step fails.
UniStringList* FieldIDsOf(clsMultiVar& vars, const UniString& fileName, const UniString& table) {
  // FindTable returns an empty text on success. Any error text is dropped here, whether it came
  // from the file branch, from "Tables" or from the occurrence.
  clsMultiVar* tableArray = nullptr;
  if (FindTable(vars, fileName, table, &tableArray).IsNotEmpty()) return nullptr;
  UniStringList* fieldIDs = nullptr;
  // A missing "FieldIDs", or one that is not a list, yields null just like a failed table, so
  // callers cannot tell these cases apart.
  return FindList(*tableArray, UniString("FieldIDs"), &fieldIDs) == tlFound ? fieldIDs : nullptr;
}

}  // namespace

// Trims both names, so " Orders " finds "Orders". The checks run in order: file name, table name,
// table resolution through the alias rule, then "SiblingIDs". The first failure's text is returned
// and logged; an empty return means success.
UniString clsPluginVars::GetSiblingIDs(UniString fileName, UniString table, UniStringList* siblingIDs) {
  clsFuncDebug trace(UniString("GetSiblingIDs"), dlFull);
  fileName = fileName.Trim();
  table = table.Trim();
  UniString error;
  clsMultiVar* tableArray = nullptr;
  UniStringList* siblings = nullptr;
  if (fileName.IsEmpty()) {
    error = UniString("You must specify the File Name that contains the Table Name or ID to retrieve the Sibling IDs of.");
  } else if (table.IsEmpty()) {
    error = UniString("You must specify the Table Name or ID to retreive the Sibling IDs of.");
  } else {
    error = FindTable(m_udtVars, fileName, table, &tableArray);
    if (error.IsEmpty()) {
      switch (FindList(*tableArray, UniString("SiblingIDs"), &siblings)) {
        case tlMissing:
          error = UniString("Could not load SiblingIDs Variable.");
          break;
        case tlInvalid:
          error = UniString("SiblingIDs Variable is invalid.");
          break;
        case tlFound:
          // A null siblingIDs lets a caller only test that the list exists and is valid.
          if (siblingIDs) siblingIDs->Assign(siblings);
          break;
      }
    }
  }
  // Only failures are written at error level; success leaves no error line.
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

// Reads "TableIDs" from the file branch directly, without going through "Tables", and never
// reports an error. Any missing step simply gives false.
bool clsPluginVars::CheckForTable(UniString fileName, UniString table) {
  clsFuncDebug trace(UniString("CheckForTable"), dlFull);
  fileName = fileName.Trim();
  table = table.Trim();
  if (fileName.IsEmpty() || table.IsEmpty()) return false;
  clsMultiVar* branch = nullptr;
  UniStringList* tableIDs = nullptr;
  if (FindArray(m_udtVars, fileName, &branch) != tlFound) return false;
  if (FindList(*branch, UniString("TableIDs"), &tableIDs) != tlFound) return false;
  // An occurrence by name or by ID, further occurrences included.
  return ModelIndexOfName(*tableIDs, table) >= 0 || ModelIndexOfValue(*tableIDs, table) >= 0;
}

// Only field names are matched, not IDs. The table goes through the alias rule, so an occurrence
// sees its base table's fields.
bool clsPluginVars::CheckForField(UniString fileName, UniString table, UniString field) {
  clsFuncDebug trace(UniString("CheckForField"), dlFull);
  fileName = fileName.Trim();
  table = table.Trim();
  field = field.Trim();
  if (fileName.IsEmpty() || table.IsEmpty() || field.IsEmpty()) return false;
  const UniStringList* fieldIDs = FieldIDsOf(m_udtVars, fileName, table);
  return fieldIDs && ModelIndexOfName(*fieldIDs, field) >= 0;
}

// Keeps only the names that "FieldIDs" knows, matched trimmed and in any ASCII case. When the
// names, the table or its list cannot be found, the list is left as it was, not emptied.
void clsPluginVars::CheckForFields(UniString fileName, UniString table, UniStringList* fields) {
  clsFuncDebug trace(UniString("CheckForFields"), dlFull);
  fileName = fileName.Trim();
  table = table.Trim();
  if (fileName.IsEmpty() || table.IsEmpty() || !fields || fields->IsEmpty()) return;
  const UniStringList* fieldIDs = FieldIDsOf(m_udtVars, fileName, table);
  if (!fieldIDs) return;
  for (UniStringList::iterator item = fields->begin(); item != fields->end();) {
    if (ModelIndexOfName(*fieldIDs, *item) >= 0) {
      ++item;
    } else {
      // Delete returns the next item, so the loop advances only when a name is kept.
      item = fields->Delete(item);
    }
  }
}

void clsPluginVars::GetFieldList(UniString fileName, UniString table, UniStringList* fields,
                                 bool skipCalcsAndSummaries) {
  clsFuncDebug trace(UniString("GetFieldList"), dlFull);
  fileName = fileName.Trim();
  table = table.Trim();
  if (fileName.IsEmpty() || table.IsEmpty() || !fields) return;
  // The list is cleared once the arguments pass, so any later lookup failure leaves it empty
  // rather than holding old names.
  fields->Clear();
  clsMultiVar* tableArray = nullptr;
  if (FindTable(m_udtVars, fileName, table, &tableArray).IsNotEmpty()) return;
  UniStringList* fieldTypes = nullptr;
  if (FindList(*tableArray, UniString("FieldTypes"), &fieldTypes) != tlFound) return;
  const UniString calculation("CALCULATION");
  const UniString summary("SUMMARY");
  for (const UniString& line : *fieldTypes) {
    if (skipCalcsAndSummaries) {
      const UniString type = ModelLineValue(line).UpperCase();
      // CALCULATION may appear anywhere in the upper-cased type, so "Price=Calculation Number" is
      // skipped. SUMMARY must equal the whole value as it stands.
      if (type.Pos(calculation) > 0 || type == summary) continue;
    }
    fields->Add(ModelLineName(line));
  }
}

// Joins the branch's "LeftOut" lines with "\r": the lines "A" and "B" give "A\rB". The result is
// empty when the file, the list or its lines are missing.
UniString clsPluginVars::DescribeLeftOut(const UniString& fileName) {
  clsMultiVar* branch = nullptr;
  UniStringList* lines = nullptr;
  if (FindArray(m_udtVars, fileName.Trim(), &branch) != tlFound) return UniString();
  if (FindList(*branch, UniString("LeftOut"), &lines) != tlFound) return UniString();
  UniString text;
  for (const UniString& line : *lines) {
    if (text.IsNotEmpty()) text += UniString("\r");
    text += line;
  }
  return text;
}
