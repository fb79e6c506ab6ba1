// What a queue row of the cache must hold to make a log record: the file it
// was captured in (which names its queue), its action, and its table (a name
// or an ID). Every capture writes all three; a row without one of them was
// damaged or made by hand, and no record can be made of it. The mover sets
// such a row aside at once (it never changes, so trying it again is of no
// use) and counts it as it counts any row set aside; a salvage does not carry
// it, and counts it among the rows it could not read.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "audit/cache/CacheSchema.h"
#include "core/UniString.h"

// What the entry, as the mover read it, lacks of what its record needs, in
// words ("its action", "its table", ...); empty when it holds all of it. Its
// file name is not looked at: the mover reads only the rows of its file's
// queue.
UniString CacheEntryLacks(const stcCacheEntry& entry);

// Whether a row's values (columns[i] holds values[i]; a column not among
// them is taken as empty) lack anything its record needs. Looks only at the
// values' types and sizes: it converts none of them.
bool CacheValuesLack(const std::vector<enumCacheColumn>& columns, const std::vector<sqlite3_value*>& values);
