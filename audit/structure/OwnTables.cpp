// The plug-in's own tables in the user's database: "ZQV Audit Log", "ZQV
// Access Log", "ZQV Audit Prefs" and "ZQV Audit File" (the file's identity)
// are created or completed just before the plug-in writes into them.
//
// The file's model decides whether anything may be missing. The model can be
// wrong about a table (a layout named like the table makes the host answer
// the layout's fields for it; another client may have made the table since
// the model was read), so before anything is created or added, one query of
// the host's catalogue confirms what the table has. That answer holds until
// the file's next load, except that while something the writes need is
// missing and is not being made, the host is asked again at the first look
// after a queued change of the table ran, after Init or ShutdownFile asked
// for it, and otherwise at most once a minute: idle time stays quiet. What
// the host shows and the model lacks has the model loaded anew. An existing
// table is never dropped: only absent tables are created and absent fields
// added.
//
// A change that failed is remembered with the host's reason: the table or
// one of its own fields is not asked for again until the file's next
// StartupFile or Init, and neither is a custom field whose name the host
// refused (a refusal lasts, as far as anyone can tell); a custom field that
// failed for another reason (the definition in use by another user, a full
// disk) is asked for again at those calls too, and at idle time once a
// minute, so that a lasting failure (a user without the right to change the
// table) does not send a schema change at every idle message. The entries
// that need it wait, and the answers that tell of them give the reason. A
// change queued for idle time is not queued twice; its outcome is learnt
// from the queue.
//
// A missing log table is made with its own fields first, and each custom
// field is added on its own after it: a custom field's name that the host
// refuses costs only that field, and counts as refused for both log tables
// (the host refuses the name, whatever the table). What the entries that
// name it do then
// (wait while their table's choice names it, else move without it) is the
// mover's; the lines that tell the user are made here. The cache keeps the
// refusals for later runs (audit/cache/CacheRefusals.cpp).
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "audit/structure/CustomFieldChoices.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"
#include "hostdata/FMError.h"
#include "hostdata/HostSQL.h"
#include "hostdata/HostVersion.h"
#include "hostdata/SchemaChanges.h"
#include "hostdata/SchemaQueries.h"

