// Loading a file's model: its table occurrences grouped into base tables, the
// base tables' fields with their IDs and type texts, and its layouts, from
// three host calculations.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audit/structure/FileModel.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/HostVersion.h"
#include "hostdata/SchemaQueries.h"
#include "prefs/Prefs.h"

namespace {

const unsigned short kEquals = '=';
// Joins a field's name, ID and host type for comparing; no host text holds it.
const unsigned short kApart = 1;

// One field as the host answered it for an occurrence's name.
struct stcHostField {
  UniString ustrName;
  UniString ustrID;
  UniString ustrHostType;
};

// One table occurrence as the host lists it, and what the field calculation
// answered for it.
struct stcOccurrence {
  UniString ustrName;       // trimmed, as the model names it
  UniString ustrHostName;   // as the host listed it, for asking the host about it
  UniString ustrID;
  UniString ustrHash;       // the host's field hash (count, first, middle, last field)
  int intLeader = -1;       // index of the first occurrence of its base table
  bool bolAnswered = false; // the answer held its field count
  long intFieldCount = 0;
  std::unique_ptr<UniStringList> ulstFieldIDs;
  std::unique_ptr<UniStringList> ulstFieldTypes;
  std::vector<UniString> vecFields;  // per field, in order: name, ID and host type joined by kApart
  std::vector<stcHostField> vecHostFields;  // the same, apart
  bool bolShadowed = false;  // a layout bears its name: the host answered that layout's fields
  bool bolUndecided = false; // a first occurrence whose further ones may be twins of it (not yet told)
  bool bolBlankName = false; // its name begins or ends with a blank: never audited
};

// Reads the items of a calculation's answer one after the other.
class XCursor {
 public:
  explicit XCursor(const UniStringList& list) : m_list(list) {}
  bool AtEnd() const { return m_index >= m_list.Count(); }
  unsigned int Left() const { return AtEnd() ? 0 : m_list.Count() - m_index; }
  UniString Next() { return m_list.At(m_index++); }

