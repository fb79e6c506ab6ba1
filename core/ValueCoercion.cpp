// Readings of a clsSingleVar that work for every type: its text form, its
// truth, its conversion in place to another type, and its debug-log dump.
#include <cmath>
#include <new>
#include <utility>

#include "core/DebugLog.h"
#include "core/NamedValues.h"

namespace {

// Float to integer: toward zero, held at the 32-bit bounds; NaN gives 0.
std::int32_t SaturatedInt32(double value) {
  // NaN is tested first because every comparison with it is false. For example, 3.9 gives 3, -3.9
  // gives -3, and 1e10 gives 2147483647.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(value);
}

// Float to the unsigned 32-bit seconds form: toward zero, held at 0 and
// 4294967295; NaN gives 0.
unsigned long SaturatedSeconds(double value) {
  // One test rejects both NaN and values at or below zero. For example, -5.0 gives 0 and 5e9 gives
  // 4294967295.
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return 4294967295UL;
  return static_cast<unsigned long>(value);
}

// The text read as a date-time into target; an unreadable text leaves target.
void ReadDateTime(const UniString& text, clsDateTime* target) {
  target->SetAsString(text.GetAnsiString(-1), AnsiString());
}

}  // namespace

UniString clsSingleVar::GetValue_AsString() const {
  switch (m_intType) {
    case pvtString:
    case pvtVariable:
      return m_ustrValue;
    case pvtInteger:
      return UniString(static_cast<long>(m_intValue));
    case pvtFloat:
      return UniString(m_dblValue);
    case pvtArray: {
      // A missing or empty array gives an empty text, not "{}".
      if (!m_udtArray || m_udtArray->IsEmpty()) return UniString();
      UniString text("{");
      bool first = true;
      // Elements are joined by "; ", named ones written as name=value, and nested arrays recurse.
      // For example, {a=1; 2}.
      for (const clsSingleVar& element : *m_udtArray) {
        if (!first) text += UniString("; ");
        first = false;
        if (element.m_ustrName.IsNotEmpty()) {
          text += element.m_ustrName;
          text += UniString("=");
        }
        text += element.GetValue_AsString();
      }
      text += UniString("}");
      return text;
    }
    case pvtList:
      // List items are joined by CR alone.
      return m_ulstList ? m_ulstList->Text(leCR, UniString()) : UniString();
    case pvtDateTime:
      return UniString(m_udtDateTime.GetAsString());
    default:
      return UniString();
  }
}

bool clsSingleVar::GetValue_AsBoolean() const {
  switch (m_intType) {
    case pvtString:
    case pvtVariable: {
      // After trimming and upper-casing, one of the listed words is true. Otherwise a text with
      // digits is true only if ToInt is above 0, so "2" is true and "0" or "-1" is false.
      const UniString text = m_ustrValue.Trim().UpperCase();
      static const char* const kTrue[] = {"T", "TRUE", "Y", "YES", "ON"};
      for (const char* word : kTrue)
        if (text == UniString(word)) return true;
      return text.HasDigits() && text.ToInt() > 0;
    }
    case pvtInteger:
      return m_intValue > 0;
    case pvtFloat:
      // Only 1.0 or more is true, so 0.5 is false.
      return m_dblValue >= 1.0;
    case pvtArray:
      return m_udtArray && m_udtArray->IsNotEmpty();
    case pvtList:
      return m_ulstList && m_ulstList->IsNotEmpty();
    default:
      return false;
  }
}

