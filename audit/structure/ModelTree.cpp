/*
 * Reads a tree of named variables (clsMultiVar) and the "name=value" lines kept in its lists. The
 * Find functions return one variable, checked for type, as an enumTreeLookup code or an error
 * text. FindTable chains FindTables and ResolveTable, following at most one alias. The Model
 * functions split lines at their last "=" and search them in order, comparing names without regard
 * to ASCII case. XModelIndex gives the same first-match answers from a hash map, and
 * XKeptModelIndex rebuilds it only when the lines it is given change.
 */
#include "audit/structure/ModelTree.h"

#include "core/DebugLog.h"

// tlInvalid covers both a variable of another type and an array variable with no array. The out
// pointer is written only on tlFound, so on any other result the caller's pointer keeps whatever
// value it had.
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
  // An integer is held by value, so the type check alone decides.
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
  // The file branch is handed out as soon as it is found, even when the "Tables" lookup below then
  // fails.
  if (fileBranch) *fileBranch = branch;
  // The tables pointer is passed straight through, so it is set only when "Tables" is a valid
  // array.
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

// Only one hop is made: if "Orders 2" holds the text "Orders", the variable "Orders" is looked up
// next. If that variable is text again, the type check below rejects it as invalid.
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
  // File errors come before table errors, so the caller gets the first failure along the path.
  if (error.IsEmpty()) error = ResolveTable(*tables, table, tableArray);
  return error;
}

// Trimming and upper-casing happen before the conversion, so " orders" and "ORDERS" give the same
// key.
std::string UpperKey(const UniString& name) { return name.Trim().UpperCase().GetAnsiString(1).c_str(); }

namespace {

// 1-based position of a model line's last "=", 0 without one.
int LastEquals(const UniString& line) {
  const unsigned short* units = line.GetBytes();
  // The walk runs backward so the last "=" wins: in "a=b=7" it returns 4.
  for (int i = line.Length(); i > 0; --i) {
    if (units[i - 1] == '=') return i;
  }
  return 0;
}

}  // namespace

UniString ModelLineName(const UniString& line) {
  const int at = LastEquals(line);
  // For "a=b = 7" the cut is at 5, and Left(4) gives "a=b ", trimmed to "a=b".
  return at > 0 ? line.Left(at - 1).Trim() : UniString();
}

UniString ModelLineValue(const UniString& line) {
  const int at = LastEquals(line);
  // The value is not trimmed, so "x= 7" gives " 7".
  return at > 0 ? line.SubString(at + 1, -1) : UniString();
}

int ModelIndexOfName(const UniStringList& list, const UniString& name) {
  const UniString wanted = name.Trim().UpperCase();
  int index = 0;
  for (const UniString& line : list) {
    // A line without "=" has an empty name, so a blank name matches the first such line.
    if (ModelLineName(line).UpperCase() == wanted) return index;
    ++index;
  }
  return -1;
}

int ModelIndexOfValue(const UniStringList& list, const UniString& value) {
  const UniString wanted = value.Trim().UpperCase();
  int index = 0;
  for (const UniString& line : list) {
    // The "=" check stops lines without one from matching a blank value.
    if (LastEquals(line) > 0 && ModelLineValue(line).Trim().UpperCase() == wanted) return index;
    ++index;
  }
  return -1;
}

UniString ModelValueOf(const UniStringList& list, const UniString& name) {
  const int index = ModelIndexOfName(list, name);
  // The index is cast to unsigned only after the negative case has been ruled out.
  return index < 0 ? UniString() : ModelLineValue(list.At(static_cast<unsigned int>(index)));
}

UniString ModelNameOf(const UniStringList& list, const UniString& value) {
  const int index = ModelIndexOfValue(list, value);
  return index < 0 ? UniString() : ModelLineName(list.At(static_cast<unsigned int>(index)));
}

void DropFieldsWithoutID(const XModelIndex& ids, UniStringList* fields, const UniString& caller) {
  for (UniStringList::iterator item = fields->begin(); item != fields->end();) {
    // A name with no line gives the empty value from ValueOf. A field is kept only when ToInt of
    // its ID is above 0.
    if (ids.ValueOf(*item).ToInt() > 0) {
      ++item;
      continue;
    }
    DebugOutput(dlWarning, caller + UniString(": the field \"") + *item +
                               UniString("\" has no known field ID and is not audited."));
    // Delete returns the item after the one removed, so the iterator advances only when a field is
    // kept.
    item = fields->Delete(item);
  }
}

void NameKeyInto(const UniString& name, bool trim, std::u16string* key) {
  const unsigned short* units = name.GetBytes();
  int first = 0, end = name.Length();
  if (trim) {
    while (first < end && UniString::IsBlank(units[first])) ++first;
    while (end > first && UniString::IsBlank(units[end - 1])) --end;
  }
  key->clear();
  key->reserve(static_cast<size_t>(end - first));
  for (int i = first; i < end; ++i) {
    const unsigned short unit = units[i];
    key->push_back(static_cast<char16_t>(unit >= 'a' && unit <= 'z' ? unit - 32 : unit));
  }
}

std::u16string NameKey(const UniString& name, bool trim) {
  std::u16string key;
  NameKeyInto(name, trim, &key);
  return key;
}

void XModelIndex::Build(const UniStringList& list) {
  m_mapIndex.clear();
  m_mapIndex.reserve(list.Count());
  m_vecValues.clear();
  m_vecValues.reserve(list.Count());
  int index = 0;
  for (const UniString& line : list) {
    // The first line of a name wins, as in a walk from the top.
    m_mapIndex.emplace(NameKey(ModelLineName(line), false), index);
    // Values are pushed for every line, duplicates included, so the map's stored index always
    // matches a position in m_vecValues.
    m_vecValues.push_back(ModelLineValue(line));
    ++index;
  }
}

const XModelIndex& XKeptModelIndex::Of(const UniStringList& list) {
  const UniStringList& kept = m_ulstLines;
  // An object not yet built always builds. Otherwise the stored copy is compared with the list
  // line by line, so a change to the caller's list later on is noticed at the next call.
  bool same = m_bolBuilt && kept.Count() == list.Count();
  for (auto line = kept.begin(), given = list.begin(); same && given != list.end(); ++line, ++given)
    same = *line == *given;
  if (!same) {
    // The lines are copied first and the index is built from that copy, so the kept lines and the
    // index always describe the same list.
    m_ulstLines.Assign(&list);
    m_udtIndex.Build(m_ulstLines);
    m_bolBuilt = true;
  }
  return m_udtIndex;
}

int XModelIndex::IndexOfName(const UniString& name) const {
  // The name is trimmed here, while names stored by Build were trimmed by ModelLineName, so both
  // sides of the lookup agree. Reusing the buffer avoids building a new string on every call.
  NameKeyInto(name, true, &m_strKey);  // the buffer of the last look-up, reused
  const auto found = m_mapIndex.find(m_strKey);
  return found == m_mapIndex.end() ? -1 : found->second;
}

const UniString& XModelIndex::ValueOf(const UniString& name) const {
  // A static empty value is returned so that the reference stays valid after the call.
  static const UniString kNone;
  const int index = IndexOfName(name);
  return index < 0 ? kNone : m_vecValues[static_cast<size_t>(index)];
}