 private:
  const UniStringList& m_list;
  unsigned int m_index = 0;
};

// A text variable added as it is (AddStringVar would strip a pair of quotes
// around the value).
void AddText(clsMultiVar& set, const UniString& name, const UniString& value) {
  clsSingleVar variable;
  variable.SetName(name);
  variable.SetStringValue(value);
  set.AddVar(&variable, true);
}

// Reads one occurrence's section of the field calculation's answer.
UniString ReadFields(XCursor& cursor, stcOccurrence& occurrence) {
  if (cursor.AtEnd()) return UniString("Error parsing Field Count/Names/IDs/Types. (2)");
  long count = cursor.Next().ToInt();
  if (count < 0) count = 0;
  occurrence.bolAnswered = true;
  occurrence.intFieldCount = count;
  if (count == 0) return UniString();
  const unsigned long fields = static_cast<unsigned long>(count);
  if (cursor.Left() < fields) return UniString("Error parsing Field Count/Names/IDs/Types. (3)");
  std::vector<UniString> names;
  names.reserve(fields);
  for (unsigned long i = 0; i < fields; ++i) names.push_back(cursor.Next());

  auto ids = std::make_unique<UniStringList>();
  auto types = std::make_unique<UniStringList>();
  occurrence.vecFields.reserve(fields);
  for (const UniString& name : names) occurrence.vecFields.push_back(name);
  occurrence.vecHostFields.resize(fields);
  for (unsigned long i = 0; i < fields; ++i) occurrence.vecHostFields[i].ustrName = names[i];
  // Related fields ("Occurrence::Field", answered when a layout bears the
  // occurrence's name) count in FieldCount but stay out of the lists.
  const UniString related("::");
  for (unsigned long i = 0; i < fields; ++i) {
    if (cursor.AtEnd()) return UniString("Error parsing Field Count/Names/IDs/Types. (4)");
    const UniString id = cursor.Next();
    occurrence.vecFields[i] += UniString(kApart) + id;
    occurrence.vecHostFields[i].ustrID = id;
    if (names[i].Pos(related) == 0) ids->Add(names[i] + UniString(kEquals) + id);
  }
  for (unsigned long i = 0; i < fields; ++i) {
    if (cursor.AtEnd()) return UniString("Error parsing Field Count/Names/IDs/Types. (5)");
    const UniString hostType = cursor.Next();
    occurrence.vecFields[i] += UniString(kApart) + hostType;
    occurrence.vecHostFields[i].ustrHostType = hostType;
    if (names[i].Pos(related) == 0) types->Add(names[i] + UniString(kEquals) + ModelTypeText(hostType));
  }
  occurrence.ulstFieldIDs = std::move(ids);
  occurrence.ulstFieldTypes = std::move(types);
  return UniString();
}

// Reads the occurrences, their IDs and their host field hashes; "TableIDs"
// receives one line per occurrence. Occurrences whose hash line is missing
// are left out.
UniString ReadOccurrences(const fmx::ExprEnv& environment, std::vector<stcOccurrence>* occurrences,
                          std::unique_ptr<UniStringList>* tableIDs, const char** allocation) {
  UniStringList result;
  UniString error = DoEvaluate(environment, OccurrencesCalculation(), &result, false);
  if (error.IsNotEmpty()) return UniString("Could not get Table Names, Table IDs, and Field Hashes: ") + error;
  if (result.IsEmpty()) return UniString("No Tables Returned!");
  const long count = result.At(0).ToInt();
  if (count == 0) return UniString("No Tables Found!");
  *allocation = "Could not allocate memory for Table IDs List.";
  *tableIDs = std::make_unique<UniStringList>();
  const long long items = result.Count();
  for (long long k = 1; k <= count; ++k) {
    if (2LL * count + k >= items) break;
    stcOccurrence occurrence;
    occurrence.ustrHostName = result.At(static_cast<unsigned int>(k));
    occurrence.ustrName = occurrence.ustrHostName.Trim();
    occurrence.ustrID = result.At(static_cast<unsigned int>(count + k));
    occurrence.ustrHash = result.At(static_cast<unsigned int>(2 * count + k));
    (*tableIDs)->Add(result.At(static_cast<unsigned int>(k)) + UniString(kEquals) + occurrence.ustrID);
    occurrences->push_back(std::move(occurrence));
  }
  return UniString();
}

// Occurrences with equal host hashes are grouped as one base table. The
// grouping is a first guess: a later step of the same load splits groups
// whose fields differ (SplitByFields); audited groups of occurrences alike in
// every field are marked undecided (SeparateTwins), to be told apart later
// by their records.
void GroupByHash(std::vector<stcOccurrence>& occurrences) {
  for (size_t i = 0; i < occurrences.size(); ++i) {
    occurrences[i].intLeader = static_cast<int>(i);
    for (size_t j = 0; j < i; ++j) {
      if (occurrences[j].intLeader == static_cast<int>(j) && occurrences[j].ustrHash == occurrences[i].ustrHash) {
        occurrences[i].intLeader = static_cast<int>(j);
        break;
      }
    }
  }
}

// The tables' sections of the fields answer, up to the line "<LAYOUTS>".
UniString ReadTableSections(XCursor& cursor, std::vector<stcOccurrence>& occurrences, const char** allocation) {
  const UniString layoutsLine("<LAYOUTS>");
  while (!cursor.AtEnd()) {
    const UniString name = cursor.Next();
    if (name == layoutsLine) break;
    stcOccurrence* occurrence = nullptr;
    const UniString trimmed = name.Trim();
    for (stcOccurrence& candidate : occurrences) {
      if (!candidate.bolAnswered && candidate.ustrName.UpperCase() == trimmed.UpperCase()) {
        occurrence = &candidate;
        break;
      }
    }
    if (!occurrence) return UniString("Could not find Table to add Field Count/Names/IDs/Types.");
    *allocation = "Could not allocate memory for Field IDs.";
    const UniString error = ReadFields(cursor, *occurrence);
    if (error.IsNotEmpty()) return error;
  }
  return UniString();
}

// The layouts' section: their count, names and IDs, into "LayoutIDs".
UniString ReadLayouts(XCursor& cursor, std::unique_ptr<UniStringList>* layoutIDs, const char** allocation) {
  if (cursor.AtEnd()) return UniString("Error parsing Layout Names/IDs. (1)");
  long layouts = cursor.Next().ToInt();
  if (layouts < 0) layouts = 0;
  *allocation = "Could not allocate memory for Layout IDs list.";
  *layoutIDs = std::make_unique<UniStringList>();
  if (cursor.Left() < static_cast<unsigned long>(layouts)) return UniString("Error parsing Layout Names/IDs. (2)");
  for (long i = 0; i < layouts; ++i) (*layoutIDs)->Add(cursor.Next());
  for (UniString& line : **layoutIDs) {
    if (cursor.AtEnd()) return UniString("Error parsing Layout Names/IDs. (3)");
    line += UniString(kEquals) + cursor.Next();
  }
  return UniString();
}

// One calculation reads the fields of every occurrence (a further
// occurrence's full field list must agree with its first occurrence's
// before the two are taken for one table), then the layouts. Without any
// occurrence nothing is asked and *asked stays false.
UniString ReadFieldsAndLayouts(const fmx::ExprEnv& environment, std::vector<stcOccurrence>& occurrences,
                               std::unique_ptr<UniStringList>* layoutIDs, bool* asked, const char** allocation) {
  *allocation = "Could not allocate memory for Result List.";
  UniString calculation;
  const UniString joint = UniString("&") + UniString(kPilcrow) + UniString("&\r");
  for (stcOccurrence& occurrence : occurrences) {
    if (calculation.IsNotEmpty()) calculation += joint;
    calculation += TableFieldsCalculation(occurrence.ustrHostName);
  }
  *asked = calculation.IsNotEmpty();
  if (!*asked) return UniString();
  calculation += LayoutsCalculation();
  UniStringList result;
  UniString error = DoEvaluate(environment, calculation, &result, false);
  if (error.IsNotEmpty()) return UniString("Could not get Field Count/Names/IDs/Types: ") + error;
  if (result.IsEmpty()) return UniString("No Fields Returned!");
  XCursor cursor(result);
  error = ReadTableSections(cursor, occurrences, allocation);
  if (error.IsNotEmpty()) return error;
  return ReadLayouts(cursor, layoutIDs, allocation);
}

// Further occurrences whose fields differ from their first occurrence's
// belong to a base table of their own (with the first of them that they
// match). Exact duplicates, alike in every field's name, ID and type, stay
// one base table: nothing the host answers tells them apart.
void SplitByFields(std::vector<stcOccurrence>& occurrences) {
  for (size_t i = 0; i < occurrences.size(); ++i) {
    stcOccurrence& occurrence = occurrences[i];
    const int leader = occurrence.intLeader;
    if (leader == static_cast<int>(i) || !occurrence.bolAnswered || !occurrences[leader].bolAnswered) continue;
    if (occurrence.intFieldCount == occurrences[leader].intFieldCount &&
        occurrence.vecFields == occurrences[leader].vecFields)
      continue;
    occurrence.intLeader = static_cast<int>(i);
    for (size_t j = leader + 1; j < i; ++j) {
      const stcOccurrence& other = occurrences[j];
      if (other.intLeader == static_cast<int>(j) && other.ustrHash == occurrence.ustrHash && other.bolAnswered &&
          other.intFieldCount == occurrence.intFieldCount && other.vecFields == occurrence.vecFields) {
        occurrence.intLeader = static_cast<int>(j);
        break;
      }
    }
  }
}

// ---- A table whose layout bears its name ----------------------------------
//
// When a layout has an occurrence's name, the host answers the layout's
// fields for that name (FieldNames, FieldIDs). The host's SQL catalogue
// still lists the table's own fields with their types, but no IDs. The IDs
// come from a source no layout shadows: another occurrence whose fields
// agree with the catalogue in every name and type (an occurrence of the same
// base table), else the layout's own fields when the layout can only be on
// that base table. A field whose ID cannot be learnt is left out of the
// model and named; the audit fields stay in it without an ID (they are never
// audited themselves, but tell that the table is), unless no other field
// could be kept.

bool IsAuditField(const UniString& name) {
  const UniString upper = name.Trim().UpperCase();
  return upper == UniString(kTriggerField).UpperCase() || upper == UniString(kTimestampField).UpperCase();
}

bool SameName(const UniString& a, const UniString& b) { return a.Trim().UpperCase() == b.Trim().UpperCase(); }

// A name with a blank at either end, which the host keeps as it stands while
// the model trims every name (see LeaveOutBlankNames below).
bool HasBlankEdge(const UniString& name) { return name.IsNotEmpty() && name.Trim().Length() != name.Length(); }

// The name of a "name=value" line as it stands, cut at its last "=".
UniString UntrimmedLineName(const UniString& line) {
  int last = 0;
  for (int at = line.Pos(kEquals); at > 0; at = line.Pos(kEquals, false, at + 1)) last = at;
  return last > 0 ? line.Left(last - 1) : UniString();
}

// A field of the catalogue: its name and the model's type text.
struct stcCatalogueField {
  UniString ustrName;
  UniString ustrType;
};
using tCatalogue = std::vector<stcCatalogueField>;

// An occurrence's fields as the host answered them, named and typed as the
// catalogue names and types them.
tCatalogue CatalogueOf(const stcOccurrence& occurrence) {
  tCatalogue fields;
  for (const stcHostField& field : occurrence.vecHostFields)
    fields.push_back({field.ustrName, ModelTypeText(field.ustrHostType)});
  return fields;
}

bool SameFields(const tCatalogue& a, const tCatalogue& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].ustrName == b[i].ustrName) || !(a[i].ustrType == b[i].ustrType)) return false;
  }
  return true;
}

