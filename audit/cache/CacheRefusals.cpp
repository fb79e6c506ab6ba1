// What the cache keeps for later runs about custom log fields the host
// refused: the refusals themselves ("ZQV Refused Fields"), so that a new run
// holds the entries that wait for such a field and tells of them from its
// first answer, before it has asked the host anything; and how many entries
// moved without such a field once their table's choice no longer named it
// ("ZQV Logged Without"), written with their removal and removed at the
// plug-in's next call after the answer that told them (CacheNotices.h).
// A run's own memory of the refusals is the file's own-table changes
// (RunMemory.h): the cache is read into it once per run and file, and
// written from it whenever what the cache holds would differ.
#include "audit/cache/CacheRefusals.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audit/cache/CacheMoveChecks.h"
#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "audit/structure/PluginVars.h"
#include "core/DebugLog.h"

namespace {

const unsigned short kEquals = '=';

// A path or ID the file does not know is kept as NULL, which every path or
// ID matches.
void BindKnown(XCacheBinder& binder, int position, const std::string& text) {
  if (text.empty()) {
    binder.Null(position);
  } else {
    binder.Text(position, text);
  }
}

void BindQueue(XCacheBinder& binder, const UniString& file, const UniString& path, const UniString& id) {
  binder.Text(1, CacheUTF8(file));
  binder.Text(2, CacheUTF8(path));
  binder.Text(3, CacheUTF8(id));
}


// The environment's file's queue, as the mover names it: its path, and the
// ID kept for it there or read now (only read: nothing is made).
void CurrentQueue(clsPluginVars& vars, const fmx::ExprEnv& environment, const UniString& fileName,
                  UniString* path, UniString* id) {
  *path = CurrentFilePath(environment);
  if (!vars.KeptFileID(fileName, *path, id) && vars.ReadFileID(environment, fileName, id).IsNotEmpty())
    *id = UniString();
}

// What the cache is to hold of a file's refusals, as one text: each custom
// field whose name the host refused, in the memory's order.
std::string Signature(const stcFileMemory& memory) {
  std::string signature;
  for (const auto& [key, change] : memory.mapOwnChanges)
    if (change.bolNameRefused)
      signature += key.first + '\x1F' + CacheUTF8(change.ustrField) + '\x1F' + CacheUTF8(change.ustrRefusal) + '\x1E';
  return signature;
}

// Prepares a statement of these tables; SQLite's code.
int Prepare(sqlite3* db, const std::string& sql, sqlite3_stmt** statement) {
  return sqlite3_prepare_v2(db, sql.c_str(), -1, statement, nullptr);
}

// Runs a prepared statement to its end; SQLite's code (SQLITE_OK when done).
int RunToEnd(sqlite3_stmt* statement, const XCacheBinder& binder) {
  const int code = binder.Code() == SQLITE_OK ? sqlite3_step(statement) : binder.Code();
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

}  // namespace

void CountWithout(tWithoutCounts* counts, const UniString& table, const UniString& field, bool logged) {
  stcWithoutCount& count = (*counts)[std::make_pair(UpperKey(table), UpperKey(field))];
  count.ustrTable = table;
  count.ustrField = field;
  ++(logged ? count.intLogged : count.intDropped);
}

int WriteLoggedWithout(sqlite3* db, const std::string& file, const std::string& path, const std::string& id,
                       const tWithoutCounts& counts) {
  if (counts.empty()) return SQLITE_OK;
  sqlite3_stmt* statement = nullptr;
  int code = Prepare(db, CacheWithoutWriteSQL(), &statement);
  for (auto count = counts.begin(); code == SQLITE_OK && count != counts.end(); ++count) {
    sqlite3_reset(statement);
    XCacheBinder binder(statement);
    binder.Text(1, file);
    BindKnown(binder, 2, path);
    BindKnown(binder, 3, id);
    binder.Text(4, CacheUTF8(count->second.ustrTable));
    binder.Text(5, CacheUTF8(count->second.ustrField));
    binder.Integer(6, count->second.intLogged);
    binder.Integer(7, count->second.intDropped);
    code = RunToEnd(statement, binder);
  }
  sqlite3_finalize(statement);
  return code;
}

void clsPluginVars::ReadKeptRefusals(const fmx::ExprEnv& environment, const UniString& fileName) {
  const UniString file = fileName.Trim();
  if (!m_udtCacheDB || m_udtFiles.Of(file).bolKeptRefusalsRead) return;
  UniString path, id;
  CurrentQueue(*this, environment, file, &path, &id);
  stcFileMemory& memory = m_udtFiles.Of(file);
  sqlite3_stmt* statement = nullptr;
  int code = Prepare(m_udtCacheDB, CacheRefusedReadSQL(), &statement);
  XCacheBinder binder(statement);
  if (code == SQLITE_OK) BindQueue(binder, file, path, id);
  code = binder.Code() == SQLITE_OK ? code : binder.Code();
  stcFileMemory kept;
  unsigned long now = 0;
  while (code == SQLITE_OK || code == SQLITE_ROW) {
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW) break;
    if (kept.mapOwnChanges.empty()) now = Now().GetAsSeconds();
    const UniString field = CacheColumnText(statement, 1);
    const std::pair<std::string, std::string> key(UpperKey(CacheColumnText(statement, 0)), UpperKey(field));
    stcFileMemory::stcOwnChange refusal;
    refusal.ustrField = field;
    refusal.ustrRefusal = CacheColumnText(statement, 2);
    refusal.bolNameRefused = true;
    refusal.ulngFailedAt = now;
    kept.mapOwnChanges[key] = refusal;
    // What this run learnt first stays; a change asked for again (queued)
    // keeps the refusal until it is made.
    stcFileMemory::stcOwnChange& known = memory.mapOwnChanges[key];
    if (known.ustrRefusal.IsNotEmpty()) continue;
    const std::uint64_t queued = known.intQueued;
    known = refusal;
    known.intQueued = queued;
  }
  sqlite3_finalize(statement);
  if (code != SQLITE_DONE) {
    DebugOutput(dlError, UniString("Could not read the refused custom log fields kept in the audit cache: ") +
                             SqliteResultText(m_udtCacheDB, code));
    return;
  }
  memory.bolKeptRefusalsRead = true;
  memory.strKeptRefusals = Signature(kept);
}