void clsSingleVar::CoerceVarType(enumPluginVarType type) {
  // The same type, pvtEmpty, or a type outside the range changes nothing. A current type outside
  // the range is also left alone.
  if (type == m_intType || type <= pvtEmpty || type > pvtDateTime) return;
  if (m_intType < pvtEmpty || m_intType > pvtDateTime) return;

  // The new value is built in locals first, and the variable is cleared only at the end. This way,
  // reading the old value never touches fields that Clear has already reset.
  const enumPluginVarType from = m_intType;
  UniString text;
  std::int32_t integer = 0;
  double number = 0.0;
  std::unique_ptr<clsMultiVar> array;
  std::unique_ptr<UniStringList> list;
  // The old date-time is the starting point, so a failed read keeps it.
  clsDateTime when = m_udtDateTime;

  // The count of an array's elements or a list's items (0 without one).
  const long count = from == pvtArray  ? (m_udtArray ? long(m_udtArray->Count()) : 0L)
                     : from == pvtList ? (m_ulstList ? long(m_ulstList->Count()) : 0L)
                                       : 0L;
  try {
    switch (type) {
      case pvtString:
      case pvtVariable:
        text = GetValue_AsString();
        break;
      case pvtInteger:
        switch (from) {
          case pvtString:
          // The ToInt result is narrowed to 32 bits.
          case pvtVariable: integer = static_cast<std::int32_t>(m_ustrValue.ToInt()); break;
          case pvtFloat: integer = SaturatedInt32(m_dblValue); break;
          case pvtArray:
          // An array or list becomes its element count. For example, a list of 3 items gives 3.
          case pvtList: integer = static_cast<std::int32_t>(count); break;
          // The 32-bit seconds form read as a signed number.
          case pvtDateTime: integer = static_cast<std::int32_t>(m_udtDateTime.GetAsSeconds()); break;
          default: break;
        }
        break;
      case pvtFloat:
        switch (from) {
          case pvtString:
          case pvtVariable: number = m_ustrValue.ToFloat(); break;
          case pvtInteger: number = m_intValue; break;
          case pvtArray:
          case pvtList: number = static_cast<double>(count); break;
          case pvtDateTime: number = static_cast<double>(m_udtDateTime.GetAsSeconds()); break;
          default: break;
        }
        break;
      case pvtArray:
        if (from == pvtEmpty) break;
        if (from == pvtList) {
          // The list itself moves into the new array: detached before anything
          // is cleared, so that nothing frees it.
          std::unique_ptr<UniStringList> own = std::move(m_ulstList);
          try {
            array = std::make_unique<clsMultiVar>();
          } catch (const std::bad_alloc&) {
            break;  // the list that was to be taken over goes with `own`
          }
          if (own) array->AddListVar(UniString(), own.release(), true, true);
          break;
        }
        array = std::make_unique<clsMultiVar>();
        switch (from) {
          case pvtString:
            // An empty string gives an empty array.
            if (m_ustrValue.IsNotEmpty()) array->AddStringVar(UniString(), m_ustrValue, false);
            break;
          case pvtVariable:
            if (m_ustrValue.IsNotEmpty()) array->AddVariableVar(UniString(), m_ustrValue);
            break;
          case pvtInteger: array->AddIntegerVar(UniString(), long(m_intValue), false); break;
          case pvtFloat: array->AddFloatVar(UniString(), m_dblValue, false); break;
          case pvtDateTime: array->AddDateTimeVar(UniString(), m_udtDateTime, false); break;
          default: break;
        }
        break;
      case pvtList:
        if (from == pvtEmpty) break;
        list = std::make_unique<UniStringList>();
        switch (from) {
          case pvtString:
            if (m_ustrValue.IsNotEmpty()) {
              UniString lines(m_ustrValue);
              // AddText cuts the text at line ends, so "a\rb" becomes the items "a" and "b".
              list->AddText(&lines);
            }
            break;
          case pvtVariable:
            // A variable value stays one item, even if it holds line ends.
            if (m_ustrValue.IsNotEmpty()) list->Add(m_ustrValue);
            break;
          case pvtInteger:
          case pvtFloat:
          case pvtArray:
          // These types become one item holding their text form.
          case pvtDateTime: list->Add(GetValue_AsString()); break;
          default: break;
        }
        break;
      case pvtDateTime:
        // Values that cannot be read as a date-time keep the field as it was.
        switch (from) {
          case pvtString:
          case pvtVariable: ReadDateTime(m_ustrValue, &when); break;
          // The integer is read as unsigned 32-bit seconds, so -1 becomes 4294967295.
          case pvtInteger: when.SetAsSeconds(static_cast<std::uint32_t>(m_intValue)); break;
          case pvtFloat: when.SetAsSeconds(SaturatedSeconds(m_dblValue)); break;
          case pvtList:
            // Only the first item of the list is read as a date-time.
            if (m_ulstList && m_ulstList->IsNotEmpty()) ReadDateTime(m_ulstList->At(0), &when);
            break;
          default: break;
        }
        break;
      default:
        return;
    }
  } catch (const std::bad_alloc&) {
    // The variable becomes an array or list variable without one.
    array.reset();
    list.reset();
  }

  // Every field is rewritten, so the fields of other types get the empty or zero values of the
  // locals.
  Clear(false);
  m_intType = type;
  m_ustrValue = std::move(text);
  m_intValue = integer;
  m_dblValue = number;
  m_udtArray = std::move(array);
  m_ulstList = std::move(list);
  m_udtDateTime = when;
}

void clsSingleVar::OutputToDebug(const UniString& indent) const {
  // Nothing is built unless full debug output is wanted.
  if (!DebugLevelWanted(dlFull)) return;
  UniString prefix = indent;
  if (m_ustrName.IsNotEmpty()) prefix += m_ustrName + UniString(" = ");
  switch (m_intType) {
    case pvtArray:
      DebugOutput(dlFull, prefix + UniString("{"));
      if (m_udtArray)
        for (const clsSingleVar& element : *m_udtArray) element.OutputToDebug(indent + UniString("  "));
      DebugOutput(dlFull, indent + UniString("};"));
      break;
    case pvtList:
      DebugOutput(dlFull, prefix + UniString("["));
      if (m_ulstList)
        for (const UniString& item : *m_ulstList)
          DebugOutput(dlFull, indent + UniString(" \"") + item + UniString("\","));
      DebugOutput(dlFull, indent + UniString("];"));
      break;
    case pvtString:
      // Only strings are written in quotes. Every other type uses its text form.
      DebugOutput(dlFull, prefix + UniString("\"") + m_ustrValue + UniString("\";"));
      break;
    default:
      DebugOutput(dlFull, prefix + GetValue_AsString() + UniString(";"));
      break;
  }
}

UniString clsMultiVar::CoerceVarType(const UniString& name, enumPluginVarType type) {
  // The trimmed name is checked for blankness, but the error message and Find use the name as it
  // was given.
  if (name.Trim().IsEmpty()) return UniString("You must specify the name of the variable to coerce.");
  const iterator it = Find(name);
  if (it == m_lstVars.end()) return UniString("Could not find a variable named ") + name;
  // This always answers empty once the variable is found. An unsupported type leaves the variable
  // unchanged.
  it->CoerceVarType(type);
  return UniString();
}

void clsMultiVar::OutputToDebug() const {
  // An empty set writes no brackets at all.
  if (m_lstVars.empty() || !DebugLevelWanted(dlFull)) return;
  DebugOutput(dlFull, UniString("{"));
  for (const clsSingleVar& variable : m_lstVars) variable.OutputToDebug(UniString("  "));
  DebugOutput(dlFull, UniString("}"));
}