bool HasAllNames(const tCatalogue& fields, const std::vector<stcHostField>& wanted) {
  for (const stcHostField& field : wanted) {
    bool found = false;
    for (const stcCatalogueField& have : fields) found = found || SameName(have.ustrName, field.ustrName);
    if (!found) return false;
  }
  return true;
}

UniString Quoted(const UniString& name) { return UniString("\"") + name + UniString("\""); }

UniString JoinNames(const std::vector<UniString>& names) {
  UniString text;
  for (const UniString& name : names) {
    if (text.IsNotEmpty()) text += UniString(", ");
    text += Quoted(name);
  }
  return text;
}

// Gives the occurrence the fields of the catalogue whose IDs are known (ids
// by catalogue position, empty: unknown), and names what is left out. A
// field whose name begins or ends with a blank is left out whatever its ID,
// and named as the host names it, as for a table no layout shadows.
void TakeLearntFields(stcOccurrence& occurrence, const tCatalogue& catalogue, const std::vector<UniString>& ids,
                      std::vector<UniString>* notes) {
  std::vector<UniString> leftOut, blank, all;
  bool kept = false, audited = false;
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const UniString& name = catalogue[i].ustrName;
    audited = audited || SameName(name, UniString(kTriggerField));
    if (IsAuditField(name)) {
      if (HasBlankEdge(name)) blank.push_back(name);
      continue;
    }
    all.push_back(name);
    if (HasBlankEdge(name)) {
      blank.push_back(name);
    } else if (ids[i].IsEmpty()) {
      leftOut.push_back(name);
    } else {
      kept = true;
    }
  }
  auto fieldIDs = std::make_unique<UniStringList>();
  auto fieldTypes = std::make_unique<UniStringList>();
  occurrence.vecFields.clear();
  occurrence.vecHostFields.clear();
  const bool whole = !kept && !leftOut.empty();
  for (size_t i = 0; i < catalogue.size() && !whole; ++i) {
    if (HasBlankEdge(catalogue[i].ustrName)) continue;
    const bool audit = IsAuditField(catalogue[i].ustrName);
    if (ids[i].IsEmpty() && !audit) continue;
    // An audit field without a learnt ID keeps the ID 0, which is never
    // cached or logged.
    const UniString id = ids[i].IsEmpty() ? UniString("0") : ids[i];
    fieldIDs->Add(catalogue[i].ustrName + UniString(kEquals) + id);
    fieldTypes->Add(catalogue[i].ustrName + UniString(kEquals) + catalogue[i].ustrType);
    occurrence.vecFields.push_back(catalogue[i].ustrName + UniString(kApart) + id + UniString(kApart) +
                                   catalogue[i].ustrType);
    occurrence.vecHostFields.push_back({catalogue[i].ustrName, id, catalogue[i].ustrType});
  }
  occurrence.intFieldCount = static_cast<long>(catalogue.size());
  occurrence.ulstFieldIDs = std::move(fieldIDs);
  occurrence.ulstFieldTypes = std::move(fieldTypes);
  if (!audited) return;
  if (whole) {
    notes->push_back(UniString("Table not audited: ") + Quoted(occurrence.ustrName) +
                     UniString(" (a layout bears the table's name, and the IDs of its fields could not be learnt): ") +
                     JoinNames(all));
    return;
  }
  if (!blank.empty())
    notes->push_back(UniString("Fields not audited in table ") + Quoted(occurrence.ustrName) +
                     UniString(" (their names begin or end with a blank): ") + JoinNames(blank));
  if (!leftOut.empty())
    notes->push_back(UniString("Fields not audited in table ") + Quoted(occurrence.ustrName) +
                     UniString(" (a layout bears the table's name, and the IDs of these fields could not be "
                               "learnt): ") +
                     JoinNames(leftOut));
}

