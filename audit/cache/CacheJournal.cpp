// The cache's journal: a write-ahead log on a local disk, the rollback
// journal elsewhere, and the checkpoints of the log at idle time.
//
// With the write-ahead log and synchronous=FULL a commit writes its pages to
// the log and syncs it once: the capture is on the disk when it answers, with
// one sync where the rollback journal with EXTRA needs four or five. SQLite's
// own checkpoints would copy the log into the database during whichever
// commit passes their size, two more syncs inside a user's edit; they are off.
// The mover checkpoints instead, at idle time and between the batches of a
// drain, just before it writes (the next write then starts the log anew, and
// that first write, which syncs the log's header too, is the mover's, not a
// capture's). A commit checkpoints by itself only when the log has grown past
// a bound, so that it cannot grow without limit while no idle message comes.
#include <sqlite3.h>

#include <cctype>
#include <string>

#include "audit/cache/CacheDamage.h"
#include "audit/cache/CachePlatform.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"

// SQLite's own automatic checkpoint size, and ten times that: about 4 MB and
// 40 MB of log with the default page size.
const int kCacheIdleCheckpointFrames = 1000;
const int kCacheBoundCheckpointFrames = 10000;

namespace {

bool (*g_fncRemoteCheck)(const std::string&) = nullptr;
int g_intBoundFrames = kCacheBoundCheckpointFrames;

int Exec(sqlite3* db, const char* sql, XCacheTrace& trace) {
  trace.Statement("Executing SQL (first 100 chars): ", sql);
  const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  trace.Result(db, "exec", code);
  return code;
}

// The journal mode a PRAGMA answers, in lower case.
int JournalModeAnswer(sqlite3* db, const char* sql, std::string* mode, XCacheTrace& trace) {
  trace.Statement("Executing SQL (first 100 chars): ", sql);
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (code == SQLITE_OK) {
    code = sqlite3_step(statement);
    if (code == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      for (const unsigned char* c = text; c && *c; ++c) *mode += char(std::tolower(*c));
      code = SQLITE_OK;
    }
  }
  sqlite3_finalize(statement);
  trace.Result(db, "exec", code);
  return code;
}

void Checkpoint(clsPluginVars& vars, sqlite3* db) {
  int frames = 0, copied = 0;
  const int code = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
  if (code == SQLITE_OK) {
    // Frames a reader of another process still needs stay for the next time.
    if (copied >= frames) vars.m_bolCacheWalCheckpointed = true;
    return;
  }
  // A checkpoint that cannot run now is tried again at the next idle call.
  DebugOutput(dlWarning, UniString("Audit cache: The checkpoint of the write-ahead log failed: ") +
                             SqliteResultText(db, code));
}

// Called by SQLite after every commit into the log, with the log's size.
int AfterCommit(void* context, sqlite3* db, const char*, int frames) {
  clsPluginVars& vars = *static_cast<clsPluginVars*>(context);
  vars.m_intCacheWalFrames = frames;
  vars.m_bolCacheWalCheckpointed = false;
  if (frames >= g_intBoundFrames) Checkpoint(vars, db);
  return SQLITE_OK;
}

}  // namespace

void SetCacheRemoteCheck(bool (*check)(const std::string& folder)) { g_fncRemoteCheck = check; }

void SetCacheCheckpointBound(int frames) { g_intBoundFrames = frames > 0 ? frames : kCacheBoundCheckpointFrames; }

int SetupCacheJournal(clsPluginVars& vars, const std::string& folder, XCacheTrace& trace) {
  sqlite3* db = vars.m_udtCacheDB;
  vars.m_bolCacheWal = false;
  vars.m_intCacheWalFrames = 0;
  vars.m_bolCacheWalCheckpointed = true;

  UniString fallBack;
  if (g_fncRemoteCheck ? g_fncRemoteCheck(folder) : CacheFolderIsRemote(folder)) {
    fallBack = UniString("its folder lies on a network volume");
  } else {
    std::string mode;
    const int code = JournalModeAnswer(db, "PRAGMA journal_mode=WAL;", &mode, trace);
    if (IsCacheDamageAnswer(db, code)) return code;
    if (code != SQLITE_OK)
      fallBack = UniString("the write-ahead log could not be set up: ") + SqliteResultText(db, code);
    else if (mode != "wal")
      fallBack = UniString("SQLite answered the journal mode \"") + UniString(mode.c_str()) + UniString("\"");
  }

  if (fallBack.IsEmpty()) {
    const int code = Exec(db, "PRAGMA synchronous=FULL;", trace);
    if (code != SQLITE_OK) return code;
    vars.m_bolCacheWal = true;
    sqlite3_wal_hook(db, AfterCommit, &vars);
    return SQLITE_OK;
  }
  DebugOutput(dlWarning, UniString("Audit cache: The cache keeps the rollback journal (") + fallBack +
                             UniString(")."));
  // A change is on the disk once its capture answered: the rollback journal,
  // a full sync at every commit, and the folder synced once the journal is
  // gone (else a power cut right after a commit could bring the journal back
  // and roll the confirmed change back).
  return Exec(db, "PRAGMA journal_mode=DELETE;\rPRAGMA synchronous=EXTRA;", trace);
}

void CheckpointCache(clsPluginVars& vars) {
  sqlite3* db = vars.m_udtCacheDB;
  if (!db || !vars.m_bolCacheWal || vars.m_bolCacheWalCheckpointed || !sqlite3_get_autocommit(db)) return;
  Checkpoint(vars, db);
}
