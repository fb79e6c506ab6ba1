// clsSingleVar and clsMultiVar: storage, copying, look-up, the adding and the
// setting families.
#include "core/NamedValues.h"

#include <new>
#include <utility>

namespace {

bool IsQuote(unsigned short unit) { return unit == '\'' || unit == '"'; }

// The quote rule of the text setters: a value that, trimmed, is enclosed in a
// pair of equal quotes loses them (inner blanks kept); any other value is kept
// exactly as given.
UniString Unquote(const UniString& value) {
  // Example: "  'ab'  " trims to 'ab' and becomes ab. A lone quote also matches, since its first
  // unit is its last, and like "''" yields an empty text. An unquoted value is answered untrimmed.
  const UniString trimmed = value.Trim();
  const int length = trimmed.Length();
  if (length > 0) {
    const unsigned short* units = trimmed.GetBytes();
    if (IsQuote(units[0]) && units[length - 1] == units[0])
      return length <= 2 ? UniString() : trimmed.SubString(2, length - 2);
  }
  return value;
}

// Find compares this key with m_ustrUpperName, which SetName derives from the name as given
// without trimming, so a stored name only matches when it was stored trimmed.
UniString LookupKey(const UniString& name) { return name.Trim().UpperCase(); }

// An empty-typed variable carrying the name and its upper-case form; the adding family fills in
// type and value.
clsSingleVar NamedVar(const UniString& name) {
  clsSingleVar variable;
  variable.SetName(name);
  return variable;
}

// One shared text, built on first use; callers copy it into their answer.
const UniString& NoMemoryForList() {
  static const UniString text("Could not allocate memory for List.");
  return text;
}

}  // namespace

// ---------------------------------------------------------------- clsSingleVar

clsSingleVar::clsSingleVar() noexcept = default;
clsSingleVar::clsSingleVar(clsSingleVar&& other) noexcept = default;
clsSingleVar::~clsSingleVar() = default;

clsSingleVar::clsSingleVar(const clsSingleVar& other)
    : m_intType(other.m_intType),
      m_ustrName(other.m_ustrName),
      m_ustrUpperName(other.m_ustrUpperName),
      m_ustrValue(other.m_ustrValue),
      m_intValue(other.m_intValue),
      m_dblValue(other.m_dblValue),
      m_udtDateTime(other.m_udtDateTime) {
  // Nested arrays and lists are duplicated; one that cannot be allocated is
  // left out of the copy.
  if (other.m_udtArray) {
    // The type is still copied, so on failure a pvtArray copy holds no array; IsEmpty counts that
    // as empty.
    try {
      m_udtArray = std::make_unique<clsMultiVar>(*other.m_udtArray);
    } catch (const std::bad_alloc&) {
      m_udtArray.reset();
    }
  }
  if (other.m_ulstList) {
    // Likewise a failed list copy leaves a pvtList variable without a list.
    try {
      m_ulstList = std::make_unique<UniStringList>();
      m_ulstList->Assign(other.m_ulstList.get());
    } catch (const std::bad_alloc&) {
      m_ulstList.reset();
    }
  }
}

// Building the copy before touching this variable also leaves it unchanged when the copy throws.
clsSingleVar& clsSingleVar::operator=(const clsSingleVar& other) {
  if (this != &other) {
    // Copy first: the source may live inside this variable's own array.
    clsSingleVar copy(other);
    *this = std::move(copy);
  }
  return *this;
}

clsSingleVar& clsSingleVar::operator=(clsSingleVar&& other) noexcept {
  if (this != &other) {
    // other keeps its type and numbers; its texts are moved from and its array and list pointers
    // are left null.
    m_intType = other.m_intType;
    m_ustrName = std::move(other.m_ustrName);
    m_ustrUpperName = std::move(other.m_ustrUpperName);
    m_ustrValue = std::move(other.m_ustrValue);
    m_intValue = other.m_intValue;
    m_dblValue = other.m_dblValue;
    // Take the new pointers before the old ones go: the old array may own other.
    std::unique_ptr<clsMultiVar> array = std::move(other.m_udtArray);
    std::unique_ptr<UniStringList> list = std::move(other.m_ulstList);
    m_udtDateTime = other.m_udtDateTime;
    m_udtArray = std::move(array);
    m_ulstList = std::move(list);
  }
  return *this;
}

