#include "audit/functions/FieldSelection.h"

#include <unordered_set>

#include "audit/cache/CustomFieldValues.h"
#include "audit/structure/ModelTree.h"
#include "core/DebugLog.h"
#include "core/RegEx.h"
#include "hostdata/Calculations.h"
#include "hostdata/Quoting.h"
#include "hostdata/SchemaQueries.h"

namespace {

const unsigned short kEquals = '=';
const unsigned short kReturn = 13;

// The kinds of audit type; any text the four stored kinds do not name means
// the active layout.
enum enumAuditKind { akActiveLayout, akSpecificLayout, akAllFields, akPattern, akUserDefined };

enumAuditKind AuditKindOf(const UniString& upperType) {
  if (upperType == UniString("SPECIFIC LAYOUT")) return akSpecificLayout;
  if (upperType == UniString("ALL FIELDS")) return akAllFields;
  if (upperType == UniString("PATTERN")) return akPattern;
  if (upperType == UniString("USER DEFINED")) return akUserDefined;
  return akActiveLayout;
}

UniString RecordError(const UniString& reason) { return UniString("ERROR: Record: ") + reason; }

// Whether the table has the field; its type, upper-cased, through type.
bool FieldTypeOf(const XModelIndex& fieldTypes, const UniString& name, UniString* upperType) {
  const int index = fieldTypes.IndexOfName(name);
  if (index < 0) return false;
  if (upperType) *upperType = fieldTypes.ValueOf(name).Trim().UpperCase();
  return true;
}

// A list that takes each name once (ASCII case ignored): a layout that shows
// a field twice audits it once. The names it holds are kept in a set, so
// that a wide layout costs no walk over the list per name.
class XOnceList {
 public:
  explicit XOnceList(UniStringList* list) : m_pList(list) {
    for (const UniString& name : *list) m_setKeys.insert(NameKey(name, false));
  }
  void Add(const UniString& name) {
    if (m_setKeys.insert(NameKey(name, false)).second) m_pList->Add(name);
  }

