// Moving cached entries at idle time, through the emulated host with the
// test build of the plug-in loaded:
// - an idle message while the front file has nothing cached, once on an
//   empty cache and once beside a backlog of 1,000,000 rows of another file
//   (the goal: well under 1 ms, so idle time never stalls the host);
// - one move of each kind of entry: an audit entry written, an audit entry
//   dropped because it repeats the newest logged value, a deletion, an
//   action. The counter "host calls" is the number of calls into the host
//   (calculations and SQL) per move, counted by a bridge between the plug-in
//   and the host; the floor is 3, 2, 3 and 2;
// - an idle message while the front file's entries (1,000 or 100,000) all
//   wait with their table, whose choice names a custom log field the host
//   refused (the goal: the same cost for both, near that of an empty cache).
//
// The files live in a private folder under $TMPDIR (or /tmp), removed at the
// end; point TMPDIR at the disk to measure.
#include <benchmark/benchmark.h>
#include <stdlib.h>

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
#include "sdk/FMXHostBridge.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

const long kBacklogRows = 1000000;

// What the cache holds besides the front file's first entries: nothing, a
// backlog of another file, or entries of the front file that wait with
// their table.
enum enumCacheHolds { kNothingElse, kOtherFileBacklog, kHeldEntries };

// Passes every call on to the host's bridge and counts those that reach the
// host's calculations and SQL.
class XCountingBridge : public fmx::HostBridge {
 public:
  explicit XCountingBridge(fmx::HostBridge& host) : m_host(host) { fmx::SetHostBridge(this); }
  ~XCountingBridge() override {
    if (fmx::GetHostBridge() == this) fmx::SetHostBridge(&m_host);
  }
  fmx::errcode Evaluate(const fmx::ExprEnv& environment, const fmx::Text& expression, fmx::Data& result) override {
    ++calls;
    return m_host.Evaluate(environment, expression, result);
  }
  fmx::errcode ExecuteSQL(const fmx::ExprEnv& environment, const fmx::Text& expression, fmx::Data& result,
                          fmx::uint16 columnSeparator, fmx::uint16 rowSeparator) override {
    ++calls;
    return m_host.ExecuteSQL(environment, expression, result, columnSeparator, rowSeparator);
  }
  fmx::errcode ExecuteFileSQL(const fmx::ExprEnv& environment, const fmx::Text& expression,
                              const fmx::Text& fileName, const fmx::DataVect& parameters,
                              fmx::RowVect& result) override {
    ++calls;
    return m_host.ExecuteFileSQL(environment, expression, fileName, parameters, result);
  }
  fmx::errcode RegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId,
                                        const fmx::Text& functionName, const fmx::Text& functionPrototype,
                                        fmx::int16 minArgs, fmx::int16 maxArgs, fmx::uint32 compatibleFlags,
                                        fmx::ExtPluginType callback) override {
    return m_host.RegisterExternalFunction(pluginId, functionId, functionName, functionPrototype, minArgs, maxArgs,
                                           compatibleFlags, callback);
  }
  fmx::errcode UnRegisterExternalFunction(const fmx::QuadChar& pluginId, fmx::int16 functionId) override {
    return m_host.UnRegisterExternalFunction(pluginId, functionId);
  }

  long calls = 0;

 private:
  fmx::HostBridge& m_host;
};

