// Draining the audit cache at real sizes, through the emulated host with the
// test build of the plug-in loaded: the cost per moved entry ("per_entry_us",
// wall time) of the first drain calls (as ShutdownFile and Init make them)
// - with 1,000 to 1,000,000 entries of the file waiting in the cache
//   (BM_DrainByQueue), and
// - with 0 to 1,000,000 rows already in the file's audit log, spread over
//   100,000 records (BM_DrainByLog), and once with one field of one record
//   logged 10,000 times (BM_DrainByLog/one_history), and
// - with 100 and 10,000 captures of one field of one record waiting, drained
//   to the end, its history growing as they move (BM_DrainOneRecord).
// Each should stay flat as the queue or the log grows. And the first move
// in a new run of the plug-in of a field with a long history logged in
// earlier runs, against one logged once (BM_FirstMove).
//
// The queue is made from one captured entry, copied inside the plug-in's own
// connection to the cache (ZQVTest_CacheSQL); the log from one logged record,
// copied in the host's file.
//
// The files live in a private folder under $TMPDIR (or /tmp), removed at the
// end; point TMPDIR at the disk, or at /dev/shm, to measure either.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "host/DatabaseFile.h"
#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostCallbacks.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "host/OpenFiles.h"
#include "host/SqlWiring.h"
#include "host/SqliteDb.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

const int kRecords = 1000;
// Drain calls measured per round: each moves entries for about 0.1 s.
const int kDrainCalls = 5;

// The emulated host with "Shop" in front ("Things": Name, kRecords records)
// and the test build loaded, its log tables made and its cache open.
class XDrainHost : public zqvbench::XTestBuildHost {
 public:
  // profile: the host's version (as zqvhost --profile takes it); empty: the
  // emulated host's own.
  XDrainHost(const std::string& name, const std::string& profile) : m_folder(Root() + "/" + name) {
    if (!profile.empty()) m_error = settings.ApplyProfile(profile);
    if (!m_error.empty()) return;
    fs::create_directories(m_folder);
    setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    std::unique_ptr<clsDatabaseFile> file;
    m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (!m_error.empty()) return;
    {
      clsFileBuilder builder(*file);
      // The trigger field: a deletion rolled back finds its record again by it.
      builder.Table("Things").Field("Name", kValueText).Field("ZQV Audit Trigger", kValueText);
      for (int r = 1; r <= kRecords; ++r) builder.Record({{"Name", "thing " + std::to_string(r)}});
      m_error = builder.Error();
    }
    if (m_error.empty()) m_error = files.Adopt(std::move(file));
    if (m_error.empty()) m_error = Start("a");
  }

  const std::string& Error() const { return m_error; }

  clsDatabaseFile& Shop() { return *files.Find("Shop"); }

  // Ends this run of the plug-in and starts another from a fresh copy of the
  // test build, with the same cache.
  std::string Restart() {
    std::string error = driver.Shutdown();
    if (error.empty()) error = Start("run " + std::to_string(++m_runs));
    return error;
  }

 private:
  std::string Start(const std::string& copy) { return XTestBuildHost::Start(m_folder, copy); }

  int m_runs = 0;

  std::string m_folder;
  std::string m_error;
};

std::unique_ptr<XDrainHost> g_udtHost;

XDrainHost& Host(const std::string& profile = std::string()) {
  static int hosts = 0;
  if (!g_udtHost) g_udtHost.reset(new XDrainHost("drain-" + std::to_string(++hosts), profile));
  return *g_udtHost;
}

// Rows of the cache's audit table.
long CachedRows(XDrainHost& host) {
  const std::string answer = host.Call("ZQVTest_CacheSQL", {"SELECT count(*) FROM \"ZQV Audit Log\""});
  return std::atol(answer.c_str());
}