void clsPluginVars::KeepRefusals(const UniString& fileName, const UniString& filePath, const UniString& fileID) {
  const UniString file = fileName.Trim();
  if (!m_udtCacheDB) return;
  stcFileMemory& memory = m_udtFiles.Of(file);
  const std::string signature = Signature(memory);
  if (memory.bolKeptRefusalsRead && signature == memory.strKeptRefusals) return;
  // What another run keeps of the file is replaced only once it was read.
  if (!memory.bolKeptRefusalsRead && signature.empty()) return;
  XCacheTrace trace(nullptr);
  XCacheTransaction transaction(m_udtCacheDB, trace);
  int code = transaction.Begin();
  sqlite3_stmt* statement = nullptr;
  if (code == SQLITE_OK) code = Prepare(m_udtCacheDB, CacheRefusedDropSQL(), &statement);
  if (code == SQLITE_OK) {
    XCacheBinder binder(statement);
    BindQueue(binder, file, filePath, fileID);
    code = RunToEnd(statement, binder);
  }
  sqlite3_finalize(statement);
  statement = nullptr;
  if (code == SQLITE_OK) code = Prepare(m_udtCacheDB, CacheRefusedWriteSQL(), &statement);
  for (auto change = memory.mapOwnChanges.begin(); code == SQLITE_OK && change != memory.mapOwnChanges.end();
       ++change) {
    if (!change->second.bolNameRefused) continue;
    const bool access = change->first.first == UpperKey(UniString(kAccessLogTable));
    sqlite3_reset(statement);
    XCacheBinder binder(statement);
    binder.Text(1, CacheUTF8(file));
    BindKnown(binder, 2, CacheUTF8(filePath));
    BindKnown(binder, 3, CacheUTF8(fileID));
    binder.Text(4, std::string(access ? kAccessLogTable : kAuditLogTable));
    binder.Text(5, CacheUTF8(change->second.ustrField));
    binder.Text(6, CacheUTF8(change->second.ustrRefusal));
    code = RunToEnd(statement, binder);
  }
  sqlite3_finalize(statement);
  if (code == SQLITE_OK) code = transaction.Commit();
  if (code != SQLITE_OK) {
    DebugOutput(dlError, UniString("Could not keep the refused custom log fields in the audit cache: ") +
                             SqliteResultText(m_udtCacheDB, code));
    return;
  }
  memory.bolKeptRefusalsRead = true;
  memory.strKeptRefusals = signature;
}

