// Capturing a record into the audit cache: AddToAuditCache of one record with
// 1, 10 and 50 changed fields, against a bare prepared SQLite INSERT of the
// same rows in one transaction on the same file, with the journal mode and
// sync level read back from the plug-in's own connection (the write-ahead
// log with synchronous=FULL, or the rollback journal with EXTRA where the
// cache falls back to it). The two sides run in turns, one capture each, in
// the same iterations, so that both see the same disk and load: the time is
// ours (wall time), "anchor_us" the bare insert's, "ratio" ours over it, and
// "syncs" and "anchor_syncs" the syncs each side asked of the system per
// capture, "sync_us" and "anchor_sync_us" the time those syncs took (on a
// disk nearly all of a capture, and as much as the disk takes at the
// moment). Both run once on an empty cache and once beside a backlog of
// 1,000,000 rows of another file, and the 10-field case once more on a cache
// that keeps the rollback journal, as it does on a network volume.
//
// BM_SyncsPerCapture makes 100 and 1,000 captures and then the checkpoint that
// the idle step would run: the syncs per capture with the checkpoint included.
//
// The files live in a private folder under $TMPDIR (or /tmp), which is
// removed at the end; point TMPDIR at the disk, or at /dev/shm, to measure
// either.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "audit/cache/CacheSchema.h"
#include "audit/cache/CacheSqlite.h"
#include "audit/structure/PluginVars.h"
#include "bench/SyncCount.h"

namespace fs = std::filesystem;

