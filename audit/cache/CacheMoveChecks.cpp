// The mover's checks of an entry.
#include "audit/cache/CacheMoveChecks.h"

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CaptureLine.h"
#include "audit/cache/CacheTimeStamp.h"
#include "audit/structure/FileModel.h"
#include "audit/structure/ModelTree.h"
#include "audit/structure/OwnNames.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/HostSQL.h"
#include "hostdata/Quoting.h"

namespace {

UniString Decimal(std::int64_t value) { return UniString(std::to_string(value).c_str()); }

}  // namespace

std::string CaptureLookSQL(enumCaptureLook look) {
  // Each look reads the index of the captures by the capture before and
  // record, the rows of one capture's successors or of one record's
  // captures: "+" keeps the planner from the file's index, which would read
  // every row of the queue.
  const std::string queue = std::string(" AND +") + kCacheQueueRows;
  const std::string table = CacheQuoted(CacheTableDef(ctAuditLog).name);
  switch (look) {
    case enumCaptureLook::namedAsBefore:
      return "SELECT 1 FROM " + table + " WHERE \"Capture Before\"=?4 AND \"Capture Rows\" IS NOT NULL" + queue +
             " LIMIT 1";
    case enumCaptureLook::sameBefore:
      return "SELECT DISTINCT \"Capture ID\" FROM " + table +
             " WHERE \"Capture Before\"=?4 AND \"Capture Rows\" IS NOT NULL AND \"Capture ID\"<>?5 AND "
             "\"Record ID\"=?6" +
             queue;
    case enumCaptureLook::sameEmptyState:
      return "SELECT DISTINCT \"Capture ID\" FROM " + table +
             " WHERE \"Record ID\"=?4 AND \"Table ID\"=?5 AND \"Capture Rows\" IS NOT NULL AND \"Capture "
             "Before\" IS NULL AND \"Capture ID\"<>?6 AND (\"Capture Found\"='' OR (\"Capture Found\" IS NULL AND "
             "upper(\"Action\")='INIT'))" +
             queue;
  }
  return std::string();
}

UniString CurrentFilePath(const fmx::ExprEnv& environment) {
  UniString path;
  if (DoEvaluate(environment, FilePathCalculation(), &path, true).IsNotEmpty()) return UniString();
  return path;
}

UniString CurrentOccurrenceName(clsMultiVar& tree, const UniString& fileName, long tableID,
                                const UniString& cachedName) {
  clsMultiVar* fileBranch = nullptr;
  UniStringList* tableIDs = nullptr;
  if (FindArray(tree, fileName, &fileBranch) != tlFound ||
      FindList(*fileBranch, UniString("TableIDs"), &tableIDs) != tlFound)
    return cachedName;
  // A name may hold "=": the model's helper cuts the line at its last one.
  const int at = ModelIndexOfValue(*tableIDs, UniString(tableID));
  return at >= 0 ? ModelLineName(tableIDs->At(static_cast<unsigned int>(at))) : cachedName;
}

bool ReadRecordStamp(const UniString& text, unsigned long* seconds) {
  const std::string bytes = CacheUTF8(text.Trim());
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // The ISO form becomes the form the cache's time-stamp reader takes.
  if (std::sscanf(bytes.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &year, &month, &day, &hour, &minute, &second,
                  &tail) >= 6 &&
      (tail == 0 || tail == '.')) {
    char usual[64];
    std::snprintf(usual, sizeof usual, "%u/%u/%u %u:%02u:%02u", month, day, year, hour, minute, second);
    return CacheTimeStampToSeconds(AnsiString(usual), seconds);
  }
  const std::size_t dot = bytes.find('.');
  return CacheTimeStampToSeconds(AnsiString(bytes.substr(0, dot).c_str()), seconds);
}