void clsSingleVar::SetName(const UniString& name) {
  m_ustrName = name;
  m_ustrUpperName = name.UpperCase();
}

void clsSingleVar::Clear(bool clearName) noexcept {
  m_intType = pvtEmpty;
  m_ustrValue.Clear();
  m_intValue = 0;
  m_dblValue = 0.0;
  // Resetting deletes any owned array or list, so pointers handed out by GetArrayValue or
  // GetListValue become invalid.
  m_udtArray.reset();
  m_ulstList.reset();
  if (clearName) {
    m_ustrName.Clear();
    m_ustrUpperName.Clear();
  }
}

void clsSingleVar::SetStringValue(const UniString* value) {
  UniString text = value ? *value : UniString();  // the value may be our own
  Clear(false);
  m_intType = pvtString;
  m_ustrValue = std::move(text);
}

void clsSingleVar::SetIntegerValue(long value) noexcept {
  Clear(false);
  m_intType = pvtInteger;
  // A long outside the signed 32-bit range does not keep its value, and GetIntegerValue then
  // answers the converted number.
  m_intValue = static_cast<std::int32_t>(value);
}

void clsSingleVar::SetFloatValue(double value) noexcept {
  Clear(false);
  m_intType = pvtFloat;
  m_dblValue = value;
}

void clsSingleVar::SetDateTimeValue(const clsDateTime* value) noexcept {
  // With null the type still becomes pvtDateTime, holding whatever the field already held.
  const clsDateTime keep = value ? *value : m_udtDateTime;
  Clear(false);
  m_intType = pvtDateTime;
  m_udtDateTime = keep;
}

void clsSingleVar::SetListValue(UniStringList* list, bool take) {
  std::unique_ptr<UniStringList> fresh;
  if (take) {
    // The variable's own list handed back to it stays; any other is adopted.
    if (list != nullptr && list == m_ulstList.get())
      fresh = std::move(m_ulstList);
    else
      fresh.reset(list);
    // Clear would delete the variable's own list, so it was moved into fresh first; a null list
    // leaves the variable pvtEmpty.
    Clear(false);
    if (fresh) {
      m_intType = pvtList;
      m_ulstList = std::move(fresh);
    }
    return;
  }
  try {
    fresh = std::make_unique<UniStringList>();
    if (list) fresh->Assign(list);  // copied before Clear: it may be our own
  } catch (const std::bad_alloc&) {
    // On a failed copy the old value is dropped anyway and the variable ends up pvtEmpty.
    Clear(false);
    return;
  }
  Clear(false);
  m_intType = pvtList;
  m_ulstList = std::move(fresh);
}

UniStringList* clsSingleVar::GetListValue(bool detach) {
  if (!detach) return m_ulstList.get();
  // Released before Clear so Clear does not delete it; without a list the answer is null and the
  // variable is still cleared.
  UniStringList* list = m_ulstList.release();
  Clear(false);
  return list;
}

bool clsSingleVar::IsEmpty() const noexcept {
  switch (m_intType) {
    case pvtString:
    case pvtVariable:
      return m_ustrValue.IsEmpty();
    case pvtInteger:
      return m_intValue == 0;
    case pvtFloat:
      return m_dblValue == 0.0;
    case pvtArray:
      return !m_udtArray || m_udtArray->IsEmpty();
    case pvtList:
      return !m_ulstList || m_ulstList->IsEmpty();
    case pvtDateTime:
      // A date-time never counts as empty, whatever the field holds; pvtEmpty and any unknown type
      // always do.
      return false;
    default:
      return true;
  }
}

// ----------------------------------------------------------------- clsMultiVar

clsMultiVar& clsMultiVar::operator=(const clsMultiVar& other) {
  if (this != &other) {
    // Swapping leaves the old elements in copy, destroyed only at the end of the block, after
    // other has been read in full.
    clsMultiVar copy(other);  // other may be nested inside this set
    m_lstVars.swap(copy.m_lstVars);
  }
  return *this;
}

