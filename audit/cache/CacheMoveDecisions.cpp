// What the mover decides for each entry before it moves: whether an earlier
// claim already reached the log, whether a change
// repeats the value logged before it, and whether a deletion took place.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "audit/cache/CacheKeptHistory.h"
#include "audit/cache/CacheMoveChecks.h"
#include "audit/cache/CacheMover.h"
#include "audit/cache/CacheNewestFile.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "core/DebugLog.h"
#include "hostdata/HostSQL.h"
#include "hostdata/Quoting.h"
#include "hostdata/Records.h"
#include "hostdata/SQLLiterals.h"
#include "hostdata/SchemaQueries.h"

namespace {

// The arguments of the host's look-ups, named.
constexpr bool kSkipTableCheck = true;
constexpr bool kSkipFieldCheck = true;
constexpr bool kCaseSensitive = true;
constexpr bool kVerbatim = true;
constexpr bool kImmediately = true;

// The key of what a change repeats: its record ("*": every record, for a
// global field), its field, and the occurrence or the occurrences whose
// history counts. The record comes first: the kept places of a record's
// fields are read together (XNewestPlaces).
std::string RepeatKey(const stcCacheEntry& item, bool global, const UniStringList* siblings) {
  UniString key = (global ? UniString("*") : MoverDecimal(item.recordID)) + UniString("\r") +
                  UniString(long(item.fieldID)) + UniString("\r");
  if (!siblings) {
    key += UniString(long(item.tableID));
  } else {
    for (const UniString& id : *siblings) key += id + UniString(",");
  }
  return CacheUTF8(key);
}

// A number as the typed literal of the log field it is compared with.
UniString Literal(const XSQLFieldTypes& types, const char* field, const UniString& number) {
  clsSingleVar value;
  value.SetStringValue(number);
  return SQLTypedLiteral(value, types.ClassOf(UniString(field)));
}

// The condition of a change's history in the log: its field, its record (not
// for a global field), its own occurrence or every one of `siblings`; and,
// when `from` is not 0, only the record with that ID and those logged after
// it.
UniString HistoryCondition(const XSQLFieldTypes& types, const stcCacheEntry& item, bool global,
                           const UniStringList* siblings, std::int64_t from) {
  UniString condition = SQLName(UniString("Field ID")) + UniString(" = ") +
                        Literal(types, "Field ID", UniString(long(item.fieldID)));
  if (!global)
    condition += UniString(" and ") + SQLName(UniString("Record ID")) + UniString(" = ") +
                 Literal(types, "Record ID", MoverDecimal(item.recordID));
  condition += UniString(" and ") + SQLName(UniString("Table ID"));
  if (!siblings) {
    condition += UniString(" = ") + Literal(types, "Table ID", UniString(long(item.tableID)));
  } else {
    UniString ids;
    for (const UniString& id : *siblings) {
      if (ids.IsNotEmpty()) ids += UniString(", ");
      ids += Literal(types, "Table ID", id.Trim());
    }
    condition += UniString(" in (") + ids + UniString(")");
  }
  if (from > 0) condition += UniString(" and rowid >= ") + MoverDecimal(from);
  return condition;
}

// The "ID" of a found log record, by its record ID; false when the record is
// not among those found.
bool LogIDOf(clsMultiVar& records, const UniString& recordID, UniString* logID) {
  clsMultiVar::iterator record;
  if (!records.GetVar(recordID, record) || !record->GetArrayValue()) return false;
  clsMultiVar::iterator id;
  if (!record->GetArrayValue()->GetVar(UniString("ID"), id)) return false;
  *logID = id->GetValue_AsString();
  return true;
}

// The newest value logged for a change's key, newest by host time stamp and,
// within one second, the later record. The newest row found is kept per key
// (XNewestPlaces, in the places' own file); the next look-up, in this run or
// a later one, reads that row again and those logged after it (record IDs
// only grow, and every row logged before it was older when it was found), so
// its cost does not grow with the history, and a key's whole history is read
// at most once per cache. Rows that another client, Init or a roll-back
// logged since are among them. When the kept row is gone (deleted, no longer
// of this key, or another row under its record ID: a log table made anew,
// the file replaced by an older copy), the whole history is read once more.
UniString NewestLogged(const fmx::ExprEnv& environment, const UniStringList& typeLines, const stcCacheEntry& item,
                       bool global, const UniStringList* siblings, const std::string& key, XNewestPlaces& places,
                       stcNewest* newest, UniString* newestID) {
  XSQLFieldTypes types;
  UniString error = types.Load(environment, UniString(), LogTableOf(ctAuditLog), &typeLines);
  if (error.IsNotEmpty()) return UniString("Error finding previous audit records: ") + error;
  UniStringList fields;
  fields.Add(UniString("Field Value"));
  fields.Add(UniString("Host Timestamp"));
  fields.Add(UniString("ID"));
  clsMultiVar sortOrder;
  sortOrder.AddStringVar(UniString("Host Timestamp"), UniString("DESC"), true);
  sortOrder.AddStringVar(UniString("rowid"), UniString("DESC"), true);
  const clsMultiVar noCriteria;
  stcLogPlace kept;
  std::int64_t from = places.Find(key, &kept) ? kept.intRecordID : 0;
  clsMultiVar history;
  for (;;) {
    const UniString condition = HistoryCondition(types, item, global, siblings, from);
    error = FindRecords(environment, UniString(), LogTableOf(ctAuditLog), &noCriteria, &history, &fields, &sortOrder,
                        kSkipTableCheck, kSkipFieldCheck, !kCaseSensitive, &condition, kVerbatim, &typeLines);
    if (error.IsNotEmpty()) return UniString("Error finding previous audit records: ") + error;
    UniString logID;
    if (from == 0 || (LogIDOf(history, MoverDecimal(from), &logID) && logID == kept.ustrLogID)) break;
    from = 0;
  }

  *newest = stcNewest();
  newestID->Clear();
  stcLogPlace place;
  if (!history.IsEmpty()) {
    clsSingleVar& first = *history.begin();
    clsMultiVar* record = first.GetArrayValue();
    if (!record) return UniString("Record is invalid.");
    clsMultiVar::iterator value;
    if (!record->GetVar(UniString("Field Value"), value)) return UniString("Couldn't load Field Value variable.");
    newest->found = true;
    newest->value = value->GetValue_AsString();
    clsMultiVar::iterator stamp;
    if (record->GetVar(UniString("Host Timestamp"), stamp))
      ReadRecordStamp(stamp->GetValue_AsString(), &newest->hostSeconds);
    const bool hasID = LogIDOf(history, first.GetName(), newestID);
    if (hasID && ParseRecordID(first.GetName(), &place.intRecordID) && place.intRecordID >= 1) {
      place.ustrLogID = *newestID;
    } else {
      place.intRecordID = 0;
    }
  }
  places.Found(key, place);
  return UniString();
}

// Whether a kind's log table holds a record under the "ID" (*logged).
UniString LoggedUnder(const fmx::ExprEnv& environment, int kind, const UniString& logID, const UniStringList& types,
                      bool* logged) {
  *logged = false;
  clsMultiVar criteria;
  MoverAddText(criteria, UniString("ID"), logID);
  UniStringList idField;
  idField.Add(UniString("ID"));
  clsMultiVar records;
  const UniString looked = FindRecords(environment, UniString(), LogTableOf(kind), &criteria, &records, &idField,
                                       nullptr, kSkipTableCheck, kSkipFieldCheck, kCaseSensitive, nullptr, kVerbatim,
                                       &types);
  if (looked.IsNotEmpty()) return looked;
  *logged = records.IsNotEmpty();
  return UniString();
}

}  // namespace

