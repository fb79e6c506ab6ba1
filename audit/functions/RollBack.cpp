// RollBack: undoes one entry of the audit trail, named by the "ID" of its
// record in the file's "ZQV Audit Log".
//
// A logged change writes the logged value of its one field back into the
// record it came from. A logged deletion re-creates the record in the
// occurrence it was deleted from, fills it with the newest logged value of
// each of its fields and copies its logged changes so that they belong to
// the new record. Names and values reach the host only through the record
// operations (quoted names, values as typed literals of their fields); no
// statement is put together here.
//
// Log values are read exactly as stored (no quotes taken off, returns kept)
// and written back as the texts the log holds, cast by the class of the
// field they go into; an empty value is written empty.
//
// A deletion rolled back leaves a mark in the log, an entry of its own with
// the action "Undelete" under the deleted record's "Record ID" and "Table
// ID", whose "Field Value" is the ID of the record made anew. A deletion
// with a mark is not rolled back again: the call answers an error naming
// that record and changes nothing. The mark itself holds no value of a
// field: rolled back, it answers what it is and which record it made.
//
// A change written back is captured by Record, as any write of the record is,
// whatever layout is in front (a roll-back is usually started from a layout
// of the log, another table). The roll-back tells the capture which record it
// writes and where it is, and, for a table audited by its active layout,
// which fields to take: those of the layout the logged change was made
// through, and always the field written back. It answers "Success." only when
// the write was captured, or the table is not audited (no capture ran, or
// auditing is suspended or skips the user); when the capture failed, the
// value stays written and the answer says that its change was not logged.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "audit/functions/AuditFunctions.h"
#include "audit/functions/CacheDrain.h"
#include "audit/functions/CaptureCall.h"
#include "audit/functions/FieldSelection.h"
#include "audit/functions/SuspendRecordGuard.h"
#include "audit/structure/FileModel.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/Records.h"
#include "hostdata/SQLLiterals.h"
#include "hostdata/SchemaQueries.h"