namespace {

const unsigned short kEquals = '=';

struct stcField {
  const char* name;
  const char* type;
};

const stcField kAuditLogFields[] = {
    {"ID", "varchar"},           {"Local Timestamp", "timestamp"}, {"Host Timestamp", "timestamp"},
    {"User Name", "varchar"},    {"Account Name", "varchar"},      {"Privilege Set", "varchar"},
    {"Action", "varchar"},       {"Field Name", "varchar"},        {"Field ID", "numeric"},
    {"Field Type", "varchar"},   {"Field Value", "varchar"},       {"Record ID", "numeric"},
    {"File Name", "varchar"},    {"Table Name", "varchar"},        {"Table ID", "numeric"},
    {"Layout Name", "varchar"},  {"Layout ID", "numeric"},         {"Machine Address", "varchar"},
};

const stcField kAccessLogFields[] = {
    {"ID", "varchar"},          {"Local Timestamp", "timestamp"}, {"Host Timestamp", "timestamp"},
    {"User Name", "varchar"},   {"Account Name", "varchar"},      {"Privilege Set", "varchar"},
    {"Action", "varchar"},      {"Notes", "varchar"},             {"Record ID", "numeric"},
    {"File Name", "varchar"},   {"Table Name", "varchar"},        {"Table ID", "numeric"},
    {"Layout Name", "varchar"}, {"Layout ID", "numeric"},         {"Machine Address", "varchar"},
};

// The last field's type depends on the host (see TypeOf).
const stcField kPrefsFields[] = {
    {"Table Names", "varchar"},  {"Table IDs", "varchar"},     {"Audit Type", "varchar"},
    {"Layout Name", "varchar"},  {"Pattern Choice", "varchar"}, {"Pattern Type", "varchar"},
    {"Pattern", "varchar"},      {"User Fields", "varchar"},    {"Custom Fields", "varchar"},
    {"Ignore Layout Name Conflicts", "varchar global"},
};

// The file's identity: one record (FileIdentity.cpp).
const stcField kFileIDFields[] = {{kFileIDField, "varchar"}};

const char kGlobalPrefsField[] = "Ignore Layout Name Conflicts";

bool SameName(const UniString& a, const UniString& b) { return a.Trim().UpperCase() == b.Trim().UpperCase(); }

bool HasName(const UniStringList& names, const UniString& name) {
  for (const UniString& item : names) {
    if (SameName(item, name)) return true;
  }
  return false;
}

// A field a schema change named that the host already has.
bool IsAlreadyThere(const UniString& error) {
  return error.Pos(UniString("A Field named")) == 1 && error.Pos(UniString("already exists")) > 0;
}

// A table a creation named that the host already has.
bool IsTableThere(const UniString& error) {
  return error.Pos(UniString("A Table named")) == 1 && error.Pos(UniString("already exists")) > 0;
}

// How long a look waits before it asks the host again about a table that
// lacks something and is not being made.
constexpr unsigned long kAskAgainSeconds = 60;

// The host's reason for refusing a change in one form, whichever call met
// it (at once at idle time, or from the queue Init filled): the host's own
// words and code, "<words> (<code>)", without the words of the schema
// operation and of the SQL call in front and without a full stop.
UniString HostReason(const UniString& answer) {
  UniString reason = answer.Trim();
  for (const char* prefix : {"Error Adding Table: ", "Error Adding Field: ", "Error Executing File SQL; ",
                             "Error Executing SQL; ", "FileMaker Error: "}) {
    const UniString words(prefix);
    if (reason.Pos(words) == 1) reason = reason.SubString(words.Length() + 1, -1);
  }
  UniString words;
  long code = 0;
  if (SplitHostAnswer(reason, &words, &code)) return words + UniString(" (") + UniString(code) + UniString(")");
  return words;
}

// Whether the answer refuses the name of the change itself.
bool NameRefusedIn(const UniString& answer) {
  UniString words;
  long code = 0;
  return SplitHostAnswer(answer, &words, &code) && RefusesName(code);
}

// Whether a key names a custom field of a log table (not the table, nor one
// of its own fields).
bool IsCustomKey(const std::pair<std::string, std::string>& key) {
  const bool audit = key.first == UpperKey(UniString(kAuditLogTable));
  if (key.second.empty() || (!audit && key.first != UpperKey(UniString(kAccessLogTable)))) return false;
  const stcField* fields = audit ? kAuditLogFields : kAccessLogFields;
  const std::size_t count = audit ? std::size(kAuditLogFields) : std::size(kAccessLogFields);
  for (std::size_t i = 0; i < count; ++i)
    if (UpperKey(UniString(fields[i].name)) == key.second) return false;
  return true;
}

// How a change failed: its reason; for a custom field, whether its name was
// refused; when.
void NoteFailure(stcFileMemory::stcOwnChange& change, const std::pair<std::string, std::string>& key,
                 const UniString& answer, unsigned long now) {
  change.ustrRefusal = HostReason(answer);
  change.bolNameRefused = IsCustomKey(key) && NameRefusedIn(answer);
  change.ulngFailedAt = now;
  change.bolAskAgain = false;
  change.intQueued = 0;
}

// Whether a custom field that failed for another reason than its name is
// due to be asked for again at idle time.
bool FailureDue(const stcFileMemory::stcOwnChange& change, unsigned long now) {
  return now < change.ulngFailedAt || now - change.ulngFailedAt >= kAskAgainSeconds;
}

using tFieldList = std::vector<std::pair<UniString, UniString>>;  // name, type

// What the catalogue shows missing of the wanted fields, the table's own
// ones being the first ownCount.
void MissingOf(const stcFileMemory::stcCatalogue& catalogue, const tFieldList& wanted, std::size_t ownCount,
               stcOwnTableLack* lack) {
  *lack = stcOwnTableLack();
  if (!catalogue.bolExists) {
    lack->bolTable = true;
    return;
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (HasName(catalogue.ulstFields, wanted[i].first)) continue;
    lack->ulstFields.Add(wanted[i].first);
    lack->bolOwnFields = lack->bolOwnFields || i < ownCount;
  }
}

// Asks the host what the table has; false (logged) when its fields cannot be
// read.
bool AskCatalogue(const fmx::ExprEnv& environment, const UniString& tableName, const char* fieldsMessage,
                  unsigned long now, stcFileMemory::stcCatalogue* catalogue) {
  *catalogue = stcFileMemory::stcCatalogue();
  catalogue->ulngAskedAt = now;
  catalogue->bolExists = TableExists(environment, UniString(), tableName);
  if (!catalogue->bolExists) return true;
  const UniString error = GetFieldNames(environment, UniString(), tableName, &catalogue->ulstFields, true);
  if (error.IsEmpty()) return true;
  DebugOutput(dlError, UniString(fieldsMessage) + error);
  return false;
}

}  // namespace

bool IsOwnTable(const UniString& name) {
  const UniString upper = name.UpperCase();
  for (const char* own : kOwnTables)
    if (upper == UniString(own).UpperCase()) return true;
  return false;
}

struct clsPluginVars::stcOwnTable {
  const char* table;
  const stcField* fields;
  int count;
  bool custom;
  const char* creationMessage;
  const char* fieldsMessage;
};

namespace {

// The type a field is made with: the preferences' one global field is a plain
// text field on hosts before 8.5, asked on every call.
UniString TypeOf(const stcField& field) {
  if (std::string(field.name) == kGlobalPrefsField && !RunningUnderFM_8_5_Plus()) return UniString("varchar");
  return UniString(field.type);
}

}  // namespace

