// Loading a file's model: its table occurrences grouped into base tables, the
// base tables' fields with their IDs and type texts, and its layouts, from
// three host calculations.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audit/structure/FileModel.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "prefs/Prefs.h"

namespace {

const unsigned short kEquals = '=';
// Joins a field's name, ID and host type for comparing; no host text holds it.
const unsigned short kApart = 1;

// One table occurrence as the host lists it, and what the field calculation
// answered for it.
struct stcOccurrence {
  UniString ustrName;
  UniString ustrID;
  UniString ustrHash;       // the host's field hash (count, first, middle, last field)
  int intLeader = -1;       // index of the first occurrence of its base table
  bool bolAnswered = false; // the answer held its field count
  long intFieldCount = 0;
  std::unique_ptr<UniStringList> ulstFieldIDs;
  std::unique_ptr<UniStringList> ulstFieldTypes;
  std::vector<UniString> vecFields;  // per field, in order: name, ID and host type joined by kApart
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
  // Related fields ("Occurrence::Field", answered when a layout bears the
  // occurrence's name) count in FieldCount but stay out of the lists.
  const UniString related("::");
  for (unsigned long i = 0; i < fields; ++i) {
    if (cursor.AtEnd()) return UniString("Error parsing Field Count/Names/IDs/Types. (4)");
    const UniString id = cursor.Next();
    occurrence.vecFields[i] += UniString(kApart) + id;
    if (names[i].Pos(related) == 0) ids->Add(names[i] + UniString(kEquals) + id);
  }
  for (unsigned long i = 0; i < fields; ++i) {
    if (cursor.AtEnd()) return UniString("Error parsing Field Count/Names/IDs/Types. (5)");
    const UniString hostType = cursor.Next();
    occurrence.vecFields[i] += UniString(kApart) + hostType;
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
    occurrence.ustrName = result.At(static_cast<unsigned int>(k)).Trim();
    occurrence.ustrID = result.At(static_cast<unsigned int>(count + k));
    occurrence.ustrHash = result.At(static_cast<unsigned int>(2 * count + k));
    (*tableIDs)->Add(result.At(static_cast<unsigned int>(k)) + UniString(kEquals) + occurrence.ustrID);
    occurrences->push_back(std::move(occurrence));
  }
  return UniString();
}

// Occurrences with equal host hashes are taken for one base table for now.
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
    calculation += TableFieldsCalculation(occurrence.ustrName);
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
  ForgetCatalogue(fileName);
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
  GroupByHash(occurrences);

  std::unique_ptr<UniStringList> layoutIDs;
  bool asked = false;
  error = ReadFieldsAndLayouts(environment, occurrences, &layoutIDs, &asked, allocation);
  if (error.IsNotEmpty()) return error;
  if (!asked) {
    trace.Output(dlFull, UniString("Er, no table calculations to do??"));
    return UniString();
  }
  SplitByFields(occurrences);

  // The file's branch.
  *allocation = "Could not allocate memory for New File Variable.";
  auto branch = std::make_unique<clsMultiVar>();
  std::unique_ptr<clsMultiVar> tables = BuildTables(occurrences);
  branch->AddListVar(UniString("TableIDs"), tableIDs.release(), true, true);
  branch->AddArrayVar(UniString("Tables"), tables.release(), true, true);
  branch->AddListVar(UniString("LayoutIDs"), layoutIDs.release(), true, true);
  branch->AddIntegerVar(UniString("SuspendRecord"), 0L, true);
  branch->AddIntegerVar(UniString("SuspendAccessLog"), 0L, true);
  ApplyCarryOver(fileName, branch.get());

  // The whole branch into the debug log, when asked for.
  if (g_intDebugLevel == dlFull && g_udtPrefs.GetBooleanPref(UniString("ExtraDebugInfo"), false)) {
    branch->OutputToDebug();
  }

  m_udtVars.AddArrayVar(fileName, branch.release(), true, true);
  return UniString();
}