// The emulated host with "Shop" in front ("Things": Name, three records) and
// the test build loaded, its log tables made and its cache open. With held
// entries, the choice of "Things" names the custom log field "Shelf::Row",
// whose name the host refuses, and `rows` entries of "Things" name it.
class XMoverHost : public zqvbench::XTestBuildHost {
 public:
  XMoverHost(enumCacheHolds holds, long rows)
      : m_folder(Root() + "/" + std::to_string(int(holds)) + "-" + std::to_string(rows)), m_rows(rows) {
    fs::create_directories(m_folder);
    setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    std::unique_ptr<clsDatabaseFile> file;
    m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (!m_error.empty()) return;
    {
      clsFileBuilder builder(*file);
      builder.Table("Things").Field("Name", kValueText);
      builder.Record({{"Name", "one"}}).Record({{"Name", "two"}}).Record({{"Name", "three"}});
      if (holds == kHeldEntries) {
        m_things = file->Catalogue().FindOccurrence("Things")->id;
        builder.Table("ZQV Audit Prefs");
        for (const char* name : {"Table Names", "Table IDs", "Audit Type", "Custom Fields"})
          builder.Field(name, kValueText);
        builder.Record({{"Table Names", "Things"},
                        {"Table IDs", std::to_string(m_things)},
                        {"Audit Type", "All Fields"},
                        {"Custom Fields", "Shelf::Row=3"}});
      }
      m_error = builder.Error();
    }
    if (m_error.empty()) m_error = files.Adopt(std::move(file));
    if (m_error.empty()) m_error = Start("a");
    if (m_error.empty() && holds != kNothingElse) {
      // The plug-in closes the cache at shutdown; the rows go in while no
      // other connection has it open.
      m_error = driver.Shutdown();
      if (m_error.empty()) m_error = holds == kHeldEntries ? FillHeld() : FillBacklog();
      if (m_error.empty()) m_error = Start("b");
    }
  }

  const std::string& Error() const { return m_error; }

  clsDatabaseFile& Shop() { return *files.Find("Shop"); }

  XCountingBridge counter{bridge};

 private:
  std::string Start(const std::string& copy) { return XTestBuildHost::Start(m_folder, copy); }

  // Changes of another file, waiting in the cache.
  std::string FillBacklog() {
    return Fill(kBacklogRows, "backlog value ", "?, 'Other File', 'Things', 1000001, NULL",
                [](long i) { return i + 1; });
  }

  // Changes of "Things" whose custom log field "Shelf::Row" the host refuses.
  std::string FillHeld() {
    const long things = m_things;
    return Fill(m_rows, "held value ", "1, 'Shop', 'Things', ?, 'Shelf::Row=3'", [things](long) { return things; });
  }

  // `rows` changes of "Name" in the cache, each with its own value; `place`
  // gives the record ID, file name, table name, table ID and custom fields,
  // its one parameter bound to `second(i)`.
  template <class Second>
  std::string Fill(long rows, const std::string& valuePrefix, const std::string& place, Second second) {
    XSqliteDb cache;
    std::string error = cache.Open(m_folder + "/config/ZQV/ZQV Audit/cache.db", false);
    if (error.empty()) error = cache.Exec("PRAGMA synchronous=OFF; BEGIN;");
    XSqliteStmt insert;
    if (error.empty())
      error = cache.Prepare(
          "INSERT INTO \"ZQV Audit Log\" (\"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Action\", "
          "\"Field Name\", \"Field ID\", \"Field Type\", \"Field Value\", \"Record ID\", \"File Name\", "
          "\"Table Name\", \"Table ID\", \"Custom Fields\") VALUES(1704164645, 1704164645, 'Ann', 'Modified', "
          "'Name', 1, 'Standard Text Indexed 1', ?, " + place + ")",
          &insert);
    for (long i = 0; error.empty() && i < rows; ++i) {
      insert.BindText(1, valuePrefix + std::to_string(i));
      insert.BindInt(2, second(i));
      error = insert.Run();
      insert.Reset();
    }
    if (error.empty()) error = cache.Exec("COMMIT;");
    return error;
  }

  std::string m_folder;
  long m_rows = 0;
  long m_things = 0;
  std::string m_error;
};

// One host at a time: the process has one host bridge.
std::unique_ptr<XMoverHost> g_udtHost;
enumCacheHolds g_enmHolds = kNothingElse;
long g_intRows = 0;