UniString LoggedAmong(const fmx::ExprEnv& environment, const std::vector<UniString>& logIDs,
                      std::vector<bool>* logged) {
  logged->assign(logIDs.size(), false);
  // Made in UTF-8, so that its length does not make each ID cost more.
  const std::string id = CacheUTF8(SQLName(UniString("ID")));
  const std::string select =
      "SELECT " + id + " FROM " + CacheUTF8(SQLName(LogTableOf(ctAuditLog))) + " WHERE " + id + " IN (";
  for (std::size_t first = 0; first < logIDs.size(); first += kLoggedAmongMost) {
    const std::size_t end = std::min(logIDs.size(), first + kLoggedAmongMost);
    std::string sql = select;
    for (std::size_t i = first; i < end; ++i) sql += (i > first ? ", " : "") + CacheUTF8(SQLText(logIDs[i]));
    sql += ")";
    UniStringList found;
    const UniString looked = DoSQL(environment, UniString(sql.c_str(), 1, int(sql.size())), &found, kSQLColumnComma,
                                   kSQLRowReturn, kImmediately, /*forceQueue=*/false);
    if (looked.IsNotEmpty()) return looked;
    std::set<std::string> ids;
    for (const UniString& line : found) ids.insert(CacheUTF8(line));
    for (std::size_t i = first; i < end; ++i) (*logged)[i] = ids.count(CacheUTF8(logIDs[i])) != 0;
  }
  return UniString();
}