// The newest cached audit row copied until `count` rows of "Shop" wait, each
// with a value of its own (none repeats the log's newest value, so each is
// written): for one of the file's records each, or, when `record` is not 0,
// all for that record.
std::string FillQueue(XDrainHost& host, long count, long record = 0) {
  const std::string seed = record > 0 ? std::to_string(record) : std::string("1");
  const std::string captured = host.Call("ZQVTest_CaptureAudit", {"Things", "Name", "queued 0", seed});
  if (captured != "OK") return "capture: " + captured;
  const char* columns =
      "\"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", \"Action\", "
      "\"Field Name\", \"Field ID\", \"Field Type\", \"File Name\", \"Table Name\", \"Table ID\", \"Layout Name\", "
      "\"Layout ID\", \"Machine Address\", \"Custom Fields\", \"File Path\", \"Record Timestamp\"";
  const std::string recordID = record > 0 ? seed : "1 + n.i % " + std::to_string(kRecords);
  const std::string sql = std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                          std::to_string(count - 1) + ") INSERT INTO \"ZQV Audit Log\" (" + columns +
                          ", \"Field Value\", \"Record ID\") SELECT " + columns + ", 'queued ' || n.i, " + recordID +
                          " FROM \"ZQV Audit Log\" AS t, n WHERE t.\"ID\" = (SELECT max(\"ID\") FROM \"ZQV Audit Log\")";
  const std::string answer = count > 1 ? host.Call("ZQVTest_CacheSQL", {sql}) : std::string();
  return answer.empty() ? std::string() : "filling the queue: " + answer;
}

// Times kDrainCalls drain calls; the entries they moved.
long Drain(XDrainHost& host, double* seconds) {
  const long before = CachedRows(host);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDrainCalls; ++i) host.Call("ZQVTest_Move", {"1"});
  *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return before - CachedRows(host);
}

// Drain calls until one moves nothing. (The queue was filled behind the
// plug-in's back, so its kept count of waiting entries, the drain's answer,
// does not know them.)
void DrainAll(XDrainHost& host) {
  for (;;) {
    const std::string answer = host.Call("ZQVTest_Move", {"1"});
    const std::size_t moved = answer.find(';');
    if (moved == std::string::npos || answer.compare(moved, 3, ";1;") != 0) return;
  }
}

void Report(benchmark::State& state, double seconds, long moved) {
  state.counters["per_entry_us"] = moved > 0 ? seconds * 1e6 / double(moved) : 0;
  state.counters["moved"] = double(moved) / double(state.iterations());
}