clsMultiVar::iterator clsMultiVar::Find(const UniString& name) {
  const UniString key = LookupKey(name);
  // A linear scan from the front, so the first variable of a name wins and each look-up costs one
  // pass.
  for (auto it = m_lstVars.begin(); it != m_lstVars.end(); ++it)
    if (it->m_ustrUpperName == key) return it;
  return m_lstVars.end();
}

clsMultiVar::const_iterator clsMultiVar::Find(const UniString& name) const {
  const UniString key = LookupKey(name);
  for (auto it = m_lstVars.begin(); it != m_lstVars.end(); ++it)
    if (it->m_ustrUpperName == key) return it;
  return m_lstVars.end();
}

bool clsMultiVar::HasVar(const UniString& name) const {
  // The empty test skips building the key when there is nothing to search.
  return !m_lstVars.empty() && Find(name) != m_lstVars.end();
}

bool clsMultiVar::GetVar(const UniString& name, iterator& found) {
  const iterator it = Find(name);
  if (it == m_lstVars.end()) return false;
  found = it;
  return true;
}

bool clsMultiVar::GetVar(const UniString& name, const_iterator& found) const {
  const const_iterator it = Find(name);
  if (it == m_lstVars.end()) return false;
  found = it;
  return true;
}

void clsMultiVar::RemoveVar(const UniString& name) {
  // Only the first variable of the name goes; later ones of the same name stay.
  if (name.Trim().IsEmpty()) return;
  const iterator it = Find(name);
  if (it != m_lstVars.end()) m_lstVars.erase(it);
}

clsMultiVar::iterator clsMultiVar::RemoveVar(iterator element) { return m_lstVars.erase(element); }

UniString clsMultiVar::CheckVarName(const UniString& name, bool checkDuplicate) const {
  const UniString trimmed = name.Trim();
  // The name is checked after trimming, so inner blanks are allowed; a PosOfAnyChar answer above
  // zero counts as found.
  if (trimmed.UpperCase().PosOfAnyChar(UniString("$;'\"{}")) > 0)
    return UniString("Invalid Variable Name: ") + name +
           UniString("; Variable Names cannot contain the following: \",',$,{,},;");
  // A blank name is never a duplicate, so several unnamed variables may coexist.
  if (checkDuplicate && trimmed.IsNotEmpty() && HasVar(trimmed))
    return UniString("Duplicate Variable Name: ") + name;
  return UniString();
}

UniString clsMultiVar::RenameVar(const UniString& oldName, const UniString& newName,
                                 bool checkDuplicate) {
  const UniString trimmedNew = newName.Trim();
  // The duplicate test runs before the old name is looked up and includes the variable itself, so
  // RenameVar("a", "A", true) fails with the "already a variable" text. The new name is not
  // checked for invalid characters.
  if (checkDuplicate && trimmedNew.IsNotEmpty() && HasVar(trimmedNew))
    return UniString("There is already a variable named ") + newName + UniString(".");
  const iterator it = Find(oldName);
  if (it == m_lstVars.end())
    return UniString("A variable named ") + oldName + UniString(" was not found.");
  // Stored trimmed, so Find can match it.
  it->SetName(trimmedNew);
  return UniString();
}

void clsMultiVar::Assign(const clsMultiVar* other) {
  // Assigning a set to itself changes nothing.
  if (other == this) return;
  if (other == nullptr) {
    m_lstVars.clear();
    return;
  }
  *this = *other;
}

UniString clsMultiVar::PrepareName(const UniString& name, bool skipNameCheck,
                                   UniString* trimmed) const {
  *trimmed = name.Trim();
  if (trimmed->IsNotEmpty() && !skipNameCheck) return CheckVarName(*trimmed, false);
  return UniString();
}

// --------------------------------------------------------------- adding family

UniString clsMultiVar::AddVar(const clsSingleVar* variable, bool skipNameCheck) {
  if (variable == nullptr) return UniString("Variable Value is NULL.");
  UniString trimmed;
  // The check reads the variable's own name, but the copy pushed keeps that name and its upper
  // form untrimmed.
  UniString error = PrepareName(variable->m_ustrName, skipNameCheck, &trimmed);
  if (error.IsNotEmpty()) return error;
  m_lstVars.push_back(*variable);
  return UniString();
}