XNewestPlaces::~XNewestPlaces() { FinalizeAll(); }

void XNewestPlaces::FinalizeAll() {
  for (sqlite3_stmt** statement : {&m_udtRead, &m_udtWrite, &m_udtRewrite, &m_udtDrop, &m_udtPrune}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
}

void XNewestPlaces::Failed(int code) {
  FinalizeAll();
  m_bolUnavailable = true;
  NewestPlacesFailed(m_udtVars, code);
}

bool XNewestPlaces::Ready(sqlite3_stmt** statement, std::string (*sql)(), int* failure) {
  *failure = SQLITE_OK;
  if (m_bolUnavailable) return false;
  sqlite3* db = OpenNewestPlaces(m_udtVars);
  if (!db) {
    // Locked by another process, or given up: every look-up of this call
    // reads the whole history.
    m_bolUnavailable = true;
    return false;
  }
  if (!*statement) {
    *failure = sqlite3_prepare_v2(db, sql().c_str(), -1, statement, nullptr);
    if (*failure != SQLITE_OK) {
      sqlite3_finalize(*statement);
      *statement = nullptr;
      return false;
    }
  }
  sqlite3_reset(*statement);
  sqlite3_clear_bindings(*statement);
  if (*statement == m_udtPrune) return true;
  XCacheBinder binder(*statement);
  binder.Text(1, m_strFile);
  binder.Text(2, m_strPath);
  binder.Text(3, m_strID);
  *failure = binder.Code();
  return *failure == SQLITE_OK;
}

bool XNewestPlaces::Find(const std::string& key, stcLogPlace* place) {
  auto known = m_mapKnown.find(key);
  if (known == m_mapKnown.end()) {
    // The places of every field of the key's record, read at once (each
    // read is a transaction of its own, with its locks); one not found
    // there is none.
    const std::string record = key.substr(0, key.find('\r') + 1);
    int code = SQLITE_OK;
    if (!m_setRecordsRead.insert(record).second) {
      // Read before: a key not found then has no place.
    } else if (!Ready(&m_udtRead, CacheNewestReadSQL, &code)) {
      if (code != SQLITE_OK) Failed(code);
    } else {
      XCacheBinder binder(m_udtRead);
      binder.Text(4, record);
      binder.Text(5, record.substr(0, record.size() - 1) + char('\r' + 1));
      code = binder.Code();
      while (code == SQLITE_OK && (code = sqlite3_step(m_udtRead)) == SQLITE_ROW) {
        code = SQLITE_OK;
        const unsigned char* name = sqlite3_column_text(m_udtRead, 0);
        const unsigned char* id = sqlite3_column_text(m_udtRead, 2);
        stcKnown read;
        read.udtPlace.intRecordID = sqlite3_column_int64(m_udtRead, 1);
        if (!name || !id || read.udtPlace.intRecordID < 1) continue;
        read.udtPlace.ustrLogID =
            UniString(reinterpret_cast<const char*>(id), 1, sqlite3_column_bytes(m_udtRead, 2));
        const std::size_t length = std::size_t(sqlite3_column_bytes(m_udtRead, 0));
        m_mapKnown.emplace(std::string(reinterpret_cast<const char*>(name), length), read);
      }
      sqlite3_reset(m_udtRead);
      // A read that failed part way keeps the places it read: each is
      // checked against the log all the same.
      if (code != SQLITE_DONE) Failed(code);
    }
    known = m_mapKnown.emplace(key, stcKnown()).first;
  }
  *place = known->second.udtPlace;
  return place->intRecordID > 0;
}

void XNewestPlaces::Found(const std::string& key, const stcLogPlace& place) {
  stcKnown& known = m_mapKnown[key];
  if (known.udtPlace.intRecordID == place.intRecordID && known.udtPlace.ustrLogID == place.ustrLogID) return;
  known.udtPlace = place;
  known.bolChanged = true;
}

void XNewestPlaces::Write() {
  bool changed = false;
  for (const auto& known : m_mapKnown) changed = changed || known.second.bolChanged;
  if (!changed) return;
  int code = SQLITE_OK;
  if (!Ready(&m_udtPrune, CacheNewestPruneSQL, &code)) {
    if (code != SQLITE_OK) Failed(code);
    return;
  }
  {
    XCacheTrace trace(nullptr);
    XCacheTransaction transaction(m_udtVars.m_udtNewestDB, trace);
    code = transaction.Begin();
    bool written = false;
    for (auto known = m_mapKnown.begin(); known != m_mapKnown.end() && code == SQLITE_OK; ++known) {
      if (!known->second.bolChanged) continue;
      const stcLogPlace& place = known->second.udtPlace;
      // One statement on the place; false when it failed (`code`).
      const auto run = [&](sqlite3_stmt** statement, std::string (*sql)()) {
        if (!Ready(statement, sql, &code)) {
          if (code == SQLITE_OK) code = SQLITE_ABORT;
          return false;
        }
        XCacheBinder binder(*statement);
        binder.Text(4, known->first);
        if (place.intRecordID > 0) {
          binder.Integer(5, place.intRecordID);
          binder.Text(6, CacheUTF8(place.ustrLogID));
        }
        code = binder.Code();
        if (code == SQLITE_OK) code = sqlite3_step(*statement);
        sqlite3_reset(*statement);
        if (code == SQLITE_DONE) code = SQLITE_OK;
        return code == SQLITE_OK;
      };
      if (place.intRecordID > 0) {
        written = true;
        // The newest row is written where it lies; any other row takes the
        // next row ID.
        if (run(&m_udtRewrite, CacheNewestRewriteSQL) && sqlite3_changes(sqlite3_db_handle(m_udtRewrite)) == 0)
          run(&m_udtWrite, CacheNewestWriteSQL);
      } else {
        run(&m_udtDrop, CacheNewestDropSQL);
      }
    }
    // The places not written again within the last kCacheNewestKept writes
    // go.
    if (code == SQLITE_OK && written) {
      code = sqlite3_step(m_udtPrune);
      sqlite3_reset(m_udtPrune);
      if (code == SQLITE_DONE) code = SQLITE_OK;
    }
    if (code == SQLITE_OK) code = transaction.Commit();
  }
  if (code == SQLITE_OK) {
    for (auto& known : m_mapKnown) known.second.bolChanged = false;
    return;
  }
  // Rolled back: a lock waits for the next batch; anything else gives the
  // places up for this call.
  const int primary = code & 0xFF;
  if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) Failed(code);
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
  const UniString looked = LoggedUnder(m_udtEnvironment, kind, entry.moveID, types, logged);
  if (looked.IsNotEmpty()) return UniString("Error looking up a claimed entry: ") + looked;
  return UniString();
}