// The occurrence is left out whole: no fields in the model, named.
void LeaveOut(stcOccurrence& occurrence, const UniString& why, std::vector<UniString>* notes) {
  occurrence.ulstFieldIDs = std::make_unique<UniStringList>();
  occurrence.ulstFieldTypes = std::make_unique<UniStringList>();
  occurrence.vecFields.clear();
  occurrence.vecHostFields.clear();
  notes->push_back(UniString("Table not audited: ") + Quoted(occurrence.ustrName) +
                   UniString(" (a layout bears the table's name, and ") + why + UniString(")"));
}

void LearnShadowedFields(const fmx::ExprEnv& environment, const UniString& fileName,
                         std::vector<stcOccurrence>& occurrences, const UniStringList& layoutIDs,
                         std::vector<UniString>* notes) {
  for (stcOccurrence& occurrence : occurrences) {
    if (!occurrence.bolAnswered || occurrence.bolBlankName) continue;
    for (const UniString& line : layoutIDs) {
      if (SameName(ModelLineName(line), occurrence.ustrName)) occurrence.bolShadowed = true;
    }
  }
  // The catalogue of every shadowed occurrence first: a layout's fields may
  // belong to another shadowed table.
  const bool hasCatalogue = RunningUnderFM_8_5_Plus();
  std::vector<tCatalogue> catalogues(occurrences.size());
  std::vector<bool> read(occurrences.size(), false);
  for (size_t i = 0; i < occurrences.size(); ++i) {
    stcOccurrence& occurrence = occurrences[i];
    if (!occurrence.bolShadowed) continue;
    if (!hasCatalogue) {
      LeaveOut(occurrence, UniString("this host has no field catalogue to read its fields from"), notes);
      continue;
    }
    UniStringList lines;
    const UniString error = GetFieldTypes(environment, fileName, occurrence.ustrHostName, &lines, nullptr, true);
    if (error.IsNotEmpty()) {
      LeaveOut(occurrence, UniString("its fields could not be read: ") + error, notes);
      continue;
    }
    // The names as the host keeps them: one with a blank at either end is
    // told apart from its trimmed form.
    for (const UniString& line : lines) catalogues[i].push_back({UntrimmedLineName(line), ModelLineValue(line)});
    read[i] = true;
  }
  for (size_t i = 0; i < occurrences.size(); ++i) {
    if (!read[i]) continue;
    stcOccurrence& occurrence = occurrences[i];
    const tCatalogue& catalogue = catalogues[i];
    // Another occurrence of the same base table, which no layout shadows.
    const stcOccurrence* same = nullptr;
    for (const stcOccurrence& other : occurrences) {
      if (&other == &occurrence || other.bolShadowed || !other.bolAnswered || other.bolBlankName) continue;
      if (SameFields(CatalogueOf(other), catalogue)) {
        same = &other;
        break;
      }
    }
    std::vector<UniString> ids(catalogue.size());
    if (same) {
      for (size_t f = 0; f < catalogue.size(); ++f) ids[f] = same->vecHostFields[f].ustrID;
      TakeLearntFields(occurrence, catalogue, ids, notes);
      // It joins that base table's group, alike in every field.
      occurrence.ustrHash = same->ustrHash;
      occurrence.vecFields = same->vecFields;
      occurrence.vecHostFields = same->vecHostFields;
      occurrence.intFieldCount = same->intFieldCount;
      continue;
    }
    // The layout's own fields (unqualified), when every one is a field of
    // this table and the layout can be on no other table: every other
    // table's occurrence lacks one of them (by name and ID where the host
    // answered its fields, by name where a layout shadows it too). A layout
    // on another table always shows that table's fields under their IDs.
    // A field with a blank at either end is never audited: its ID is of no
    // use, and it must not keep the others' IDs from being learnt.
    std::vector<stcHostField> own;
    for (const stcHostField& field : occurrence.vecHostFields) {
      if (field.ustrName.Pos(UniString("::")) == 0 && !HasBlankEdge(field.ustrName)) own.push_back(field);
    }
    bool onThisTable = !own.empty() && HasAllNames(catalogue, own);
    for (size_t j = 0; j < occurrences.size() && onThisTable; ++j) {
      const stcOccurrence& other = occurrences[j];
      if (j == i || !other.bolAnswered) continue;
      if (other.bolShadowed) {
        if (!read[j] || (!SameFields(catalogues[j], catalogue) && HasAllNames(catalogues[j], own)))
          onThisTable = false;
        continue;
      }
      if (SameFields(CatalogueOf(other), catalogue)) continue;
      bool showsAll = true;
      for (const stcHostField& field : own) {
        bool found = false;
        for (const stcHostField& have : other.vecHostFields)
          found = found || (SameName(have.ustrName, field.ustrName) && have.ustrID.Trim() == field.ustrID.Trim());
        showsAll = showsAll && found;
      }
      if (showsAll) onThisTable = false;
    }
    if (onThisTable) {
      for (size_t f = 0; f < catalogue.size(); ++f) {
        for (const stcHostField& field : own) {
          if (!HasBlankEdge(catalogue[f].ustrName) && SameName(field.ustrName, catalogue[f].ustrName))
            ids[f] = field.ustrID;
        }
      }
    }
    TakeLearntFields(occurrence, catalogue, ids, notes);
  }
}