UniString clsMultiVar::AddStringVar(const UniString& name, const UniString& value,
                                    bool skipNameCheck) {
  UniString trimmed;
  UniString error = PrepareName(name, skipNameCheck, &trimmed);
  if (error.IsNotEmpty()) return error;
  clsSingleVar variable = NamedVar(trimmed);
  // The type is set directly rather than through SetStringValue, since the fresh variable has
  // nothing to clear.
  variable.m_intType = pvtString;
  variable.m_ustrValue = Unquote(value);
  Append(std::move(variable));
  return UniString();
}

UniString clsMultiVar::AddIntegerVar(const UniString& name, long value, bool skipNameCheck) {
  UniString trimmed;
  UniString error = PrepareName(name, skipNameCheck, &trimmed);
  if (error.IsNotEmpty()) return error;
  clsSingleVar variable = NamedVar(trimmed);
  variable.SetIntegerValue(value);
  Append(std::move(variable));
  return UniString();
}

UniString clsMultiVar::AddIntegerVar(const UniString& name, const UniString& value,
                                     bool skipNameCheck) {
  // The text is trimmed and converted by ToInt; the name is checked by the long overload.
  return AddIntegerVar(name, value.Trim().ToInt(), skipNameCheck);
}

UniString clsMultiVar::AddFloatVar(const UniString& name, double value, bool skipNameCheck) {
  UniString trimmed;
  UniString error = PrepareName(name, skipNameCheck, &trimmed);
  if (error.IsNotEmpty()) return error;
  clsSingleVar variable = NamedVar(trimmed);
  variable.SetFloatValue(value);
  Append(std::move(variable));
  return UniString();
}

UniString clsMultiVar::AddFloatVar(const UniString& name, const UniString& value,
                                   bool skipNameCheck) {
  const UniString trimmed = value.Trim();
  // Empty text gives 0.0 without calling ToFloat; SetFloatVar hands it to ToFloat instead.
  return AddFloatVar(name, trimmed.IsEmpty() ? 0.0 : trimmed.ToFloat(), skipNameCheck);
}

UniString clsMultiVar::AddVariableVar(const UniString& name, const UniString& value) {
  // No name check at all: the trimmed name is stored whatever characters it holds, and the value
  // is trimmed too.
  clsSingleVar variable = NamedVar(name.Trim());
  variable.m_intType = pvtVariable;
  variable.m_ustrValue = value.Trim();
  Append(std::move(variable));
  return UniString();
}

UniString clsMultiVar::AddArrayVar(const UniString& name, clsMultiVar* array, bool skipNameCheck,
                                   bool take) {
  UniString trimmed;
  UniString error = PrepareName(name, skipNameCheck, &trimmed);
  if (error.IsNotEmpty()) return error;
  // A null array answers success but adds no variable.
  if (array == nullptr) return UniString();
  clsSingleVar variable = NamedVar(trimmed);
  variable.m_intType = pvtArray;
  if (take) {
    // From here the set owns the array; the caller must not delete it or use it as its own.
    variable.m_udtArray.reset(array);  // handed over, not copied
  } else {
    try {
      variable.m_udtArray = std::make_unique<clsMultiVar>(*array);
    } catch (const std::bad_alloc&) {
      // A failed copy adds nothing.
      return UniString("Could not allocate memory for Array.");
    }
  }
  Append(std::move(variable));
  return UniString();
}

UniString clsMultiVar::AddListVar(const UniString& name, const UniString& text,
                                  bool skipNameCheck) {
  UniString trimmed;
  UniString error = PrepareName(name, skipNameCheck, &trimmed);
  if (error.IsNotEmpty()) return error;
  clsSingleVar variable = NamedVar(trimmed);
  variable.m_intType = pvtList;
  try {
    variable.m_ulstList = std::make_unique<UniStringList>();
    // AddText takes a non-const pointer, so it gets a local copy rather than the caller's text.
    UniString lines(text);
    variable.m_ulstList->AddText(&lines);
  } catch (const std::bad_alloc&) {
    return NoMemoryForList();
  }
  Append(std::move(variable));
  return UniString();
}

