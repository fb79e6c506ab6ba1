// What the rows kept in the cache cost (entries that waited, kept once their
// records are in the log until a later run that may confirm them finds them
// there), through the emulated host with the test build of the plug-in.
// Counted in bytes the cache's own file layer reads and hands the system to
// write (ZQVTest_CacheBytes) and in the syncs the process asks of the system
// (bench/SyncCount.h); the wall time beside them is for the record.
//
// - BM_KeptRowsIdle/<keeper>/N: both sides in one run, N rows of "Shop" kept
//   that the opening may not confirm ("_kept") and none ("_none"), each side
//   in a host of its own that takes the same steps. The keeper: "current",
//   the file's current opening (the rows moved in it); "earlier", an earlier
//   opening of the same run (the file closed with ShutdownFile and opened
//   again with StartupFile); "other_run", another copy of the host that
//   lives (rows written behind the plug-in's back under a run whose lock
//   file this process holds, before a new run opens the file). "first": the
//   first idle call once the rows are kept (for "earlier" and "other_run"
//   the opening's first call, which may read past them once); then the means
//   over 100 calls of "idle_empty": an idle call with nothing to move;
//   "idle_one": an idle call that moves one entry captured just before it;
//   "drain_empty": a drain call (as ShutdownFile and Init make them) with
//   nothing to move. Each figure is the median over the iterations (the two
//   sides in turns in each), with "<name>_ratio", kept over none (-1 where
//   only the kept side has a figure). At the end every kept row is still
//   there: none was confirmed, nor kept again.
// - BM_MoveCurrent/N: N entries captured in the file's current opening moved
//   by drain calls (removed, as before kept rows existed) and N entries that
//   waited moved the same way (kept): bytes and time per moved entry of each
//   ("current_*", "waited_*").
// - BM_ConfirmKept/N/L: N rows kept by one run confirmed by the drain of the
//   first opening of the next run (a look-up of each record by its ID, and
//   the removal of its row), beside an audit log of 1 row and of L rows
//   more, in one run: time and bytes per confirmed row, and their ratio (a
//   first confirmation of one row, not measured, has the host make its index
//   of the log by "ID").
// - BM_ConfirmOpenings/N/K/I/M: N rows kept under one opening against N
//   rows kept under K openings (each opening's rows together, or with I=1
//   interleaved row by row), each confirmed by the next run, beside M rows
//   of another file: time, bytes and instructions per confirmed row of
//   each, and their ratios (below).
// - BM_KeptRowsClose/N: ShutdownFile with N rows kept ("kept": by the
//   closing opening at the first close, by earlier openings of the run at
//   the others), with none ("none"), with N entries that wait and cannot
//   move at the close ("waiting": captured at another path of the file's
//   name, so they wait for that file), and after N entries captured in the
//   opening were moved and removed ("moved": what the opening wrote without
//   keeping anything), each side in a host of its own, in one run: 20 closes
//   per side, each after one entry captured in its opening (the file opened
//   again in between); bytes written, syncs and time of the first close
//   ("first_*": the next call with work after a move checkpoints the pages
//   the move's last calls left in the write-ahead log) and per close of the
//   others ("later_*", the median of their times), with the ratios kept over none, kept over moved
//   and kept over waiting. Under callgrind the instructions of each side's
//   closes (the emulated host's part included) are counted too, and dumped
//   apart: run
//     valgrind --tool=callgrind --collect-atstart=no bench_kept_rows
//       --benchmark_filter=Close/10000
//   and read the "totals:" line of each callgrind.out.<pid>.<n> whose "desc:"
//   names the side and the closes ("close kept first", "close kept later":
//   the others together, ...).
// - BM_ConfirmBehind/N: N rows the new run's first opening may confirm,
//   with an entry captured before its first idle call or its close and
//   without: the idle calls that confirm them, the call that moves the
//   entry behind them, and the time of a close behind them against their
//   confirmation alone, and against the same close once a power cut has
//   taken their records from the log (below).
// - BM_IdleCallsBehind/N: the idle calls of the new run's first opening
//   while it confirms N kept rows with an entry captured behind them, their
//   records taken from the log by a power cut (each added again) and in the
//   log: the longest call and the median call of each side (below).
// - BM_RepeatBesideKept/N/K: N changes moved by a run that may not confirm
//   kept rows, beside K rows of other records kept by another live copy and
//   beside none: time per change, and (callgrind) instructions (below).
//
// The files live in a private folder under $TMPDIR (or /tmp), removed at the
// end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "bench/SyncCount.h"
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