namespace {

const unsigned short kEquals = '=';
const unsigned short kComma = 44;
const unsigned short kReturn = 13;

const char kMarker[] = "ERROR: Undeleted Record.  UniqueID: ";
const char kUndelete[] = "Undelete";

const char kNoAuditID[] =
    "You must specify the value of the ID field from the ZQV Audit Log for the data you want to roll back "
    "('AuditID' parameter).";
const char kNoRecordID[] = "Could not extract Original Record ID.";
const char kRecordGone[] =
    "The original record no longer exists. First, Roll Back the original record, then Roll Back this data.";

clsSingleVar Answer(const UniString& text) {
  clsSingleVar answer;
  answer.SetStringValue(text);
  return answer;
}

clsSingleVar Failure(const UniString& reason) { return Answer(UniString("ERROR: RollBack: ") + reason); }
clsSingleVar Failure(const char* reason) { return Failure(UniString(reason)); }

UniString Decimal(std::int64_t number) { return UniString(std::to_string(number).c_str()); }

// Adds a text variable holding the value exactly as given.
void AddText(clsMultiVar& set, const UniString& name, const UniString& value) {
  clsSingleVar variable;
  variable.SetName(name);
  variable.SetStringValue(value);
  set.AddVar(&variable, true);
}

// Replaces the value of a variable, or adds it.
void SetText(clsMultiVar& set, const char* name, const UniString& value) {
  clsMultiVar::iterator found;
  if (set.GetVar(UniString(name), found))
    found->SetStringValue(value);
  else
    AddText(set, UniString(name), value);
}

// A field of a log record as the log holds it; false when the record has no
// such field.
bool LogValue(const clsMultiVar& record, const char* name, UniString* value) {
  clsMultiVar::const_iterator found;
  if (!record.GetVar(UniString(name), found)) return false;
  *value = found->GetValue_AsString();
  return true;
}

// The same for a field that must hold something: false when it is missing
// or blank.
bool RequiredLogValue(const clsMultiVar& record, const char* name, UniString* value) {
  return LogValue(record, name, value) && value->Trim().IsNotEmpty();
}

// A logged record ID: a whole number of at least 1, written in decimal.
bool LoggedRecordID(const clsMultiVar& record, std::int64_t* id) {
  UniString text;
  return RequiredLogValue(record, "Record ID", &text) && ParseRecordID(text, id) && *id >= 1;
}

// The position of the last equals sign of a "name=value" line; 0 for none.
// Names may hold an equals sign; IDs and type texts never do.
int LastEquals(const UniString& line) {
  int last = 0;
  for (int at = line.Pos(kEquals); at > 0; at = line.Pos(kEquals, false, at + 1)) last = at;
  return last;
}

// The name of the "name=ID" line whose ID (trimmed, any case) is the given
// one; empty when no line has it.
UniString NameOfID(const UniStringList& lines, const UniString& id) {
  const UniString wanted = id.Trim().UpperCase();
  for (const UniString& line : lines) {
    const int at = LastEquals(line);
    if (at > 0 && line.SubString(at + 1, -1).Trim().UpperCase() == wanted) return line.Left(at - 1).Trim();
  }
  return UniString();
}

// The value of the "name=value" line of that name (trimmed, any case).
UniString ValueOfName(const UniStringList& lines, const UniString& name) {
  const UniString wanted = name.Trim().UpperCase();
  for (const UniString& line : lines) {
    const int at = LastEquals(line);
    if (at > 0 && line.Left(at - 1).Trim().UpperCase() == wanted) return line.SubString(at + 1, -1).Trim();
  }
  return UniString();
}

// Why a logged value is not written into a re-created record: fields with no
// value of their own per record (global, calculation, summary), containers
// (the log holds only their text), and the audit time stamp, which the host
// sets on every write. Null when the value is written.
const char* NotRestored(const UniString& name, const UniString& type) {
  if (name.Trim().UpperCase() == UniString(kTimestampField).UpperCase()) return "it is set by the host";
  const UniString upper = type.UpperCase();
  if (upper.Pos(UniString("GLOBAL")) > 0) return "it is a global field";
  if (upper.Pos(UniString("CALCULATION")) > 0) return "it is a calculation";
  if (upper.Pos(UniString("SUMMARY")) > 0) return "it is a summary field";
  if (upper.Pos(UniString("CONTAINER")) > 0) return "it is a container";
  return nullptr;
}

// A copy of one list of a table's entry.
UniString CopyList(clsMultiVar& table, const char* name, UniStringList* out) {
  UniStringList* list = nullptr;
  switch (FindList(table, UniString(name), &list)) {
    case tlMissing: return UniString("Could not load ") + UniString(name) + UniString(" Variable.");
    case tlInvalid: return UniString(name) + UniString(" Variable is invalid.");
    case tlFound: break;
  }
  out->Assign(list);
  return UniString();
}

// The record ID the record with that ID has when it exists (0 when it does
// not), by a find on the rowid.
UniString FindRowid(const fmx::ExprEnv& environment, const UniString& table, const clsMultiVar& criteria,
                    std::int64_t* found) {
  UniStringList fields;
  fields.Add(UniString("rowid"));
  UniStringList rows;
  *found = 0;
  const UniString error = FindRecords(environment, UniString(), table, &criteria, &rows, &fields, nullptr,
                                      kComma, kReturn, /*skipTableCheck=*/true, /*skipFieldCheck=*/true,
                                      /*caseSensitive=*/false, nullptr);
  if (error.IsNotEmpty()) return error;
  std::int64_t id = 0;
  if (rows.IsNotEmpty() && ParseRecordID(rows.At(0), &id) && id >= 1) *found = id;
  return UniString();
}

// The mark of a deletion rolled back: who and when, as the host says (a
// field it cannot tell is left out), the deleted record (its ID and
// occurrence, as the deletion was logged) and, as its value, the record made
// anew. Only fields the log table has are written.
void AddUndeleteMark(const fmx::ExprEnv& environment, clsPluginVars& vars, const UniString& fileName,
                     const UniString& occurrence, const UniString& tableID, const UniString& deletedID,
                     const UniString& newID, const UniStringList& logFields, clsMultiVar* records) {
  static const char kStamp[] =
      "Year(t)&\"-\"&Right(\"00\"&Month(t);2)&\"-\"&Right(\"00\"&Day(t);2)&\" \"&Right(\"00\"&Hour(t);2)&\":\"&"
      "Right(\"00\"&Minute(t);2)&\":\"&Right(\"00\"&Seconds(t);2)";
  const UniString pilcrow(kPilcrow);
  const UniString calculation = UniString("Let(t=Get(CurrentTimeStamp);") + UniString(kStamp) + UniString(")&") +
                                pilcrow + UniString("&Let(t=Get(CurrentHostTimeStamp);") + UniString(kStamp) +
                                UniString(")&") + pilcrow + UniString("&Get(UserName)&") + pilcrow +
                                UniString("&Get(AccountName)");
  UniStringList who;
  DoEvaluate(environment, calculation, &who, false);
  const char* const kWho[] = {"Local Timestamp", "Host Timestamp", "User Name", "Account Name"};

  clsMultiVar mark;
  auto add = [&](const char* name, const UniString& value) {
    if (logFields.IsEmpty() || logFields.IndexOf(UniString(name), false) >= 0) AddText(mark, UniString(name), value);
  };
  add("ID", vars.GenerateID());
  if (who.Count() == 4) {
    for (unsigned int i = 0; i < 4; ++i) add(kWho[i], who.At(i));
  }
  add("Action", UniString(kUndelete));
  add("Field Value", newID);
  add("Record ID", deletedID);
  add("File Name", fileName);
  add("Table Name", occurrence);
  add("Table ID", tableID);
  records->AddArrayVar(UniString("Undelete"), &mark, true, false);
}

// The answer for a deletion's mark, which is no change of a field: the
// record it made is named when its value reads as a record ID.
clsSingleVar UndeleteMarkAnswer(const clsMultiVar& mark) {
  UniString value;
  std::int64_t restored = 0;
  if (LogValue(mark, "Field Value", &value) && ParseRecordID(value, &restored) && restored >= 1)
    return Failure(UniString("This entry marks a Deletion that was Rolled Back (the record was restored as Record ID ") +
                   Decimal(restored) + UniString("); it holds no value to Roll Back."));
  return Failure("This entry marks a Deletion that was Rolled Back; it holds no value to Roll Back.");
}

// What both branches share of the call.
struct stcRollBack {
  const fmx::ExprEnv& environment;
  clsPluginVars& vars;
  UniString fileName;
  UniString occurrence;  // the occurrence the entry was logged under
  UniString tableID;     // its ID as logged
  UniStringList tableIDs;  // the file's occurrences: name = ID
  clsMultiVar logRecord;
  clsFuncDebug& trace;
};

// The audit types whose field list does not depend on the layout in front.
bool AuditedByActiveLayout(const UniString& auditType) {
  const UniString kind = auditType.Trim().UpperCase();
  for (const char* other : {"SPECIFIC LAYOUT", "ALL FIELDS", "PATTERN", "USER DEFINED"})
    if (kind == UniString(other)) return false;
  return true;
}

// For a table audited by its active layout, the fields the capture of the
// written change takes, into write: the table's fields on the layout the
// change was logged through (found by its ID, else by its name) that pass the
// standard filter, as the capture would have taken them there (fields shown
// through the logged occurrence, else the layout's own fields), and always
// the written field. Another audit type's list does not depend on the layout:
// the capture makes it as usual. Preferences that cannot be read are left to
// the capture, which then fails and says why.
void ChooseCaptureFields(stcRollBack& call, const UniString& written, stcRollBackWrite* write) {
  if (call.vars.LoadTablePrefs(call.environment, call.fileName, call.occurrence).IsNotEmpty()) return;
  clsMultiVar* table = nullptr;
  clsMultiVar* prefs = nullptr;
  if (FindTable(call.vars.m_udtVars, call.fileName, call.occurrence, &table).IsNotEmpty() ||
      FindArray(*table, UniString("Prefs"), &prefs) != tlFound)
    return;
  UniString type("Active Layout");
  clsMultiVar::iterator found;
  if (prefs->GetVar(UniString("Audit Type"), found)) type = found->GetValue_AsString();
  if (!AuditedByActiveLayout(type)) return;
  UniStringList fieldTypes;
  if (CopyList(*table, "FieldTypes", &fieldTypes).IsNotEmpty()) return;
  clsMultiVar* branch = nullptr;
  UniStringList layoutIDs;
  if (FindArray(call.vars.m_udtVars, call.fileName, &branch) == tlFound) CopyList(*branch, "LayoutIDs", &layoutIDs);

  UniString layout, loggedName;
  UniString layoutID;
  if (RequiredLogValue(call.logRecord, "Layout ID", &layoutID) && layoutID.Trim() != UniString("0"))
    layout = NameOfID(layoutIDs, layoutID);
  if (layout.IsEmpty() && RequiredLogValue(call.logRecord, "Layout Name", &loggedName) &&
      ModelIndexOfName(layoutIDs, loggedName) >= 0)
    layout = loggedName.Trim();
  UniStringList shown;
  if (layout.IsNotEmpty()) {
    const UniString error = GetLayoutFieldNames(call.environment, layout, &shown, true);
    if (error.IsNotEmpty()) {
      call.trace.Output(dlWarning, UniString("The fields of the layout \"") + layout +
                                       UniString("\" could not be read; only the written field is captured: ") +
                                       error);
      shown.Clear();
    }
  }
  const XModelIndex types(fieldTypes);
  const UniString separator("::");
  const UniString occurrence = call.occurrence.Trim().UpperCase();
  UniStringList prefixed, own;
  for (const UniString& name : shown) {
    const int at = name.Pos(separator);
    UniString field = name;
    if (at > 0) {
      if (name.Left(at - 1).Trim().UpperCase() != occurrence) continue;
      field = name.SubString(at + 2, -1);
    }
    if (!types.Has(field) || !PassesStandardFilter(field, types)) continue;
    UniStringList& list = at > 0 ? prefixed : own;
    if (list.IndexOf(field, false) < 0) list.Add(field);
  }
  write->ulstFields.Assign(prefixed.IsNotEmpty() ? &prefixed : &own);
  if (write->ulstFields.IndexOf(written, false) < 0) write->ulstFields.Add(written);
  write->bolHasFields = true;
}

// Makes a roll-back's write known to its capture for as long as it lasts.
class XAnnouncedWrite {
 public:
  XAnnouncedWrite(XCaptureNotes& notes, const stcRollBackWrite& write) : m_udtNotes(notes) {
    m_udtNotes.PushRollBackWrite(write);
  }
  ~XAnnouncedWrite() {
    if (!m_bolEnded) m_udtNotes.PopRollBackWrite();
  }
  XAnnouncedWrite(const XAnnouncedWrite&) = delete;
  XAnnouncedWrite& operator=(const XAnnouncedWrite&) = delete;
  // The write is over: how its capture ended.
  stcRollBackWrite End() {
    m_bolEnded = true;
    return m_udtNotes.PopRollBackWrite();
  }