const clsPluginVars::stcOwnTable& clsPluginVars::OwnLogTable(bool accessLog) {
  static const stcOwnTable audit = {kAuditLogTable, kAuditLogFields, 18, true,
                                    "MaybeSetupAuditLogTable: Could not add audit table: ",
                                    "MaybeSetupAuditLogTable: Error adding audit fields: "};
  static const stcOwnTable access = {kAccessLogTable, kAccessLogFields, 15, true,
                                     "MaybeSetupAccessLogTable: Could not add access table: ",
                                     "MaybeSetupAccessLogTable: Error adding access fields: "};
  return accessLog ? access : audit;
}

bool clsPluginVars::MaybeSetupAuditLogTable(const fmx::ExprEnv& environment, UniString fileName,
                                            UniStringList* customFields, bool immediate) {
  return CheckLogTable(environment, fileName, false, customFields, immediate ? otmMake : otmQueue, nullptr) ==
         otsChanged;
}

bool clsPluginVars::MaybeSetupAccessLogTable(const fmx::ExprEnv& environment, UniString fileName,
                                             UniStringList* customFields, bool immediate) {
  return CheckLogTable(environment, fileName, true, customFields, immediate ? otmMake : otmQueue, nullptr) ==
         otsChanged;
}

bool clsPluginVars::MaybeSetupPrefsTable(const fmx::ExprEnv& environment, UniString fileName, bool immediate) {
  static const stcOwnTable table = {kPrefsTable, kPrefsFields, 10, false,
                                    "MaybeSetupPrefsTable: Could not add prefs table: ",
                                    "MaybeSetupPrefsTable: Error adding prefs fields: "};
  return CheckOwnTable(table, environment, fileName, nullptr, immediate ? otmMake : otmQueue, nullptr) == otsChanged;
}

bool clsPluginVars::MaybeSetupFileIDTable(const fmx::ExprEnv& environment, UniString fileName, bool immediate) {
  static const stcOwnTable table = {kFileIDTable, kFileIDFields, 1, false,
                                    "MaybeSetupFileIDTable: Could not add file table: ",
                                    "MaybeSetupFileIDTable: Error adding file fields: "};
  return CheckOwnTable(table, environment, fileName, nullptr, immediate ? otmMake : otmQueue, nullptr) == otsChanged;
}

enumOwnTableState clsPluginVars::CheckLogTable(const fmx::ExprEnv& environment, UniString fileName, bool accessLog,
                                               const UniStringList* customFields, enumOwnTableMode mode,
                                               stcOwnTableLack* lack) {
  return CheckOwnTable(OwnLogTable(accessLog), environment, fileName, customFields, mode, lack);
}