 private:
  UniStringList* m_pList;
  std::unordered_set<std::u16string> m_setKeys;
};

// The table's "FieldTypes" with its index by name.
struct stcFieldTypes {
  explicit stcFieldTypes(const UniStringList& lines) : list(lines), index(lines) {}
  const UniStringList& list;
  XModelIndex index;
};

// The table's "Prefs" array, reached by names from the top of the tree.
UniString FindPrefs(clsPluginVars& vars, const UniString& fileName, const UniString& occurrence,
                    clsMultiVar** prefs) {
  clsMultiVar* table = nullptr;
  UniString error = FindTable(vars.m_udtVars, fileName, occurrence, &table);
  if (error.IsNotEmpty()) return error;
  switch (FindArray(*table, UniString("Prefs"), prefs)) {
    case tlMissing:
      return UniString("Could not load Prefs Variable.");
    case tlInvalid:
      return UniString("Prefs Variable is invalid.");
    case tlFound:
      break;
  }
  return UniString();
}

// The text of a preference; false when "Prefs" lacks it.
bool PrefText(clsMultiVar& prefs, const char* name, UniString* value) {
  clsMultiVar::iterator found;
  if (!prefs.GetVar(UniString(name), found)) return false;
  *value = found->GetValue_AsString();
  return true;
}

// The layout walk over a list of layout field names for the record's
// occurrence: "Occurrence::Field" of that occurrence (any ASCII case) goes to
// prefixed, a name without "::" to unprefixed, each only when it is a field of
// the table that passes the standard filter.
void LayoutWalk(const UniStringList& layoutFields, const UniString& occurrence, const stcFieldTypes& fieldTypes,
                UniStringList* prefixed, UniStringList* unprefixed) {
  const UniString separator("::");
  const UniString upperOccurrence = occurrence.UpperCase();
  XOnceList related(prefixed), own(unprefixed);
  for (const UniString& name : layoutFields) {
    const int at = name.Pos(separator);
    const bool isRelated = at > 0;
    UniString field = name;
    if (isRelated) {
      if (name.Left(at - 1).UpperCase() != upperOccurrence) continue;
      field = name.SubString(at + 2, -1);
    }
    if (!FieldTypeOf(fieldTypes.index, field, nullptr) || !PassesStandardFilter(field, fieldTypes.index)) continue;
    (isRelated ? related : own).Add(field);
  }
}

// The fields of "FieldTypes" in order that pass the standard filter and, when
// given, the test.
template <typename Test>
void FilterFieldTypes(const stcFieldTypes& fieldTypes, UniStringList* fields, Test test,
                      const std::function<void()>* pump = nullptr) {
  XOnceList taken(fields);
  for (const UniString& line : fieldTypes.list) {
    if (pump && *pump) (*pump)();
    const UniString name = ModelLineName(line);
    if (name.IsEmpty() || !PassesStandardFilter(name, fieldTypes.index)) continue;
    if (test(name)) taken.Add(name);
  }
}

// The pattern test. Begins-with and ends-with compare the upper-cased field
// name with the upper-cased pattern; a regular expression is compiled as the
// developer wrote it (trimmed, never upper-cased: "\d" must stay a digit) and
// matched ignoring case.
// The test itself, on the three preferences' texts: false, with the reason,
// when the expression does not compile.
bool PatternTest(UniString choice, UniString kind, UniString pattern, const stcFieldTypes& fieldTypes,
                 UniStringList* fields, UniString* reason, const std::function<void()>* pump = nullptr) {
  const bool wanted = choice.Trim().UpperCase() != UniString("DO NOT");
  kind = kind.Trim().UpperCase();
  pattern = pattern.Trim();

  if (kind == UniString("MATCH REGEX")) {
    clsRegEx expression;
    if (!expression.SetExpression(pattern, rxPerl, true)) {
      *reason = expression.ErrorString();
      return false;
    }
    FilterFieldTypes(
        fieldTypes, fields, [&](const UniString& name) { return expression.Match(name) == wanted; }, pump);
    return true;
  }
  const UniString upperPattern = pattern.UpperCase();
  const int length = upperPattern.Length();
  const bool endsWith = kind == UniString("END WITH");
  FilterFieldTypes(
      fieldTypes, fields,
      [&](const UniString& name) {
        const UniString upper = name.UpperCase();
        const bool fits =
            length <= upper.Length() && (endsWith ? upper.Right(length) : upper.Left(length)) == upperPattern;
        return fits == wanted;
      },
      pump);
  return true;
}

UniString SelectByPattern(clsMultiVar& prefs, const stcFieldTypes& fieldTypes, UniStringList* fields) {
  UniString choice, kind, pattern;
  if (!PrefText(prefs, "Pattern Choice", &choice))
    return RecordError(UniString("Could not find Pattern Choice variable."));
  if (!PrefText(prefs, "Pattern Type", &kind)) return RecordError(UniString("Could not find Pattern Type variable."));
  if (!PrefText(prefs, "Pattern", &pattern)) return RecordError(UniString("Could not find Pattern variable."));
  UniString reason;
  if (!PatternTest(choice, kind, pattern, fieldTypes, fields, &reason))
    return RecordError(UniString("Could not compile Regular Expression Pattern: ") + reason);
  return UniString();
}

}  // namespace

bool SelectFieldsByPattern(const UniString& choice, const UniString& kind, const UniString& pattern,
                           const UniStringList& fieldTypes, UniStringList* fields, UniString* reason) {
  fields->Clear();
  const stcFieldTypes types(fieldTypes);
  return PatternTest(choice, kind, pattern, types, fields, reason);
}

