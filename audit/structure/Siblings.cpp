// How occurrences alike in every field relate: one base table, or twins (a
// table made by duplicating another, an archive copy, with records of its
// own). The records tell them apart: occurrences of one base table show the
// same records, with the same "ZQV Audit Trigger" and "ZQV Audit Timestamp"
// under the same record ID. Only one record is read, by its ID, through each
// of the two: the record a cached entry or a roll-back names. Reading whole
// tables would cost the host a pass over every record at each question.
#include <cstdint>
#include <string>
#include <vector>

#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/HostSQL.h"
#include "hostdata/Quoting.h"

namespace {

const char kRelation[] = "Sibling Relation";
const char kPairs[] = "Sibling Pairs";

struct stcRelationText {
  enumSiblingRelation relation;
  const char* text;
};
const stcRelationText kRelationTexts[] = {
    {enumSiblingRelation::oneTable, "One Table"},
    {enumSiblingRelation::twins, "Twins"},
    {enumSiblingRelation::undecided, "Undecided"},
};

UniString RelationText(enumSiblingRelation relation) {
  for (const stcRelationText& known : kRelationTexts)
    if (known.relation == relation) return UniString(known.text);
  return UniString();
}

// The relation a text names (any case, blanks around); undecided when none.
enumSiblingRelation RelationOf(const UniString& text) {
  const UniString upper = text.Trim().UpperCase();
  for (const stcRelationText& known : kRelationTexts)
    if (upper == UniString(known.text).UpperCase()) return known.relation;
  return enumSiblingRelation::undecided;
}

UniString Quoted(const UniString& name) { return UniString("\"") + name + UniString("\""); }

UniString Decimal(std::int64_t value) { return UniString(std::to_string(value).c_str()); }

UniString IDKey(const UniString& id) { return id.Trim().UpperCase(); }

// A record ID written by Decimal; 0 when the text is none.
std::int64_t ParseID(const UniString& text) {
  const std::string digits = text.Trim().GetAnsiString(1).c_str();
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 18) return 0;
  return std::stoll(digits);
}

// One record as an occurrence shows it: whether there is one of that ID,
// whether its trigger holds a text, and its audit fields as one text.
struct stcShownRecord {
  bool bolShown = false;
  bool bolTriggered = false;
  UniString ustrFields;
};

// Reads the record of that ID through the occurrence: its trigger's length,
// its time stamp and its trigger, in that order (the first two hold no comma,
// so the first comma after them starts the trigger). The error text, empty
// on success.
UniString ReadRecord(const fmx::ExprEnv& environment, const UniString& occurrence, std::int64_t recordID,
                     stcShownRecord* record) {
  const UniString trigger = SQLName(UniString(kTriggerField));
  const UniString statement = UniString("SELECT length(") + trigger + UniString("), ") +
                              SQLName(UniString(kTimestampField)) + UniString(", ") + trigger +
                              UniString(" FROM ") + SQLName(occurrence) + UniString(" WHERE rowid=") +
                              Decimal(recordID);
  *record = stcShownRecord();
  UniString answer;
  const UniString error = DoSQL(environment, statement, &answer, kSQLColumnComma, kSQLRowReturn,
                                /*immediate=*/true, /*forceQueue=*/false);
  if (error.IsNotEmpty()) return error;
  if (answer.IsEmpty()) return UniString();
  record->bolShown = true;
  const int comma = answer.Pos(UniString(","));
  record->bolTriggered = (comma > 0 ? answer.Left(comma - 1) : answer).Trim().ToInt() > 0;
  record->ustrFields = answer;
  return UniString();
}

bool SameRecord(const stcShownRecord& a, const stcShownRecord& b) {
  return a.bolShown == b.bolShown && a.ustrFields.Length() == b.ustrFields.Length() && a.ustrFields == b.ustrFields;
}

// What a group's array knows of how its occurrences relate, by their places
// in "SiblingIDs": the occurrences known to be one table form a class; two
// classes are known apart once a pair across them was shown to be twins. A
// pair that one record could not decide remembers that record, so the same
// record is not read again for it. Kept under "Sibling Pairs", one line per
// pair asked: "ID,ID=One Table", "ID,ID=Twins" or "ID,ID=Undecided <record>",
// the IDs in the order of "SiblingIDs".
class XSiblingKnowledge {
 public:
  XSiblingKnowledge(const UniStringList& siblings, const UniStringList* pairs) {
    for (const UniString& id : siblings) m_vecIDs.push_back(id.Trim());
    for (size_t i = 0; i < m_vecIDs.size(); ++i) m_vecClass.push_back(static_cast<int>(i));
    if (!pairs) return;
    for (const UniString& line : *pairs) {
      const int equals = line.Pos(UniString("="));
      const UniString ids = equals > 0 ? line.Left(equals - 1) : line;
      const int comma = ids.Pos(UniString(","));
      if (equals <= 0 || comma <= 0) continue;
      const int a = IndexOf(ids.Left(comma - 1)), b = IndexOf(ids.SubString(comma + 1, ids.Length() - comma));
      if (a < 0 || b < 0 || a == b) continue;
      // "Undecided" is followed by the record read for the pair.
      const UniString value = line.SubString(equals + 1, line.Length() - equals).Trim();
      const UniString undecided = RelationText(enumSiblingRelation::undecided);
      std::int64_t record = 0;
      enumSiblingRelation relation = RelationOf(value);
      if (value.Left(undecided.Length()).UpperCase() == undecided.UpperCase()) {
        relation = enumSiblingRelation::undecided;
        record = ParseID(value.SubString(undecided.Length() + 1, value.Length() - undecided.Length()));
      }
      Learn(a, b, relation, record);
    }
  }

