// The custom log fields that the tables' choices name, read across a file.
//
// A choice is written by File Setup, which refuses a taken name and a line
// without a name, but also by a layout on "ZQV Audit Prefs" or by SQL. What
// such a choice names is never made as a field of either log table and its
// value never written (OwnNames.h); the user is told here, in the form of
// the line for a custom log field the host refused.
#include "audit/structure/CustomFieldChoices.h"

#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"

namespace {

// The names in quotes: "A", "A" and "B", "A", "B" and "C".
UniString QuotedList(const UniStringList& names) {
  UniString text;
  for (unsigned int i = 0; i < names.Count(); ++i) {
    if (i > 0) text += UniString(i + 1 == names.Count() ? " and " : ", ");
    text += UniString("\"") + names.At(i) + UniString("\"");
  }
  return text;
}

// The line for a table's taken names; empty when there is none.
UniString TakenLine(const UniString& table, const UniStringList& names) {
  if (names.IsEmpty()) return UniString();
  const bool one = names.Count() == 1;
  return UniString("\"") + table +
         UniString(one ? "\" has the custom log field " : "\" has the custom log fields ") + QuotedList(names) +
         UniString(one ? " chosen in File Setup, which is a name of the log tables' own fields and is not made; its "
                         "value is not logged: choose another name for this custom log field in File Setup."
                       : " chosen in File Setup, which are names of the log tables' own fields and are not made; "
                         "their values are not logged: choose other names for these custom log fields in File "
                         "Setup.");
}

// The line for a table's custom-field lines with no name; empty when there
// is none.
UniString NamelessLine(const UniString& table, long count) {
  if (count <= 0) return UniString();
  if (count == 1)
    return UniString("\"") + table +
           UniString("\" has a custom log field with no name before its \"=\" chosen in File Setup, which is not "
                     "made; its value is not logged: give this custom log field a name in File Setup.");
  return UniString("\"") + table + UniString("\" has ") + UniString(count) +
         UniString(" custom log fields with no name before their \"=\" chosen in File Setup, which are not made; "
                   "their values are not logged: give these custom log fields names in File Setup.");
}

void AddLine(UniString* lines, const UniString& line) {
  if (line.IsEmpty()) return;
  if (lines->IsNotEmpty()) *lines += UniString("\r");
  *lines += line;
}

}  // namespace

UniString TablesWithPrefs(clsPluginVars& vars, const fmx::ExprEnv& environment, const UniString& fileName,
                          clsMultiVar** tables) {
  const UniString file = fileName.Trim();
  UniString error = FindTables(vars.m_udtVars, file, nullptr, tables);
  if (error.IsNotEmpty()) return error;
  for (clsSingleVar& entry : **tables) {
    clsMultiVar* prefs = nullptr;
    if (entry.GetType() != pvtArray || !entry.GetArrayValue() ||
        FindArray(*entry.GetArrayValue(), UniString("Prefs"), &prefs) == tlFound)
      continue;
    // A base table lacks them: every one that does is read.
    error = vars.LoadTablePrefs(environment, file, UniString());
    if (error.IsEmpty()) error = FindTables(vars.m_udtVars, file, nullptr, tables);
    return error;
  }
  return UniString();
}

UniString DescribeTakenCustomFields(clsPluginVars& vars, const fmx::ExprEnv& environment, const UniString& fileName) {
  clsMultiVar* tables = nullptr;
  if (TablesWithPrefs(vars, environment, fileName, &tables).IsNotEmpty()) return UniString();
  UniString lines;
  for (clsSingleVar& entry : *tables) {
    clsMultiVar* table = entry.GetType() == pvtArray ? entry.GetArrayValue() : nullptr;
    clsMultiVar* prefs = nullptr;
    UniStringList* custom = nullptr;
    if (!table || FindArray(*table, UniString("Prefs"), &prefs) != tlFound ||
        FindList(*prefs, UniString("Custom Fields"), &custom) != tlFound)
      continue;
    // Each taken name once, as the choice first writes it.
    UniStringList taken;
    long nameless = 0;
    for (const UniString& line : *custom) {
      UniString name;
      const enumCustomFieldLine kind = CustomFieldLineKind(line, &name);
      if (kind == cflNameless) ++nameless;
      if (kind == cflTaken && taken.IndexOf(name, false) < 0) taken.Add(name);
    }
    AddLine(&lines, TakenLine(entry.GetName(), taken));
    AddLine(&lines, NamelessLine(entry.GetName(), nameless));
  }
  return lines;
}