// The run of another copy of the host: 32 hexadecimal digits.
const char kOtherRun[] = "0123456789abcdef0123456789abcdef";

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

  // ShutdownFile: the opening ends (the file closes); its answer.
  std::string Close() { return Call("ZQVAudit_ShutdownFile", {"0"}); }

  // The run ends (the host quits) and a new run of a fresh copy of the test
  // build begins, whose first opening of the file is a StartupFile.
  std::string Restart() {
    std::string error = driver.Shutdown();
    if (!error.empty()) return "Shutdown: " + error;
    const std::string place = m_folder + "/run " + std::to_string(++m_intRuns);
    fs::create_directories(place);
    fs::copy_file(ZQV_AUDIT_TEST_MODULE, place + "/ZQV_Audit_Test.so");
    error = driver.Load(place + "/ZQV_Audit_Test.so");
    fmx::int32 answer = 0;
    if (error.empty()) error = driver.Init(&answer);
    if (error.empty() && answer != 52) error = "Init answered " + std::to_string(answer);
    return error.empty() ? Open() : error;
  }


  // Another copy of the host lives from now on, until the host goes (its
  // run file with the folder).
  std::string HoldOtherRun() { return m_udtOtherRun.Hold(m_folder + "/config", kOtherRun); }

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
    return CacheSQL(sql, "filling the queue");
  }

  // A statement on the plug-in's connection to the cache that answers no
  // rows; an error text.
  std::string CacheSQL(const std::string& sql, const std::string& what) {
    const std::string answer = Call("ZQVTest_CacheSQL", {sql});
    return answer.empty() ? std::string() : what + ": " + answer;
  }

  // Drain calls until one changes nothing (it moves no entry and confirms
  // no kept row, which a call does not report as moved); the entries moved
  // or confirmed (the rows that waited and no longer do, or that are gone).
  long Drain() {
    const long before = CacheRows("1");
    const long waiting = CacheRows("\"Move Kept\" IS NULL");
    for (long rows = before, waitingNow = waiting;;) {
      ++drainCalls;
      const std::string answer = Call("ZQVTest_Move", {"1"});
      const std::size_t at = answer.find(';');
      if (at != std::string::npos && answer.compare(at, 3, ";1;") == 0) continue;
      const long rowsAfter = CacheRows("1"), waitingAfter = CacheRows("\"Move Kept\" IS NULL");
      if (rowsAfter == rows && waitingAfter == waitingNow) break;
      rows = rowsAfter;
      waitingNow = waitingAfter;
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

  // The drain calls made so far.
  long drainCalls = 0;

  // The file's audit log grown by `rows` copies of its last record.
  std::string FillLog(long rows) { return zqvbench::FillAuditLog(*files.Find("Shop"), rows, kRecords); }

 private:
  std::string m_folder;
  std::string m_error;
  long m_intFills = 0;
  int m_intRuns = 0;
  zqvbench::XOtherRunLock m_udtOtherRun;
};

// Who keeps the rows an opening may not confirm.
enum enumKeeper { kCurrentOpening, kEarlierOpening, kOtherLiveRun };

// `kept` rows another copy of the host kept, written behind the plug-in's
// back (each also given `alsoSet`, a list of the cache's column settings
// after a comma, or nothing); that copy lives on while this host quits and
// starts again.
std::string KeepForAnotherRun(XKeptHost& host, long kept, const std::string& alsoSet) {
  std::string error = kept > 0 ? host.Fill(kept) : std::string();
  if (error.empty() && kept > 0)
    error = host.CacheSQL(std::string("UPDATE \"ZQV Audit Log\" SET \"Move Kept\"='") + kOtherRun +
                              "#1', \"Move Run\"='" + kOtherRun + "', \"Move ID\"='" + kOtherRun +
                              "-' || \"ID\"" + alsoSet + " WHERE \"Move Kept\" IS NULL",
                          "keeping rows for another run");
  if (error.empty()) {
    const std::string closed = host.Close();
    if (closed.rfind("Shop shut down.", 0) != 0) error = "ShutdownFile: " + closed;
  }
  if (error.empty()) error = host.HoldOtherRun();
  if (error.empty()) error = host.Restart();
  return error;
}

// The steps before the measured calls, the same on either side: `kept`
// rows kept by `keeper` (none on the "none" side).
std::string KeepRows(XKeptHost& host, enumKeeper keeper, long kept) {
  std::string error;
  if (keeper == kOtherLiveRun) {
    error = KeepForAnotherRun(host, kept, "");
  } else {
    // Entries of an earlier opening moved by this one, and so kept by it.
    if (kept > 0) error = host.Fill(kept);
    if (error.empty()) error = host.Open();
    if (error.empty() && host.Drain() < kept) error = "the kept rows did not move";
    if (error.empty() && keeper == kEarlierOpening) {
      const std::string closed = host.Close();
      if (closed.rfind("Shop shut down.", 0) != 0) error = "ShutdownFile: " + closed;
      if (error.empty()) error = host.Open();
    }
  }
  if (error.empty() && host.CacheRows("\"Move Kept\" IS NOT NULL") != kept) error = "the rows were not kept";
  return error;
}

struct stcIdleSide {
  stcBytes first, idleEmpty, idleOne, drainEmpty;
  double firstUs = 0, idleEmptyUs = 0, idleOneUs = 0, drainEmptyUs = 0;
};

// One side of BM_KeptRowsIdle.
std::string MeasureIdle(const std::string& name, enumKeeper keeper, long kept, stcIdleSide* side) {
  XKeptHost host(name);
  if (!host.Error().empty()) return host.Error();
  std::string error = KeepRows(host, keeper, kept);
  if (!error.empty()) return error;
  const auto measure = [&](const std::function<std::string()>& before, const char* function, const char* mode,
                           int calls, stcBytes* bytes, double* us) {
    double seconds = 0;
    for (int i = 0; i < calls; ++i) {
      const std::string error = before();
      if (!error.empty()) return error;
      const stcBytes start = host.Bytes();
      const auto at = tClock::now();
      host.Call(function, {mode});
      seconds += Seconds(at);
      const stcBytes end = host.Bytes();
      bytes->read += (end.read - start.read) / calls;
      bytes->written += (end.written - start.written) / calls;
    }
    *us = seconds * 1e6 / calls;
    return std::string();
  };
  const auto nothing = [] { return std::string(); };
  long value = 0;
  const auto capture = [&] {
    const std::string captured =
        host.Call("ZQVTest_CaptureAudit", {"Things", "Name", "idle " + std::to_string(++value), "2"});
    return captured == "OK" ? std::string() : "capture: " + captured;
  };
  error = measure(nothing, "ZQVTest_Move", "0", 1, &side->first, &side->firstUs);
  host.MoveAll();
  if (error.empty()) error = measure(nothing, "ZQVTest_Move", "0", kCalls, &side->idleEmpty, &side->idleEmptyUs);
  if (error.empty()) error = measure(capture, "ZQVTest_Move", "0", kCalls, &side->idleOne, &side->idleOneUs);
  if (error.empty()) error = measure(nothing, "ZQVTest_Move", "1", kCalls, &side->drainEmpty, &side->drainEmptyUs);
  if (error.empty() && host.CacheRows("\"Move Kept\" IS NULL") != 0) error = "entries were left";
  // Not one of them confirmed, nor kept again.
  if (error.empty() && host.CacheRows("\"Move Kept\" IS NOT NULL") != kept) error = "kept rows were confirmed";
  return error;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each side's figures are the medians over the benchmark's iterations, the
// two sides in turns within each.
void BM_KeptRowsIdle(benchmark::State& state, enumKeeper keeper) {
  std::vector<stcIdleSide> kept, none;
  static int round = 0;
  for (auto _ : state) {
    ++round;
    kept.emplace_back();
    none.emplace_back();
    std::string error =
        MeasureIdle("idle-kept-" + std::to_string(round), keeper, long(state.range(0)), &kept.back());
    if (error.empty()) error = MeasureIdle("idle-none-" + std::to_string(round), keeper, 0, &none.back());
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
  const auto report = [&](const std::string& name, const std::function<double(const stcIdleSide&)>& figure) {
    std::vector<double> a, b;
    for (const stcIdleSide& side : kept) a.push_back(figure(side));
    for (const stcIdleSide& side : none) b.push_back(figure(side));
    const double keptFigure = Median(a), noneFigure = Median(b);
    state.counters[name + "_kept"] = keptFigure;
    state.counters[name + "_none"] = noneFigure;
    // No figure on either side: 1; on the kept side alone: -1.
    state.counters[name + "_ratio"] =
        noneFigure > 0 ? keptFigure / noneFigure : (keptFigure > 0 ? -1 : 1);
  };
  report("first_read_B", [](const stcIdleSide& s) { return s.first.read; });
  report("idle_empty_read_B", [](const stcIdleSide& s) { return s.idleEmpty.read; });
  report("idle_one_read_B", [](const stcIdleSide& s) { return s.idleOne.read; });
  report("idle_one_written_B", [](const stcIdleSide& s) { return s.idleOne.written; });
  report("drain_empty_read_B", [](const stcIdleSide& s) { return s.drainEmpty.read; });
  report("first_us", [](const stcIdleSide& s) { return s.firstUs; });
  report("idle_empty_us", [](const stcIdleSide& s) { return s.idleEmptyUs; });
  report("idle_one_us", [](const stcIdleSide& s) { return s.idleOneUs; });
  report("drain_empty_us", [](const stcIdleSide& s) { return s.drainEmptyUs; });
}
// Each keeper's sizes and turns.
void IdleRuns(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK_CAPTURE(BM_KeptRowsIdle, current, kCurrentOpening)->Apply(IdleRuns);
BENCHMARK_CAPTURE(BM_KeptRowsIdle, earlier, kEarlierOpening)->Apply(IdleRuns);
BENCHMARK_CAPTURE(BM_KeptRowsIdle, other_run, kOtherLiveRun)->Apply(IdleRuns);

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
  double us[2] = {0, 0}, read[2] = {0, 0}, written[2] = {0, 0}, calls[2] = {0, 0};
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
        // The file closed and the host quit: the next run's first opening,
        // with no other run alive, confirms them.
        const std::string closed = host.Close();
        if (closed.rfind("Shop shut down.", 0) != 0) return state.SkipWithError(("ShutdownFile: " + closed).c_str());
        error = host.Restart();
        if (!error.empty()) return state.SkipWithError(error.c_str());
        if (rows == 1 && host.Drain() < 1) return state.SkipWithError("the first row was not confirmed");
      }
      const stcBytes before = host.Bytes();
      const long callsBefore = host.drainCalls;
      const auto start = tClock::now();
      const long confirmed = host.Drain();
      us[side] = Seconds(start) * 1e6 / double(confirmed > 0 ? confirmed : 1);
      const stcBytes after = host.Bytes();
      read[side] = (after.read - before.read) / double(confirmed > 0 ? confirmed : 1);
      written[side] = (after.written - before.written) / double(confirmed > 0 ? confirmed : 1);
      calls[side] = double(host.drainCalls - callsBefore);
      if (confirmed < count || host.CacheRows("1") != 0) return state.SkipWithError("the kept rows were not removed");
    }
  }
  state.counters["us_per_row_empty_log"] = us[0];
  state.counters["us_per_row_large_log"] = us[1];
  state.counters["us_ratio"] = us[0] > 0 ? us[1] / us[0] : 0;
  state.counters["cache_read_B_per_row_empty_log"] = read[0];
  state.counters["cache_read_B_per_row_large_log"] = read[1];
  state.counters["cache_written_B_per_row_empty_log"] = written[0];
  state.counters["cache_written_B_per_row_large_log"] = written[1];
  // The last of them moves nothing.
  state.counters["drain_calls_empty_log"] = calls[0];
  state.counters["drain_calls_large_log"] = calls[1];
}
BENCHMARK(BM_ConfirmKept)
    ->Args({1000, 10000})
    ->Args({1000, 1000000})
    ->Args({10000, 10000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One side of BM_ConfirmOpenings: what its confirming drain calls cost.
struct stcConfirmSide {
  double us = 0, read = 0, written = 0, calls = 0;
  long confirmed = 0;
};

// One side of BM_ConfirmOpenings: `count` rows of "Shop" kept by one run
// under `openings` openings (each opening's rows together, as an opening
// keeps the rows captured before it; or, `interleaved`, row by row in
// turn), beside `others` rows of another file ("Other"), half of them kept
// under the same openings' tokens and half waiting; then the next run's
// first opening confirms them by drain calls. Time, bytes and (under
// callgrind) instructions of those calls alone, not of the looks between
// them at what is left.
std::string MeasureConfirm(const std::string& name, long count, long openings, bool interleaved, long others,
                           stcConfirmSide* side) {
  XKeptHost host(name);
  if (!host.Error().empty()) return host.Error();
  std::string error;
  // A first round of one row, not measured: the host makes the index of the
  // log by "ID" at its first find by it.
  for (const long rows : {1L, count}) {
    if (error.empty()) error = host.Fill(rows);
    if (error.empty() && rows == count && others > 0) {
      // Another file's rows, copies of the row just captured.
      const char* columns =
          "\"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", \"Privilege Set\", \"Action\", "
          "\"Field Name\", \"Field ID\", \"Field Type\", \"Table Name\", \"Table ID\", \"Layout Name\", "
          "\"Layout ID\", \"Machine Address\", \"Custom Fields\", \"Field Value\", \"Record ID\"";
      error = host.CacheSQL(std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                                std::to_string(others) + ") INSERT INTO \"ZQV Audit Log\" (" + columns +
                                ", \"File Name\") SELECT " + columns +
                                ", 'Other' FROM \"ZQV Audit Log\" AS t, n WHERE t.\"ID\" = (SELECT min(\"ID\") FROM "
                                "\"ZQV Audit Log\" WHERE \"File Name\"='Shop' AND \"Move Kept\" IS NULL)",
                            "filling another file's rows");
    }
    if (error.empty()) error = host.Open();
    if (!error.empty()) return error;
    if (host.Drain() < rows) return "the entries did not move";
    if (rows == count) {
      // The run's one opening's rows spread over `openings` of its openings,
      // and half of the other file's rows kept under them.
      const std::string first = host.Call(
          "ZQVTest_CacheSQL", {"SELECT min(\"ID\") FROM \"ZQV Audit Log\" WHERE \"File Name\"='Shop' AND \"Move Kept\" "
                               "IS NOT NULL"});
      const std::string each = std::to_string(openings);
      const std::string opening = interleaved ? "\"ID\" % " + each
                                              : "((\"ID\" - " + first + ") * " + each + " / " +
                                                    std::to_string(count) + ") % " + each;
      const std::string token = "(SELECT substr(\"Move Kept\", 1, instr(\"Move Kept\", '#')) FROM \"ZQV Audit Log\" "
                                "WHERE \"File Name\"='Shop' AND \"Move Kept\" IS NOT NULL LIMIT 1) || (" + opening +
                                " + 1000)";
      error = host.CacheSQL("UPDATE \"ZQV Audit Log\" SET \"Move Kept\"=" + token +
                                " WHERE \"File Name\"='Shop' AND \"Move Kept\" IS NOT NULL",
                            "spreading the kept rows");
      if (error.empty() && others > 0)
        error = host.CacheSQL("UPDATE \"ZQV Audit Log\" SET \"Move Kept\"=" + token +
                                  ", \"Move ID\"='other-' || \"ID\" WHERE \"File Name\"='Other' AND \"ID\" % 2 = 0",
                              "keeping another file's rows");
      if (error.empty() && host.CacheRows("\"File Name\"='Shop' AND \"Move Kept\" IS NOT NULL") != count)
        error = "the rows were not kept";
      if (!error.empty()) return error;
    }
    // The file closed and the host quit: the next run's first opening,
    // with no other run alive, confirms them.
    const std::string closed = host.Close();
    if (closed.rfind("Shop shut down.", 0) != 0) return "ShutdownFile: " + closed;
    error = host.Restart();
    if (!error.empty()) return error;
    if (rows == 1 && host.Drain() < 1) return "the first row was not confirmed";
  }
  const auto left = [&] { return host.CacheRows("\"File Name\"='Shop'"); };
  double seconds = 0;
  for (long before = left(); before > 0;) {
    const stcBytes start = host.Bytes();
    const auto at = tClock::now();
#ifdef ZQV_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    host.Call("ZQVTest_Move", {"1"});
#ifdef ZQV_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    seconds += Seconds(at);
    const stcBytes end = host.Bytes();
    side->read += end.read - start.read;
    side->written += end.written - start.written;
    ++side->calls;
    const long after = left();
    if (after == before) return "a drain call confirmed nothing: " + std::to_string(after) + " left";
    side->confirmed += before - after;
    before = after;
  }
#ifdef ZQV_BENCH_CALLGRIND
  const std::string dump =
      "confirm " + std::to_string(openings) + " openings" + (openings > 1 && interleaved ? " interleaved" : "");
  CALLGRIND_DUMP_STATS_AT(dump.c_str());
#endif
  const double rows = double(side->confirmed > 0 ? side->confirmed : 1);
  side->us = seconds * 1e6 / rows;
  side->read /= rows;
  side->written /= rows;
  if (side->confirmed != count) return "confirmed " + std::to_string(side->confirmed) + " rows";
  // The other file's rows are as they were.
  if (others > 0 && host.CacheRows("\"File Name\"='Other'") != others) return "another file's rows were touched";
  return std::string();
}

// BM_ConfirmOpenings/N/K/I/M: N rows kept under one opening against N rows
// kept under K openings of the same run (each opening's rows together, or
// with I=1 interleaved row by row), each confirmed by the drain calls of
// the next run's first opening (a look-up of each record by its audit ID,
// and the removal of its row), beside M rows of another file; each side in
// a host of its own, the sides in turn.
// Per confirmed row: time, bytes the cache's file layer read and wrote,
// and the ratios K openings over one. Under callgrind the instructions of
// each side's drain calls are dumped apart: run
//   valgrind --tool=callgrind --collect-atstart=no bench_kept_rows
//     --benchmark_filter=Openings/10000
// and read the "totals:" line of each callgrind.out.<pid>.<n> whose "desc:"
// names the openings ("confirm 1 openings", "confirm 20 openings", "confirm
// 20 openings interleaved").
void BM_ConfirmOpenings(benchmark::State& state) {
  const long count = long(state.range(0)), openings = long(state.range(1)), others = long(state.range(3));
  const bool interleaved = state.range(2) != 0;
  stcConfirmSide one, many;
  static int round = 0;
  for (auto _ : state) {
    ++round;
    std::string error = MeasureConfirm("openings-1-" + std::to_string(round), count, 1, false, others, &one);
    if (error.empty())
      error = MeasureConfirm("openings-n-" + std::to_string(round), count, openings, interleaved, others, &many);
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : (a > 0 ? -1 : 1); };
  state.counters["us_per_row_one"] = one.us;
  state.counters["us_per_row_many"] = many.us;
  state.counters["us_ratio"] = ratio(many.us, one.us);
  state.counters["read_B_per_row_one"] = one.read;
  state.counters["read_B_per_row_many"] = many.read;
  state.counters["written_B_per_row_one"] = one.written;
  state.counters["written_B_per_row_many"] = many.written;
  state.counters["written_ratio"] = ratio(many.written, one.written);
  state.counters["drain_calls_one"] = one.calls;
  state.counters["drain_calls_many"] = many.calls;
}
BENCHMARK(BM_ConfirmOpenings)
    ->Args({10000, 20, 0, 100000})
    ->Args({10000, 20, 1, 100000})
    ->Args({1000, 20, 1, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the file holds when it closes.
enum enumCloseSide { kCloseNone, kCloseKept, kCloseWaiting, kCloseMoved, kCloseSides };
const char* const kCloseSideNames[kCloseSides] = {"none", "kept", "waiting", "moved"};

// The closes measured on each side, each after one entry captured in its
// opening (the file opened again after each): the first, then the others.
const int kCloses = 20;

struct stcCloseCost {
  double written = 0, syncs = 0, us = 0;
};

// One side of BM_KeptRowsClose: the steps before the closes, then the
// closes: the first one's cost in first; in later, the others' bytes and
// syncs per close, and the median of their times.
std::string MeasureClose(const std::string& name, enumCloseSide kind, long rows, stcCloseCost* first,
                         stcCloseCost* later) {
  XKeptHost host(name);
  if (!host.Error().empty()) return host.Error();
  std::string error;
  // Entries that waited from before the opening (kept once moved), or
  // captured in it (removed once moved).
  if (kind == kCloseMoved) error = host.Open();
  if (error.empty() && kind != kCloseNone) error = host.Fill(rows);
  // Captured at another path of the file's name: they wait for that file.
  if (error.empty() && kind == kCloseWaiting)
    error = host.CacheSQL(
        "UPDATE \"ZQV Audit Log\" SET \"File Path\"='file:/elsewhere/Shop.zqvdb', \"File ID\"='elsewhere' "
        "WHERE \"Move Kept\" IS NULL",
        "moving the entries elsewhere");
  if (error.empty() && kind != kCloseMoved) error = host.Open();
  if (!error.empty()) return error;
  const long moved = host.Drain();
  const long expectKept = kind == kCloseKept ? rows : 0, expectWaiting = kind == kCloseWaiting ? rows : 0;
  const auto check = [&](const char* when) {
    if (host.CacheRows("\"Move Kept\" IS NOT NULL") != expectKept ||
        host.CacheRows("\"Move Kept\" IS NULL") != expectWaiting)
      return std::string("the rows ") + when + " are not as planned";
    return std::string();
  };
  error = check("before the closes");
  if (!error.empty()) return error + " (" + std::to_string(moved) + " moved)";
  std::vector<double> times;
  for (int close = 0; close < kCloses && error.empty(); ++close) {
    if (close > 0) error = host.Open();
    const std::string captured =
        host.Call("ZQVTest_CaptureAudit", {"Things", "Name", "close " + std::to_string(close), "3"});
    if (error.empty() && captured != "OK") error = "capture: " + captured;
    if (!error.empty()) break;
    const stcBytes before = host.Bytes();
    const long syncsBefore = SyncCount();
    const auto start = tClock::now();
#ifdef ZQV_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    const std::string closed = host.Close();
#ifdef ZQV_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
    // The first close's instructions, and the others', dumped apart.
    if (close == 0 || close == kCloses - 1) {
      const std::string dump = std::string("close ") + kCloseSideNames[kind] + (close == 0 ? " first" : " later");
      CALLGRIND_DUMP_STATS_AT(dump.c_str());
    }
#endif
    stcCloseCost& cost = close == 0 ? *first : *later;
    const double share = close == 0 ? 1 : kCloses - 1;
    if (close == 0)
      cost.us = Seconds(start) * 1e6;
    else
      times.push_back(Seconds(start) * 1e6);
    cost.syncs += double(SyncCount() - syncsBefore) / share;
    cost.written += (host.Bytes().written - before.written) / share;
    if (closed != "Shop shut down.") error = "ShutdownFile: " + closed;
  }
  later->us = Median(times);
  return error.empty() ? check("after the closes") : error;
}

void BM_KeptRowsClose(benchmark::State& state) {
  const long rows = long(state.range(0));
  stcCloseCost first[kCloseSides], later[kCloseSides];
  static int round = 0;
  for (auto _ : state) {
    ++round;
    for (int kind = 0; kind < kCloseSides; ++kind) {
      const std::string error = MeasureClose("close-" + std::to_string(kind) + "-" + std::to_string(round),
                                             enumCloseSide(kind), rows, &first[kind], &later[kind]);
      if (!error.empty()) return state.SkipWithError(error.c_str());
    }
  }
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : (a > 0 ? -1 : 1); };
  for (const char* when : {"first", "later"}) {
    const stcCloseCost* cost = std::string(when) == "first" ? first : later;
    const std::string prefix = std::string(when) + "_";
    for (int kind = 0; kind < kCloseSides; ++kind) {
      const std::string side = std::string("_") + kCloseSideNames[kind];
      state.counters[prefix + "written_B" + side] = cost[kind].written;
      state.counters[prefix + "syncs" + side] = cost[kind].syncs;
      state.counters[prefix + "us" + side] = cost[kind].us;
    }
    state.counters[prefix + "written_ratio"] = ratio(cost[kCloseKept].written, cost[kCloseNone].written);
    state.counters[prefix + "syncs_ratio"] = ratio(cost[kCloseKept].syncs, cost[kCloseNone].syncs);
    state.counters[prefix + "us_ratio"] = ratio(cost[kCloseKept].us, cost[kCloseNone].us);
    state.counters[prefix + "written_kept_over_moved"] = ratio(cost[kCloseKept].written, cost[kCloseMoved].written);
    state.counters[prefix + "us_kept_over_waiting"] = ratio(cost[kCloseKept].us, cost[kCloseWaiting].us);
  }
}
BENCHMARK(BM_KeptRowsClose)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A host whose next run may confirm `count` kept rows of "Shop": kept by
// one run, the file closed and the host started again; the new run's first
// opening has begun (a first round of one row, not measured, has the host
// make its index of the log by "ID").
std::string KeepForTheNextRun(XKeptHost& host, long count) {
  for (const long rows : {1L, count}) {
    std::string error = host.Fill(rows);
    if (error.empty()) error = host.Open();
    if (!error.empty()) return error;
    if (host.Drain() < rows) return "the entries did not move";
    const std::string closed = host.Close();
    if (closed.rfind("Shop shut down.", 0) != 0) return "ShutdownFile: " + closed;
    error = host.Restart();
    if (!error.empty()) return error;
    if (rows == 1 && host.Drain() < 1) return "the first row was not confirmed";
  }
  return host.CacheRows("\"Move Kept\" IS NOT NULL") == count ? std::string() : "the rows were not kept";
}

// The value of the entry captured behind the kept rows, and the kept rows
// that are not it (it is kept once it moves: it waited).
const char kBehind[] = "behind";
const char kKeptBefore[] = "\"Move Kept\" IS NOT NULL AND \"Field Value\" <> 'behind'";

// The records of the rows kept for the next run (the values KeepForTheNextRun
// filled the second time, "fill 2 ..."), as a condition on the file's audit
// log's table ("FROM ... WHERE ...").
std::string KeptRecords(XKeptHost& host) {
  const clsDatabaseFile& file = *host.files.Find("Shop");
  const stcOccurrence* occurrence = file.Catalogue().FindOccurrence("ZQV Audit Log");
  if (!occurrence) return std::string();
  const stcBaseTable* log = file.Catalogue().BaseTableOf(*occurrence);
  std::string value;
  for (const stcField& field : log->fields)
    if (field.name == "Field Value") value = XSqliteDb::QuoteName(field.column);
  return " FROM " + XSqliteDb::QuoteName(log->dataTable) + " WHERE " + value + " LIKE 'fill 2 %'";
}

// How many of those records the log holds; -1 when it cannot be read.
long LoggedKeptRecords(XKeptHost& host) {
  const std::string from = KeptRecords(host);
  XSqliteStmt counted;
  if (from.empty() || !host.files.Find("Shop")->Db().Prepare("SELECT count(*)" + from, &counted).empty() ||
      !counted.Step())
    return -1;
  return long(counted.ColumnInt(0));
}

// Those records taken from the log, as a power cut takes the host's last
// commits: the confirmation adds each again.
std::string TakeKeptRecords(XKeptHost& host, long count) {
  if (LoggedKeptRecords(host) != count) return "the log does not hold the kept rows' records";
  return host.files.Find("Shop")->Db().Exec("DELETE" + KeptRecords(host));
}

// The host's cache keeps `count` rows for the next run to confirm (`cut`:
// their records taken from the log), and (`behind`) an entry of that run
// captured before its first idle call.
std::string KeepWithEntryBehind(XKeptHost& host, long count, bool behind, bool cut = false) {
  if (!host.Error().empty()) return host.Error();
  std::string error = KeepForTheNextRun(host, count);
  if (error.empty() && cut) error = TakeKeptRecords(host, count);
  if (!error.empty() || !behind) return error;
  const std::string captured = host.Call("ZQVTest_CaptureAudit", {"Things", "Name", kBehind, "1"});
  return captured == "OK" ? std::string() : "capture: " + captured;
}

// One side of BM_ConfirmBehind at idle time: the idle calls that confirm
// the kept rows, the call after which none of them is left, and (`behind`:
// an entry captured before the first idle call) the call that moved it.
struct stcBehindIdle {
  double calls = 0, lastKept = 0, moved = 0;
};

std::string MeasureIdleBehind(const std::string& name, long count, bool behind, stcBehindIdle* side) {
  XKeptHost host(name);
  std::string error = KeepWithEntryBehind(host, count, behind);
  if (!error.empty()) return error;
  long lastKept = 0, moved = 0, call = 0;
  while (call < 1000000 && (lastKept == 0 || (behind && moved == 0))) {
    ++call;
#ifdef ZQV_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    const std::string answer = host.Call("ZQVTest_Move", {"0"});
#ifdef ZQV_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    if (lastKept == 0 && host.CacheRows(kKeptBefore) == 0) lastKept = call;
    const std::size_t at = answer.find(';');
    if (behind && moved == 0 && at != std::string::npos && answer.compare(at, 3, ";1;") == 0) moved = call;
  }
#ifdef ZQV_BENCH_CALLGRIND
  CALLGRIND_DUMP_STATS_AT(behind ? "idle behind" : "idle none");
#endif
  side->calls = double(behind ? std::max(lastKept, moved) : lastKept);
  side->lastKept = double(lastKept);
  side->moved = double(moved);
  if (lastKept == 0) return "the kept rows were not confirmed";
  if (behind && moved < lastKept) return "the entry moved before the kept rows were read";
  return std::string();
}

// One side of BM_ConfirmBehind at a close: the time of the drain calls that
// confirm the kept rows with no entry behind them (as a later idle time or
// Init would; ShutdownFile alone leaves them), or of ShutdownFile right
// after an entry is captured behind them; `cut`: with their records taken
// from the log before the capture.
std::string MeasureCloseBehind(const std::string& name, long count, bool behind, bool cut, double* ms) {
  XKeptHost host(name);
  std::string error = KeepWithEntryBehind(host, count, behind, cut);
  if (!error.empty()) return error;
  const auto start = tClock::now();
  if (behind) {
    const std::string closed = host.Close();
    if (closed != "Shop shut down.") return "ShutdownFile: " + closed;
  } else if (host.Drain() < count) {
    return "the kept rows were not confirmed";
  }
  *ms = Seconds(start) * 1e3;
  if (behind && host.CacheRows("\"Field Value\" = 'behind' AND \"Move Kept\" IS NULL") != 0)
    return "the entry behind them did not move";
  // Added again, each row kept once more for a later run; else removed.
  if (cut) return LoggedKeptRecords(host) == count ? std::string() : "the records the cut took were not added again";
  if (host.CacheRows(kKeptBefore) != 0) return "kept rows were left";
  return std::string();
}

// BM_ConfirmBehind/N: N kept rows that the new run's first opening may
// confirm, in one run, each side in a host of its own, the sides in turn in
// each iteration, the medians over the iterations. At idle time: the idle
// calls that confirm them with no entry waiting ("idle_calls_none", as
// before entries waited for kept rows) and with one entry captured before
// the first idle call ("idle_calls_behind": until the rows are read and the
// entry has moved), their ratio, and the call that moved the entry counted
// from the one after which no kept row was left ("moved_after_last_kept":
// 0, the same call, or 1, the next). At a close: ShutdownFile right after
// an entry is captured behind them ("close_behind_ms", which now waits for
// their confirmation) against the drain calls that confirm them alone
// ("confirm_ms"), and their ratio; and the same close with the rows'
// records taken from the log, as a power cut takes them ("close_cut_ms":
// each record is added again), and its ratio to the close with the records
// there ("close_cut_ratio"). ("idle_calls_behind_to_last_kept": the
// calls with the entry behind up to the one after which no kept row was
// left.) An idle call confirms until its time is up, so the calls' count
// follows the machine's load; under callgrind the instructions of each
// side's idle calls are dumped apart: run
//   valgrind --tool=callgrind --collect-atstart=no bench_kept_rows
//     --benchmark_filter=Behind/1000/
// and read the "totals:" line of each callgrind.out.<pid>.<n> whose "desc:"
// names the side ("idle none", "idle behind").
void BM_ConfirmBehind(benchmark::State& state) {
  const long count = long(state.range(0));
  std::vector<double> callsNone, callsBehind, lastKept, after, closeBehind, confirm, closeCut;
  static int round = 0;
  for (auto _ : state) {
    ++round;
    const std::string at = std::to_string(round);
    stcBehindIdle none, behind;
    double closeMs = 0, confirmMs = 0, cutMs = 0;
    std::string error = MeasureIdleBehind("behind-idle-none-" + at, count, false, &none);
    if (error.empty()) error = MeasureIdleBehind("behind-idle-one-" + at, count, true, &behind);
    if (error.empty()) error = MeasureCloseBehind("behind-confirm-" + at, count, false, false, &confirmMs);
    if (error.empty()) error = MeasureCloseBehind("behind-close-" + at, count, true, false, &closeMs);
    if (error.empty()) error = MeasureCloseBehind("behind-cut-" + at, count, true, true, &cutMs);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    callsNone.push_back(none.calls);
    callsBehind.push_back(behind.calls);
    lastKept.push_back(behind.lastKept);
    after.push_back(behind.moved - behind.lastKept);
    closeBehind.push_back(closeMs);
    confirm.push_back(confirmMs);
    closeCut.push_back(cutMs);
  }
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : (a > 0 ? -1 : 1); };
  state.counters["idle_calls_none"] = Median(callsNone);
  state.counters["idle_calls_behind"] = Median(callsBehind);
  state.counters["idle_calls_ratio"] = ratio(Median(callsBehind), Median(callsNone));
  state.counters["idle_calls_behind_to_last_kept"] = Median(lastKept);
  state.counters["moved_after_last_kept"] = *std::max_element(after.begin(), after.end());
  state.counters["close_behind_ms"] = Median(closeBehind);
  state.counters["confirm_ms"] = Median(confirm);
  state.counters["close_ratio"] = ratio(Median(closeBehind), Median(confirm));
  state.counters["close_cut_ms"] = Median(closeCut);
  state.counters["close_cut_ratio"] = ratio(Median(closeCut), Median(closeBehind));
}
BENCHMARK(BM_ConfirmBehind)->Arg(1000)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// One side of BM_IdleCallsBehind: each idle call's wall time (ms), from the
// new run's first until the one that moved the entry captured behind the
// kept rows (it moves once every kept row of its kind has been read);
// `cut`: their records taken from the log before the capture.
std::string MeasureIdleCalls(const std::string& name, long count, bool cut, std::vector<double>* ms) {
  XKeptHost host(name);
  std::string error = KeepWithEntryBehind(host, count, true, cut);
  if (!error.empty()) return error;
  for (long call = 1;; ++call) {
    if (call > 1000000) return "the entry behind the kept rows did not move";
    const auto start = tClock::now();
#ifdef ZQV_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    const std::string answer = host.Call("ZQVTest_Move", {"0"});
#ifdef ZQV_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    ms->push_back(Seconds(start) * 1e3);
    // answer;moved;set aside;error
    const std::size_t at = answer.find(';');
    const std::size_t errorAt = answer.find(';', answer.find(';', at + 1) + 1);
    if (errorAt == std::string::npos || errorAt + 1 != answer.size()) return "ZQVTest_Move: " + answer;
    if (answer.compare(at, 3, ";1;") == 0) break;
  }
#ifdef ZQV_BENCH_CALLGRIND
  CALLGRIND_DUMP_STATS_AT(cut ? "idle calls cut" : "idle calls logged");
#endif
  // Added again, each row kept once more for a later run; else removed.
  if (cut) return LoggedKeptRecords(host) == count ? std::string() : "the records the cut took were not added again";
  return host.CacheRows(kKeptBefore) == 0 ? std::string() : "kept rows were left";
}

// BM_IdleCallsBehind/N: N kept rows that the new run's first opening may
// confirm, with an entry captured behind them before its first idle call,
// their records taken from the log as a power cut takes them ("cut": each
// is looked up, not found, and added again) and in the log ("logged": each
// found, its row removed); each side in a host of its own, the sides in
// turn in each iteration. Per side, over every idle call of every turn up
// to the one that moved the entry: the longest call ("longest_ms_*") and
// the median call ("median_ms_*"), and the median of the turns' calls
// ("calls_*"); the ratios cut over logged. An idle call confirms a batch of
// rows at a time until its budget has passed, so its length is a batch's
// time at least. The wall times follow the machine's load; under callgrind
// the instructions of each side's idle calls are dumped apart: run
//   valgrind --tool=callgrind --collect-atstart=no bench_kept_rows
//     --benchmark_filter=IdleCallsBehind/1000/
// and read the "totals:" line of each callgrind.out.<pid>.<n> whose "desc:"
// names the side ("idle calls cut", "idle calls logged").
void BM_IdleCallsBehind(benchmark::State& state) {
  const long count = long(state.range(0));
  std::vector<double> msCut, msLogged, callsCut, callsLogged;
  static int round = 0;
  for (auto _ : state) {
    ++round;
    const std::string at = std::to_string(round);
    std::vector<double> cut, logged;
    std::string error = MeasureIdleCalls("idle-calls-cut-" + at, count, true, &cut);
    if (error.empty()) error = MeasureIdleCalls("idle-calls-logged-" + at, count, false, &logged);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    msCut.insert(msCut.end(), cut.begin(), cut.end());
    msLogged.insert(msLogged.end(), logged.begin(), logged.end());
    callsCut.push_back(double(cut.size()));
    callsLogged.push_back(double(logged.size()));
  }
  const double longestCut = *std::max_element(msCut.begin(), msCut.end());
  const double longestLogged = *std::max_element(msLogged.begin(), msLogged.end());
  state.counters["longest_ms_cut"] = longestCut;
  state.counters["longest_ms_logged"] = longestLogged;
  state.counters["longest_ratio"] = longestCut / longestLogged;
  state.counters["median_ms_cut"] = Median(msCut);
  state.counters["median_ms_logged"] = Median(msLogged);
  state.counters["median_ratio"] = Median(msCut) / Median(msLogged);
  state.counters["calls_cut"] = Median(callsCut);
  state.counters["calls_logged"] = Median(callsLogged);
}
BENCHMARK(BM_IdleCallsBehind)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// BM_RepeatBesideKept/N/K: N changes of "Shop" moved by one drain (as
// ShutdownFile makes it) in a run that may not confirm kept rows (another
// copy of the host lives and keeps rows), beside K rows of other records
// kept by that copy and beside none, each side in a host of its own, in one
// run. Each change is compared with the log and with the kept rows of its
// key whose records the log lacks: none here, so that the figures are the
// cost of the look itself. Wall time per change of each side and their
// ratio; under callgrind the instructions of each side's drain (the emulated
// host's part included) are dumped apart: run
//   valgrind --tool=callgrind --collect-atstart=no bench_kept_rows
//     --benchmark_filter=Repeat
// and read the "totals:" line of each callgrind.out.<pid>.<n> whose "desc:"
// names the side ("repeat none N", "repeat kept N").
std::string MeasureRepeat(const std::string& name, long changes, long kept, double* us) {
  XKeptHost host(name);
  if (!host.Error().empty()) return host.Error();
  // Rows another copy kept, of records the changes never touch, their
  // records in the log (not looked up: no change shares their key).
  std::string error = KeepForAnotherRun(host, kept, ", \"Record ID\"=1000000 + \"ID\"");
  if (error.empty()) error = host.Fill(changes);
  if (!error.empty()) return error;
  std::string drained;
  const double seconds = zqvbench::Measured(
      std::string("repeat ") + (kept > 0 ? "kept " : "none ") + std::to_string(changes),
      [&] {
        drained = host.Call("ZQVTest_Drain");
        return std::string();
      },
      &error);
  *us = seconds * 1e6 / double(changes);
  if (host.CacheRows("\"Move Kept\" IS NULL") != 0) return "the changes did not all move: " + drained;
  if (host.CacheRows("\"Move Kept\" IS NOT NULL") != kept) return "kept rows were confirmed";
  return std::string();
}

void BM_RepeatBesideKept(benchmark::State& state) {
  const long changes = long(state.range(0)), kept = long(state.range(1));
  std::vector<double> none, beside;
  static int round = 0;
  for (auto _ : state) {
    ++round;
    double noneUs = 0, keptUs = 0;
    std::string error = MeasureRepeat("repeat-none-" + std::to_string(round), changes, 0, &noneUs);
    if (error.empty() && kept > 0)
      error = MeasureRepeat("repeat-kept-" + std::to_string(round), changes, kept, &keptUs);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    none.push_back(noneUs);
    beside.push_back(keptUs);
  }
  state.counters["us_per_change_none"] = Median(none);
  if (kept == 0) return;
  state.counters["us_per_change_kept"] = Median(beside);
  state.counters["us_ratio"] = Median(none) > 0 ? Median(beside) / Median(none) : 0;
}
BENCHMARK(BM_RepeatBesideKept)
    ->Args({10000, 0})
    ->Args({1000, 100000})
    ->Args({100, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- The repeat check beside the kept rows of a change's own key ----

// One key of "Shop": "Name" of thing 1 (a record's field), or "Name" as a
// global field (its type names it so), whose history runs across the things
// its rows are spread over; its rows in one host second, or a second apart.
struct stcKeyShape {
  bool global;
  bool apart;
  std::string Name() const { return std::string(global ? "global" : "record") + (apart ? "_apart" : "_second"); }
};

// The host second every row of a measure starts from: that of the first
// row the cache holds (its first capture).
long FirstSecond(XKeptHost& host) {
  const std::string answer =
      host.Call("ZQVTest_CacheSQL", {"SELECT \"Host Timestamp\" FROM \"ZQV Audit Log\" ORDER BY \"ID\" LIMIT 1"});
  return std::atol(answer.c_str());
}

// The rows that wait made rows of the key: in the host second `second`, or
// from it a second apart in row order.
std::string ShapeKey(XKeptHost& host, const stcKeyShape& shape, long second) {
  const std::string waiting = "\"Move Kept\" IS NULL";
  const std::string first = "(SELECT min(\"ID\") FROM \"ZQV Audit Log\" WHERE " + waiting + ")";
  return host.CacheSQL("UPDATE \"ZQV Audit Log\" SET \"Record ID\"=" +
                           (shape.global ? "1 + \"ID\" % " + std::to_string(kRecords) + ", \"Field Type\"='Global Text'"
                                         : std::string("1")) +
                           ", \"Host Timestamp\"=" + std::to_string(second) +
                           (shape.apart ? " + \"ID\" - " + first : "") + " WHERE " + waiting,
                       "shaping the key's rows");
}

// Drains the file as ShutdownFile does, counting the instructions under
// callgrind (dumped as `dump`); the wall time per entry of `entries`.
double MeasuredDrain(XKeptHost& host, const std::string& dump, long entries) {
  std::string error;
  const double seconds = zqvbench::Measured(
      dump,
      [&] {
        host.Call("ZQVTest_Drain");
        return std::string();
      },
      &error);
  return seconds * 1e6 / double(entries);
}

// BM_KeyMovedAsWaited/S/L/G/A: S and L entries of one key that waited
// (captured before the file's opening, so kept as they move), moved by drain
// calls as ShutdownFile makes them, for the key's shape (G: a global field;
// A: its rows a second apart, else in one second), each side in a host of
// its own, in one run: time per moved entry ("<shape>_us_<small|large>")
// and the large over the small. The shapes compare by their instructions
// (one second against a second apart, from runs side by side). Under
// callgrind the instructions of each drain (the emulated host's part
// included) are dumped apart: run
//   valgrind --tool=callgrind --collect-atstart=no bench_kept_rows
//     --benchmark_filter=KeyMoved
// and read the "totals:" line of each callgrind.out.<pid>.<n> whose "desc:"
// names the drain ("waited record_second 1000", ...).
std::string MeasureWaited(const std::string& name, const stcKeyShape& shape, long entries, double* us) {
  XKeptHost host(name);
  if (!host.Error().empty()) return host.Error();
  std::string error = host.Fill(entries);
  if (error.empty()) error = ShapeKey(host, shape, FirstSecond(host));
  if (error.empty()) error = host.Open();  // they waited
  if (!error.empty()) return error;
  *us = MeasuredDrain(host, "waited " + shape.Name() + " " + std::to_string(entries), entries);
  if (host.CacheRows("\"Move Kept\" IS NULL") != 0) return "the entries did not all move";
  if (host.CacheRows("\"Move Kept\" IS NOT NULL") != entries) return "the entries were not all kept";
  return std::string();
}

void BM_KeyMovedAsWaited(benchmark::State& state) {
  const long small = long(state.range(0)), large = long(state.range(1));
  const stcKeyShape shape{state.range(2) != 0, state.range(3) != 0};
  static int round = 0;
  for (auto _ : state) {
    ++round;
    double us[2] = {};
    for (const bool big : {false, true}) {
      const std::string error = MeasureWaited("waited-" + shape.Name() + "-" + std::to_string(big) + "-" +
                                                  std::to_string(round),
                                              shape, big ? large : small, &us[big]);
      if (!error.empty()) return state.SkipWithError(error.c_str());
    }
    state.counters[shape.Name() + "_us_small"] = us[0];
    state.counters[shape.Name() + "_us_large"] = us[1];
    state.counters[shape.Name() + "_large_ratio"] = us[1] / us[0];
  }
}
// Per shape (global, apart), so that the shapes can be measured side by
// side under callgrind, each in a process of its own.
BENCHMARK(BM_KeyMovedAsWaited)
    ->ArgsProduct({{10}, {100}, {0, 1}, {0, 1}})
    ->ArgsProduct({{1000}, {100000}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// BM_RepeatBesideKey/N/K/G: N changes of one key moved by a drain in a run
// that may not confirm kept rows (another copy of the host lives), beside K
// rows of the same key kept by that copy, all in one host second (the
// look's worst case: every kept row ties with the log's newest record), for
// a record's field or (G) a global field: with the kept rows' records in the
// log ("logged", against the same log without kept rows: "log_only") and
// with their records taken by a power cut ("cut", against a log without
// them and no kept rows: "none"). Each side in a host of its own, in one
// run: time per change ("<field>_<side>_us") and the ratios; under callgrind
// the instructions of each drain are dumped apart ("repeat key record logged
// N K", "repeat key record log_only N K", ...), read as for
// BM_KeyMovedAsWaited.
enum enumBesideKey { bkNone, bkLogOnly, bkLogged, bkCut };

const char* BesideKeyName(enumBesideKey side) {
  switch (side) {
    case bkNone: return "none";
    case bkLogOnly: return "log_only";
    case bkLogged: return "logged";
    case bkCut: return "cut";
  }
  return "";
}

// `count` records of the key in the log, copies of its last record under
// the "ID"s "<other run>-<first + i>" (a global field's spread over the
// things as the rows are).
std::string LogCopies(XKeptHost& host, bool global, long count, long first) {
  clsDatabaseFile* file = host.files.Find("Shop");
  const zqvhost::stcOccurrence* occurrence = file ? file->Catalogue().FindOccurrence("ZQV Audit Log") : nullptr;
  if (!occurrence) return "no audit log";
  const zqvhost::stcBaseTable* log = file->Catalogue().BaseTableOf(*occurrence);
  const std::string at = std::to_string(first);
  std::string columns, values;
  for (const zqvhost::stcField& field : log->fields) {
    if (field.kind != zqvhost::kFieldNormal || field.global) continue;
    const std::string column = zqvhost::XSqliteDb::QuoteName(field.column);
    columns += (columns.empty() ? "" : ", ") + column;
    values += values.empty() ? "" : ", ";
    if (field.name == "ID")
      values += std::string("'") + kOtherRun + "-' || (n.i + " + at + ")";
    else if (field.name == "Field Value")
      values += "'kept ' || n.i";
    else if (field.name == "Record ID" && global)
      values += "1 + (n.i + " + at + ") % " + std::to_string(kRecords);
    else
      values += column;
  }
  const std::string table = zqvhost::XSqliteDb::QuoteName(log->dataTable);
  return file->Db().Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(count - 1) + ") INSERT INTO " + table + " (" + columns + ") SELECT " + values +
                         " FROM " + table + " AS t, n WHERE t.rowid = (SELECT max(rowid) FROM " + table + ")");
}

std::string MeasureBesideKey(const std::string& name, bool global, enumBesideKey side, long changes, long kept,
                             double* us) {
  XKeptHost host(name);
  if (!host.Error().empty()) return host.Error();
  const stcKeyShape shape{global, false};
  // The key's history in the log: one record, moved as any change.
  std::string error = host.Fill(1);
  const long second = FirstSecond(host);
  if (error.empty()) error = ShapeKey(host, shape, second);
  if (error.empty() && host.Drain() != 1) error = "the first change did not move";
  const bool keeps = side == bkLogged || side == bkCut;
  if (error.empty() && keeps) {
    // The other copy's kept rows, each claiming the record "<run>-<row>".
    error = host.Fill(kept);
    if (error.empty()) error = ShapeKey(host, shape, second);
  }
  if (error.empty() && (side == bkLogged || side == bkLogOnly)) {
    const long first =
        side == bkLogOnly ? 1000000000L
                          : std::atol(host.Call("ZQVTest_CacheSQL", {"SELECT min(\"ID\") FROM \"ZQV Audit Log\" WHERE "
                                                                     "\"Move Kept\" IS NULL"})
                                          .c_str());
    error = LogCopies(host, global, kept, first);
  }
  if (error.empty() && keeps)
    error = host.CacheSQL(std::string("UPDATE \"ZQV Audit Log\" SET \"Move Kept\"='") + kOtherRun +
                              "#1', \"Move Run\"='" + kOtherRun + "', \"Move ID\"='" + kOtherRun +
                              "-' || \"ID\" WHERE \"Move Kept\" IS NULL",
                          "keeping rows for another run");
  if (error.empty()) {
    const std::string closed = host.Close();
    if (closed.rfind("Shop shut down.", 0) != 0) error = "ShutdownFile: " + closed;
  }
  if (error.empty()) error = host.HoldOtherRun();
  // The changes, captured before the new run's opening.
  if (error.empty()) error = host.Fill(changes);
  if (error.empty()) error = ShapeKey(host, shape, second);
  if (error.empty()) error = host.Restart();
  if (!error.empty()) return error;
  *us = MeasuredDrain(host,
                      std::string("repeat key ") + (global ? "global " : "record ") + BesideKeyName(side) + " " +
                          std::to_string(changes) + " " + std::to_string(kept),
                      changes);
  if (host.CacheRows("\"Move Kept\" IS NULL") != 0) return "the changes did not all move";
  if (host.CacheRows("\"Move Kept\" IS NOT NULL") != (keeps ? kept : 0) + changes) return "kept rows were confirmed";
  return std::string();
}

void BM_RepeatBesideKey(benchmark::State& state) {
  const long changes = long(state.range(0)), kept = long(state.range(1));
  const bool global = state.range(2) != 0;
  const std::string field = global ? "global" : "record";
  static int round = 0;
  for (auto _ : state) {
    ++round;
    double us[4] = {};
    for (const enumBesideKey side : {bkNone, bkLogOnly, bkLogged, bkCut}) {
      const std::string error = MeasureBesideKey(std::string("beside-") + BesideKeyName(side) + "-" + field + "-" +
                                                     std::to_string(round),
                                                 global, side, changes, kept, &us[side]);
      if (!error.empty()) return state.SkipWithError(error.c_str());
      state.counters[field + "_" + BesideKeyName(side) + "_us"] = us[side];
    }
    state.counters[field + "_logged_ratio"] = us[bkLogOnly] > 0 ? us[bkLogged] / us[bkLogOnly] : 0;
    state.counters[field + "_cut_ratio"] = us[bkNone] > 0 ? us[bkCut] / us[bkNone] : 0;
  }
}
BENCHMARK(BM_RepeatBesideKey)
    ->ArgsProduct({{10}, {100}, {0, 1}})
    ->ArgsProduct({{100}, {1000}, {0, 1}})
    ->ArgsProduct({{10000}, {100000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "kept-rows", [] {}); }