  int IndexOf(const UniString& id) const {
    const UniString key = IDKey(id);
    for (size_t i = 0; i < m_vecIDs.size(); ++i)
      if (IDKey(m_vecIDs[i]) == key) return static_cast<int>(i);
    return -1;
  }
  int Count() const { return static_cast<int>(m_vecIDs.size()); }
  const UniString& ID(int index) const { return m_vecIDs[index]; }

  enumSiblingRelation Known(int a, int b) const {
    if (ClassOf(a) == ClassOf(b)) return enumSiblingRelation::oneTable;
    for (const stcPair& pair : m_vecPairs) {
      if (pair.relation != enumSiblingRelation::twins) continue;
      const int pa = ClassOf(pair.a), pb = ClassOf(pair.b);
      if ((pa == ClassOf(a) && pb == ClassOf(b)) || (pa == ClassOf(b) && pb == ClassOf(a)))
        return enumSiblingRelation::twins;
    }
    return enumSiblingRelation::undecided;
  }

  // Whether that record was read for the pair without a decision.
  bool AskedFrom(int a, int b, std::int64_t record) const {
    for (const stcPair& pair : m_vecPairs)
      if (pair.relation == enumSiblingRelation::undecided && pair.record == record && Same(pair, a, b)) return true;
    return false;
  }

  // A decision is learnt only about a pair not known yet (so none contradicts
  // another); an undecided pair keeps the last record read for it.
  void Learn(int a, int b, enumSiblingRelation relation, std::int64_t record) {
    if (Known(a, b) != enumSiblingRelation::undecided) return;
    for (size_t i = 0; i < m_vecPairs.size(); ++i) {
      if (Same(m_vecPairs[i], a, b)) m_vecPairs.erase(m_vecPairs.begin() + static_cast<long>(i));
    }
    m_vecPairs.push_back({a < b ? a : b, a < b ? b : a, relation, record});
    if (relation == enumSiblingRelation::oneTable) {
      const int from = ClassOf(a), to = ClassOf(b);
      for (int& member : m_vecClass)
        if (member == from) member = to;
    }
  }

  // One table: every occurrence in one class; twins: two classes known
  // apart; else undecided.
  enumSiblingRelation Summary() const {
    bool one = true;
    for (size_t i = 1; i < m_vecClass.size(); ++i) one = one && ClassOf(static_cast<int>(i)) == ClassOf(0);
    if (one) return enumSiblingRelation::oneTable;
    for (const stcPair& pair : m_vecPairs)
      if (pair.relation == enumSiblingRelation::twins) return enumSiblingRelation::twins;
    return enumSiblingRelation::undecided;
  }

  UniStringList Lines() const {
    UniStringList lines;
    for (const stcPair& pair : m_vecPairs) {
      UniString value = RelationText(pair.relation);
      if (pair.relation == enumSiblingRelation::undecided) value += UniString(" ") + Decimal(pair.record);
      lines.Add(m_vecIDs[pair.a] + UniString(",") + m_vecIDs[pair.b] + UniString("=") + value);
    }
    return lines;
  }

 private:
  struct stcPair {
    int a;
    int b;
    enumSiblingRelation relation;
    std::int64_t record;  // an undecided pair: the record last read for it
  };
  static bool Same(const stcPair& pair, int a, int b) {
    return (pair.a == a && pair.b == b) || (pair.a == b && pair.b == a);
  }
  int ClassOf(int index) const { return m_vecClass[index]; }

  std::vector<UniString> m_vecIDs;
  std::vector<int> m_vecClass;  // per occurrence, the class it belongs to
  std::vector<stcPair> m_vecPairs;
};

}  // namespace

enumSiblingRelation StoredSiblingRelation(clsMultiVar& table) {
  clsMultiVar::iterator stored;
  if (!table.GetVar(UniString(kRelation), stored)) return enumSiblingRelation::oneTable;
  return RelationOf(stored->GetValue_AsString());
}

void StoreSiblingRelation(clsMultiVar& table, enumSiblingRelation relation) {
  table.SetStringVar(UniString(kRelation), RelationText(relation));
}