// ---- Names with a blank at either end ---------------------------------------
//
// The model names every occurrence and field trimmed, and the host's SQL finds
// no table or field by a trimmed name that is not its own: the plug-in cannot
// read a table occurrence or a field whose name begins or ends with a blank.
// Such an occurrence keeps no fields in the model and stands alone (it joins
// no base table, so that it never serves as one's first occurrence); such a
// field is left out of its table's lists; its place in the host's field lists
// stays, so that occurrences are still grouped by all their fields. What is
// left out is named for the tables that carry the trigger field. A table a
// layout shadows gets its lists from the catalogue later (LearnShadowedFields),
// which leaves such fields out and names them in the same way: its fields are
// not looked at here.

// The lines of a list whose names have no blank at either end.
std::unique_ptr<UniStringList> WithoutBlankEdgedNames(const UniStringList& lines) {
  auto kept = std::make_unique<UniStringList>();
  for (const UniString& line : lines) {
    if (!HasBlankEdge(UntrimmedLineName(line))) kept->Add(line);
  }
  return kept;
}

void LeaveOutBlankNames(std::vector<stcOccurrence>& occurrences, const UniStringList& layoutIDs,
                        std::vector<UniString>* notes) {
  for (stcOccurrence& occurrence : occurrences) {
    if (!occurrence.bolAnswered) continue;
    bool audited = false;
    std::vector<UniString> blank;
    for (const stcHostField& field : occurrence.vecHostFields) {
      if (field.ustrName.Pos(UniString("::")) > 0) continue;  // a shadowing layout's related field
      audited = audited || SameName(field.ustrName, UniString(kTriggerField));
      if (HasBlankEdge(field.ustrName)) blank.push_back(field.ustrName);
    }
    bool shadowed = false;
    for (const UniString& line : layoutIDs) shadowed = shadowed || SameName(ModelLineName(line), occurrence.ustrName);
    if (HasBlankEdge(occurrence.ustrHostName)) {
      occurrence.bolBlankName = true;
      // A hash no host text holds: the occurrence is a base table of its own.
      occurrence.ustrHash = UniString(kApart) + occurrence.ustrHostName;
      occurrence.ulstFieldIDs = std::make_unique<UniStringList>();
      occurrence.ulstFieldTypes = std::make_unique<UniStringList>();
      // A layout that bears its name answered the host's field list in its
      // place, which then cannot tell whether the table carries the trigger
      // field: it is named all the same.
      if (audited || shadowed)
        notes->push_back(UniString("Table not audited: ") + Quoted(occurrence.ustrHostName) +
                         UniString(" (its name begins or ends with a blank)"));
      continue;
    }
    if (blank.empty() || !occurrence.ulstFieldIDs || !occurrence.ulstFieldTypes) continue;
    if (shadowed) continue;
    occurrence.ulstFieldIDs = WithoutBlankEdgedNames(*occurrence.ulstFieldIDs);
    occurrence.ulstFieldTypes = WithoutBlankEdgedNames(*occurrence.ulstFieldTypes);
    if (audited)
      notes->push_back(UniString("Fields not audited in table ") + Quoted(occurrence.ustrName) +
                       UniString(" (their names begin or end with a blank): ") + JoinNames(blank));
  }
}

