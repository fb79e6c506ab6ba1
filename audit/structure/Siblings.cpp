// How occurrences alike in every field relate: one base table, or twins (a
// table made by duplicating another, an archive copy, with records of its
// own). The records tell them apart: occurrences of one base table show the
// same records, with the same "ZQV Audit Trigger" and "ZQV Audit Timestamp"
// under the same record ID.
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/HostSQL.h"
#include "hostdata/Quoting.h"

namespace {

const char kRelation[] = "Sibling Relation";
const char kAsked[] = "Sibling Relation Asked";

struct stcRelationText {
  enumSiblingRelation relation;
  const char* text;
};
const stcRelationText kRelationTexts[] = {
    {enumSiblingRelation::oneTable, "One Table"},
    {enumSiblingRelation::twins, "Twins"},
    {enumSiblingRelation::undecided, "Undecided"},
};

UniString Quoted(const UniString& name) { return UniString("\"") + name + UniString("\""); }

// Whether the host's SQL answers a row; false with the error when it fails.
bool AnswersARow(const fmx::ExprEnv& environment, const UniString& statement, UniString* error) {
  UniString answer;
  *error = DoSQL(environment, statement, &answer, kSQLColumnComma, kSQLRowReturn, /*immediate=*/false,
                 /*forceQueue=*/false);
  return error->IsEmpty() && answer.Trim().IsNotEmpty();
}

// A record with a trigger shown through `from` that `through` does not show
// alike (its ID, trigger text or time stamp missing there).
UniString ApartStatement(const UniString& from, const UniString& through) {
  const UniString trigger = SQLName(UniString(kTriggerField));
  const UniString stamp = SQLName(UniString(kTimestampField));
  const UniString triggered = UniString("length(") + trigger + UniString(")>0");
  const UniString other = UniString(" FROM ") + SQLName(through) + UniString(" WHERE ") + triggered;
  return UniString("SELECT DISTINCT 1 FROM ") + SQLName(from) + UniString(" WHERE ") + triggered +
         UniString(" AND (rowid NOT IN (SELECT rowid") + other + UniString(") OR ") + trigger +
         UniString(" NOT IN (SELECT ") + trigger + other + UniString(") OR (") + stamp +
         UniString(" IS NOT NULL AND ") + stamp + UniString(" NOT IN (SELECT ") + stamp + other +
         UniString(" AND ") + stamp + UniString(" IS NOT NULL)))");
}

}  // namespace

enumSiblingRelation StoredSiblingRelation(clsMultiVar& table, bool* askedAgain) {
  if (askedAgain) {
    long asked = 0;
    *askedAgain = FindInteger(table, UniString(kAsked), &asked) == tlFound && asked != 0;
  }
  clsMultiVar::iterator stored;
  if (!table.GetVar(UniString(kRelation), stored)) return enumSiblingRelation::oneTable;
  const UniString text = stored->GetValue_AsString().Trim().UpperCase();
  for (const stcRelationText& known : kRelationTexts)
    if (text == UniString(known.text).UpperCase()) return known.relation;
  return enumSiblingRelation::undecided;
}

void StoreSiblingRelation(clsMultiVar& table, enumSiblingRelation relation, bool askedAgain) {
  for (const stcRelationText& known : kRelationTexts) {
    if (known.relation == relation) table.SetStringVar(UniString(kRelation), UniString(known.text));
  }
  table.SetIntegerVar(UniString(kAsked), askedAgain ? 1L : 0L);
}

enumSiblingRelation clsPluginVars::AskSiblingRelation(const fmx::ExprEnv& environment, const UniString& first,
                                                      const UniString& further, clsFuncDebug& trace) {
  UniString error;
  for (const auto& pair : {std::make_pair(&further, &first), std::make_pair(&first, &further)}) {
    if (AnswersARow(environment, ApartStatement(*pair.first, *pair.second), &error))
      return enumSiblingRelation::twins;
    if (error.IsNotEmpty()) break;
  }
  if (error.IsEmpty()) {
    const UniString any = UniString("SELECT DISTINCT 1 FROM ") + SQLName(first) + UniString(" WHERE length(") +
                          SQLName(UniString(kTriggerField)) + UniString(")>0");
    if (AnswersARow(environment, any, &error)) return enumSiblingRelation::oneTable;
  }
  if (error.IsNotEmpty()) {
    trace.Output(dlInfo, UniString("Could not compare the records of ") + Quoted(first) + UniString(" and ") +
                             Quoted(further) + UniString(": ") + error);
  }
  return enumSiblingRelation::undecided;
}

enumSiblingRelation clsPluginVars::SiblingRelation(const fmx::ExprEnv& environment, const UniString& fileName,
                                                   clsMultiVar& table) {
  bool asked = false;
  const enumSiblingRelation stored = StoredSiblingRelation(table, &asked);
  if (stored != enumSiblingRelation::undecided || asked) return stored;
  // Not decided at the load (no record had a trigger then): asked once more,
  // now that the records the entries come from have theirs. One further
  // occurrence that is a twin, or that still cannot be told, leaves the
  // group apart.
  clsFuncDebug trace(UniString("SiblingRelation"), dlFull);
  clsMultiVar* branch = nullptr;
  UniStringList* tableIDs = nullptr;
  UniStringList* siblings = nullptr;
  enumSiblingRelation relation = enumSiblingRelation::undecided;
  if (FindArray(m_udtVars, fileName, &branch) == tlFound &&
      FindList(*branch, UniString("TableIDs"), &tableIDs) == tlFound &&
      FindList(table, UniString("SiblingIDs"), &siblings) == tlFound && siblings->Count() > 1) {
    const UniString first = ModelNameOf(*tableIDs, siblings->At(0));
    relation = enumSiblingRelation::oneTable;
    for (unsigned int i = 1; i < siblings->Count() && relation == enumSiblingRelation::oneTable; ++i) {
      const UniString further = ModelNameOf(*tableIDs, siblings->At(i));
      relation = first.IsEmpty() || further.IsEmpty() ? enumSiblingRelation::undecided
                                                      : AskSiblingRelation(environment, first, further, trace);
    }
  }
  StoreSiblingRelation(table, relation, true);
  return relation;
}
