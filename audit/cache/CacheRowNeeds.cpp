// What a queue row must hold to make a log record (CacheRowNeeds.h).
#include "audit/cache/CacheRowNeeds.h"

#include <cstddef>
#include <functional>

namespace {

// What a record needs, each need met by any one of its columns, with the
// words that name it.
struct stcNeed {
  enumCacheColumn first, second;  // second == first: one column alone
  const char* words;
};

const stcNeed kNeeds[] = {
    {ccFileName, ccFileName, "its file name"},
    {ccAction, ccAction, "its action"},
    {ccTableName, ccTableID, "its table"},
};

// The needs that `holds` finds unmet, in words ("its action and its table").
UniString Lacking(const std::function<bool(enumCacheColumn)>& holds) {
  UniString lacks;
  for (const stcNeed& need : kNeeds) {
    if (holds(need.first) || holds(need.second)) continue;
    if (lacks.IsNotEmpty()) lacks += UniString(" and ");
    lacks += UniString(need.words);
  }
  return lacks;
}

}  // namespace

UniString CacheEntryLacks(const stcCacheEntry& entry) {
  return Lacking([&entry](enumCacheColumn column) {
    switch (column) {
      case ccFileName: return true;  // the mover reads only the rows of its file's queue
      case ccAction: return entry.action.IsNotEmpty();
      case ccTableName: return entry.tableName.IsNotEmpty();
      case ccTableID: return entry.tableID != 0;
      default: return true;
    }
  });
}

bool CacheValuesLack(const std::vector<enumCacheColumn>& columns, const std::vector<sqlite3_value*>& values) {
  const auto holds = [&](enumCacheColumn column) {
    for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
      if (columns[i] != column || !values[i]) continue;
      // An ID holds something when it reads as a number other than 0 (as
      // the mover reads it); a text or a blob when it has bytes, a number
      // always (asking a value's number or size converts neither a text nor
      // a blob).
      if (column == ccTableID) return sqlite3_value_int64(values[i]) != 0;
      switch (sqlite3_value_type(values[i])) {
        case SQLITE_NULL: return false;
        case SQLITE_TEXT:
        case SQLITE_BLOB: return sqlite3_value_bytes(values[i]) > 0;
        default: return true;
      }
    }
    return false;
  };
  return Lacking(holds).IsNotEmpty();
}