// ---- Twin tables ------------------------------------------------------------
//
// Occurrences whose fields agree exactly are taken for one base table, but a
// table made by duplicating another (an archive copy) agrees as well; only
// their records tell them apart (Siblings.cpp). The load reads no record:
// a look over whole tables costs the host a pass over every record at each
// load. Every audited group of alike occurrences stays one base table, its
// relation stored as undecided, and is told apart later from the record a
// cached entry or a roll-back names.

bool HasAuditFields(const stcOccurrence& occurrence) {
  if (!occurrence.ulstFieldIDs) return false;
  return ModelIndexOfName(*occurrence.ulstFieldIDs, UniString(kTriggerField)) >= 0 &&
         ModelIndexOfName(*occurrence.ulstFieldIDs, UniString(kTimestampField)) >= 0;
}

void SeparateTwins(std::vector<stcOccurrence>& occurrences) {
  for (size_t i = 0; i < occurrences.size(); ++i) {
    stcOccurrence& leader = occurrences[occurrences[i].intLeader];
    // A group never audited has nothing to tell apart.
    if (occurrences[i].intLeader != static_cast<int>(i) && HasAuditFields(leader)) leader.bolUndecided = true;
  }
}

// The "Tables" array, in the host's order of occurrences: a first occurrence
// adds its base table's array and the alias of its ID; a further one the
// aliases of its name and of its ID.
std::unique_ptr<clsMultiVar> BuildTables(std::vector<stcOccurrence>& occurrences) {
  auto tables = std::make_unique<clsMultiVar>();
  for (size_t i = 0; i < occurrences.size(); ++i) {
    stcOccurrence& occurrence = occurrences[i];
    const stcOccurrence& leader = occurrences[occurrence.intLeader];
    if (occurrence.intLeader != static_cast<int>(i)) {
      AddText(*tables, occurrence.ustrName, leader.ustrName);
      AddText(*tables, occurrence.ustrID, leader.ustrName);
      continue;
    }
    auto table = std::make_unique<clsMultiVar>();
    AddText(*table, UniString("FieldHash"), occurrence.ustrHash);
    auto siblings = std::make_unique<UniStringList>();
    for (const stcOccurrence& member : occurrences) {
      if (&occurrences[member.intLeader] == &occurrence) siblings->Add(member.ustrID);
    }
    table->AddListVar(UniString("SiblingIDs"), siblings.release(), true, true);
    if (occurrence.bolAnswered) {
      table->AddIntegerVar(UniString("FieldCount"), occurrence.intFieldCount, true);
      if (occurrence.intFieldCount > 0) {
        table->AddListVar(UniString("FieldIDs"), occurrence.ulstFieldIDs.release(), true, true);
        table->AddListVar(UniString("FieldTypes"), occurrence.ulstFieldTypes.release(), true, true);
      }
    }
    if (occurrence.bolUndecided) StoreSiblingRelation(*table, enumSiblingRelation::undecided);
    tables->AddArrayVar(occurrence.ustrName, table.release(), true, true);
    AddText(*tables, occurrence.ustrID, occurrence.ustrName);
  }
  return tables;
}

}  // namespace