namespace {

// "Specific Layout": the walk over the named layout's fields; its related
// fields of the record's occurrence, else its own fields.
UniString SelectBySpecificLayout(const fmx::ExprEnv& environment, clsPluginVars& vars,
                                 const stcFieldSelectionInput& input, clsMultiVar& prefs, UniStringList* fields) {
  UniString layoutName;
  if (!PrefText(prefs, "Layout Name", &layoutName))
    return RecordError(UniString("Could not find Specific Layout Name variable."));
  clsMultiVar* branch = nullptr;
  UniStringList* layoutIDs = nullptr;
  const bool known = FindArray(vars.m_udtVars, input.ustrFileName, &branch) == tlFound &&
                     FindList(*branch, UniString("LayoutIDs"), &layoutIDs) == tlFound &&
                     ModelIndexOfName(*layoutIDs, layoutName) >= 0;
  if (!known) return RecordError(UniString("The Specified Layout does not exist: \"") + layoutName + UniString("\""));
  // A host call: nothing of the tree is held across it.
  UniStringList layoutFields;
  const UniString error = GetLayoutFieldNames(environment, layoutName, &layoutFields, true);
  if (error.IsNotEmpty())
    return RecordError(UniString("Could not get Field Names from Layout \"") + layoutName + UniString("\": ") + error);
  UniStringList unprefixed;
  LayoutWalk(layoutFields, input.ustrOccurrence, stcFieldTypes(*input.ulstFieldTypes), fields, &unprefixed);
  if (fields->Count() == 0) fields->Assign(&unprefixed);
  return UniString();
}

// "User Defined": the developer's list less the names the table lacks, in its
// order, without the standard filter.
UniString SelectUserDefined(clsMultiVar& prefs, const stcFieldTypes& fieldTypes, UniStringList* fields) {
  clsMultiVar::iterator found;
  if (!prefs.GetVar(UniString("User Fields"), found))
    return RecordError(UniString("Could not find User Fields variable."));
  const UniStringList* chosen = found->GetType() == pvtList ? found->GetListValue() : nullptr;
  if (!chosen) return UniString("ERROR: User Fields variable is invalid.");
  for (const UniString& name : *chosen) {
    if (FieldTypeOf(fieldTypes.index, name, nullptr)) fields->Add(name);
  }
  return UniString();
}

// The first audit's selection (fspInit); see the header. The preferences are
// copied out before the host is asked anything, and "Prefs" is looked up
// again to keep the list.
UniString SelectInitFields(const fmx::ExprEnv& environment, clsPluginVars& vars,
                           const stcFieldSelectionInput& input, UniStringList* fields) {
  const stcFieldTypes fieldTypes(*input.ulstFieldTypes);
  const std::function<void()>* pump = &input.fncPump;
  auto Pump = [pump]() {
    if (*pump) (*pump)();
  };
  clsMultiVar* prefs = nullptr;
  UniString error = FindPrefs(vars, input.ustrFileName, input.ustrOccurrence, &prefs);
  if (error.IsNotEmpty()) return error;

  UniStringList* list = nullptr;
  if (FindList(*prefs, UniString("_Audit Fields"), &list) == tlFound && list->Count() > 0) {
    fields->Assign(list);
    Pump();
    return UniString();
  }
  Pump();
  UniString type("Active Layout");
  PrefText(*prefs, "Audit Type", &type);
  const enumAuditKind kind = AuditKindOf(type.Trim().UpperCase());
  Pump();

  UniString layoutName, choice, patternKind, pattern;
  const bool hasLayout = PrefText(*prefs, "Layout Name", &layoutName);
  const bool hasPattern = PrefText(*prefs, "Pattern Choice", &choice) &&
                          PrefText(*prefs, "Pattern Type", &patternKind) && PrefText(*prefs, "Pattern", &pattern);
  UniStringList userFields;
  const bool hasUserFields = FindList(*prefs, UniString("User Fields"), &list) == tlFound;
  if (hasUserFields) userFields.Assign(list);
  prefs = nullptr;  // the host may be asked below
  Pump();

  bool store = false;
  if (kind == akSpecificLayout && hasLayout) {
    UniStringList layoutFields;
    error = GetLayoutFieldNames(environment, layoutName, &layoutFields, false);
    if (error.IsNotEmpty()) {
      DebugOutput(dlWarning, UniString("Could not get Specific Layout fields: ") + error);
    } else {
      UniStringList unprefixed;
      LayoutWalk(layoutFields, input.ustrOccurrence, fieldTypes, fields, &unprefixed);
      if (fields->Count() == 0) fields->Assign(&unprefixed);
      store = true;
    }
  }
  if (fields->Count() == 0 && kind == akPattern && hasPattern) {
    UniString reason;
    if (PatternTest(choice, patternKind, pattern, fieldTypes, fields, &reason, pump)) store = true;
  }
  if (fields->Count() == 0 && kind == akUserDefined && hasUserFields) {
    for (const UniString& name : userFields) {
      Pump();
      if (FieldTypeOf(fieldTypes.index, name, nullptr)) fields->Add(name);
    }
    store = true;
  }
  bool fallback = false;
  if (fields->Count() == 0) {
    FilterFieldTypes(fieldTypes, fields, [](const UniString&) { return true; }, pump);
    fallback = true;
  }
  if ((kind == akAllFields && fallback) || store) {
    if (FindPrefs(vars, input.ustrFileName, input.ustrOccurrence, &prefs).IsEmpty())
      prefs->SetListVar(UniString("_Audit Fields"), fields, false);
  }
  return UniString();
}

}  // namespace

