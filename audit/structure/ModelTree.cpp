#include "audit/structure/ModelTree.h"

enumTreeLookup FindArray(clsMultiVar& set, const UniString& name, clsMultiVar** array) {
  clsMultiVar::iterator found;
  if (!set.GetVar(name, found)) return tlMissing;
  if (found->GetType() != pvtArray || !found->GetArrayValue()) return tlInvalid;
  if (array) *array = found->GetArrayValue();
  return tlFound;
}

enumTreeLookup FindList(clsMultiVar& set, const UniString& name, UniStringList** list) {
  clsMultiVar::iterator found;
  if (!set.GetVar(name, found)) return tlMissing;
  if (found->GetType() != pvtList || !found->GetListValue()) return tlInvalid;
  if (list) *list = found->GetListValue();
  return tlFound;
}

enumTreeLookup FindInteger(clsMultiVar& set, const UniString& name, long* value) {
  clsMultiVar::iterator found;
  if (!set.GetVar(name, found)) return tlMissing;
  if (found->GetType() != pvtInteger) return tlInvalid;
  if (value) *value = found->GetIntegerValue();
  return tlFound;
}

UniString FindTables(clsMultiVar& vars, const UniString& fileName, clsMultiVar** fileBranch,
                     clsMultiVar** tables) {
  clsMultiVar* branch = nullptr;
  switch (FindArray(vars, fileName, &branch)) {
    case tlMissing:
      return UniString("Could not load File Variable.");
    case tlInvalid:
      return UniString("File Variable is invalid.");
    case tlFound:
      break;
  }
  if (fileBranch) *fileBranch = branch;
  switch (FindArray(*branch, UniString("Tables"), tables)) {
    case tlMissing:
      return UniString("Could not load Tables Variable.");
    case tlInvalid:
      return UniString("Tables Variable is invalid.");
    case tlFound:
      break;
  }
  return UniString();
}

UniString ResolveTable(clsMultiVar& tables, const UniString& table, clsMultiVar** tableArray) {
  clsMultiVar::iterator found;
  if (!tables.GetVar(table, found)) return UniString("Could not load Table Variable.");
  if (found->GetType() == pvtString) {
    // An alias names the first occurrence of its base table; never another alias.
    const UniString first = found->GetStringValue();
    if (!tables.GetVar(first, found)) return UniString("Could not load Table Variable. (2)");
  }
  if (found->GetType() != pvtArray || !found->GetArrayValue()) return UniString("Table Variable is invalid.");
  *tableArray = found->GetArrayValue();
  return UniString();
}

UniString FindTable(clsMultiVar& vars, const UniString& fileName, const UniString& table,
                    clsMultiVar** tableArray) {
  clsMultiVar* tables = nullptr;
  UniString error = FindTables(vars, fileName, nullptr, &tables);
  if (error.IsEmpty()) error = ResolveTable(*tables, table, tableArray);
  return error;
}

std::string UpperKey(const UniString& name) { return name.Trim().UpperCase().GetAnsiString(1).c_str(); }