namespace {

// The fields a table must have: the standard ones, then the custom ones. A
// custom line with no name before its "=" makes no field; nor does one with
// a name that one of the log tables' own fields bears (in either table:
// OwnNames.h), which the file's opening, its closing and Init tell the user.
// A custom name that repeats an earlier custom field (ASCII case ignored),
// or that holds a line break or a NUL, would spoil every statement made with
// it: it is left out too.
tFieldList WantedFields(const char* table, const stcField* fields, int count, bool custom,
                        const UniStringList* customFields) {
  tFieldList wanted;
  for (int i = 0; i < count; ++i) wanted.emplace_back(UniString(fields[i].name), TypeOf(fields[i]));
  if (!custom || !customFields) return wanted;
  for (const UniString& line : *customFields) {
    UniString name;
    const enumCustomFieldLine kind = CustomFieldLineKind(line, &name);
    if (kind == cflNoField || kind == cflNameless) continue;
    bool refused = kind == cflTaken || name.Pos(static_cast<unsigned short>(13)) > 0 ||
                   name.Pos(static_cast<unsigned short>(10)) > 0 || name.Pos(static_cast<unsigned short>(0)) > 0;
    for (const auto& field : wanted) refused = refused || SameName(field.first, name);
    if (refused) {
      DebugOutput(dlWarning, UniString("Custom field \"") + name + UniString("\" of \"") + UniString(table) +
                                 UniString(kind == cflTaken ? "\" is left out: its name is one of the log tables' "
                                                              "own fields."
                                                            : "\" is left out: it repeats another or holds a line "
                                                              "break."));
      continue;
    }
    wanted.emplace_back(name, UniString("varchar"));
  }
  return wanted;
}

// One missing part of an own table: the table itself (empty field) or a
// field, with its key among the file's own-table changes; a custom field
// is not one of the table's own.
struct stcOwnPart {
  std::pair<std::string, std::string> key;
  UniString field, type;
  bool custom = false;
};

// What the table's queued changes came to: a failed one keeps the host's
// reason. True when one has run (or its outcome is lost): the host is then
// asked again.
bool SettleQueuedChanges(stcFileMemory& memory, const std::string& tableKey, const clsPluginVars& clock) {
  bool ran = false;
  for (auto change = memory.mapOwnChanges.begin(); change != memory.mapOwnChanges.end();) {
    if (change->first.first != tableKey || change->second.intQueued == 0) {
      ++change;
      continue;
    }
    UniString error;
    const enumQueuedSQLOutcome outcome = QueuedSQLOutcome(change->second.intQueued, &error);
    if (outcome == qoWaiting) {
      ++change;
      continue;
    }
    ran = true;
    if (outcome == qoSucceeded) {
      change = memory.mapOwnChanges.erase(change);
      continue;
    }
    if (outcome == qoFailed) NoteFailure(change->second, change->first, error, clock.Now().GetAsSeconds());
    change->second.intQueued = 0;
    ++change;
  }
  return ran;
}

// The table's catalogue as this run knows it, asked of the host when it was
// never asked, when a queued change ran, or once a minute while something is
// missing; null when the host cannot say.
stcFileMemory::stcCatalogue* KnownCatalogue(const fmx::ExprEnv& environment, stcFileMemory& memory,
                                            const std::string& tableKey, const UniString& tableName,
                                            const char* fieldsMessage, const tFieldList& wanted, bool queueRan,
                                            unsigned long now) {
  auto known = memory.mapCatalogue.find(tableKey);
  if (known != memory.mapCatalogue.end()) {
    stcOwnTableLack lack;
    MissingOf(known->second, wanted, wanted.size(), &lack);
    const unsigned long asked = known->second.ulngAskedAt;
    if (queueRan || (!lack.IsEmpty() && (now < asked || now - asked >= kAskAgainSeconds))) {
      memory.mapCatalogue.erase(known);
      known = memory.mapCatalogue.end();
    }
  }
  if (known == memory.mapCatalogue.end()) {
    stcFileMemory::stcCatalogue catalogue;
    if (!AskCatalogue(environment, tableName, fieldsMessage, now, &catalogue)) return nullptr;
    known = memory.mapCatalogue.emplace(tableKey, std::move(catalogue)).first;
  }
  return &known->second;
}

// The missing parts: the table (with its own fields) and then each custom
// field, or each missing field. The table's own fields are the first
// ownCount of the wanted ones.
std::vector<stcOwnPart> MissingParts(const stcOwnTableLack& lack, const std::string& tableKey,
                                     const tFieldList& wanted, std::size_t ownCount) {
  std::vector<stcOwnPart> parts;
  if (lack.bolTable) parts.push_back({std::make_pair(tableKey, std::string()), UniString(), UniString(), false});
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const bool custom = i >= ownCount;
    if (lack.bolTable ? custom : HasName(lack.ulstFields, wanted[i].first))
      parts.push_back({std::make_pair(tableKey, UpperKey(wanted[i].first)), wanted[i].first, wanted[i].second, custom});
  }
  return parts;
}

// A failure is forgotten once the host shows what failed (another client
// made it, or the host took it after all).
void ForgetWhatTheHostShows(stcFileMemory& memory, const std::string& tableKey,
                            const stcFileMemory::stcCatalogue& catalogue) {
  if (!catalogue.bolExists) return;
  for (auto change = memory.mapOwnChanges.lower_bound(std::make_pair(tableKey, std::string()));
       change != memory.mapOwnChanges.end() && change->first.first == tableKey;) {
    const bool shown = change->second.intQueued == 0 &&
                       (change->first.second.empty() || HasName(catalogue.ulstFields, change->second.ustrField));
    change = shown ? memory.mapOwnChanges.erase(change) : std::next(change);
  }
}

// The hosts' reasons for refusing the table or its own fields, and for
// failing to add custom fields for another reason than their names, each
// once, into the lack (a custom field whose name was refused is told on its
// own).
void DescribeRefusals(const stcFileMemory& memory, const std::vector<stcOwnPart>& parts, stcOwnTableLack* lack) {
  lack->ustrRefusal = UniString();
  lack->ustrFieldFailure = UniString();
  for (const stcOwnPart& part : parts) {
    const auto change = memory.mapOwnChanges.find(part.key);
    if (change == memory.mapOwnChanges.end() || (part.custom && change->second.bolNameRefused)) continue;
    const UniString& refusal = change->second.ustrRefusal;
    UniString& into = part.custom ? lack->ustrFieldFailure : lack->ustrRefusal;
    if (refusal.IsEmpty() || into.Pos(refusal) > 0) continue;
    if (into.IsNotEmpty()) into += UniString("; ");
    into += refusal;
  }
}

// How asking for the parts ended.
struct stcAskOutcome {
  UniString ustrError;                 // the host's refusals, empty when none
  bool bolTableMadeMeanwhile = false;  // another client made the table
  bool bolMadeAny = false;             // something was made at once
};