namespace {

const char kInsertSQL[] =
    "INSERT INTO \"ZQV Audit Log\" (\"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", "
    "\"Privilege Set\", \"Action\", \"Field Name\", \"Field ID\", \"Field Type\", \"Field Value\", \"Record ID\", "
    "\"File Name\", \"Table Name\", \"Table ID\", \"Layout Name\", \"Layout ID\", \"Machine Address\", "
    "\"Custom Fields\") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const long kBacklogRows = 1000000;

std::string& Root() {
  static std::string root;
  return root;
}

// One preferences folder per cache: "empty", "backlog", or "rollback" (an
// empty cache that keeps the rollback journal, as on a network volume).
enum enumCache { kEmpty = 0, kBacklog = 1, kRollback = 2 };
struct stcCache {
  std::string config;
  std::unique_ptr<clsPluginVars> vars;
  sqlite3* bare = nullptr;
  sqlite3_stmt* insert = nullptr;
  std::string synchronous;
};

// A pragma's value on a connection, as text.
std::string PragmaOf(sqlite3* db, const char* name) {
  std::string value;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  sqlite3_finalize(statement);
  return value;
}

// The plug-in's state object and, on the same cache file, a second connection
// with the plug-in's settings and the same insert prepared.
stcCache g_udtCaches[3];

stcCache& Cache(enumCache which) {
  stcCache& cache = g_udtCaches[which];
  if (cache.vars) return cache;
  const bool backlog = which == kBacklog;
  cache.config = Root() + (which == kBacklog ? "/backlog" : which == kRollback ? "/rollback" : "/empty");
  fs::create_directories(cache.config);
  setenv("XDG_CONFIG_HOME", cache.config.c_str(), 1);
  cache.vars.reset(new clsPluginVars());
  if (which == kRollback) SetCacheRemoteCheck([](const std::string&) { return true; });
  const bool opened = cache.vars->SetupCacheDB().IsEmpty();
  SetCacheRemoteCheck(nullptr);
  if (!opened) return cache;
  const std::string path = cache.config + "/ZQV/ZQV Audit/cache.db";
  sqlite3_open(path.c_str(), &cache.bare);
  sqlite3_busy_timeout(cache.bare, 1000);
  // The cache's own settings, as its connection reports them; no automatic
  // checkpoints on either side (the idle step checkpoints the cache).
  const std::string mode = PragmaOf(cache.vars->m_udtCacheDB, "journal_mode");
  const std::string sync = PragmaOf(cache.vars->m_udtCacheDB, "synchronous");
  sqlite3_exec(cache.bare, ("PRAGMA journal_mode=" + mode + ";").c_str(), nullptr, nullptr, nullptr);
  sqlite3_wal_autocheckpoint(cache.bare, 0);
  cache.synchronous = "PRAGMA synchronous=" + sync + ";";
  sqlite3_exec(cache.bare, cache.synchronous.c_str(), nullptr, nullptr, nullptr);
  if (backlog) {
    // Another file's rows, as a cache holds them while that file is closed.
    sqlite3_exec(cache.bare, "PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* fill = nullptr;
    sqlite3_prepare_v2(cache.bare, kInsertSQL, -1, &fill, nullptr);
    for (long i = 0; i < kBacklogRows; ++i) {
      for (int p = 1; p <= 18; ++p) sqlite3_bind_text(fill, p, "backlog value", -1, SQLITE_STATIC);
      sqlite3_bind_text(fill, 12, "Other File", -1, SQLITE_STATIC);
      sqlite3_bind_int64(fill, 11, i);
      sqlite3_step(fill);
      sqlite3_reset(fill);
    }
    sqlite3_finalize(fill);
    sqlite3_exec(cache.bare, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_exec(cache.bare, cache.synchronous.c_str(), nullptr, nullptr, nullptr);
    CheckpointCache(*cache.vars);
  }
  sqlite3_prepare_v2(cache.bare, kInsertSQL, -1, &cache.insert, nullptr);
  return cache;
}

struct stcRecord {
  clsMultiVar holder;
  clsSingleVar* record = nullptr;
  UniStringList ids, types;
};

void MakeRecord(int fields, stcRecord* out) {
  clsMultiVar array;
  for (int i = 0; i < fields; ++i) {
    const std::string name = "Field " + std::to_string(i);
    array.AddStringVar(UniString(name.c_str()), UniString("a changed value of some length"), true);
    out->ids.Add(UniString((name + "=" + std::to_string(i + 1)).c_str()));
    out->types.Add(UniString((name + "=Text").c_str()));
  }
  out->holder.AddArrayVar(UniString("Record"), &array, true, false);
  out->record = &*out->holder.begin();
}

// One capture by the plug-in; false when it failed.
bool Capture(stcCache& cache, stcRecord& record, UniStringList& custom) {
  return cache.vars
      ->AddToAuditCache(record.record, "01/02/2024 03:04:05", "01/02/2024 03:04:06", "Ann", "ann", "[Full Access]", 12,
                        "Change", "Sales", "Invoices", 1065089, "Invoice Entry", 7, &custom, &record.ids, &record.types)
      .IsEmpty();
}

// The same rows by a bare insert in one transaction; false when it failed.
bool BareInsert(stcCache& cache, int fields) {
  sqlite3_stmt* insert = cache.insert;
  if (sqlite3_exec(cache.bare, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  for (int i = 0; i < fields; ++i) {
    const std::string name = "Field " + std::to_string(i);
    sqlite3_bind_int64(insert, 1, 1704164645);
    sqlite3_bind_int64(insert, 2, 1704164646);
    sqlite3_bind_text(insert, 3, "Ann", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 4, "ann", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, "[Full Access]", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 6, "Change", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 7, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 8, i + 1);
    sqlite3_bind_text(insert, 9, "Text", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 10, "a changed value of some length", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 11, 12);
    sqlite3_bind_text(insert, 12, "Sales", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 13, "Invoices", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 14, 1065089);
    sqlite3_bind_text(insert, 15, "Invoice Entry", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 16, 7);
    sqlite3_bind_text(insert, 17, "", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 18, "Region=North", -1, SQLITE_STATIC);
    const int code = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (code != SQLITE_DONE) {
      sqlite3_exec(cache.bare, "ROLLBACK;", nullptr, nullptr, nullptr);
      return false;
    }
  }
  return sqlite3_exec(cache.bare, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

using tClock = std::chrono::steady_clock;

double Seconds(tClock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// Ours and the anchor in turns; the reported time is ours.
void BM_Capture(benchmark::State& state, enumCache which) {
  stcCache& cache = Cache(which);
  if (!cache.insert) return state.SkipWithError("the cache could not be set up");
  const int fields = int(state.range(0));
  stcRecord record;
  MakeRecord(fields, &record);
  UniStringList custom;
  custom.Add(UniString("Region=North"));
  double oursTotal = 0, anchor = 0;
  long oursSyncs = 0, anchorSyncs = 0, rounds = 0;
  long long oursSyncNs = 0, anchorSyncNs = 0;
  for (auto _ : state) {
    long syncs = SyncCount();
    long long syncNs = SyncNanoseconds();
    auto start = tClock::now();
    if (!Capture(cache, record, custom)) return state.SkipWithError("AddToAuditCache failed");
    const double ours = Seconds(tClock::now() - start);
    oursTotal += ours;
    oursSyncs += SyncCount() - syncs;
    oursSyncNs += SyncNanoseconds() - syncNs;
    syncs = SyncCount();
    syncNs = SyncNanoseconds();
    start = tClock::now();
    if (!BareInsert(cache, fields)) return state.SkipWithError("the bare insert failed");
    anchor += Seconds(tClock::now() - start);
    anchorSyncs += SyncCount() - syncs;
    anchorSyncNs += SyncNanoseconds() - syncNs;
    state.SetIterationTime(ours);
    // What the idle step does between a user's edits, outside the figures.
    if (++rounds % 100 == 0) CheckpointCache(*cache.vars);
  }
  const double n = double(state.iterations());
  state.counters["anchor_us"] = anchor * 1e6 / n;
  state.counters["syncs"] = double(oursSyncs) / n;
  state.counters["anchor_syncs"] = double(anchorSyncs) / n;
  state.counters["sync_us"] = double(oursSyncNs) / 1e3 / n;
  state.counters["anchor_sync_us"] = double(anchorSyncNs) / 1e3 / n;
  state.counters["ratio"] = anchor > 0 ? oursTotal / anchor : 0;
  state.SetItemsProcessed(state.iterations() * fields);
}

BENCHMARK_CAPTURE(BM_Capture, empty, kEmpty)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Capture, rollback, kRollback)->Arg(10)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Capture, backlog, kBacklog)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond)->UseManualTime();

// 100 or 1,000 captures of 10 fields, then the idle step's checkpoint: the syncs per
// capture with the checkpoint included ("syncs"), and those of the
// checkpoint alone.
void BM_SyncsPerCapture(benchmark::State& state) {
  stcCache& cache = Cache(kEmpty);
  if (!cache.insert) return state.SkipWithError("the cache could not be set up");
  stcRecord record;
  MakeRecord(10, &record);
  UniStringList custom;
  custom.Add(UniString("Region=North"));
  const long captures = long(state.range(0));
  long syncs = 0, checkpoint = 0;
  for (auto _ : state) {
    CheckpointCache(*cache.vars);
    const long before = SyncCount();
    for (long i = 0; i < captures; ++i)
      if (!Capture(cache, record, custom)) return state.SkipWithError("AddToAuditCache failed");
    const long captured = SyncCount();
    CheckpointCache(*cache.vars);
    checkpoint += SyncCount() - captured;
    syncs += SyncCount() - before;
  }
  state.counters["syncs"] = double(syncs) / double(state.iterations() * captures);
  state.counters["checkpoint_syncs"] = double(checkpoint) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * captures);
}
BENCHMARK(BM_SyncsPerCapture)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zqv-bench-cache-XXXXXX";
  if (!mkdtemp(&pattern[0])) return 1;
  Root() = pattern;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The plug-in's state object shuts SQLite down: every other connection
  // ends first.
  for (stcCache& cache : g_udtCaches) {
    sqlite3_finalize(cache.insert);
    sqlite3_close(cache.bare);
    cache.vars.reset();
  }
  std::error_code ignored;
  fs::remove_all(Root(), ignored);
  return 0;
}