void clsPluginVars::KeepRefusals(const fmx::ExprEnv& environment, const UniString& fileName, bool settle) {
  const UniString file = fileName.Trim();
  if (!m_udtCacheDB) return;
  ReadKeptRefusals(environment, file);
  UniString path, id;
  CurrentQueue(*this, environment, file, &path, &id);
  stcFileMemory& memory = m_udtFiles.Of(file);
  if (settle) {
    // A refusal no choice names is of no more use once no cached entry of
    // the file names the field either (those that did have moved without
    // it). Looking at the choices may ask the host: the refusals are taken
    // first.
    std::vector<std::pair<std::pair<std::string, std::string>, UniString>> refused;
    for (const auto& [key, change] : memory.mapOwnChanges)
      if (change.bolNameRefused) refused.emplace_back(key, change.ustrField);
    UniStringList named[2];
    bool read[2] = {false, false};
    // A refusal counts for both log tables: the cached entries of either
    // keep it.
    for (const auto& [key, field] : refused) {
      if (AnyChoiceNamesCustomField(environment, file, field)) continue;
      bool keep = false;
      for (const bool access : {false, true}) {
        if (!read[access]) read[access] = CachedCustomFieldNames(file, access, &named[access]).IsEmpty();
        keep = keep || !read[access] || named[access].IndexOfName(field, kEquals, false) >= 0;
      }
      if (!keep) memory.mapOwnChanges.erase(key);
    }
  }
  KeepRefusals(file, path, id);
}

UniString clsPluginVars::TellLoggedWithout(const fmx::ExprEnv& environment, const UniString& fileName,
                                           std::vector<std::int64_t>* told) {
  told->clear();
  const UniString file = fileName.Trim();
  if (!m_udtCacheDB) return UniString();
  UniString path, id;
  CurrentQueue(*this, environment, file, &path, &id);
  sqlite3_stmt* statement = nullptr;
  int code = Prepare(m_udtCacheDB, CacheWithoutReadSQL(), &statement);
  XCacheBinder binder(statement);
  if (code == SQLITE_OK) BindQueue(binder, file, path, id);
  code = binder.Code() == SQLITE_OK ? code : binder.Code();
  // The counts by table and field, in the order first written.
  std::vector<std::pair<std::string, std::string>> order;
  tWithoutCounts counts;
  while (code == SQLITE_OK || code == SQLITE_ROW) {
    code = sqlite3_step(statement);
    if (code != SQLITE_ROW) break;
    const std::int64_t row = sqlite3_column_int64(statement, 0);
    // Told by an answer already; it goes at the next call.
    if (m_udtToldNotices.HasLoggedWithout(row)) continue;
    told->push_back(row);
    const UniString table = CacheColumnText(statement, 1);
    const UniString field = CacheColumnText(statement, 2);
    const auto key = std::make_pair(UpperKey(table), UpperKey(field));
    if (!counts.count(key)) order.push_back(key);
    stcWithoutCount& count = counts[key];
    if (count.ustrTable.IsEmpty()) {
      count.ustrTable = table;
      count.ustrField = field;
    }
    count.intLogged += long(sqlite3_column_int64(statement, 3));
    count.intDropped += long(sqlite3_column_int64(statement, 4));
  }
  sqlite3_finalize(statement);
  if (code != SQLITE_DONE) {
    DebugOutput(dlError, UniString("Could not read the entries logged without a refused custom log field: ") +
                             SqliteResultText(m_udtCacheDB, code));
    told->clear();
    return UniString();
  }
  UniString lines;
  for (const auto& key : order) {
    const stcWithoutCount& count = counts[key];
    const long moved = count.intLogged + count.intDropped;
    if (moved <= 0) continue;
    const UniString field = UniString("the custom log field \"") + count.ustrField +
                            UniString("\", which the host refused and which is no longer chosen");
    if (lines.IsNotEmpty()) lines += UniString("\r");
    if (count.intDropped == 0) {
      lines += UniString(moved) + UniString(moved == 1 ? " entry of \"" : " entries of \"") + count.ustrTable +
               UniString(moved == 1 ? "\" was logged without " : "\" were logged without ") + field +
               UniString(".");
      continue;
    }
    // Entries that repeat the value logged before them are dropped, as
    // always: said, so that every entry that waited is counted.
    lines += UniString(moved) + UniString(moved == 1 ? " entry of \"" : " entries of \"") + count.ustrTable +
             UniString("\" moved without ") + field + UniString(": ") + UniString(count.intLogged) +
             UniString(" logged, ") + UniString(count.intDropped) +
             UniString(count.intDropped == 1 ? " dropped as a repeat of the value logged before it."
                                             : " dropped as repeats of the values logged before them.");
  }
  return lines;
}