// Asks the host for the parts, at once or queued: the table with its own
// fields (the first ownCount wanted) and then each custom field on its own,
// or the missing fields one by one. A change that ran at once and failed is
// remembered with the host's reason and when; a queued one with its number
// in the queue; what was made at once joins the catalogue.
stcAskOutcome AskForParts(const fmx::ExprEnv& environment, stcFileMemory& memory,
                          stcFileMemory::stcCatalogue& catalogue, const UniString& tableName,
                          const char* creationMessage, const char* fieldsMessage, const tFieldList& wanted,
                          std::size_t ownCount, const std::vector<const stcOwnPart*>& toAsk, bool immediate,
                          unsigned long now) {
  stcAskOutcome outcome;
  auto noteAnswer = [&](const stcOwnPart& part, const UniString& answer, std::uint64_t queuedBefore) {
    stcFileMemory::stcOwnChange& change = memory.mapOwnChanges[part.key];
    change.ustrField = part.field;
    if (answer.IsEmpty()) {
      change.bolAskAgain = false;
      if (LastQueuedSQLNumber() != queuedBefore) {
        change.intQueued = LastQueuedSQLNumber();  // its earlier refusal stays until it is made
      } else {
        memory.mapOwnChanges.erase(part.key);
      }
      return;
    }
    NoteFailure(change, part.key, answer, now);
    outcome.ustrError += answer;
  };
  std::size_t firstField = 0;
  if (!toAsk.empty() && toAsk.front()->field.IsEmpty()) {
    clsMultiVar columns;
    for (std::size_t i = 0; i < ownCount && i < wanted.size(); ++i)
      columns.AddStringVar(wanted[i].first, wanted[i].second, true);
    const std::uint64_t before = LastQueuedSQLNumber();
    const UniString answer = AddTable(environment, UniString(), tableName, &columns, immediate);
    if (IsTableThere(answer)) {
      // Made meanwhile (by another client): looked at anew at the next call.
      DebugOutput(dlError, UniString(creationMessage) + answer);
      outcome.bolTableMadeMeanwhile = true;
      return outcome;
    }
    noteAnswer(*toAsk.front(), answer, before);
    if (outcome.ustrError.IsNotEmpty()) {
      // No table: its custom fields cannot be asked for.
      DebugOutput(dlError, UniString(creationMessage) + outcome.ustrError);
      return outcome;
    }
    if (immediate) {
      catalogue.bolExists = true;
      for (std::size_t i = 0; i < ownCount && i < wanted.size(); ++i) catalogue.ulstFields.Add(wanted[i].first);
      outcome.bolMadeAny = true;
    }
    firstField = 1;
  }
  for (std::size_t i = firstField; i < toAsk.size(); ++i) {
    const stcOwnPart* part = toAsk[i];
    const std::uint64_t before = LastQueuedSQLNumber();
    const UniString answer = AddField(environment, UniString(), tableName, part->field, part->type, true, immediate);
    if (IsAlreadyThere(answer)) {
      catalogue.ulstFields.Add(part->field);
      memory.mapOwnChanges.erase(part->key);
      continue;
    }
    noteAnswer(*part, answer, before);
    if (answer.IsEmpty() && immediate) {
      catalogue.ulstFields.Add(part->field);
      outcome.bolMadeAny = true;
    }
  }
  if (outcome.ustrError.IsNotEmpty()) DebugOutput(dlError, UniString(fieldsMessage) + outcome.ustrError);
  return outcome;
}

}  // namespace