enumSiblingRelation clsPluginVars::AskSiblingRelation(const fmx::ExprEnv& environment, const UniString& first,
                                                      const UniString& further, std::int64_t recordID,
                                                      clsFuncDebug& trace) {
  if (recordID < 1) return enumSiblingRelation::undecided;
  stcShownRecord one, other;
  UniString error = ReadRecord(environment, first, recordID, &one);
  if (error.IsEmpty()) error = ReadRecord(environment, further, recordID, &other);
  enumSiblingRelation relation = enumSiblingRelation::undecided;
  if (error.IsEmpty()) {
    if (SameRecord(one, other)) {
      // Alike through both: one table, unless nothing sets the record apart
      // from a copy made with it (no trigger, or no record at all).
      if (one.bolShown && one.bolTriggered) relation = enumSiblingRelation::oneTable;
    } else {
      // One table cannot show two records under one ID. A write between the
      // two reads could, though: the first is read once more and must not
      // have changed.
      stcShownRecord again;
      error = ReadRecord(environment, first, recordID, &again);
      if (error.IsEmpty() && SameRecord(one, again)) relation = enumSiblingRelation::twins;
    }
  }
  if (error.IsNotEmpty()) {
    trace.Output(dlInfo, UniString("Could not compare record ") + Decimal(recordID) + UniString(" of ") +
                             Quoted(first) + UniString(" and ") + Quoted(further) + UniString(": ") + error);
  }
  return relation;
}

enumSiblingRelation clsPluginVars::SiblingRelation(const fmx::ExprEnv& environment, const UniString& fileName,
                                                   clsMultiVar& table, const UniString& occurrenceID,
                                                   const UniString& otherID, std::int64_t recordID) {
  if (IDKey(occurrenceID) == IDKey(otherID)) return enumSiblingRelation::oneTable;
  const enumSiblingRelation group = StoredSiblingRelation(table);
  UniStringList* siblings = nullptr;
  if (FindList(table, UniString("SiblingIDs"), &siblings) != tlFound) return enumSiblingRelation::undecided;
  UniStringList* pairs = nullptr;
  if (FindList(table, UniString(kPairs), &pairs) != tlFound) pairs = nullptr;
  XSiblingKnowledge knowledge(*siblings, pairs);
  const int a = knowledge.IndexOf(occurrenceID), b = knowledge.IndexOf(otherID);
  if (a < 0 || b < 0) return enumSiblingRelation::undecided;
  if (group == enumSiblingRelation::oneTable) return group;
  const enumSiblingRelation known = knowledge.Known(a, b);
  if (known != enumSiblingRelation::undecided || knowledge.AskedFrom(a, b, recordID) || recordID < 1) return known;

  clsFuncDebug trace(UniString("SiblingRelation"), dlFull);
  clsMultiVar* branch = nullptr;
  UniStringList* tableIDs = nullptr;
  if (FindArray(m_udtVars, fileName, &branch) != tlFound ||
      FindList(*branch, UniString("TableIDs"), &tableIDs) != tlFound)
    return enumSiblingRelation::undecided;
  const UniString first = ModelNameOf(*tableIDs, knowledge.ID(a));
  const UniString further = ModelNameOf(*tableIDs, knowledge.ID(b));
  if (first.IsEmpty() || further.IsEmpty()) return enumSiblingRelation::undecided;
  const enumSiblingRelation relation = AskSiblingRelation(environment, first, further, recordID, trace);
  knowledge.Learn(a, b, relation, recordID);
  if (relation != enumSiblingRelation::undecided) {
    trace.Output(dlInfo, Quoted(first) + UniString(" and ") + Quoted(further) + UniString(", by record ") +
                             Decimal(recordID) + UniString(": ") + RelationText(relation) + UniString("."));
  }
  UniStringList lines = knowledge.Lines();
  table.SetListVar(UniString(kPairs), &lines, false);
  StoreSiblingRelation(table, knowledge.Summary());
  return relation;
}

void clsPluginVars::OneTableWith(const fmx::ExprEnv& environment, const UniString& fileName, clsMultiVar& table,
                                 const UniString& occurrenceID, std::int64_t recordID, UniStringList* ids) {
  ids->Clear();
  UniStringList* siblings = nullptr;
  bool member = false;
  if (FindList(table, UniString("SiblingIDs"), &siblings) == tlFound) {
    for (const UniString& id : *siblings) member = member || IDKey(id) == IDKey(occurrenceID);
  }
  if (!member) {
    ids->Add(occurrenceID.Trim());
    return;
  }
  // A copy: asking may store what it learnt in the table's array.
  const UniStringList group(*siblings);
  for (const UniString& id : group) {
    if (SiblingRelation(environment, fileName, table, occurrenceID, id, recordID) == enumSiblingRelation::oneTable)
      ids->Add(id.Trim());
  }
}
