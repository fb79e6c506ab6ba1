// What the rows kept in the cache cost (entries that waited, kept once their
// records are in the log until a later opening of the file finds them
// there), through the emulated host with the test build of the plug-in.
// Counted in bytes the cache's own file layer reads and hands the system to
// write (ZQVTest_CacheBytes); the wall time beside them is for the record.
//
// - BM_KeptRowsIdle/N: both sides in one run, N rows of "Shop" kept by the
//   file's current opening ("_kept") and none ("_none"), each side in a host
//   of its own: "idle_empty": an idle call with nothing to move; "idle_one":
//   an idle call that moves one entry captured just before it; "drain_empty":
//   a drain call (as ShutdownFile and Init make them) with nothing to move;
//   each the mean over 100 calls, with "<name>_ratio" kept over none.
// - BM_MoveCurrent/N: N entries captured in the file's current opening moved
//   by drain calls (removed, as before kept rows existed) and N entries that
//   waited moved the same way (kept): bytes and time per moved entry of each
//   ("current_*", "waited_*").
// - BM_ConfirmKept/N/L: N rows kept by an earlier opening confirmed by the
//   drain of the next opening (a look-up of each record by its ID, and the
//   removal of its row), beside an audit log of 0 rows and of L rows more,
//   in one run: time and bytes per confirmed row, and their ratio (a first
//   confirmation of one row, not measured, has the host make its index of
//   the log by "ID").
//
// The files live in a private folder under $TMPDIR (or /tmp), removed at the
// end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "host/DatabaseFile.h"
#include "host/SqliteDb.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

const int kRecords = 1000;
const int kCalls = 100;

using tClock = std::chrono::steady_clock;

double Seconds(tClock::time_point start) { return std::chrono::duration<double>(tClock::now() - start).count(); }

struct stcBytes {
  double read = 0, written = 0;
};

// The emulated host with "Shop" in front ("Things": Name, kRecords records),
// the test build loaded, its log tables made and its cache open.
class XKeptHost : public zqvbench::XTestBuildHost {
 public:
  explicit XKeptHost(const std::string& name) : m_folder(Root() + "/" + name) {
    fs::create_directories(m_folder);
    setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    std::unique_ptr<clsDatabaseFile> file;
    m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (!m_error.empty()) return;
    {
      clsFileBuilder builder(*file);
      builder.Table("Things").Field("Name", kValueText).Field("ZQV Audit Trigger", kValueText);
      for (int r = 1; r <= kRecords; ++r) builder.Record({{"Name", "thing " + std::to_string(r)}});
      builder.Table("ZQV Audit Prefs");
      for (const char* field : {"Table Names", "Table IDs", "Audit Type", "Custom Fields"})
        builder.Field(field, kValueText);
      m_error = builder.Error();
    }
    if (m_error.empty()) m_error = files.Adopt(std::move(file));
    if (m_error.empty()) m_error = Start(m_folder, "a");
    if (m_error.empty()) m_error = Open();
  }

  const std::string& Error() const { return m_error; }

  // StartupFile: a new opening of the file.
  std::string Open() {
    const std::string answer = Call("ZQVAudit_StartupFile");
    return answer.rfind("Shop loaded.", 0) == 0 ? std::string() : "StartupFile: " + answer;
  }

  stcBytes Bytes() {
    const std::string answer = Call("ZQVTest_CacheBytes");
    stcBytes bytes;
    bytes.read = std::atof(answer.c_str());
    bytes.written = std::atof(answer.c_str() + answer.find(';') + 1);
    return bytes;
  }

  // `count` entries of "Shop" cached (copies of one captured entry, each
  // with a value of its own), behind the plug-in's back: they wait as
  // entries of an earlier opening do once the file is opened again.
  std::string Fill(long count) {
    // Values of their own: none repeats one logged before.
    const std::string tag = "fill " + std::to_string(++m_intFills) + " ";
    const std::string captured = Call("ZQVTest_CaptureAudit", {"Things", "Name", tag + "0", "1"});
    if (captured != "OK") return "capture: " + captured;
    if (count <= 1) return std::string();
    const char* columns =
        "\"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", \"Action\", "
        "\"Field Name\", \"Field ID\", \"Field Type\", \"File Name\", \"Table Name\", \"Table ID\", \"Layout Name\", "
        "\"Layout ID\", \"Machine Address\", \"Custom Fields\", \"File Path\", \"File ID\"";
    const std::string sql =
        std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
        std::to_string(count - 1) + ") INSERT INTO \"ZQV Audit Log\" (" + columns +
        ", \"Field Value\", \"Record ID\") SELECT " + columns + ", '" + tag + "' || n.i, 1 + n.i % " +
        std::to_string(kRecords) +
        " FROM \"ZQV Audit Log\" AS t, n WHERE t.\"ID\" = (SELECT max(\"ID\") FROM \"ZQV Audit Log\")";
    const std::string answer = Call("ZQVTest_CacheSQL", {sql});
    return answer.empty() ? std::string() : "filling the queue: " + answer;
  }