void BM_DrainByQueue(benchmark::State& state) {
  XDrainHost& host = Host();
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  double seconds = 0;
  long moved = 0;
  for (auto _ : state) {
    const std::string filled = FillQueue(host, long(state.range(0)));
    if (!filled.empty()) return state.SkipWithError(filled.c_str());
    moved += Drain(host, &seconds);
    host.Call("ZQVTest_CacheSQL", {"DELETE FROM \"ZQV Audit Log\""});
  }
  Report(state, seconds, moved);
}
BENCHMARK(BM_DrainByQueue)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrainByLog(benchmark::State& state, long records) {
  // A host of its own: the log only grows.
  g_udtHost.reset();
  XDrainHost& host = Host();
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  std::string error = state.range(0) > 0 ? zqvbench::FillAuditLog(host.Shop(), long(state.range(0)), records) : std::string();
  if (!error.empty()) return state.SkipWithError(("filling the log: " + error).c_str());
  double seconds = 0;
  long moved = 0;
  for (auto _ : state) {
    error = FillQueue(host, 2000);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    moved += Drain(host, &seconds);
    host.Call("ZQVTest_CacheSQL", {"DELETE FROM \"ZQV Audit Log\""});
  }
  Report(state, seconds, moved);
  g_udtHost.reset();
}
BENCHMARK_CAPTURE(BM_DrainByLog, spread, 100000)->Arg(0)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DrainByLog, one_history, 1)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Many captures of one record: the drain (as ShutdownFile makes it, to the
// end) of `small` and of `large` waiting entries, all for one field of one
// record, whose logged history so grows by one row per entry. The small side
// drains ten times, each a record of its own (one short drain is a noisy
// figure), the large side once, in every iteration, one after the other;
// "per_entry_us_small" and "per_entry_us_large" are their costs per moved
// entry, "ratio" the second over the first. The third argument is the host's
// version: 0 the emulated host's own, 10 a host without the file SQL, whose
// SQL answers a find as one text.
const int kSmallRounds = 10;
void BM_DrainOneRecord(benchmark::State& state) {
  g_udtHost.reset();
  XDrainHost& host = Host(state.range(2) ? std::to_string(state.range(2)) : std::string());
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  double seconds[2] = {0, 0};
  long moved[2] = {0, 0};
  long record = 1;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      for (int round = 0; round < (side == 0 ? kSmallRounds : 1); ++round) {
        if (++record > kRecords) return state.SkipWithError("no record left");
        const std::string error = FillQueue(host, long(state.range(side)), record);
        if (!error.empty()) return state.SkipWithError(error.c_str());
        const long before = CachedRows(host);
        const auto start = std::chrono::steady_clock::now();
        DrainAll(host);
        seconds[side] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        moved[side] += before - CachedRows(host);
      }
    }
  }
  double perEntry[2] = {0, 0};
  for (int side = 0; side < 2; ++side) perEntry[side] = moved[side] > 0 ? seconds[side] * 1e6 / double(moved[side]) : 0;
  state.counters["per_entry_us_small"] = perEntry[0];
  state.counters["per_entry_us_large"] = perEntry[1];
  state.counters["ratio"] = perEntry[0] > 0 ? perEntry[1] / perEntry[0] : 0;
  state.counters["moved"] = double(moved[0] + moved[1]) / double(state.iterations());
  g_udtHost.reset();
}
BENCHMARK(BM_DrainOneRecord)
    ->Args({10, 100, 0})
    ->Args({10, 100, 10})
    ->Args({100, 10000, 0})
    ->Args({100, 10000, 10})
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first move of a record's field in a run of the plug-in, one edit's
// entry, for a field whose `rows` values (10,000; 100 in the test command)
// the plug-in logged in earlier runs with the same cache (record 2), against
// a field logged once (a record of its own in each iteration). Each iteration
// starts a new run of the plug-in (not timed), then moves one entry of each
// side, each the first of its record in that run, in turns (the order
// alternating); "long_us" and "once_us" are the mean wall time of one such
// move, "ratio" the first over the second. The repeat check reads the whole
// history of a field at most once per cache, not once per run, so the ratio
// stays near 1 however long the history.
void BM_FirstMove(benchmark::State& state) {
  g_udtHost.reset();
  XDrainHost& host = Host();
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  const long rows = long(state.range(0));
  const long kLong = 2;
  // The long history, logged by the plug-in; and one logged value for each
  // record of the other side (records 3 on).
  std::string error = FillQueue(host, rows, kLong);
  if (error.empty()) DrainAll(host);
  for (long r = 0; error.empty() && r < long(state.max_iterations); ++r) {
    const std::string captured = host.Call("ZQVTest_CaptureAudit", {"Things", "Name", "once", std::to_string(3 + r)});
    if (captured != "OK") error = "capture: " + captured;
  }
  if (error.empty()) DrainAll(host);
  if (error.empty() && host.Call("ZQVTest_CacheSQL", {"SELECT count(*) FROM \"ZQV Audit Log\""}) != "0")
    error = "the earlier runs' entries did not all move";
  if (!error.empty()) return state.SkipWithError(("setting up: " + error).c_str());
  double seconds[2] = {0, 0};
  long moved[2] = {0, 0};
  long iteration = 0;
  for (auto _ : state) {
    error = host.Restart();
    if (!error.empty()) return state.SkipWithError(("restarting: " + error).c_str());
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (turn + int(iteration % 2)) % 2;  // 0: the long history, 1: logged once
      const long record = side == 0 ? kLong : 3 + iteration;
      const std::string captured = host.Call(
          "ZQVTest_CaptureAudit", {"Things", "Name", "edit " + std::to_string(iteration), std::to_string(record)});
      if (captured != "OK") return state.SkipWithError(("capture: " + captured).c_str());
      const auto start = std::chrono::steady_clock::now();
      const std::string answer = host.Call("ZQVTest_Move", {"1"});
      seconds[side] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (answer != "1;1;0;") return state.SkipWithError(("the move answered " + answer).c_str());
      ++moved[side];
    }
    ++iteration;
  }
  const double longUs = moved[0] > 0 ? seconds[0] * 1e6 / double(moved[0]) : 0;
  const double onceUs = moved[1] > 0 ? seconds[1] * 1e6 / double(moved[1]) : 0;
  state.counters["long_us"] = longUs;
  state.counters["once_us"] = onceUs;
  state.counters["ratio"] = onceUs > 0 ? longUs / onceUs : 0;
  g_udtHost.reset();
}
BENCHMARK(BM_FirstMove)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstMove)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// RollBack with 0 to 100,000 more rows in the log: the time of one call,
// which should stay flat as the log grows.
// - Of a logged change (second argument 0): it finds the row by its "ID" and
//   writes the value back.
// - Of a logged deletion (1): it finds the row, the deleted record's history
//   (the log's rows spread over 100,000 record IDs, so about one row per
//   record at 100,000) and the marks of earlier roll-backs, makes the record
//   anew and copies its history. Each round deletes another record of
//   "Things" (not timed), so at most kRecords rounds run.
void BM_RollBack(benchmark::State& state) {
  const bool deletion = state.range(1) != 0;
  g_udtHost.reset();
  XDrainHost& host = Host();
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  std::string error = host.Call("ZQVTest_CaptureAudit", {"Things", "Name", "to roll back", "1"});
  if (error == "OK") error = host.MoveAll() == "0;0;0;" ? std::string() : "the change did not move";
  else error = "capture: " + error;
  std::string id;
  if (error.empty()) {
    clsDatabaseFile& shop = host.Shop();
    const stcBaseTable* log = shop.Catalogue().BaseTableOf(*shop.Catalogue().FindOccurrence("ZQV Audit Log"));
    const stcField* field = shop.Catalogue().FindField(log->id, "ID");
    XSqliteStmt statement;
    error = shop.Db().Prepare("SELECT " + XSqliteDb::QuoteName(field->column) + " FROM " +
                                  XSqliteDb::QuoteName(log->dataTable) + " ORDER BY rowid DESC LIMIT 1",
                              &statement);
    if (error.empty() && statement.Step()) id = statement.ColumnText(0);
    if (error.empty() && state.range(0) > 0) error = zqvbench::FillAuditLog(host.Shop(), long(state.range(0)), 100000);
  }
  if (!error.empty() || id.empty()) return state.SkipWithError(("setting up: " + error).c_str());
  clsDatabaseFile& shop = host.Shop();
  const stcOccurrence* things = shop.Catalogue().FindOccurrence("Things");
  int record = 1;
  for (auto _ : state) {
    if (deletion) {
      // The next record deleted, its deletion logged as the mover logs one.
      state.PauseTiming();
      if (record > kRecords) return state.SkipWithError("no record left to delete");
      id = "deletion " + std::to_string(record);
      stcSqlResult result;
      const stcSqlError logged = host.sql.Executor(shop)->Execute(
          "insert into \"ZQV Audit Log\" (\"ID\", \"Action\", \"Record ID\", \"Table ID\") values ('" + id +
              "', 'Delete', " + std::to_string(record) + ", " + std::to_string(things->id) + ")",
          result);
      error = logged.Failed() ? logged.message : shop.DeleteRecord(things->baseTableId, record);
      ++record;
      if (!error.empty()) return state.SkipWithError(("deleting: " + error).c_str());
      state.ResumeTiming();
    }
    clsHostValue result;
    const int code = host.calc.EvaluateInFront("ZQVAudit_RollBack(\"" + id + "\")", &result);
    if (code || result.AsText() != "Success.")
      return state.SkipWithError(("RollBack answered: " + result.AsText()).c_str());
  }
  g_udtHost.reset();
}
BENCHMARK(BM_RollBack)
    ->ArgsProduct({{0, 10000, 100000}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RollBack)
    ->ArgsProduct({{0, 10000, 100000}, {1}})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "drain", [] { g_udtHost.reset(); }); }
