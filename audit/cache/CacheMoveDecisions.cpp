// What the mover decides for each entry before it moves: the log table it
// needs, whether an earlier claim already reached the log, whether a change
// repeats the value logged before it, and whether a deletion took place.
#include <sqlite3.h>

#include <memory>
#include <string>

#include "audit/cache/CacheMoveChecks.h"
#include "audit/cache/CacheMover.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/ModelTree.h"
#include "core/DebugLog.h"
#include "hostdata/HostSQL.h"
#include "hostdata/Quoting.h"
#include "hostdata/Records.h"
#include "hostdata/SchemaQueries.h"

namespace {

// The arguments of the host's look-ups, named.
constexpr bool kSkipTableCheck = true;
constexpr bool kSkipFieldCheck = true;
constexpr bool kCaseSensitive = true;
constexpr bool kVerbatim = true;
constexpr bool kImmediately = true;

}  // namespace

enumBatchOutcome clsCacheMover::EnsureLogTable(int kind, const stcBatchEntry& entry) {
  const UniString logTable = LogTableOf(kind);
  if (!MayChangeSchema(m_enmMode))
    return m_udtVars.CheckForTable(m_udtTarget.ustrFile, logTable) ? enumBatchOutcome::done
                                                                   : enumBatchOutcome::noLogTable;
  UniStringList* customFields = entry.custom.IsEmpty() ? nullptr : const_cast<UniStringList*>(&entry.custom);
  const bool changed = kind == ctAccessLog
                           ? m_udtVars.MaybeSetupAccessLogTable(m_udtEnvironment, m_udtTarget.ustrFile, customFields, kImmediately)
                           : m_udtVars.MaybeSetupAuditLogTable(m_udtEnvironment, m_udtTarget.ustrFile, customFields, kImmediately);
  return changed ? enumBatchOutcome::schemaChanged : enumBatchOutcome::done;
}

UniString clsCacheMover::LogTypes(int kind, UniStringList* types) {
  // Read once per load of the file's model.
  stcFileMemory& kept = m_udtVars.m_udtFiles.Of(m_udtTarget.ustrFile);
  bool& read = kind == ctAccessLog ? kept.bolAccessLogTypes : kept.bolAuditLogTypes;
  UniStringList& list = kind == ctAccessLog ? kept.ulstAccessLogTypes : kept.ulstAuditLogTypes;
  if (!read) {
    const UniString error = GetFieldTypes(m_udtEnvironment, UniString(), LogTableOf(kind), &list, nullptr, true);
    if (error.IsNotEmpty()) return UniString("Error getting the log table's field types: ") + error;
    read = true;
  }
  types->Assign(&list);
  return UniString();
}

UniString clsCacheMover::AlreadyLogged(int kind, stcBatchEntry& entry, const UniStringList& types, bool* logged) {
  // A row claimed earlier: its record may be in the log already.
  *logged = false;
  if (entry.moveID.IsEmpty()) return UniString();
  clsMultiVar criteria;
  MoverAddText(criteria, UniString("ID"), entry.moveID);
  UniStringList idField;
  idField.Add(UniString("ID"));
  clsMultiVar records;
  const UniString looked = FindRecords(m_udtEnvironment, UniString(), LogTableOf(kind), &criteria, &records, &idField,
                                       nullptr, kSkipTableCheck, kSkipFieldCheck, kCaseSensitive, nullptr, kVerbatim,
                                       &types);
  if (looked.IsNotEmpty()) return UniString("Error looking up a claimed entry: ") + looked;
  *logged = records.IsNotEmpty();
  return UniString();
}