XMoverHost& Host(enumCacheHolds holds, long rows = 0) {
  if (!g_udtHost || g_enmHolds != holds || g_intRows != rows) {
    g_udtHost.reset();
    g_udtHost.reset(new XMoverHost(holds, rows));
    g_enmHolds = holds;
    g_intRows = rows;
  }
  return *g_udtHost;
}

void BM_IdleWithNothingToMove(benchmark::State& state, bool backlog) {
  XMoverHost& host = Host(backlog ? kOtherFileBacklog : kNothingElse);
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  host.counter.calls = 0;
  for (auto _ : state) {
    const std::string error = host.driver.Idle(0);
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
  state.counters["host calls"] = double(host.counter.calls) / double(state.iterations());
}

enum enumEntry { kWrittenAudit, kDroppedAudit, kDeletion, kAction };

void BM_MoveOneEntry(benchmark::State& state, enumEntry entry) {
  XMoverHost& host = Host(kNothingElse);
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  const long things = host.Shop().Catalogue().FindOccurrence("Things")->baseTableId;
  long calls = 0;
  long round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string captured;
    ++round;
    switch (entry) {
      case kWrittenAudit:
        captured = host.Call("ZQVTest_CaptureAudit", {"Things", "Name", "value " + std::to_string(round), "2"});
        break;
      case kDroppedAudit:
        // Record 3's newest logged value is "same" from the first round on.
        captured = host.Call("ZQVTest_CaptureAudit", {"Things", "Name", "same", "3"});
        if (round == 1 && captured == "OK") {
          host.MoveAll();
          captured = host.Call("ZQVTest_CaptureAudit", {"Things", "Name", "same", "3"});
        }
        break;
      case kDeletion: {
        int64_t record = 0;
        captured = host.Shop().NewRecord(things, {}, &record);
        if (captured.empty()) captured = host.Shop().DeleteRecord(things, record);
        if (captured.empty())
          captured = host.Call("ZQVTest_CaptureDelete", {"Things", std::to_string(record)});
        break;
      }
      case kAction:
        captured = host.Call("ZQVTest_CaptureAccess", {"Things", "seen " + std::to_string(round)});
        break;
    }
    if (captured != "OK") return state.SkipWithError(("capture: " + captured).c_str());
    host.counter.calls = 0;
    state.ResumeTiming();
    const std::string moved = host.Call("ZQVTest_Move", {"0"});
    state.PauseTiming();
    calls += host.counter.calls;
    if (moved != "1;1;0;") return state.SkipWithError(("move: " + moved).c_str());
    state.ResumeTiming();
  }
  state.counters["host calls"] = double(calls) / double(state.iterations());
}

BENCHMARK_CAPTURE(BM_IdleWithNothingToMove, empty_cache, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MoveOneEntry, written_audit, kWrittenAudit)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MoveOneEntry, dropped_audit, kDroppedAudit)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MoveOneEntry, deletion, kDeletion)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MoveOneEntry, action, kAction)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_IdleWithNothingToMove, backlog_of_another_file, true)->Unit(benchmark::kMicrosecond);

// An idle message while every entry of the front file waits with its table:
// the first idle messages learn the refusal and pass the waiting rows over
// once; from then on none reads them.
void BM_IdleWithEntriesThatWait(benchmark::State& state) {
  XMoverHost& host = Host(kHeldEntries, long(state.range(0)));
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  for (int i = 0; i < 5; ++i) {
    const std::string error = host.driver.Idle(0);
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
  const std::string moved = host.Call("ZQVTest_Move", {"0"});
  if (moved.rfind("0;", 0) != 0) return state.SkipWithError(("they moved: " + moved).c_str());
  host.counter.calls = 0;
  for (auto _ : state) {
    const std::string error = host.driver.Idle(0);
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
  state.counters["host calls"] = double(host.counter.calls) / double(state.iterations());
}
BENCHMARK(BM_IdleWithEntriesThatWait)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "mover", [] { g_udtHost.reset(); }); }