enumOwnTableState clsPluginVars::CheckOwnTable(const stcOwnTable& own, const fmx::ExprEnv& environment,
                                               UniString fileName, const UniStringList* customFields,
                                               enumOwnTableMode mode, stcOwnTableLack* lack) {
  stcOwnTableLack unused;
  if (!lack) lack = &unused;
  *lack = stcOwnTableLack();
  fileName = fileName.Trim();
  if (fileName.IsEmpty()) return otsReady;
  const UniString tableName(own.table);

  // The model: the file must be loaded; the table's entry may be an alias of
  // its base table's first occurrence.
  clsMultiVar* tables = nullptr;
  if (FindTables(m_udtVars, fileName, nullptr, &tables).IsNotEmpty()) return otsReady;
  clsMultiVar* entry = nullptr;
  const bool inModel = ResolveTable(*tables, tableName, &entry).IsEmpty();
  long fieldCount = 0;
  const bool validCount = inModel && FindInteger(*entry, UniString("FieldCount"), &fieldCount) == tlFound &&
                          fieldCount != 0;
  UniStringList* modelFields = nullptr;
  if (validCount && FindList(*entry, UniString("FieldIDs"), &modelFields) != tlFound) return otsReady;

  // What the table has. A model that lists every wanted field is believed;
  // otherwise the host's catalogue decides.
  const tFieldList wanted = WantedFields(own.table, own.fields, own.count, own.custom, customFields);
  if (modelFields) {
    bool complete = true;
    for (const auto& field : wanted) complete = complete && ModelIndexOfName(*modelFields, field.first) >= 0;
    if (complete) return otsReady;
  }
  stcFileMemory& memory = m_udtFiles.Of(fileName);
  const std::string tableKey = UpperKey(tableName);
  // What the model lacks, as a key (the tree is not looked at again once
  // the host has been asked).
  std::string behind = tableKey;
  for (const auto& field : wanted)
    if (!modelFields || ModelIndexOfName(*modelFields, field.first) < 0) behind += "\r" + UpperKey(field.first);

  const unsigned long now = Now().GetAsSeconds();
  const bool queueRan = SettleQueuedChanges(memory, tableKey, *this);
  stcFileMemory::stcCatalogue* catalogue =
      KnownCatalogue(environment, memory, tableKey, tableName, own.fieldsMessage, wanted, queueRan, now);
  if (!catalogue) return otsReady;
  const std::size_t ownCount = std::size_t(own.count);
  MissingOf(*catalogue, wanted, ownCount, lack);
  ForgetWhatTheHostShows(memory, tableKey, *catalogue);

  if (lack->IsEmpty()) {
    // The host shows what the model lacks: the model is behind. Loaded anew
    // once per opening of the file for what it lacks; a model that still
    // lacks the same misreads it, and the host's word stands.
    if (memory.setModelBehind.insert(behind).second)
      LoadCurrentFile(environment, fileName, true, rkDirtyPrefsAndSuspensions);
    return otsReady;
  }

  // Each missing part, the table or a field: waiting in the queue, failed,
  // or to be asked for now (never while draining; a failed one only when it
  // is asked for again, or, a custom field whose name was not what the host
  // refused, once a minute; Init always asks again). The custom fields of a
  // missing table are asked for only with it.
  const std::vector<stcOwnPart> parts = MissingParts(*lack, tableKey, wanted, ownCount);
  std::vector<const stcOwnPart*> toAsk;
  bool anyQueued = false;
  for (const stcOwnPart& part : parts) {
    const auto change = memory.mapOwnChanges.find(part.key);
    const bool queued = change != memory.mapOwnChanges.end() && change->second.intQueued != 0;
    const bool failed = change != memory.mapOwnChanges.end() && change->second.ustrRefusal.IsNotEmpty() &&
                        !change->second.bolAskAgain &&
                        !(part.custom && !change->second.bolNameRefused && FailureDue(change->second, now));
    anyQueued = anyQueued || queued;
    if (mode == otmLook || queued || (failed && mode == otmMake)) continue;
    if (lack->bolTable && part.field.IsNotEmpty() && (toAsk.empty() || toAsk.front()->field.IsNotEmpty())) continue;
    toAsk.push_back(&part);
  }
  if (toAsk.empty()) {
    DescribeRefusals(memory, parts, lack);
    // Init's changes wait in the queue: it answers as when it queued them.
    return mode == otmQueue && anyQueued ? otsChanged : otsWaiting;
  }

  const bool immediate = mode == otmMake;
  const stcAskOutcome asked = AskForParts(environment, memory, *catalogue, tableName, own.creationMessage,
                                          own.fieldsMessage, wanted, ownCount, toAsk, immediate, now);
  if (asked.bolTableMadeMeanwhile) memory.mapCatalogue.erase(tableKey);
  DescribeRefusals(memory, parts, lack);

  // The model follows the schema: rebuilt at once when anything was made
  // (a refused custom field beside it included), or dropped to be loaded
  // anew by its next user once the queued statements have run. Either way
  // the preferences that wait to be saved and the suspension flags stay.
  if (!immediate) {
    DropFileBranch(fileName);
  } else if (asked.bolMadeAny && !asked.bolTableMadeMeanwhile) {
    LoadCurrentFile(environment, fileName, true, rkDirtyPrefsAndSuspensions);
  }
  return otsChanged;
}

bool clsPluginVars::LogTableLacksField(const fmx::ExprEnv& environment, const UniString& fileName, bool accessLog,
                                       const UniStringList* customFields) {
  const UniString file = fileName.Trim();
  const stcOwnTable& own = OwnLogTable(accessLog);
  const UniString tableName(own.table);
  const tFieldList wanted = WantedFields(own.table, own.fields, own.count, own.custom, customFields);
  stcFileMemory& memory = m_udtFiles.Of(file);
  stcFileMemory::stcCatalogue catalogue;
  if (!AskCatalogue(environment, tableName, own.fieldsMessage, Now().GetAsSeconds(), &catalogue)) return false;
  stcOwnTableLack lack;
  MissingOf(catalogue, wanted, std::size_t(own.count), &lack);
  memory.mapCatalogue[UpperKey(tableName)] = catalogue;
  if (lack.IsEmpty()) return false;
  // The model listed what the host does not show: it is read anew.
  LoadCurrentFile(environment, file, true, rkDirtyPrefsAndSuspensions);
  return true;
}