  // Drain calls until one moves nothing; the entries moved (the rows that
  // waited and no longer do).
  long Drain() {
    const long before = CacheRows("\"Move Kept\" IS NULL") + CacheRows("\"Move Kept\" IS NOT NULL");
    const long waiting = CacheRows("\"Move Kept\" IS NULL");
    for (;;) {
      const std::string answer = Call("ZQVTest_Move", {"1"});
      const std::size_t at = answer.find(';');
      if (at == std::string::npos || answer.compare(at, 3, ";1;") != 0) break;
    }
    const long removed = before - CacheRows("1");
    const long moved = waiting - CacheRows("\"Move Kept\" IS NULL");
    return moved > removed ? moved : removed;
  }

  long CacheRows(const std::string& where) {
    const std::string answer =
        Call("ZQVTest_CacheSQL", {"SELECT count(*) FROM \"ZQV Audit Log\" WHERE " + where});
    return std::atol(answer.c_str());
  }

  // The file's audit log grown by `rows` copies of its last record.
  std::string FillLog(long rows) { return zqvbench::FillAuditLog(*files.Find("Shop"), rows, kRecords); }

 private:
  std::string m_folder;
  std::string m_error;
  long m_intFills = 0;
};

struct stcIdleSide {
  stcBytes idleEmpty, idleOne, drainEmpty;
  double idleEmptyUs = 0, idleOneUs = 0, drainEmptyUs = 0;
};

// One side of BM_KeptRowsIdle: `kept` rows kept by the current opening.
std::string MeasureIdle(const std::string& name, long kept, stcIdleSide* side) {
  XKeptHost host(name);
  if (!host.Error().empty()) return host.Error();
  if (kept > 0) {
    std::string error = host.Fill(kept);
    if (error.empty()) error = host.Open();  // they were captured before this opening
    if (!error.empty()) return error;
    if (host.Drain() < kept) return "the kept rows did not move";
    if (host.CacheRows("\"Move Kept\" IS NOT NULL") != kept) return "the rows were not kept";
  }
  host.MoveAll();
  const auto measure = [&](const std::function<std::string()>& before, const char* function, const char* mode,
                           stcBytes* bytes, double* us) {
    double seconds = 0;
    for (int i = 0; i < kCalls; ++i) {
      const std::string error = before();
      if (!error.empty()) return error;
      const stcBytes start = host.Bytes();
      const auto at = tClock::now();
      host.Call(function, {mode});
      seconds += Seconds(at);
      const stcBytes end = host.Bytes();
      bytes->read += (end.read - start.read) / kCalls;
      bytes->written += (end.written - start.written) / kCalls;
    }
    *us = seconds * 1e6 / kCalls;
    return std::string();
  };
  const auto nothing = [] { return std::string(); };
  long value = 0;
  const auto capture = [&] {
    const std::string captured =
        host.Call("ZQVTest_CaptureAudit", {"Things", "Name", "idle " + std::to_string(++value), "2"});
    return captured == "OK" ? std::string() : "capture: " + captured;
  };
  std::string error = measure(nothing, "ZQVTest_Move", "0", &side->idleEmpty, &side->idleEmptyUs);
  if (error.empty()) error = measure(capture, "ZQVTest_Move", "0", &side->idleOne, &side->idleOneUs);
  if (error.empty()) error = measure(nothing, "ZQVTest_Move", "1", &side->drainEmpty, &side->drainEmptyUs);
  if (error.empty() && host.CacheRows("\"Move Kept\" IS NULL") != 0) error = "entries were left";
  return error;
}

