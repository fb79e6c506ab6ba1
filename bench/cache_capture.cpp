// Capturing a record into the audit cache: AddToAuditCache of one record with
// 1, 10 and 50 changed fields, beside a bare prepared SQLite INSERT of the
// same rows in one transaction on the same file (same schema, same disk, same
// journal and sync settings). Both run once on an empty cache and once on a
// cache that holds a backlog of 1,000,000 rows of another file.
//
// Every capture is one durable transaction, so the disk's sync time is part
// of both figures. The files live in a private folder under $TMPDIR (or
// /tmp), which is removed at the end; point TMPDIR at the disk to measure.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "audit/cache/CacheSchema.h"
#include "audit/structure/PluginVars.h"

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

// One preferences folder per cache: "empty" or "backlog".
struct stcCache {
  std::string config;
  std::unique_ptr<clsPluginVars> vars;
  sqlite3* bare = nullptr;
  sqlite3_stmt* insert = nullptr;
};

// The plug-in's state object and, on the same cache file, a second connection
// with the plug-in's settings and the same insert prepared.
stcCache g_udtCaches[2];

stcCache& Cache(bool backlog) {
  stcCache& cache = g_udtCaches[backlog ? 1 : 0];
  if (cache.vars) return cache;
  cache.config = Root() + (backlog ? "/backlog" : "/empty");
  fs::create_directories(cache.config);
  setenv("XDG_CONFIG_HOME", cache.config.c_str(), 1);
  cache.vars.reset(new clsPluginVars());
  if (cache.vars->SetupCacheDB().IsNotEmpty()) return cache;
  const std::string path = cache.config + "/ZQV/ZQV Audit/cache.db";
  sqlite3_open(path.c_str(), &cache.bare);
  sqlite3_busy_timeout(cache.bare, 1000);
  // The cache's own settings (CacheSetup.cpp): rollback journal, EXTRA sync.
  sqlite3_exec(cache.bare, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;", nullptr, nullptr, nullptr);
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
    sqlite3_exec(cache.bare, "COMMIT; PRAGMA synchronous=EXTRA;", nullptr, nullptr, nullptr);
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

void BM_AddToAuditCache(benchmark::State& state, bool backlog) {
  stcCache& cache = Cache(backlog);
  if (!cache.insert) return state.SkipWithError("the cache could not be set up");
  stcRecord record;
  MakeRecord(int(state.range(0)), &record);
  UniStringList custom;
  custom.Add(UniString("Region=North"));
  for (auto _ : state) {
    const UniString error = cache.vars->AddToAuditCache(
        record.record, "01/02/2024 03:04:05", "01/02/2024 03:04:06", "Ann", "ann", "[Full Access]", 12, "Change",
        "Sales", "Invoices", 1065089, "Invoice Entry", 7, &custom, &record.ids, &record.types);
    if (error.IsNotEmpty()) return state.SkipWithError("AddToAuditCache failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareInsert(benchmark::State& state, bool backlog) {
  stcCache& cache = Cache(backlog);
  if (!cache.insert) return state.SkipWithError("the cache could not be set up");
  const int fields = int(state.range(0));
  sqlite3_stmt* insert = cache.insert;
  for (auto _ : state) {
    sqlite3_exec(cache.bare, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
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
      if (sqlite3_step(insert) != SQLITE_DONE) return state.SkipWithError("insert failed");
      sqlite3_reset(insert);
    }
    if (sqlite3_exec(cache.bare, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
      return state.SkipWithError("commit failed");
  }
  state.SetItemsProcessed(state.iterations() * fields);
}

BENCHMARK_CAPTURE(BM_AddToAuditCache, empty, false)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareInsert, empty, false)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AddToAuditCache, backlog, true)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareInsert, backlog, true)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