void clsPluginVars::LookAtOwnTablesAgain(const UniString& fileName, bool retryRefused) {
  stcFileMemory& memory = m_udtFiles.Of(fileName.Trim());
  memory.mapCatalogue.clear();
  if (!retryRefused) return;
  memory.setModelBehind.clear();
  for (auto& [key, change] : memory.mapOwnChanges)
    if (change.ustrRefusal.IsNotEmpty()) change.bolAskAgain = true;
}

void clsPluginVars::NoteQueueWaitsForLogTable(const UniString& fileName, bool accessLog, long pending) {
  stcFileMemory& memory = m_udtFiles.Of(fileName.Trim());
  memory.strQueueWaitsFor = UpperKey(UniString(accessLog ? kAccessLogTable : kAuditLogTable));
  memory.intQueueWaitsWith = pending;
}

bool clsPluginVars::QueueWaitsForLogTable(const UniString& fileName, long pending) {
  stcFileMemory& memory = m_udtFiles.Of(fileName.Trim());
  if (memory.strQueueWaitsFor.empty() || memory.intQueueWaitsWith != pending) return false;
  const auto known = memory.mapCatalogue.find(memory.strQueueWaitsFor);
  if (known == memory.mapCatalogue.end()) return false;
  const unsigned long now = Now().GetAsSeconds();
  const unsigned long asked = known->second.ulngAskedAt;
  if (now < asked || now - asked >= kAskAgainSeconds) return false;
  for (const auto& [key, change] : memory.mapOwnChanges)
    if (key.first == memory.strQueueWaitsFor && change.intQueued != 0 &&
        QueuedSQLOutcome(change.intQueued, nullptr) != qoWaiting)
      return false;
  return true;
}

// ---- Custom log fields the host refused ----

namespace {

// Whether a choice's custom-field lines name the field.
bool NamesField(const UniStringList& lines, const std::string& upperField) {
  for (const UniString& line : lines)
    if (line.Pos(kEquals) > 0 && UpperKey(line.GetName(kEquals)) == upperField) return true;
  return false;
}

// The custom-field lines of a base table's choice (its entry in "Tables");
// null when it has none (or its preferences are not read).
UniStringList* ChosenCustomFields(clsSingleVar& entry) {
  clsMultiVar* table = entry.GetType() == pvtArray ? entry.GetArrayValue() : nullptr;
  clsMultiVar* prefs = nullptr;
  UniStringList* custom = nullptr;
  if (!table || FindArray(*table, UniString("Prefs"), &prefs) != tlFound ||
      FindList(*prefs, UniString("Custom Fields"), &custom) != tlFound)
    return nullptr;
  return custom;
}

// The IDs of a base table's occurrences (its entry in "Tables").
std::set<long> OccurrenceIDs(clsSingleVar& entry) {
  std::set<long> ids;
  clsMultiVar* table = entry.GetType() == pvtArray ? entry.GetArrayValue() : nullptr;
  UniStringList* siblings = nullptr;
  if (table && FindList(*table, UniString("SiblingIDs"), &siblings) == tlFound)
    for (const UniString& id : *siblings)
      if (id.Trim().ToInt() != 0) ids.insert(id.Trim().ToInt());
  return ids;
}

}  // namespace

bool clsPluginVars::CustomFieldRefused(const UniString& fileName, bool accessLog, const UniString& field,
                                       bool evenIfAskedAgain, UniString* reason) {
  stcFileMemory& memory = m_udtFiles.Of(fileName.Trim());
  if (memory.mapOwnChanges.empty()) return false;  // nothing asked of the host yet
  // The host refuses a name whatever the table: a refusal met in either log
  // table counts for both, so that the other one never asks for the name.
  // Only the table that met it asks for it again (the file was opened again).
  for (const bool other : {false, true}) {
    const std::string tableKey = UpperKey(UniString(accessLog != other ? kAccessLogTable : kAuditLogTable));
    // A queued change that ran has its outcome learnt; the host is then asked
    // again what the table has.
    if (SettleQueuedChanges(memory, tableKey, *this)) memory.mapCatalogue.erase(tableKey);
    const auto change = memory.mapOwnChanges.find(std::make_pair(tableKey, UpperKey(field)));
    if (change == memory.mapOwnChanges.end() || !change->second.bolNameRefused) continue;
    if (!other && change->second.bolAskAgain && !evenIfAskedAgain) return false;
    if (reason) *reason = change->second.ustrRefusal;
    return true;
  }
  return false;
}