 private:
  XCaptureNotes& m_udtNotes;
  bool m_bolEnded = false;
};

// A logged change: its one value back into its record.
clsSingleVar RollBackChange(stcRollBack& call) {
  std::int64_t recordID = 0;
  if (!LoggedRecordID(call.logRecord, &recordID)) return Failure(kNoRecordID);

  clsMultiVar criteria;
  AddText(criteria, UniString("rowid"), Decimal(recordID));
  std::int64_t found = 0;
  UniString error = FindRowid(call.environment, call.occurrence, criteria, &found);
  if (error.IsNotEmpty()) return Failure(UniString("Error checking for original record; ") + error);
  if (found != recordID) return Failure(kRecordGone);

  clsMultiVar* table = nullptr;
  error = FindTable(call.vars.m_udtVars, call.fileName, call.occurrence, &table);
  if (error.IsNotEmpty()) return Failure(error);
  UniStringList fieldIDs;
  error = CopyList(*table, "FieldIDs", &fieldIDs);
  if (error.IsNotEmpty()) return Failure(error);

  UniString fieldID;
  if (!RequiredLogValue(call.logRecord, "Field ID", &fieldID)) return Failure("Could not extract Original Field ID.");
  const UniString fieldName = NameOfID(fieldIDs, fieldID);
  if (fieldName.IsEmpty()) return Failure("The Original Field for the Roll Back data no longer exists.");
  // A container's entry holds only the text the host shows for it (a file's
  // name): written back, it would replace the data with that text.
  UniStringList fieldTypes;
  CopyList(*table, "FieldTypes", &fieldTypes);
  if (ValueOfName(fieldTypes, fieldName).UpperCase().Pos(UniString("CONTAINER")) > 0)
    return Failure(UniString("\"") + fieldName +
                   UniString("\" is a container field; the log holds only its text, so its data cannot be Rolled "
                             "Back."));
  UniString value;
  if (!LogValue(call.logRecord, "Field Value", &value)) return Failure("Could not extract Original Field Value.");

  stcRollBackWrite write;
  write.strFileKey = UpperKey(call.fileName);
  write.intRecordID = recordID;
  write.ustrOccurrence = call.occurrence;
  write.intOccurrenceID = call.tableID.Trim().ToInt();
  ChooseCaptureFields(call, fieldName, &write);

  clsMultiVar values;
  AddText(values, fieldName, value);
  stcRollBackWrite captured;
  {
    XAnnouncedWrite announced(call.vars.m_udtCaptureNotes, write);
    error = UpdateRecordByID(call.environment, UniString(), call.occurrence, recordID, &values,
                             /*skipTableCheck=*/true, /*skipRecordCheck=*/true, /*skipFieldCheck=*/true);
    captured = announced.End();
  }
  if (error.IsNotEmpty()) return Failure(UniString("Could not Roll Back Data; ") + error);
  if (captured.intOutcome == rcFailed)
    return Failure(UniString("The value was rolled back, but the change was not logged: ") + captured.ustrError);
  return Answer(UniString("Success."));
}

// A logged field as the key of a set of IDs: trimmed, any case.
std::string LoggedKey(const clsMultiVar& record, const char* name) {
  UniString value;
  LogValue(record, name, &value);
  return UpperKey(value.Trim());
}

// The logged action, trimmed and upper-cased; empty when absent.
UniString LoggedAction(const clsMultiVar& record) {
  UniString action;
  LogValue(record, "Action", &action);
  return action.Trim().UpperCase();
}

// The IDs of the occurrences whose entries of the deleted record are its
// history (keys as LoggedKey makes them). The occurrence the deletion was
// logged under always counts; so do the other occurrences of its base table
// as the model grouped them. A group whose occurrences agree in every field
// may hold twins, though (a copy of the table with records of its own), and
// the model marks a group its records have not yet shown to be one table.
// There each further occurrence is asked now: one that shows a record of
// the deleted record's ID is a table of its own (the record is gone from its
// table, unless the deletion's own occurrence still shows it too); one that
// the group's array knows, or that the deleted record's ID read through both
// tells (SiblingRelation), to be the same table or a twin is taken or left by
// that; one that still cannot be told is taken, unless a deletion of the
// same record ID is logged under such an occurrence too: a record of that ID
// was then deleted from another table as well, and whose entries are whose
// cannot be told, so only the deletion's own occurrence counts. Every
// occurrence left out is named in the debug log.
std::set<std::string> HistorySources(stcRollBack& call, const UniStringList& siblingIDs, bool undecided,
                                     std::int64_t recordID, const clsMultiVar& history) {
  std::set<std::string> sources{UpperKey(call.tableID.Trim())};
  const UniString record = Decimal(recordID);
  auto leftOut = [&](const UniString& name, const UniString& why) {
    call.trace.Output(dlWarning, UniString("The history logged under \"") + name + UniString("\" is not copied: ") +
                                     why);
  };
  // Whether an occurrence shows a record of the deleted record's ID; false
  // with the reason when its records cannot be read.
  auto shows = [&](const UniString& occurrence, UniString* unread) {
    clsMultiVar criteria;
    AddText(criteria, UniString("rowid"), record);
    std::int64_t shown = 0;
    *unread = FindRowid(call.environment, occurrence, criteria, &shown);
    return shown == recordID;
  };
  // How a further occurrence relates to the deletion's: as the group's array
  // knows it, else asked from the deleted record's ID (and kept there).
  auto relation = [&](const UniString& id, const UniString& name) {
    clsMultiVar* group = nullptr;
    if (FindTable(call.vars.m_udtVars, call.fileName, call.occurrence, &group).IsEmpty())
      return call.vars.SiblingRelation(call.environment, call.fileName, *group, call.tableID, id, recordID);
    return clsPluginVars::AskSiblingRelation(call.environment, call.occurrence, name, recordID, call.trace);
  };
  // A record still shown where the deletion was logged (a deletion the host
  // did not carry out) does not set apart another occurrence that shows it.
  UniString unread;
  const bool stillShown = undecided && shows(call.occurrence, &unread);
  std::vector<std::pair<std::string, UniString>> untold;  // ID key and name
  for (const UniString& id : siblingIDs) {
    const std::string key = UpperKey(id.Trim());
    if (sources.count(key)) continue;
    if (!undecided) {
      sources.insert(key);
      continue;
    }
    const UniString name = NameOfID(call.tableIDs, id);
    if (name.IsEmpty()) continue;
    unread = UniString();
    const bool shown = !stillShown && shows(name, &unread);
    if (unread.IsNotEmpty()) {
      leftOut(name, UniString("its records could not be read; ") + unread);
      continue;
    }
    if (shown) {
      leftOut(name, UniString("it shows a record with the ID ") + record + UniString(" of its own."));
      continue;
    }
    switch (relation(id, name)) {
      case enumSiblingRelation::oneTable: sources.insert(key); break;
      case enumSiblingRelation::twins: leftOut(name, UniString("its records show a table of its own.")); break;
      case enumSiblingRelation::undecided: untold.emplace_back(key, name); break;
    }
  }
  if (untold.empty()) return sources;
  UniString deletedToo;
  for (const clsSingleVar& item : history) {
    const clsMultiVar* logged = item.GetType() == pvtArray ? item.GetArrayValue() : nullptr;
    if (!logged || LoggedAction(*logged) != UniString("DELETE")) continue;
    const std::string table = LoggedKey(*logged, "Table ID");
    for (const auto& candidate : untold)
      if (candidate.first == table) deletedToo = candidate.second;
  }
  for (const auto& candidate : untold) {
    if (deletedToo.IsNotEmpty()) {
      leftOut(candidate.second, UniString("a deletion of record ID ") + record + UniString(" is logged under \"") +
                                    deletedToo +
                                    UniString("\" as well, and its records cannot tell whether it is the same "
                                              "table as \"") +
                                    call.occurrence + UniString("\"."));
    } else {
      sources.insert(candidate.first);
      call.trace.Output(dlInfo, UniString("The history logged under \"") + candidate.second +
                                    UniString("\" is copied: its records cannot tell whether it is the same table "
                                              "as \"") +
                                    call.occurrence + UniString("\", and nothing shows it apart."));
    }
  }
  return sources;
}

// Why a deletion is not rolled back yet: `count` entries of its record have
// not reached the log, for the reason `why`.
UniString NotInTheLogYet(long count, const UniString& why) {
  return UniString(count) +
         UniString(count == 1 ? " cached entry of this record has not reached the log yet, and the deletion is "
                                "rolled back only once it has: "
                              : " cached entries of this record have not reached the log yet, and the deletion is "
                                "rolled back only once they have: ") +
         why;
}

// The deleted record's changes that wait in the cache are part of the
// history it is made from: the file's entries are moved into the log first,
// in their order, up to and including the record's last one, under the
// progress window as when the file closes. So are the record's kept
// changes whose records the log lacks (a power cut took them after they
// were added; audit/cache/CacheRecordKeptRows.cpp): the record is never
// made from the kept rows themselves, but from the log once their records
// are in it again. Where this run may confirm them, the drain adds them
// again first; where it may not, they wait for a start of the host that
// may, and so does the roll-back, before anything moves. The cache is
// opened first where nothing in this run has opened it yet (the plug-in
// turned on after the file was opened, or a file whose opening calculation
// does not call StartupFile), so that its entries and kept rows are read as
// the cache holds them. An error text when the cache cannot be opened, or
// cannot be read for the drain (it closed under it), or when some of the
// record's entries still wait then (how many, and why); empty when none
// does.
UniString MoveRecordEntriesFirst(stcRollBack& call, std::int64_t recordID) {
  UniString error = call.vars.SetupCacheDB();
  if (error.IsNotEmpty()) return UniString("Error setting up cache: ") + error;
  UniStringList siblingIDs;
  clsMultiVar* table = nullptr;
  error = FindTable(call.vars.m_udtVars, call.fileName, call.occurrence, &table);
  if (error.IsEmpty()) error = CopyList(*table, "SiblingIDs", &siblingIDs);
  if (error.IsNotEmpty()) return error;
  // The queue the mover moves for this file: its name, its path, its ID.
  UniString path;
  DoEvaluate(call.environment, FilePathCalculation(), &path, true);
  UniString fileID;
  error = call.vars.ReadFileID(call.environment, call.fileName, &fileID);
  if (error.IsNotEmpty()) call.trace.Output(dlWarning, error);
  clsPluginVars::stcRecordEntries entries;
  error = call.vars.CachedRecordEntries(call.fileName, path, fileID, recordID, siblingIDs, &entries);
  if (error.IsNotEmpty()) return error;
  clsPluginVars::stcMissingKeptRows missing;
  error = call.vars.MissingKeptRows(call.environment, call.fileName, path, fileID, recordID, siblingIDs, &missing);
  if (error.IsNotEmpty()) return error;
  if (missing.intUnconfirmable > 0) {
    const bool one = missing.intUnconfirmable == 1;
    return NotInTheLogYet(
        missing.intUnconfirmable,
        UniString(one ? "a power cut took its record from the log, and it waits for a start of the host that may "
                        "confirm it: a new start of the host (not the plug-in turned off and on), with no other copy "
                        "of the host that ran the plug-in running, adds it again."
                      : "a power cut took their records from the log, and they wait for a start of the host that "
                        "may confirm them: a new start of the host (not the plug-in turned off and on), with no "
                        "other copy of the host that ran the plug-in running, adds them again."));
  }
  const long missingKept = long(missing.vecConfirmable.size());
  // The record's kept entries whose records could not be added again (set
  // aside until the file is opened again) are missing from its history as
  // well: they count among its entries that have not reached the log.
  const auto keptAside = [&]() {
    return call.vars.KeptRowsSetAside(call.fileName, path, fileID, recordID, &siblingIDs);
  };
  if (entries.intCount == 0 && missingKept == 0 && keptAside() == 0) return UniString();

  stcDrainResult drained;
  if (entries.intCount > 0 || missingKept > 0) {
    if (entries.intCount > 0)
      call.trace.Output(dlInfo, UniString(entries.intCount) +
                                    UniString(" cached entries of the record move into the log before it is made "
                                              "anew."));
    if (missingKept > 0)
      call.trace.Output(dlInfo, UniString(missingKept) +
                                    UniString(" kept entries of the record whose records the log lacks are added "
                                              "to it again before it is made anew."));
    XProgressWindowCloser closer;
    stcDrainSettings settings;
    settings.bolWindowAtOnce = false;
    settings.bolAllowCancel = true;
    settings.bolThroughKeptRows = missingKept > 0;
    settings.fncDone = [&]() {
      return !call.vars.QueueHoldsRowsUpTo(call.fileName, path, fileID, entries) &&
             call.vars.MissingKeptRowsLeft(call.fileName, path, fileID, missing) == 0;
    };
    drained = DrainCache(call.vars, call.environment, settings);
    // The cache closed under the drain (its file set aside, as a damaged
    // one is, and not opened again), or its entries could not be counted:
    // what is left of the record's is not known.
    if (drained.ustrUnread.IsNotEmpty()) return UniString("Error reading cache: ") + drained.ustrUnread;
  }
  clsPluginVars::stcRecordEntries left;
  error = call.vars.CachedRecordEntries(call.fileName, path, fileID, recordID, siblingIDs, &left);
  if (error.IsNotEmpty()) return error;
  const long keptLeft = keptAside();
  left.intCount += keptLeft + call.vars.MissingKeptRowsLeft(call.fileName, path, fileID, missing);
  if (left.intCount == 0) return UniString();

  // Why they wait: what the drain met, in the words its notices use.
  const bool one = left.intCount == 1;
  UniString why;
  if (drained.bolCancelled) {
    why = UniString(one ? "moving it was cancelled." : "moving them was cancelled.");
  } else {
    why = DescribeDrainWaiting(drained).StrSub(UniString("\r"), UniString(" "));
    if (why.IsEmpty() && (drained.intSetAside > 0 || keptLeft > 0))
      why = UniString(one ? "it failed to move (the Debug Log says why) and is tried again when the file is next "
                            "opened."
                          : "they failed to move (the Debug Log says why) and are tried again when the file is next "
                            "opened.");
    if (why.IsEmpty()) why = UniString(one ? "it could not be moved (the Debug Log says why)."
                                           : "they could not be moved (the Debug Log says why).");
  }
  return NotInTheLogYet(left.intCount, why);
}

// A logged deletion: the record made anew with its newest logged values, and
// its logged changes copied to it.
clsSingleVar RollBackDeletion(stcRollBack& call) {
  {
    std::int64_t deletedID = 0;
    if (!LoggedRecordID(call.logRecord, &deletedID)) return Failure(kNoRecordID);
    const UniString waiting = MoveRecordEntriesFirst(call, deletedID);
    if (waiting.IsNotEmpty()) return Failure(waiting);
  }
  // Record stays quiet while this call writes the record: the trigger
  // calculations the host runs for these writes must not capture them.
  clsSuspendRecordGuard suspend(call.vars, call.environment, call.fileName, 2);

  clsMultiVar* table = nullptr;
  UniString error = FindTable(call.vars.m_udtVars, call.fileName, call.occurrence, &table);
  if (error.IsNotEmpty()) return Failure(error);
  std::int64_t recordID = 0;
  if (!LoggedRecordID(call.logRecord, &recordID)) return Failure(kNoRecordID);
  // Copies: the writes below may have the host call the plug-in again, which
  // may rebuild the file's branch.
  UniStringList siblingIDs;
  UniStringList fieldIDs;
  UniStringList fieldTypes;
  error = CopyList(*table, "SiblingIDs", &siblingIDs);
  if (error.IsEmpty()) error = CopyList(*table, "FieldIDs", &fieldIDs);
  if (error.IsEmpty()) error = CopyList(*table, "FieldTypes", &fieldTypes);
  if (error.IsNotEmpty()) return Failure(error);
  // Whether the model could not yet tell its occurrences from twins.
  const bool undecided = StoredSiblingRelation(*table) != enumSiblingRelation::oneTable;
  UniStringList logFields;
  call.vars.GetFieldList(call.fileName, UniString(kAuditLogTable), &logFields, true);

  // The record's entries under every occurrence of its base table, newest
  // first; entries of one second in the order they were logged, newest first.
  clsMultiVar criteria;
  AddText(criteria, UniString("Record ID"), Decimal(recordID));
  if (siblingIDs.Count() == 1)
    AddText(criteria, UniString("Table ID"), call.tableID.Trim());
  else
    criteria.AddListVar(UniString("Table ID"), &siblingIDs, true, false);
  clsMultiVar sortOrder;
  sortOrder.AddStringVar(UniString("Host Timestamp"), UniString("DESC"), true);
  sortOrder.AddStringVar(UniString("rowid"), UniString("DESC"), true);
  clsMultiVar history;
  error = FindRecords(call.environment, UniString(), UniString(kAuditLogTable), &criteria, &history, &logFields,
                      &sortOrder, /*skipTableCheck=*/true, /*skipFieldCheck=*/true, /*caseSensitive=*/false,
                      nullptr, /*verbatim=*/true);
  if (error.IsNotEmpty()) return Failure(UniString("Error finding history records: ") + error);
  const std::set<std::string> sources =
      siblingIDs.Count() == 1 ? std::set<std::string>{UpperKey(call.tableID.Trim())}
                              : HistorySources(call, siblingIDs, undecided, recordID, history);

  // A deletion is rolled back once: a second time would make the record and
  // copy its history again. (Record IDs are never used twice in a table.)
  for (const clsSingleVar& item : history) {
    const clsMultiVar* logged = item.GetType() == pvtArray ? item.GetArrayValue() : nullptr;
    if (!logged || LoggedAction(*logged) != UniString(kUndelete).UpperCase() ||
        !sources.count(LoggedKey(*logged, "Table ID")))
      continue;
    UniString value;
    std::int64_t restored = 0;
    if (LogValue(*logged, "Field Value", &value) && ParseRecordID(value, &restored) && restored >= 1)
      return Failure(UniString("This Deletion was already Rolled Back; the record was restored as Record ID ") +
                     Decimal(restored) + UniString("."));
  }

  // The new record, found again by a marker in its trigger field. Should a
  // later step fail, the marker stays and tells the record apart.
  // Both writes are marked as the plug-in's own: a trigger calculation that
  // refuses its arguments (wired wrongly) answers what they write, as a wired
  // one does while capture is suspended, so that the marker finds the record
  // and its trigger field ends empty.
  const UniString marker = UniString(kMarker) + call.vars.GenerateID();
  clsMultiVar markerValues;
  AddText(markerValues, UniString(kTriggerField), marker);
  UniString refusal;
  {
    clsOwnWrite own(call.vars, call.fileName, 0, marker);
    error = AddRecord(call.environment, UniString(), call.occurrence, &markerValues, true, true);
    refusal = own.End();
  }
  if (error.IsNotEmpty()) return Failure(UniString("Could not recreate the record: ") + error);
  std::int64_t newID = 0;
  error = FindRowid(call.environment, call.occurrence, markerValues, &newID);
  if (error.IsNotEmpty() || newID == 0) return Failure(UniString("Could not find recreated record: ") + error);
  const UniString newIDText = Decimal(newID);

  // Each field gets its newest logged value; the trigger field ends empty.
  // Only changes and first audits are history of the record: a copy of the
  // deletion entry would carry its ID twice and could make the record again.
  clsMultiVar values;
  AddText(values, UniString(kTriggerField), UniString());
  std::vector<const clsSingleVar*> kept;
  std::set<std::string> passedOver;
  for (const clsSingleVar& item : history) {
    const clsMultiVar* logged = item.GetType() == pvtArray ? item.GetArrayValue() : nullptr;
    if (!logged || !sources.count(LoggedKey(*logged, "Table ID"))) continue;
    const UniString action = LoggedAction(*logged);
    if (action != UniString("CHANGE") && action != UniString("INIT")) continue;
    kept.push_back(&item);

    UniString fieldID;
    if (!RequiredLogValue(*logged, "Field ID", &fieldID)) continue;
    const UniString fieldName = NameOfID(fieldIDs, fieldID);
    if (fieldName.IsEmpty() || values.HasVar(fieldName)) continue;
    const UniString type = ValueOfName(fieldTypes, fieldName);
    if (const char* reason = NotRestored(fieldName, type)) {
      if (passedOver.insert(UpperKey(fieldName)).second)
        call.trace.Output(dlWarning, UniString("The logged value of \"") + fieldName +
                                         UniString("\" is not restored: ") + UniString(reason) + UniString("."));
      continue;
    }
    UniString value;
    LogValue(*logged, "Field Value", &value);
    AddText(values, fieldName, value);
  }

  {
    clsOwnWrite own(call.vars, call.fileName, newID, UniString());
    error = UpdateRecordByID(call.environment, UniString(), call.occurrence, newID, &values,
                             /*skipTableCheck=*/true, /*skipRecordCheck=*/true, /*skipFieldCheck=*/true);
    const UniString refused = own.End();
    if (refusal.IsEmpty()) refusal = refused;
  }
  if (refusal.IsNotEmpty())
    call.trace.Output(dlWarning, UniString("The calculation of \"") + UniString(kTriggerField) +
                                     UniString("\" in \"") + call.occurrence +
                                     UniString("\" is wired wrongly: at the roll-back's write it answered \"") +
                                     refusal + UniString("\"; none of its record's changes is captured."));
  if (error.IsNotEmpty()) return Failure(UniString("Could not restore record values: ") + error);

  // The copies go in in the order the entries were logged, oldest first, so
  // that of two entries of one second the later one stays the newer. The
  // deletion's mark goes last, in the same statement (the first record names
  // the columns, and the mark's fields are among them).
  clsMultiVar copies;
  for (auto item = kept.rbegin(); item != kept.rend(); ++item) {
    clsMultiVar copy(*(*item)->GetArrayValue());
    SetText(copy, "ID", call.vars.GenerateID());
    SetText(copy, "Record ID", newIDText);
    copies.AddArrayVar((*item)->GetName(), &copy, true, false);
  }
  AddUndeleteMark(call.environment, call.vars, call.fileName, call.occurrence, call.tableID.Trim(),
                  Decimal(recordID), newIDText, logFields, &copies);
  error = AddMultipleRecords(call.environment, UniString(), UniString(kAuditLogTable), &copies, true, true);
  if (error.IsNotEmpty()) return Failure(UniString("Could not add history records for new record: ") + error);
  return Answer(UniString("Success."));
}

}  // namespace

