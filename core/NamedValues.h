// Named values: clsSingleVar is one named, typed value; clsMultiVar an ordered
// set of them, looked up by name. They carry the arguments and answers of the
// external functions, the preference sets, the per-file model and listings.
//
// Names are looked up trimmed and in ASCII upper case; names may repeat (the
// adding operations append, the setting operations act on the first of a
// name). Every operation of clsMultiVar that can fail answers an error text,
// empty on success.
//
// Arrays and lists belong to their variable. A copy of a variable duplicates
// them; the operations with `take` hand a caller's array or list over to the
// new element without copying it.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "core/DateTime.h"
#include "core/UniString.h"
#include "core/UniStringList.h"

enum enumPluginVarType : std::int32_t {
  pvtEmpty = 0,
  pvtString = 1,
  pvtInteger = 2,
  pvtFloat = 3,
  pvtVariable = 4,  // an entry whose name was written in quotes; its value is text
  pvtArray = 5,
  pvtList = 6,
  pvtDateTime = 7,
};

class clsMultiVar;

class clsSingleVar {
 public:
  clsSingleVar() noexcept;
  clsSingleVar(const clsSingleVar& other);
  clsSingleVar(clsSingleVar&& other) noexcept;
  clsSingleVar& operator=(const clsSingleVar& other);
  clsSingleVar& operator=(clsSingleVar&& other) noexcept;
  ~clsSingleVar();

  enumPluginVarType GetType() const noexcept { return m_intType; }
  UniString GetName() const { return m_ustrName; }
  UniString GetStringValue() const { return m_ustrValue; }
  long GetIntegerValue() const noexcept { return m_intValue; }
  double GetFloatValue() const noexcept { return m_dblValue; }
  // The array, still owned by the variable; null when there is none.
  clsMultiVar* GetArrayValue() const noexcept { return m_udtArray.get(); }
  // The list, still owned by the variable; null when there is none.
  UniStringList* GetListValue() const noexcept { return m_ulstList.get(); }
  // With detach the caller takes the list over and the variable becomes empty.
  UniStringList* GetListValue(bool detach);
  // The date-time field, whatever the type.
  clsDateTime GetDateTimeValue() const noexcept { return m_udtDateTime; }

  // Stores the name as given (and its upper-case form); the value is untouched.
  void SetName(const UniString& name);

  // Each setter clears the value first and keeps the name.
  void SetStringValue(const UniString* value);  // null: an empty text
  void SetStringValue(const UniString& value) { SetStringValue(&value); }
  void SetIntegerValue(long value) noexcept;  // kept as a signed 32-bit number
  void SetFloatValue(double value) noexcept;
  void SetDateTimeValue(const clsDateTime* value) noexcept;  // null keeps the field
  void SetDateTimeValue(const clsDateTime& value) noexcept { SetDateTimeValue(&value); }
  // With take a non-null list becomes the variable's own (a null one leaves the
  // variable empty); without take the variable gets a copy of the items.
  void SetListValue(UniStringList* list, bool take);

  // Type 0 and no value; the date-time field is left as it is. With clearName
  // the name goes too.
  void Clear(bool clearName) noexcept;
  bool IsEmpty() const noexcept;

  // Readings for every type (text form, truth), conversion in place, and the
  // dump into the debug log at level Full.
  UniString GetValue_AsString() const;
  bool GetValue_AsBoolean() const;
  void CoerceVarType(enumPluginVarType type);
  void OutputToDebug(const UniString& indent) const;

 private:
  friend class clsMultiVar;

  enumPluginVarType m_intType = pvtEmpty;
  UniString m_ustrName;
  UniString m_ustrUpperName;
  UniString m_ustrValue;
  std::int32_t m_intValue = 0;
  double m_dblValue = 0.0;
  std::unique_ptr<clsMultiVar> m_udtArray;
  std::unique_ptr<UniStringList> m_ulstList;
  clsDateTime m_udtDateTime;
};

class clsMultiVar {
 public:
  using iterator = std::list<clsSingleVar>::iterator;
  using const_iterator = std::list<clsSingleVar>::const_iterator;

  clsMultiVar() = default;
  clsMultiVar(const clsMultiVar& other) = default;  // deep: every variable copied
  clsMultiVar(clsMultiVar&& other) noexcept = default;
  clsMultiVar& operator=(const clsMultiVar& other);
  clsMultiVar& operator=(clsMultiVar&& other) noexcept = default;
  ~clsMultiVar() = default;

