// Reading the per-file tree: the typed look-ups that every reader of the
// model shares, and the alias rule by which a table occurrence's name or ID
// leads to its base table's array.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/NamedValues.h"
#include "core/UniString.h"
#include "core/UniStringList.h"

// How a look-up of one variable ended: not there, there but of the wrong
// kind (or without its value), or found.
enum enumTreeLookup { tlMissing = 0, tlInvalid = 1, tlFound = 2 };

// The array of the variable of that name, when it is an array that holds one.
enumTreeLookup FindArray(clsMultiVar& set, const UniString& name, clsMultiVar** array);
// The list of the variable of that name, when it is a list that holds one.
enumTreeLookup FindList(clsMultiVar& set, const UniString& name, UniStringList** list);
// The variable's integer, when it is an integer variable.
enumTreeLookup FindInteger(clsMultiVar& set, const UniString& name, long* value);

// The file's branch and its "Tables" array. Error texts:
//   "Could not load File Variable.", "File Variable is invalid.",
//   "Could not load Tables Variable.", "Tables Variable is invalid."
UniString FindTables(clsMultiVar& vars, const UniString& fileName, clsMultiVar** fileBranch,
                     clsMultiVar** tables);

// A table occurrence's name or ID, resolved in "Tables": a text variable is an
// alias naming the first occurrence, followed once. Error texts:
//   "Could not load Table Variable.", "Could not load Table Variable. (2)",
//   "Table Variable is invalid."
UniString ResolveTable(clsMultiVar& tables, const UniString& table, clsMultiVar** tableArray);

// FindTables, then ResolveTable: the first error on the way, or empty.
UniString FindTable(clsMultiVar& vars, const UniString& fileName, const UniString& table,
                    clsMultiVar** tableArray);

// The model's four lists "TableIDs", "LayoutIDs", "FieldIDs" and
// "FieldTypes" hold lines of a name, "=" and a value. A name may hold "="
// itself (the host allows it in table, occurrence, field and layout names);
// an ID or a type text never does, so a line is cut at its last "=". A line
// without "=" has an empty name and value. Names are compared trimmed and
// with ASCII letters in any case; values trimmed.
UniString ModelLineName(const UniString& line);   // trimmed
UniString ModelLineValue(const UniString& line);  // as it stands
int ModelIndexOfName(const UniStringList& list, const UniString& name);    // -1: none
int ModelIndexOfValue(const UniStringList& list, const UniString& value);  // -1: none
UniString ModelValueOf(const UniStringList& list, const UniString& name);  // empty: none
UniString ModelNameOf(const UniStringList& list, const UniString& value);  // empty: none

// Removes from a list of field names every field whose ID the table's
// "FieldIDs" does not know (no line, or an ID that is not above 0), each with
// a Warning line naming it and the caller: the log's history is looked up by
// field ID, so a field without one is never cached.
class XModelIndex;
void DropFieldsWithoutID(const XModelIndex& fieldIDs, UniStringList* fields, const UniString& caller);

// A name as a key of a look-up table: its UTF-16 units with ASCII letters
// upper-cased, trimmed first when `trim` says so (UniString::Trim).
std::u16string NameKey(const UniString& name, bool trim);
void NameKeyInto(const UniString& name, bool trim, std::u16string* key);  // the same into a buffer

// One of the model's name = value lists indexed by name, so that a look-up
// costs no walk over the list: the lists of a wide table are searched once
// per field. It answers what ModelIndexOfName and ModelValueOf answer (the
// first line whose name, trimmed, equals the trimmed name in any ASCII case).
// It holds indexes into the list: rebuild it when the list changes.
class XModelIndex {
 public:
  XModelIndex() = default;
  explicit XModelIndex(const UniStringList& list) { Build(list); }
  void Build(const UniStringList& list);
  int IndexOfName(const UniString& name) const;  // -1: none
  // The value of the line of that name, as it stands; empty when none.
  const UniString& ValueOf(const UniString& name) const;
  bool Has(const UniString& name) const { return IndexOfName(name) >= 0; }

 private:
  std::unordered_map<std::u16string, int> m_mapIndex;
  std::vector<UniString> m_vecValues;  // by line
  mutable std::u16string m_strKey;     // the key of the last look-up, its buffer reused
};

// The index of a list that comes back with the same lines call after call
// (a table's "FieldIDs" or "FieldTypes", copied out for every capture): it
// keeps the lines it was built from and is built again only when the list
// given differs from them.
class XKeptModelIndex {
 public:
  XKeptModelIndex() = default;
  XKeptModelIndex(const XKeptModelIndex&) = delete;
  XKeptModelIndex& operator=(const XKeptModelIndex&) = delete;
  const XModelIndex& Of(const UniStringList& list);

 private:
  UniStringList m_ulstLines;
  XModelIndex m_udtIndex;
  bool m_bolBuilt = false;
};

// A name as a key of the state object's maps: trimmed, ASCII upper case, UTF-8.
std::string UpperKey(const UniString& name);