UniString clsCacheMover::DecideAudit(stcBatchEntry& entry, const UniStringList& types) {
  const stcCacheEntry& item = entry.item;
  // A change whose record never took the write is not logged.
  if (item.hasRecordStamp) {
    const UniString occurrence = CurrentOccurrenceName(m_udtVars.m_udtVars, m_udtTarget.ustrFile, item.tableID, item.tableName);
    if (!ChangeWasKept(m_udtEnvironment, occurrence, item.id, item.recordID, item.recordStamp,
                       &m_udtVars.m_udtKeptCheck)) {
      DebugOutput(dlWarning, UniString("ProcessCache: the cached change ") + MoverDecimal(item.id) + UniString(" (") +
                                 item.fieldName + UniString(" of record ") + MoverDecimal(item.recordID) +
                                 UniString(" in ") + occurrence +
                                 UniString(") is not logged: the record never took that write (its ZQV Audit "
                                           "Timestamp is older than the capture's)."));
      entry.decision = stcBatchEntry::edDrop;
      return UniString();
    }
  }

  // The base table's array: by the occurrence's ID first (a renamed
  // occurrence keeps it), then by the cached name.
  clsMultiVar* tables = nullptr;
  UniString look = FindTables(m_udtVars.m_udtVars, m_udtTarget.ustrFile, nullptr, &tables);
  if (look.IsNotEmpty()) return look;
  clsMultiVar* table = nullptr;
  if (ResolveTable(*tables, UniString(item.tableID), &table).IsNotEmpty()) {
    look = ResolveTable(*tables, item.tableName, &table);
    if (look.IsNotEmpty()) return look;
  }
  // Asked before the table's lists are taken: it may ask the host.
  const bool shared = m_udtVars.SiblingRelation(m_udtEnvironment, m_udtTarget.ustrFile, *table) ==
                      enumSiblingRelation::oneTable;
  UniStringList* siblings = nullptr;
  switch (FindList(*table, UniString("SiblingIDs"), &siblings)) {
    case tlMissing:
      return UniString("Could not load SiblingIDs Variable.");
    case tlInvalid:
      return UniString("SiblingIDs Variable is invalid.");
    case tlFound:
      break;
  }
  // While the model could not tell whether the table's occurrences are one
  // base table or twins (copies with records of their own), only history
  // logged under the entry's own table ID counts: a repeat may then be
  // logged again, but no change is dropped for another table's value.
  const bool ownOnly = siblings->Count() == 1 || !shared;
  const bool global = item.fieldType.UpperCase().Pos(UniString("GLOBAL"), false, 1, 1) != 0;
  clsMultiVar criteria;
  criteria.AddIntegerVar(UniString("Field ID"), item.fieldID, true);
  if (!global) MoverAddInteger(criteria, "Record ID", item.recordID);
  if (ownOnly) {
    criteria.AddIntegerVar(UniString("Table ID"), item.tableID, true);
  } else {
    auto ids = std::make_unique<UniStringList>();
    ids->Assign(siblings);
    criteria.AddListVar(UniString("Table ID"), ids.release(), true, true);
  }
  UniStringList fields;
  fields.Add(UniString("Field Value"));
  fields.Add(UniString("Host Timestamp"));
  // Newest first; within one second the later record wins.
  clsMultiVar sortOrder;
  sortOrder.AddStringVar(UniString("Host Timestamp"), UniString("DESC"), true);
  sortOrder.AddStringVar(UniString("rowid"), UniString("DESC"), true);
  clsMultiVar history;
  const UniString looked = FindRecords(m_udtEnvironment, UniString(), LogTableOf(ctAuditLog), &criteria, &history,
                                       &fields, &sortOrder, kSkipTableCheck, kSkipFieldCheck, !kCaseSensitive,
                                       nullptr, kVerbatim, &types);
  if (looked.IsNotEmpty()) return UniString("Error finding previous audit records: ") + looked;

  stcNewest newest;
  if (!history.IsEmpty()) {
    clsMultiVar* record = history.begin()->GetArrayValue();
    if (!record) return UniString("Record is invalid.");
    clsMultiVar::iterator value;
    if (!record->GetVar(UniString("Field Value"), value)) return UniString("Couldn't load Field Value variable.");
    newest.found = true;
    newest.value = value->GetValue_AsString();
    clsMultiVar::iterator stamp;
    if (record->GetVar(UniString("Host Timestamp"), stamp)) ReadRecordStamp(stamp->GetValue_AsString(), &newest.hostSeconds);
  }
  // An entry written earlier in this batch is newer unless the log holds a
  // later host time stamp (the log's order: host time, then the later record).
  UniString key = UniString(long(item.fieldID)) + UniString("\r") + (global ? UniString("*") : MoverDecimal(item.recordID)) +
                  UniString("\r");
  if (ownOnly) {
    key += UniString(long(item.tableID));
  } else {
    for (const UniString& id : *siblings) key += id + UniString(",");
  }
  const auto written = m_mapWritten.find(CacheUTF8(key));
  if (written != m_mapWritten.end() && (!newest.found || written->second.hostSeconds >= newest.hostSeconds))
    newest = written->second;

  bool write;
  if (!newest.found) {
    write = item.fieldValue.IsNotEmpty();
  } else {
    write = !(newest.value.Length() == item.fieldValue.Length() && newest.value == item.fieldValue);
  }
  entry.decision = write ? stcBatchEntry::edWrite : stcBatchEntry::edDrop;
  if (write) {
    stcNewest& mine = m_mapWritten[CacheUTF8(key)];
    const unsigned long seconds = item.hostSeconds;
    if (!mine.found || seconds >= mine.hostSeconds) {
      mine.found = true;
      mine.hostSeconds = seconds;
      mine.value = item.fieldValue;
    }
  }
  return UniString();
}

UniString clsCacheMover::DecideDeletion(stcBatchEntry& entry) {
  const stcCacheEntry& item = entry.item;
  // The occurrence's current name comes from the model by its ID.
  const UniString tableName =
      CurrentOccurrenceName(m_udtVars.m_udtVars, m_udtTarget.ustrFile, item.tableID, item.tableName);
  UniString result;
  const UniString tested = DoSQL(m_udtEnvironment,
                                 UniString("SELECT rowid FROM ") + SQLName(tableName) + UniString(" WHERE rowid=") +
                                     MoverDecimal(item.recordID),
                                 &result, kSQLColumnComma, kSQLRowReturn, /*immediate=*/true, /*forceQueue=*/false);
  if (tested.IsNotEmpty()) return UniString("Error checking if deleted record is actually deleted; ") + tested;
  entry.decision = stcBatchEntry::edWrite;
  if (result.Trim() != MoverDecimal(item.recordID)) return UniString();
  // The record is still there: the host may not have deleted it yet. Wait a
  // minute of this run (not when draining) before dropping.
  if (LetsDeletionsWait(m_enmMode)) {
    const unsigned long now = m_udtVars.Now().GetAsSeconds();
    std::map<std::int64_t, unsigned long>& sightings = Queue().mapDeleteSeen;
    auto seen = sightings.find(item.id);
    if (seen == sightings.end()) {
      sightings[item.id] = now;
      entry.decision = stcBatchEntry::edWait;
      return UniString();
    }
    if (now >= seen->second && now - seen->second < kDeleteWaitSeconds) {
      entry.decision = stcBatchEntry::edWait;
      return UniString();
    }
  }
  entry.decision = stcBatchEntry::edDrop;
  return UniString();
}