bool clsPluginVars::ChoiceNamesCustomField(const fmx::ExprEnv& environment, const UniString& fileName,
                                           long occurrenceID, const UniString& occurrenceName, const UniString& field) {
  const UniString file = fileName.Trim();
  // The occurrence by its ID (a renamed one keeps it), else by its name.
  UniString occurrence = UniString(occurrenceID);
  const auto resolve = [&](clsMultiVar** table) {
    clsMultiVar* tables = nullptr;
    if (FindTables(m_udtVars, file, nullptr, &tables).IsNotEmpty()) return false;
    if (occurrenceID != 0 && ResolveTable(*tables, occurrence, table).IsEmpty()) return true;
    occurrence = occurrenceName;
    return occurrence.IsNotEmpty() && ResolveTable(*tables, occurrence, table).IsEmpty();
  };
  clsMultiVar* table = nullptr;
  if (!resolve(&table)) return false;
  clsMultiVar* prefs = nullptr;
  if (FindArray(*table, UniString("Prefs"), &prefs) != tlFound) {
    // Read from the file once per load of its model.
    if (LoadTablePrefs(environment, file, occurrence).IsNotEmpty() || !resolve(&table) ||
        FindArray(*table, UniString("Prefs"), &prefs) != tlFound)
      return false;
  }
  UniStringList* custom = nullptr;
  return FindList(*prefs, UniString("Custom Fields"), &custom) == tlFound && NamesField(*custom, UpperKey(field));
}

bool clsPluginVars::AnyChoiceNamesCustomField(const fmx::ExprEnv& environment, const UniString& fileName,
                                              const UniString& field) {
  clsMultiVar* tables = nullptr;
  // Preferences that cannot be read may name it.
  if (TablesWithPrefs(*this, environment, fileName, &tables).IsNotEmpty()) return true;
  for (clsSingleVar& entry : *tables) {
    const UniStringList* custom = ChosenCustomFields(entry);
    if (custom && NamesField(*custom, UpperKey(field))) return true;
  }
  return false;
}

UniString clsPluginVars::DescribeRefusedCustomFields(const fmx::ExprEnv& environment, const UniString& fileName,
                                                     const std::vector<stcRefusedFieldWait>* waiting,
                                                     const tEntryCounter& countEntries) {
  const UniString file = fileName.Trim();
  stcFileMemory& memory = m_udtFiles.Of(file);
  // The custom fields whose names were refused, each once (by its
  // upper-case name), with the log table that refused it first and its
  // reason.
  struct stcRefused {
    std::string key;
    UniString field, logTable, reason;
  };
  std::vector<stcRefused> refused;
  for (const bool accessLog : {false, true}) {
    const UniString logTable(accessLog ? kAccessLogTable : kAuditLogTable);
    const std::string tableKey = UpperKey(logTable);
    if (SettleQueuedChanges(memory, tableKey, *this)) memory.mapCatalogue.erase(tableKey);
    for (const auto& [key, change] : memory.mapOwnChanges) {
      if (key.first != tableKey || !change.bolNameRefused) continue;
      bool known = false;
      for (const stcRefused& item : refused) known = known || item.key == key.second;
      if (!known) refused.push_back({key.second, change.ustrField, logTable, change.ustrRefusal});
    }
  }
  if (refused.empty()) return UniString();

  // The base tables whose choice names one: their preferences, read where
  // they are not yet.
  clsMultiVar* tables = nullptr;
  if (TablesWithPrefs(*this, environment, file, &tables).IsNotEmpty()) return UniString();
  UniString lines;
  for (const stcRefused& item : refused) {
    for (clsSingleVar& entry : *tables) {
      const UniStringList* custom = ChosenCustomFields(entry);
      if (!custom || !NamesField(*custom, item.key)) continue;
      const UniString name = entry.GetName();
      long count = 0;
      if (waiting) {
        for (const stcRefusedFieldWait& wait : *waiting)
          if (UpperKey(wait.ustrTable) == UpperKey(name) && wait.intWaiting > count) count = wait.intWaiting;
      } else if (countEntries) {
        count = countEntries(OccurrenceIDs(entry));
        if (count <= 0) continue;
      }
      UniString line = UniString("\"") + name + UniString("\" has the custom log field \"") + item.field +
                       UniString("\" chosen in File Setup, which the host refused to add to \"") + item.logTable +
                       UniString("\"; ");
      if (count > 0) {
        line += UniString(count) + UniString(count == 1 ? " cached entry of \"" : " cached entries of \"") + name +
                UniString(count == 1 ? "\" waits" : "\" wait");
      } else {
        line += UniString("the entries of \"") + name + UniString("\" wait");
      }
      line += UniString(" while it is chosen: choose another name for this custom log field in File Setup (the "
                        "host's answer: ") +
              item.reason + UniString(").");
      if (lines.IsNotEmpty()) lines += UniString("\r");
      lines += line;
    }
  }
  return lines;
}