UniString clsMultiVar::AddListVar(const UniString& name, UniStringList* list, bool skipNameCheck,
                                  bool take) {
  UniString trimmed;
  UniString error = PrepareName(name, skipNameCheck, &trimmed);
  if (error.IsNotEmpty()) return error;
  // With take a null list adds nothing; without take a null list adds a variable holding an empty
  // list.
  if (take && list == nullptr) return UniString();
  clsSingleVar variable = NamedVar(trimmed);
  variable.m_intType = pvtList;
  if (take) {
    variable.m_ulstList.reset(list);  // handed over, not copied
  } else {
    try {
      variable.m_ulstList = std::make_unique<UniStringList>();
      if (list) variable.m_ulstList->Assign(list);
    } catch (const std::bad_alloc&) {
      return NoMemoryForList();
    }
  }
  Append(std::move(variable));
  return UniString();
}

UniString clsMultiVar::AddDateTimeVar(const UniString& name, const clsDateTime& value,
                                      bool skipNameCheck) {
  UniString trimmed;
  UniString error = PrepareName(name, skipNameCheck, &trimmed);
  if (error.IsNotEmpty()) return error;
  clsSingleVar variable = NamedVar(trimmed);
  variable.SetDateTimeValue(&value);
  Append(std::move(variable));
  return UniString();
}

// -------------------------------------------------------------- setting family

namespace {
const UniString& BlankName() {
  static const UniString text("Variable Name was blank.");
  return text;
}
}  // namespace

UniString clsMultiVar::SetStringVar(const UniString& name, const UniString& value) {
  const UniString trimmed = name.Trim();
  // A blank name is refused here, though the adding family accepts it.
  if (trimmed.IsEmpty()) return BlankName();
  const iterator it = Find(trimmed);
  // A new variable is added with skipNameCheck true, so names set this way are never checked for
  // invalid characters.
  if (it == m_lstVars.end()) return AddStringVar(trimmed, value, true);
  it->SetStringValue(Unquote(value));
  // Renaming after the value takes the spelling now given: setting WIDTH on an existing Width
  // leaves it named WIDTH.
  it->SetName(trimmed);
  return UniString();
}

UniString clsMultiVar::SetIntegerVar(const UniString& name, long value) {
  const UniString trimmed = name.Trim();
  if (trimmed.IsEmpty()) return BlankName();
  const iterator it = Find(trimmed);
  if (it == m_lstVars.end()) return AddIntegerVar(trimmed, value, true);
  it->SetIntegerValue(value);
  it->SetName(trimmed);
  return UniString();
}

UniString clsMultiVar::SetIntegerVar(const UniString& name, const UniString& value) {
  // Trimmed and converted by ToInt before the name is even checked.
  return SetIntegerVar(name, value.Trim().ToInt());
}

UniString clsMultiVar::SetFloatVar(const UniString& name, const UniString& value) {
  const UniString trimmed = name.Trim();
  if (trimmed.IsEmpty()) return BlankName();
  // Unlike the text form of AddFloatVar, empty text is not turned into 0.0 here but handed to
  // ToFloat.
  const double number = value.Trim().ToFloat();
  const iterator it = Find(trimmed);
  if (it == m_lstVars.end()) return AddFloatVar(trimmed, number, true);
  it->SetFloatValue(number);
  it->SetName(trimmed);
  return UniString();
}

UniString clsMultiVar::SetVariableVar(const UniString& name, const UniString& value) {
  const UniString trimmed = name.Trim();
  if (trimmed.IsEmpty()) return BlankName();
  const iterator it = Find(trimmed);
  if (it == m_lstVars.end()) return AddVariableVar(trimmed, value);
  // Trimmed into a new text before Clear, since value may be this variable's own text, which Clear
  // empties.
  UniString text = value.Trim();
  it->Clear(false);
  it->m_intType = pvtVariable;
  it->m_ustrValue = std::move(text);
  it->SetName(trimmed);
  return UniString();
}