bool PassesStandardFilter(const UniString& fieldName, const XModelIndex& fieldTypes) {
  // Made once: the filter runs for every field of every capture.
  static const UniString timestamp("ZQV AUDIT TIMESTAMP"), trigger("ZQV AUDIT TRIGGER");
  static const UniString calculation("CALCULATION"), summary("SUMMARY");
  const UniString upper = fieldName.Trim().UpperCase();
  if (upper == timestamp || upper == trigger) return false;
  UniString type;
  FieldTypeOf(fieldTypes, fieldName, &type);
  return type.Pos(calculation) == 0 && type != summary;
}

UniString SelectAuditFields(enumFieldSelectionPolicy policy, const fmx::ExprEnv& environment,
                            clsPluginVars& vars, const stcFieldSelectionInput& input, UniStringList* fields) {
  clsFuncDebug trace(UniString("SelectAuditFields"), dlFull);
  fields->Clear();
  if (policy == fspInit) {
    const UniString error = SelectInitFields(environment, vars, input, fields);
    if (error.IsEmpty()) trace.Output(dlInfo, UniString("Audit Fields: ") + fields->Text(leCR, UniString(", ")));
    return error;
  }
  clsMultiVar* prefs = nullptr;
  UniString error = FindPrefs(vars, input.ustrFileName, input.ustrOccurrence, &prefs);
  if (error.IsNotEmpty()) return RecordError(error);

  UniString type("Active Layout");
  PrefText(*prefs, "Audit Type", &type);
  const enumAuditKind kind = AuditKindOf(type.Trim().UpperCase());

  // The kinds that do not depend on the call's layout keep their list.
  if (kind != akActiveLayout) {
    UniStringList* stored = nullptr;
    if (FindList(*prefs, UniString("_Audit Fields"), &stored) == tlFound && stored->Count() > 0) {
      fields->Assign(stored);
      return UniString();
    }
  }
  // The active layout's walk depends on nothing but the layout's fields, the
  // two occurrences and the table's fields: its list is kept per layout and
  // occurrence until the file's model is loaded again.
  const std::string activeKey = std::string("active layout\r") + input.ustrLayoutName.GetAnsiString(1).c_str() +
                                "\r" + input.ustrOccurrence.GetAnsiString(1).c_str() + "\r" +
                                input.ustrLayoutTableName.GetAnsiString(1).c_str();
  if (kind == akActiveLayout) {
    if (const UniStringList* kept = vars.KeptList(input.ustrFileName, activeKey)) {
      fields->Assign(kept);
      return UniString();
    }
  }

  const stcFieldTypes fieldTypes(*input.ulstFieldTypes);
  switch (kind) {
    case akSpecificLayout:
      error = SelectBySpecificLayout(environment, vars, input, *prefs, fields);
      prefs = nullptr;  // the host was asked: look the branch up again
      break;
    case akAllFields:
      FilterFieldTypes(fieldTypes, fields, [](const UniString&) { return true; });
      break;
    case akPattern:
      error = SelectByPattern(*prefs, fieldTypes, fields);
      break;
    case akUserDefined:
      error = SelectUserDefined(*prefs, fieldTypes, fields);
      break;
    case akActiveLayout: {
      UniStringList unprefixed;
      LayoutWalk(*input.ulstLayoutFields, input.ustrOccurrence, fieldTypes, fields, &unprefixed);
      if (input.ustrOccurrence == input.ustrLayoutTableName) fields->Assign(&unprefixed);
      vars.KeepList(input.ustrFileName, activeKey, *fields);
      break;
    }
  }
  if (error.IsNotEmpty()) {
    fields->Clear();
    return error;
  }
  trace.Output(dlInfo, UniString("Audit Fields: ") + fields->Text(leCR, UniString(", ")));
  if (kind != akActiveLayout &&
      (prefs || FindPrefs(vars, input.ustrFileName, input.ustrOccurrence, &prefs).IsEmpty())) {
    prefs->SetListVar(UniString("_Audit Fields"), fields, false);
  }
  return UniString();
}