UniString clsCacheMover::DecideAudit(stcBatchEntry& entry, const UniStringList& types) {
  const stcCacheEntry& item = entry.item;
  // A change whose write never reached the record is not logged.
  UniString occurrence, why;
  if (CaptureNeverReached(JudgeCachedChange(m_udtVars, m_udtEnvironment, m_udtTarget.ustrFile, m_strPath, m_strID,
                                             item, &m_udtVars.m_udtKeptCheck, &occurrence, &why))) {
    DebugOutput(dlWarning, UniString("ProcessCache: the cached change ") + MoverDecimal(item.id) + UniString(" (") +
                               item.fieldName + UniString(" of record ") + MoverDecimal(item.recordID) +
                               UniString(") is not logged: ") + why);
    entry.decision = stcBatchEntry::edDrop;
    entry.unwrittenIn = occurrence;
    return UniString();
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
  // The occurrences whose history is the entry's own, told from the
  // entry's record; found before the table's lists are taken: it may ask
  // the host and store what it learnt in the table's array.
  UniStringList sharing;
  m_udtVars.OneTableWith(m_udtEnvironment, m_udtTarget.ustrFile, *table, UniString(long(item.tableID)),
                         item.recordID, &sharing);
  UniStringList* siblings = nullptr;
  switch (FindList(*table, UniString("SiblingIDs"), &siblings)) {
    case tlMissing:
      return UniString("Could not load SiblingIDs Variable.");
    case tlInvalid:
      return UniString("SiblingIDs Variable is invalid.");
    case tlFound:
      break;
  }
  // Where the records could not show that an occurrence of the group is one
  // base table with the entry's (it may be a twin, a copy with records of
  // its own), history logged under it does not count: a repeat may then be
  // logged again, but no change is dropped for another table's value.
  const bool ownOnly = sharing.Count() <= 1;
  const bool global = item.fieldType.UpperCase().Pos(UniString("GLOBAL"), false, 1, 1) != 0;
  const UniStringList* occurrences = ownOnly ? nullptr : &sharing;
  const std::string key = RepeatKey(item, global, occurrences);

  bool write = true;
  if (item.moveKept.IsNotEmpty()) {
    // A kept row whose record the log lacks (a power cut took it) is added
    // again as it was added the first time: it was no repeat then, and a
    // later change logged since (of the same value, say) is no reason to
    // leave it out now (CacheKeptHistory.h).
  } else if (item.action == UniString(kChangeLost)) {
    // A lost change is told whatever was logged before it: two losses of
    // one record can read the same (one error, noticed in one second).
  } else {
    stcNewest newest;
    UniString newestID;
    const UniString looked =
        NewestLogged(m_udtEnvironment, types, item, global, occurrences, key, m_udtPlaces, &newest, &newestID);
    if (looked.IsNotEmpty()) return looked;
    // The kept rows whose records the log lacks are part of the history.
    const UniString kept = NewestKept(item, global, occurrences, key, newestID, &newest);
    if (kept.IsNotEmpty()) return kept;
    // An entry written earlier in this batch is newer unless the log holds a
    // later host time stamp (the log's order: host time, then the later record).
    const auto written = m_mapWritten.find(key);
    if (written != m_mapWritten.end() && (!newest.found || written->second.hostSeconds >= newest.hostSeconds))
      newest = written->second;
    if (!newest.found) {
      write = item.fieldValue.IsNotEmpty();
    } else {
      write = !(newest.value.Length() == item.fieldValue.Length() && newest.value == item.fieldValue);
    }
  }
  entry.decision = write ? stcBatchEntry::edWrite : stcBatchEntry::edDrop;
  if (write) {
    stcNewest& mine = m_mapWritten[key];
    const unsigned long seconds = item.hostSeconds;
    if (!mine.found || seconds >= mine.hostSeconds) {
      mine.found = true;
      mine.hostSeconds = seconds;
      mine.value = item.fieldValue;
    }
  }
  return UniString();
}

UniString clsCacheMover::NewestKept(const stcCacheEntry& item, bool global, const UniStringList* occurrences,
                                    const std::string& repeatKey, const UniString& loggedID, stcNewest* newest) {
  stcKeptHistoryKey key;
  key.strKey = repeatKey;
  key.intFieldID = item.fieldID;
  key.bolGlobal = global;
  key.intRecordID = item.recordID;
  if (!occurrences) {
    key.vecTableIDs.push_back(item.tableID);
  } else {
    for (const UniString& id : *occurrences) key.vecTableIDs.push_back(id.Trim().ToInt());
  }
  stcLoggedNewest log;
  log.bolFound = newest->found;
  log.intHostSeconds = newest->hostSeconds;
  log.ustrLogID = loggedID;
  const auto inLog = [&](const std::vector<UniString>& logIDs, std::vector<bool>* found) {
    const UniString looked = LoggedAmong(m_udtEnvironment, logIDs, found);
    return looked.IsEmpty() ? looked : UniString("Error looking up a kept entry's record: ") + looked;
  };
  // Judged apart from the entries that move, whose last judgement stays.
  const auto unwritten = [&](const stcCacheEntry& row) {
    stcKeptCheck last;
    UniString occurrence, why;
    return CaptureNeverReached(JudgeCachedChange(m_udtVars, m_udtEnvironment, m_udtTarget.ustrFile, m_strPath,
                                                 m_strID, row, &last, &occurrence, &why));
  };
  stcKeptNewest kept;
  const UniString looked =
      m_udtKeptHistory.Newest(m_udtVars.m_udtCacheDB,
                              {m_strFile, m_strPath, m_strID, m_udtVars.m_udtRun.ID(), Queue().udtKeptHistory}, key,
                              log, inLog, unwritten, &kept);
  if (looked.IsNotEmpty()) return looked;
  if (kept.bolFound) {
    newest->found = true;
    newest->hostSeconds = kept.intHostSeconds;
    newest->value = kept.ustrValue;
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