UniString clsPluginVars::LoadCurrentFile(const fmx::ExprEnv& environment, UniString fileName, bool force,
                                         enumReloadKeep keep) {
  clsFuncDebug trace(UniString("LoadCurrentFile"), dlFull);
  UniString error;
  const char* allocation = "Could not allocate memory for Result List.";
  try {
    error = BuildFileModel(environment, fileName, force, keep, trace, &allocation);
  } catch (const std::bad_alloc&) {
    error = UniString(allocation);
  }
  if (error.IsNotEmpty()) trace.Output(dlError, error);
  return error;
}

bool clsPluginVars::ReleaseLoadedBranch(const UniString& fileName, bool force, enumReloadKeep keep,
                                        clsFuncDebug& trace) {
  clsMultiVar::iterator loaded;
  const bool found = m_udtVars.GetVar(fileName, loaded);
  if (found && !force) {
    trace.Output(dlFull, UniString("This file has already been loaded."));
    return false;
  }
  if (force) LimitCarryOver(fileName, keep);
  if (found) {
    trace.Output(dlFull, UniString("Forcing a reload of this file."));
    if (keep != rkNothing) StashCarryOver(fileName, loaded->GetArrayValue(), keep);
    m_udtVars.RemoveVar(loaded);
  }
  m_udtFiles.ForgetCatalogueListsAndFileID(fileName);
  return true;
}