  unsigned int Count() const noexcept { return static_cast<unsigned int>(m_lstVars.size()); }
  bool IsEmpty() const noexcept { return m_lstVars.empty(); }
  bool IsNotEmpty() const noexcept { return !m_lstVars.empty(); }
  void Clear() noexcept { m_lstVars.clear(); }
  iterator begin() noexcept { return m_lstVars.begin(); }
  iterator end() noexcept { return m_lstVars.end(); }
  const_iterator begin() const noexcept { return m_lstVars.begin(); }
  const_iterator end() const noexcept { return m_lstVars.end(); }

  bool HasVar(const UniString& name) const;
  // True with found set to the first variable of the name; false leaves found.
  bool GetVar(const UniString& name, iterator& found);
  bool GetVar(const UniString& name, const_iterator& found) const;
  // Removes the first variable of the name; a blank name removes nothing.
  void RemoveVar(const UniString& name);
  // Removes that element and answers the one after it.
  iterator RemoveVar(iterator element);
  UniString RenameVar(const UniString& oldName, const UniString& newName, bool checkDuplicate);
  // "Invalid Variable Name: ..." for a name holding $ ; ' " { or }, and with
  // checkDuplicate "Duplicate Variable Name: ..." for a name already present.
  UniString CheckVarName(const UniString& name, bool checkDuplicate) const;
  // Empties the set, then copies every variable of other (null: stays empty).
  void Assign(const clsMultiVar* other);

  // The adding family: appends a new variable under the trimmed name (empty:
  // an unnamed variable); without skipNameCheck a non-empty name is checked for
  // invalid characters (duplicates are not looked for).
  UniString AddVar(const clsSingleVar* variable, bool skipNameCheck);
  // Stores the value without its quotes when, trimmed, it is enclosed in a pair
  // of equal quotes (' or "); otherwise exactly as given.
  UniString AddStringVar(const UniString& name, const UniString& value, bool skipNameCheck);
  UniString AddIntegerVar(const UniString& name, long value, bool skipNameCheck);
  UniString AddIntegerVar(const UniString& name, const UniString& value, bool skipNameCheck);
  UniString AddFloatVar(const UniString& name, double value, bool skipNameCheck);
  UniString AddFloatVar(const UniString& name, const UniString& value, bool skipNameCheck);
  UniString AddVariableVar(const UniString& name, const UniString& value);
  UniString AddArrayVar(const UniString& name, clsMultiVar* array, bool skipNameCheck, bool take);
  UniString AddListVar(const UniString& name, const UniString& text, bool skipNameCheck);
  UniString AddListVar(const UniString& name, UniStringList* list, bool skipNameCheck, bool take);
  UniString AddDateTimeVar(const UniString& name, const clsDateTime& value, bool skipNameCheck);

  // The setting family: the first variable of the name gets the type and value
  // (and the name as now given) in its place; none found appends a new one.
  UniString SetStringVar(const UniString& name, const UniString& value);
  UniString SetIntegerVar(const UniString& name, long value);
  UniString SetIntegerVar(const UniString& name, const UniString& value);
  UniString SetFloatVar(const UniString& name, const UniString& value);
  UniString SetVariableVar(const UniString& name, const UniString& value);
  UniString SetListVar(const UniString& name, const UniString& text);
  UniString SetListVar(const UniString& name, UniStringList* list, bool take);
  UniString SetDateTimeVar(const UniString& name, const clsDateTime& value);

  // The value text syntax: one variable whose type is read from its text, an
  // array from the text of an array value, a whole text of entries, and the
  // writer of one line per variable.
  UniString AddVar(const UniString& name, const UniString& value, bool skipNameCheck);
  UniString SetVar(const UniString& name, const UniString& value);
  UniString AddArrayVar(const UniString& name, const UniString& text, bool skipNameCheck);
  UniString SetArrayVar(const UniString& name, const UniString& text);
  UniString ParseVariables(const UniStringList* lines, bool add, bool commasDelimit,
                           bool lineEndsEnd);
  UniString ParseVariables(const UniString& text, bool add, bool commasDelimit, bool lineEndsEnd);
  void GetVarsAsList(UniStringList* lines, bool quote, bool skipLists) const;
  bool IsVarDelim(unsigned short character, const UniString& delimiters) const;

  // Converts the first variable of the name in place.
  UniString CoerceVarType(const UniString& name, enumPluginVarType type);
  // "{", every variable indented by two blanks, "}"; nothing for an empty set.
  void OutputToDebug() const;

 private:
  iterator Find(const UniString& name);
  const_iterator Find(const UniString& name) const;
  // Trims the name and, unless skipped, checks it; answers the check's error.
  UniString PrepareName(const UniString& name, bool skipNameCheck, UniString* trimmed) const;
  void Append(clsSingleVar&& variable) { m_lstVars.push_back(std::move(variable)); }

  std::list<clsSingleVar> m_lstVars;
};