void BM_KeptRowsIdle(benchmark::State& state) {
  stcIdleSide kept, none;
  static int round = 0;
  for (auto _ : state) {
    ++round;
    std::string error = MeasureIdle("idle-kept-" + std::to_string(round), long(state.range(0)), &kept);
    if (error.empty()) error = MeasureIdle("idle-none-" + std::to_string(round), 0, &none);
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
  const auto report = [&](const std::string& name, double a, double b) {
    state.counters[name + "_kept"] = a;
    state.counters[name + "_none"] = b;
    state.counters[name + "_ratio"] = b > 0 ? a / b : (a > 0 ? 0 : 1);
  };
  report("idle_empty_read_B", kept.idleEmpty.read, none.idleEmpty.read);
  report("idle_one_read_B", kept.idleOne.read, none.idleOne.read);
  report("idle_one_written_B", kept.idleOne.written, none.idleOne.written);
  report("drain_empty_read_B", kept.drainEmpty.read, none.drainEmpty.read);
  report("idle_empty_us", kept.idleEmptyUs, none.idleEmptyUs);
  report("idle_one_us", kept.idleOneUs, none.idleOneUs);
  report("drain_empty_us", kept.drainEmptyUs, none.drainEmptyUs);
}
BENCHMARK(BM_KeptRowsIdle)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MoveCurrent(benchmark::State& state) {
  const long count = long(state.range(0));
  double us[2] = {0, 0}, written[2] = {0, 0};
  static int round = 0;
  for (auto _ : state) {
    XKeptHost host("move-" + std::to_string(++round));
    if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
    // Side 0: captured in the current opening (the plug-in's own count
    // knows them once the queue is counted anew: a drain reads them all).
    // Side 1: the same number captured before the opening that moves them.
    for (int side = 0; side < 2; ++side) {
      std::string error = side == 1 ? host.Open() : std::string();
      if (error.empty()) error = host.Fill(count);
      if (error.empty() && side == 1) error = host.Open();
      if (!error.empty()) return state.SkipWithError(error.c_str());
      const stcBytes before = host.Bytes();
      const auto start = tClock::now();
      const long moved = host.Drain();
      us[side] = Seconds(start) * 1e6 / double(moved > 0 ? moved : 1);
      written[side] = (host.Bytes().written - before.written) / double(moved > 0 ? moved : 1);
      if (moved < count) return state.SkipWithError("not every entry moved");
    }
    const long keptRows = host.CacheRows("\"Move Kept\" IS NOT NULL");
    if (keptRows != count)
      return state.SkipWithError(("the waited entries were not kept: " + std::to_string(keptRows)).c_str());
  }
  state.counters["current_us_per_entry"] = us[0];
  state.counters["current_written_B_per_entry"] = written[0];
  state.counters["waited_us_per_entry"] = us[1];
  state.counters["waited_written_B_per_entry"] = written[1];
}
BENCHMARK(BM_MoveCurrent)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConfirmKept(benchmark::State& state) {
  const long count = long(state.range(0));
  double us[2] = {0, 0}, read[2] = {0, 0};
  static int round = 0;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      XKeptHost host("confirm-" + std::to_string(++round));
      if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
      std::string error = side == 1 ? host.FillLog(long(state.range(1))) : std::string();
      // A first round of one row, not measured: the host makes the index of
      // the log by "ID" at its first find by it.
      for (const long rows : {1L, count}) {
        if (error.empty()) error = host.Fill(rows);
        if (error.empty()) error = host.Open();
        if (!error.empty()) return state.SkipWithError(error.c_str());
        if (host.Drain() < rows) return state.SkipWithError("the entries did not move");
        // The file closed and opened again: the next opening confirms them.
        const std::string closed = host.Call("ZQVAudit_ShutdownFile", {"0"});
        if (closed.rfind("Shop shut down.", 0) != 0) return state.SkipWithError(("ShutdownFile: " + closed).c_str());
        error = host.Open();
        if (!error.empty()) return state.SkipWithError(error.c_str());
        if (rows == 1 && host.Drain() < 1) return state.SkipWithError("the first row was not confirmed");
      }
      const stcBytes before = host.Bytes();
      const auto start = tClock::now();
      const long confirmed = host.Drain();
      us[side] = Seconds(start) * 1e6 / double(confirmed > 0 ? confirmed : 1);
      read[side] = (host.Bytes().read - before.read) / double(confirmed > 0 ? confirmed : 1);
      if (confirmed < count || host.CacheRows("1") != 0) return state.SkipWithError("the kept rows were not removed");
    }
  }
  state.counters["us_per_row_empty_log"] = us[0];
  state.counters["us_per_row_large_log"] = us[1];
  state.counters["us_ratio"] = us[0] > 0 ? us[1] / us[0] : 0;
  state.counters["cache_read_B_per_row_empty_log"] = read[0];
  state.counters["cache_read_B_per_row_large_log"] = read[1];
}
BENCHMARK(BM_ConfirmKept)
    ->Args({1000, 10000})
    ->Args({1000, 1000000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "kept-rows", [] {}); }