void clsPluginVars::ReadMachineAddresses(const fmx::ExprEnv& environment) {
  m_astrMachineAddress = AnsiString();
  m_astrIDTag = AnsiString();
  UniString addresses;
  const UniString addressError = DoEvaluate(environment, MachineAddressCalculation(), &addresses, false);
  if (addressError.IsNotEmpty()) {
    m_astrMachineAddress = AnsiString("Could not get Machine Address; ") + addressError.GetAnsiString(1);
    return;
  }
  const AnsiString bytes = addresses.GetAnsiString(1);
  const int lineEnd = bytes.Pos('\r');
  if (lineEnd > 0) {
    m_astrIDTag = bytes.SubString(1, lineEnd - 1);
    m_astrMachineAddress = bytes.SubString(lineEnd + 1, bytes.Length() - lineEnd);
  } else {
    m_astrMachineAddress = bytes;
  }
}

UniString clsPluginVars::BuildFileModel(const fmx::ExprEnv& environment, const UniString& fileName, bool force,
                                        enumReloadKeep keep, clsFuncDebug& trace, const char** allocation) {
  // A loaded file is left alone unless the load is forced.
  if (!ReleaseLoadedBranch(fileName, force, keep, trace)) return UniString();

  // The machine's addresses, taken anew at every load: the first card
  // address tags the audit IDs, the rest goes into every cache row.
  ReadMachineAddresses(environment);

  std::vector<stcOccurrence> occurrences;
  std::unique_ptr<UniStringList> tableIDs;
  UniString error = ReadOccurrences(environment, &occurrences, &tableIDs, allocation);
  if (error.IsNotEmpty()) return error;

  std::unique_ptr<UniStringList> layoutIDs;
  bool asked = false;
  error = ReadFieldsAndLayouts(environment, occurrences, &layoutIDs, &asked, allocation);
  if (error.IsNotEmpty()) return error;
  if (!asked) {
    trace.Output(dlFull, UniString("Er, no table calculations to do??"));
    return UniString();
  }
  // Names with a blank at either end are left out; occurrences a layout
  // shadows get their fields from the catalogue; then the occurrences are
  // grouped into base tables, and audited groups of occurrences alike in
  // every field are marked undecided.
  std::vector<UniString> leftOut;
  LeaveOutBlankNames(occurrences, *layoutIDs, &leftOut);
  LearnShadowedFields(environment, fileName, occurrences, *layoutIDs, &leftOut);
  GroupByHash(occurrences);
  SplitByFields(occurrences);
  SeparateTwins(occurrences);

  // The file's branch.
  *allocation = "Could not allocate memory for New File Variable.";
  auto branch = std::make_unique<clsMultiVar>();
  std::unique_ptr<clsMultiVar> tables = BuildTables(occurrences);
  branch->AddListVar(UniString("TableIDs"), tableIDs.release(), true, true);
  branch->AddArrayVar(UniString("Tables"), tables.release(), true, true);
  branch->AddListVar(UniString("LayoutIDs"), layoutIDs.release(), true, true);
  branch->AddIntegerVar(UniString("SuspendRecord"), 0L, true);
  branch->AddIntegerVar(UniString("SuspendAccessLog"), 0L, true);
  if (!leftOut.empty()) {
    // What could not be audited, one line per table, for StartupFile and
    // Init to name.
    auto lines = std::make_unique<UniStringList>();
    for (const UniString& line : leftOut) {
      lines->Add(line);
      trace.Output(dlWarning, line);
    }
    branch->AddListVar(UniString("LeftOut"), lines.release(), true, true);
  }
  ApplyCarryOver(fileName, branch.get());

  // The whole branch into the debug log, when asked for.
  if (g_intDebugLevel == dlFull && g_udtPrefs.GetBooleanPref(UniString("ExtraDebugInfo"), false)) {
    branch->OutputToDebug();
  }

  m_udtVars.AddArrayVar(fileName, branch.release(), true, true);
  return UniString();
}