clsSingleVar DoRollBack(const fmx::ExprEnv& environment, clsMultiVar* parameters) {
  clsFuncDebug trace(UniString("DoRollBack"), dlFull);
  UniString auditID;
  clsMultiVar::iterator parameter;
  if (parameters && parameters->GetVar(UniString("AuditID"), parameter))
    auditID = parameter->GetValue_AsString().Trim();
  if (auditID.IsEmpty()) return Failure(kNoAuditID);
  clsPluginVars* vars = m_udtPluginVars;
  if (!vars) return Failure("Plug-in Variables Class is NULL.");

  UniString fileName;
  UniString error = DoEvaluate(environment, UniString("Get(FileName)"), &fileName, false);
  if (error.IsNotEmpty()) return Failure(UniString("Could not get File Name; ") + error);
  error = vars->LoadCurrentFile(environment, fileName, false);
  if (error.IsNotEmpty()) return Failure(error);
  if (!vars->CheckForTable(fileName, UniString(kAuditLogTable)))
    return Failure("The ZQV Audit Log table does not exist; there is no audit trail data to Roll Back.");

  clsMultiVar* branch = nullptr;
  switch (FindArray(vars->m_udtVars, fileName, &branch)) {
    case tlMissing: return Failure("Could not load File Variable.");
    case tlInvalid: return Failure("File Variable is invalid.");
    case tlFound: break;
  }
  UniStringList tableIDs;
  error = CopyList(*branch, "TableIDs", &tableIDs);
  if (error.IsNotEmpty()) return Failure(error);
  switch (FindArray(*branch, UniString("Tables"), nullptr)) {
    case tlMissing: return Failure("Could not load Tables Variable.");
    case tlInvalid: return Failure("Tables Variable is invalid.");
    case tlFound: break;
  }

  // The log record: the first one found when several carry the ID.
  clsMultiVar criteria;
  AddText(criteria, UniString("ID"), auditID);
  clsMultiVar found;
  error = FindRecords(environment, UniString(), UniString(kAuditLogTable), &criteria, &found, nullptr, nullptr,
                      /*skipTableCheck=*/true, /*skipFieldCheck=*/true, /*caseSensitive=*/false, nullptr,
                      /*verbatim=*/true);
  const clsMultiVar* logRecord =
      error.IsEmpty() && found.IsNotEmpty() && found.begin()->GetType() == pvtArray ? found.begin()->GetArrayValue()
                                                                                   : nullptr;
  if (!logRecord) return Failure(UniString("Could not locate Audit Record: ") + error);

  stcRollBack call{environment, *vars, fileName, UniString(), UniString(), tableIDs, *logRecord, trace};
  if (!RequiredLogValue(call.logRecord, "Table ID", &call.tableID))
    return Failure("Could not extract Original Table Occurrence ID.");
  call.occurrence = NameOfID(tableIDs, call.tableID);
  if (call.occurrence.IsEmpty())
    return Failure("The Original Table Occurrence for the Roll Back data no longer exists.");
  UniString action;
  if (!RequiredLogValue(call.logRecord, "Action", &action)) return Failure("Could not extract Original Action.");
  if (action.Trim().UpperCase() == UniString(kUndelete).UpperCase()) return UndeleteMarkAnswer(call.logRecord);
  // The entry that tells of a lost change holds the failure's text, no value
  // of the record: written back, it would tell of a lost change again.
  if (action.Trim().UpperCase() == UniString(kChangeLost).UpperCase())
    return Failure("This entry tells of a change that was lost; it holds no value to Roll Back.");
  return action.Trim().UpperCase() == UniString("DELETE") ? RollBackDeletion(call) : RollBackChange(call);
}
