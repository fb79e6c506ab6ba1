// The notices the cache keeps for the user in "ZQV Cache Notices"
// (CacheSchema.h): what a damaged or emptied cache made anew recovered and
// where the old file was kept. Each is written into the new cache in the
// commit that makes it, before that file is put in place, so that no crash
// leaves the recovered entries without their notice, or the notice without
// them. The next StartupFile, ShutdownFile or Init of any file, in this run
// or a later one, tells each notice; the plug-in's next call after it, or its
// shutdown, removes it (RemoveToldNotices), so that a run stopped before the
// host has shown the answer tells it again.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audit/structure/ToldNotices.h"
#include "core/UniString.h"

class clsPluginVars;

// Keeps a notice on the connection (a new cache, inside the transaction that
// makes it). Answers a SQLite code.
int KeepCacheNotice(sqlite3* db, const UniString& notice);

// Copies the notices that the damaged cache `from` still keeps, as far as
// they can be read, into the new cache `to` (inside its transaction), in
// their order, and with them the rest of what the user is still to be told
// ("ZQV Refused Fields", "ZQV Logged Without"): nothing not told yet is lost
// with the file. Answers a SQLite code of the writing; what cannot be read
// is passed over.
int CarryCacheNotices(sqlite3* from, sqlite3* to);

// The notices of the open cache not told yet, read when the object is made
// (none while the cache is closed: the next answer after it opens tells
// them).
class XKeptCacheNotices {
 public:
  explicit XKeptCacheNotices(clsPluginVars& vars);
  // Every notice, one a line, in the order kept; empty when none.
  const UniString& Text() const { return m_ustrText; }
  // The answer that tells them is made: they are noted as told
  // (clsPluginVars::m_udtToldNotices), and removed at the next call.
  void Told();

 private:
  clsPluginVars& m_udtVars;
  std::vector<stcToldNotices::stcNotice> m_vecRead;
  UniString m_ustrText;
};

// Removes from the cache what the answers told (the notices, and the counts
// of entries logged without a refused custom log field), in one commit.
// What cannot be removed now (the disk refuses, another connection holds the
// cache, or a transaction of the plug-in is open: a call made inside another)
// stays noted as told, and the next call tries again.
void RemoveToldNotices(clsPluginVars& vars);
