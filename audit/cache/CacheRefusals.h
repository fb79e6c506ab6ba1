// What the mover writes of the entries it moved without a custom log field
// that the host refused and that their table's choice no longer names: one
// count per base table and field, written by the same commit that removes the
// entries, so that no stop leaves the entries gone and the count untold
// ("ZQV Logged Without", CacheSchema.h; told by clsPluginVars::
// TellLoggedWithout, CacheRefusals.cpp).
#pragma once

#include <sqlite3.h>

#include <map>
#include <string>
#include <utility>

#include "core/UniString.h"

// The entries of one batch moved without a field, by (upper-case base table,
// upper-case field): the names as told, those logged without the value and
// those dropped as repeats of the value logged before them.
struct stcWithoutCount {
  UniString ustrTable, ustrField;
  long intLogged = 0;
  long intDropped = 0;
};
using tWithoutCounts = std::map<std::pair<std::string, std::string>, stcWithoutCount>;

// Counts one entry moved without the field: logged, or dropped as a repeat.
void CountWithout(tWithoutCounts* counts, const UniString& table, const UniString& field, bool logged);

// Writes the counts for the queue (its file's name, path and ID, UTF-8; an
// empty path or ID is written as not known) inside the caller's transaction.
// Answers SQLite's code.
int WriteLoggedWithout(sqlite3* db, const std::string& file, const std::string& path, const std::string& id,
                       const tWithoutCounts& counts);
