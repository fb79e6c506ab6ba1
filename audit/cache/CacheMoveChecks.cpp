// The mover's checks of an entry.
#include "audit/cache/CacheMoveChecks.h"

#include <cstdio>
#include <string>

#include "audit/cache/CacheSqlite.h"
#include "audit/cache/CacheTimeStamp.h"
#include "audit/structure/FileModel.h"
#include "audit/structure/ModelTree.h"
#include "core/DebugLog.h"
#include "hostdata/Calculations.h"
#include "hostdata/HostSQL.h"
#include "hostdata/Quoting.h"

namespace {

UniString Decimal(std::int64_t value) { return UniString(std::to_string(value).c_str()); }

}  // namespace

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

bool ChangeWasKept(const fmx::ExprEnv& environment, const UniString& occurrence, std::int64_t entryID,
                   std::int64_t recordID, unsigned long captureStamp, stcKeptCheck* last) {
  const std::string key = CacheUTF8(occurrence) + "\r" + std::to_string(recordID) + "\r" +
                          std::to_string(captureStamp);
  if (last->strKey == key) return last->bolKept;

  UniString answer;
  const UniString error =
      DoSQL(environment,
            UniString("SELECT \"ZQV Audit Timestamp\" FROM ") + SQLName(occurrence) + UniString(" WHERE rowid=") +
                Decimal(recordID),
            &answer, kSQLColumnComma, kSQLRowReturn, /*immediate=*/true, /*forceQueue=*/false);
  bool kept = true;
  unsigned long recordStamp = 0;
  if (error.IsNotEmpty()) {
    DebugOutput(dlInfo, UniString("ProcessCache: the record of the cached change ") + Decimal(entryID) +
                            UniString(" could not be read; it moves as captured: ") + error);
  } else if (answer.Trim().IsNotEmpty() && ReadRecordStamp(answer, &recordStamp)) {
    kept = recordStamp >= captureStamp;
  }
  last->strKey = key;
  last->bolKept = kept;
  return kept;
}
