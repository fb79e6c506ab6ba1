// The notices the cache keeps for the user in "ZQV Cache Notices"
// (CacheSchema.h): what a damaged or emptied cache made anew recovered and
// where the old file was kept. Each is written into the new cache in the
// commit that makes it, before that file is put in place, so that no crash
// leaves the recovered entries without their notice, or the notice without
// them. The next StartupFile, ShutdownFile or Init of any file, in this run
// or a later one, tells each notice and then removes it; a run stopped
// between the two tells it again.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The notices of the open cache, read when the object is made (none while
// the cache is closed: the next answer after it opens tells them).
class XKeptCacheNotices {
 public:
  explicit XKeptCacheNotices(clsPluginVars& vars);
  // Every notice, one a line, in the order kept; empty when none.
  const UniString& Text() const { return m_ustrText; }
  // Removes the notices read, once they are told. A notice that cannot be
  // removed (the disk refuses) stays, and is told again.
  void Forget();

 private:
  struct stcNotice {
    std::int64_t id;
    std::string text;
  };
  clsPluginVars& m_udtVars;
  std::vector<stcNotice> m_vecRead;
  UniString m_ustrText;
};