namespace {

// The separators of the trigger's read: control characters, which no trigger
// text the plug-in writes holds (its lines break at carriage returns).
const unsigned short kValueSeparator = 0x1F;
const unsigned short kRowSeparator = 0x1E;

// One statement on the cache, prepared for one look-up and finalised after.
class XCacheLookUp {
 public:
  XCacheLookUp(sqlite3* db, const char* sql) {
    if (!db || sqlite3_prepare_v2(db, sql, -1, &m_udtStatement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(m_udtStatement);
      m_udtStatement = nullptr;
    }
  }
  ~XCacheLookUp() { sqlite3_finalize(m_udtStatement); }
  XCacheLookUp(const XCacheLookUp&) = delete;
  XCacheLookUp& operator=(const XCacheLookUp&) = delete;

  bool Bind(int position, const UniString& text) {
    const std::string bytes = CacheUTF8(text);
    return m_udtStatement &&
           sqlite3_bind_text(m_udtStatement, position, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool Bind(int position, const std::string& bytes) {
    return m_udtStatement &&
           sqlite3_bind_text(m_udtStatement, position, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool Bind(int position, std::int64_t number) {
    return m_udtStatement && sqlite3_bind_int64(m_udtStatement, position, number) == SQLITE_OK;
  }
  // SQLITE_ROW, SQLITE_DONE or the failure's code.
  int Step() { return m_udtStatement ? sqlite3_step(m_udtStatement) : SQLITE_ERROR; }
  UniString Text(int column) const { return CacheColumnText(m_udtStatement, column); }

 private:
  sqlite3_stmt* m_udtStatement = nullptr;
};

bool BindQueue(XCacheLookUp& look, const stcCaptureJudged& capture) {
  return look.Bind(1, capture.fileName) && look.Bind(2, capture.filePath) && look.Bind(3, capture.fileID);
}

// The distinct capture IDs a look-up answers; *failed is set when the cache
// cannot say.
std::vector<UniString> CaptureIDs(XCacheLookUp& look, bool* failed) {
  std::vector<UniString> ids;
  int code = SQLITE_ROW;
  while ((code = look.Step()) == SQLITE_ROW) ids.push_back(look.Text(0));
  if (code != SQLITE_DONE) *failed = true;
  return ids;
}

// Whether a capture of the queue names `id` as the one before it (the index
// of the captures finds it by the "Capture Before" of its first row); false
// with *failed set when the cache cannot say.
bool NamedAsBefore(sqlite3* cache, const stcCaptureJudged& queue, const UniString& id, bool* failed) {
  static const std::string sql = CaptureLookSQL(enumCaptureLook::namedAsBefore);
  XCacheLookUp look(cache, sql.c_str());
  if (!BindQueue(look, queue) || !look.Bind(4, id)) {
    *failed = true;
    return false;
  }
  const int code = look.Step();
  if (code != SQLITE_ROW && code != SQLITE_DONE) *failed = true;
  return code == SQLITE_ROW;
}

// The other captures of the capture's record in its queue made from the same
// state of it (the same "before" ID).
std::vector<UniString> SameBefore(sqlite3* cache, const stcCaptureJudged& capture, bool* failed) {
  static const std::string sql = CaptureLookSQL(enumCaptureLook::sameBefore);
  XCacheLookUp look(cache, sql.c_str());
  if (!BindQueue(look, capture) || !look.Bind(4, capture.before) || !look.Bind(5, capture.id) ||
      !look.Bind(6, capture.recordID)) {
    *failed = true;
    return {};
  }
  return CaptureIDs(look, failed);
}

// Whether the capture was made from an empty trigger: a new record's first
// capture (or one of a record never audited, which Init would have given a
// capture line).
bool FoundEmpty(const stcCaptureJudged& capture) {
  return capture.before.IsEmpty() && capture.hasFound && capture.found.IsEmpty();
}

// The other captures of the capture's record, through the same occurrence, in
// its queue that were made from an empty trigger as well: those that found it
// empty, and Init's (the index of the captures finds them by an empty
// "Capture Before", the record and the occurrence).
std::vector<UniString> SameEmptyState(sqlite3* cache, const stcCaptureJudged& capture, bool* failed) {
  static const std::string sql = CaptureLookSQL(enumCaptureLook::sameEmptyState);
  XCacheLookUp look(cache, sql.c_str());
  if (!BindQueue(look, capture) || !look.Bind(4, capture.recordID) || !look.Bind(5, std::int64_t(capture.tableID)) ||
      !look.Bind(6, capture.id)) {
    *failed = true;
    return {};
  }
  return CaptureIDs(look, failed);
}

// Whether another capture of the record reached it: the record holds it, or a
// capture of the queue names it as the one before it.
bool Reached(sqlite3* cache, const stcCaptureJudged& queue, const stcCaptureLine& held, const UniString& other,
             bool* failed) {
  return (held.found && (held.own == other || held.before == other)) || NamedAsBefore(cache, queue, other, failed);
}

// The record's trigger text as the host holds it; false when the record is
// gone or cannot be read (*error says why when it could not).
bool ReadTrigger(const fmx::ExprEnv& environment, const UniString& occurrence, std::int64_t recordID,
                 UniString* trigger, UniString* error) {
  UniString answer;
  *error = DoSQL(environment,
                 UniString("SELECT rowid, ") + SQLName(UniString(kTriggerField)) + UniString(" FROM ") +
                     SQLName(occurrence) + UniString(" WHERE rowid=") + Decimal(recordID),
                 &answer, kValueSeparator, kRowSeparator, /*immediate=*/true, /*forceQueue=*/false);
  if (error->IsNotEmpty()) return false;
  const int split = answer.Pos(kValueSeparator);
  if (split == 0) return false;  // no row: the record is gone
  UniString text = answer.SubString(split + 1, -1);
  const int rowEnd = text.Pos(kRowSeparator);
  if (rowEnd > 0) text = text.Left(rowEnd - 1);
  *trigger = text;
  return true;
}

UniString Quoted(const UniString& text) { return UniString("\"") + text + UniString("\""); }

}  // namespace

enumCaptureVerdict JudgeCapture(const fmx::ExprEnv& environment, sqlite3* cache, const UniString& occurrence,
                                const stcCaptureJudged& capture, stcKeptCheck* last, UniString* why) {
  const std::string key = CacheUTF8(capture.id);
  if (last->strCapture == key) {
    *why = last->ustrWhy;
    return enumCaptureVerdict(last->intVerdict);
  }
  why->Clear();
  enumCaptureVerdict verdict = cvUndecided;
  UniString trigger, error;
  if (!ReadTrigger(environment, occurrence, capture.recordID, &trigger, &error)) {
    if (error.IsNotEmpty())
      DebugOutput(dlInfo, UniString("ProcessCache: the trigger of record ") + Decimal(capture.recordID) +
                              UniString(" in ") + occurrence + UniString(" could not be read; its capture ") +
                              capture.id + UniString(" moves as captured: ") + error);
  } else {
    const stcCaptureLine held = ReadCaptureLine(trigger);
    bool failed = false;
    if (held.found && (held.own == capture.id || held.before == capture.id)) {
      verdict = cvWritten;
    } else if (NamedAsBefore(cache, capture, capture.id, &failed)) {
      verdict = cvWritten;
    } else if (failed) {
      verdict = cvUndecided;
    } else if (capture.before.IsNotEmpty() && held.found && held.own == capture.before) {
      verdict = cvNeverWritten;
      *why = UniString("the record still holds the capture before it, ") + capture.before + UniString(".");
    } else if (capture.before.IsEmpty() && capture.hasFound && !held.found &&
               SameTriggerText(trigger, capture.found)) {
      verdict = cvNeverWritten;
      *why = UniString("the record's trigger still holds the text the capture found there.");
    } else if (capture.before.IsNotEmpty() || (FoundEmpty(capture) && held.found)) {
      // Of two captures made from one state of the record, at most one
      // reached it.
      if (held.found && capture.before.IsNotEmpty() && held.before == capture.before) {
        verdict = cvReplaced;
        *why = UniString("the capture ") + held.own + UniString(", made from the same state of the record, replaced it.");
      } else {
        const bool empty = capture.before.IsEmpty();
        for (const UniString& other :
             empty ? SameEmptyState(cache, capture, &failed) : SameBefore(cache, capture, &failed)) {
          bool lookFailed = false;
          const bool reached = Reached(cache, capture, held, other, &lookFailed);
          failed = failed || lookFailed;
          if (!reached) continue;
          verdict = cvReplaced;
          *why = empty ? UniString("the capture ") + other +
                             UniString(", made like it from the record's empty trigger, reached the record: this "
                                       "one was made for a new record of the same ID whose creation was never saved.")
                       : UniString("the capture ") + other +
                             UniString(", made from the same state of the record, replaced it.");
          break;
        }
        if (failed && verdict != cvReplaced) verdict = cvUndecided;
      }
    }
  }
  if (verdict == cvNeverWritten || verdict == cvReplaced)
    *why = UniString("its capture ") + capture.id + UniString(" never reached the record in ") + Quoted(occurrence) +
           UniString(": ") + *why;
  last->strCapture = key;
  last->intVerdict = verdict;
  last->ustrWhy = *why;
  return verdict;
}

enumCaptureVerdict JudgeCachedChange(clsPluginVars& vars, const fmx::ExprEnv& environment, const UniString& fileName,
                                     const std::string& filePath, const std::string& fileID,
                                     const stcCacheEntry& item, stcKeptCheck* last, UniString* occurrence,
                                     UniString* why) {
  if (item.captureID.IsEmpty() || item.action.UpperCase() == UniString("INIT")) return cvUndecided;
  *occurrence = CurrentOccurrenceName(vars.m_udtVars, fileName, item.tableID, item.tableName);
  stcCaptureJudged capture;
  capture.id = item.captureID;
  capture.before = item.captureBefore;
  capture.found = item.captureFound;
  capture.hasFound = item.hasCaptureFound;
  capture.recordID = item.recordID;
  capture.tableID = item.tableID;
  capture.fileName = fileName;
  capture.filePath = filePath;
  capture.fileID = fileID;
  return JudgeCapture(environment, vars.m_udtCacheDB, *occurrence, capture, last, why);
}