bool ComputeCustomLogValues(const fmx::ExprEnv& environment, const UniStringList& customFields,
                            UniStringList* values) {
  values->Clear();
  if (customFields.IsEmpty()) return false;
  clsFuncDebug trace(UniString("GetCustomFieldValues"), dlFull);
  const UniString pilcrow(kPilcrow);
  // Each field gives one line of the answer: its value as text, with every
  // backslash doubled and every return written "\r" by the host itself, so
  // that no value, whatever it holds, can be taken for another line. The
  // developer's calculation goes in as a text constant, so that its quotes,
  // backslashes and paragraph marks keep their meaning inside Evaluate.
  const UniString backslash("\\");
  UniString calculation;
  for (const UniString& line : customFields) {
    if (calculation.IsNotEmpty()) calculation += UniString("&") + pilcrow + UniString("&");
    const UniString formula = line.GetValue(kEquals).StrSub(UniString("<CR>"), UniString(kReturn));
    calculation += UniString("Substitute(Substitute(GetAsText(Evaluate(") + CalcText(formula) + UniString("));") +
                   CalcText(backslash) + UniString(";") + CalcText(backslash + backslash) + UniString(");") +
                   pilcrow + UniString(";") + CalcText(UniString("\\r")) + UniString(")");
  }
  UniString answer;
  UniString error = DoEvaluate(environment, calculation, &answer, false);
  // One line per field: the answer holds a return only between two values.
  UniStringList lines;
  if (error.IsEmpty()) {
    const unsigned short* units = answer.GetBytes();
    int from = 1;
    for (int at = 1; at <= answer.Length(); ++at) {
      if (units[at - 1] != kReturn) continue;
      lines.Add(answer.SubString(from, at - from));
      from = at + 1;
    }
    lines.Add(answer.SubString(from, answer.Length() - from + 1));
    if (lines.Count() != customFields.Count())
      error = UniString("the answer has ") + UniString(static_cast<long>(lines.Count())) +
              UniString(" lines for ") + UniString(static_cast<long>(customFields.Count())) +
              UniString(" custom fields.");
  }
  if (error.IsNotEmpty()) {
    trace.Output(dlFull, UniString("Error evaluating user calcs: ") + error);
    return true;
  }
  // The values go to the cache in its escaped form (audit/cache/CustomFieldValues.h).
  values->Add(UniString(kEscapedCustomFields));
  unsigned int at = 0;
  for (const UniString& line : customFields) {
    const UniString value = UnescapeCustomFieldValue(lines.At(at++));
    values->Add(line.GetName(kEquals) + UniString("=") + EscapeCustomFieldValue(value));
  }
  return true;
}