UniString clsMultiVar::SetListVar(const UniString& name, const UniString& text) {
  const UniString trimmed = name.Trim();
  if (trimmed.IsEmpty()) return BlankName();
  const iterator it = Find(trimmed);
  if (it == m_lstVars.end()) return AddListVar(trimmed, text, true);
  UniString lines(text);  // the text may be one of the variable's own
  // Any other type is cleared, name included, and the name restored below; an existing list is
  // kept and emptied rather than replaced.
  if (it->m_intType != pvtList) it->Clear(true);
  it->m_intType = pvtList;
  it->SetName(trimmed);
  try {
    if (it->m_ulstList)
      it->m_ulstList->Clear();
    else
      it->m_ulstList = std::make_unique<UniStringList>();
    it->m_ulstList->AddText(&lines);
  } catch (const std::bad_alloc&) {
    // On failure the variable stays pvtList, its list absent or only partly filled.
    return NoMemoryForList();
  }
  return UniString();
}

UniString clsMultiVar::SetListVar(const UniString& name, UniStringList* list, bool take) {
  const UniString trimmed = name.Trim();
  if (trimmed.IsEmpty()) return BlankName();
  const iterator it = Find(trimmed);
  if (take) {
    if (it == m_lstVars.end()) {
      clsSingleVar variable = NamedVar(trimmed);
      variable.m_intType = pvtList;
      variable.m_ulstList.reset(list);  // handed over, a null pointer included
      Append(std::move(variable));
      return UniString();
    }
    // The variable's own list handed back to it stays; anything else it owned goes.
    std::unique_ptr<UniStringList> adopted;
    if (list != nullptr && list == it->m_ulstList.get())
      adopted = std::move(it->m_ulstList);
    else
      adopted.reset(list);
    // Clear(true) would delete the variable's own list, so it was moved into adopted first; the
    // name is restored right after.
    it->Clear(true);
    it->m_intType = pvtList;
    it->SetName(trimmed);
    it->m_ulstList = std::move(adopted);
    return UniString();
  }
  // Not found and not taken: appends a copy, an empty list for a null one.
  if (it == m_lstVars.end()) return AddListVar(trimmed, list, true, false);
  if (it->m_intType != pvtList) {
    // Copy first: the given list cannot belong to a variable that is not a list,
    // but clearing must not run before the copy in any case.
    std::unique_ptr<UniStringList> copy;
    try {
      copy = std::make_unique<UniStringList>();
      if (list) copy->Assign(list);
    } catch (const std::bad_alloc&) {
      // A failed copy still drops the old value, leaving a pvtList variable without a list.
      it->Clear(true);
      it->m_intType = pvtList;
      it->SetName(trimmed);
      return NoMemoryForList();
    }
    it->Clear(true);
    it->m_intType = pvtList;
    it->SetName(trimmed);
    it->m_ulstList = std::move(copy);
    return UniString();
  }
  it->SetName(trimmed);
  // Handing a variable its own list must not reach Clear, which would empty the source before
  // Assign reads it.
  if (list != nullptr && list == it->m_ulstList.get()) return UniString();  // already holds it
  try {
    // An existing list is reused: emptied, then filled with a copy of the items; null leaves it
    // empty.
    if (!it->m_ulstList) it->m_ulstList = std::make_unique<UniStringList>();
    it->m_ulstList->Clear();
    if (list) it->m_ulstList->Assign(list);
  } catch (const std::bad_alloc&) {
    // On failure the list may be absent, empty or partly copied; the type and name are already
    // set.
    return NoMemoryForList();
  }
  return UniString();
}

UniString clsMultiVar::SetDateTimeVar(const UniString& name, const clsDateTime& value) {
  const UniString trimmed = name.Trim();
  if (trimmed.IsEmpty()) return BlankName();
  const iterator it = Find(trimmed);
  // Missing names are added unchecked, as in the other setters; an existing one is set and renamed
  // to the trimmed spelling.
  if (it == m_lstVars.end()) return AddDateTimeVar(trimmed, value, true);
  it->SetDateTimeValue(&value);
  it->SetName(trimmed);
  return UniString();
}
