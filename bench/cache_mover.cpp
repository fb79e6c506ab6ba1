// Moving cached entries at idle time, through the emulated host with the
// test build of the plug-in loaded:
// - an idle message while the front file has nothing cached, once on an
//   empty cache and once beside a backlog of 1,000,000 rows of another file
//   (the goal: well under 1 ms, so idle time never stalls the host);
// - one move of each kind of entry: an audit entry written, an audit entry
//   dropped because it repeats the newest logged value, a deletion, an
//   action. The counter "host calls" is the number of calls into the host
//   (calculations and SQL) per move, counted by a bridge between the plug-in
//   and the host; the floor is 3, 2, 3 and 2.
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
// the test build loaded, its log tables made and its cache open.
class XMoverHost : public zqvbench::XTestBuildHost {
 public:
  explicit XMoverHost(bool backlog) : m_folder(Root() + (backlog ? "/backlog" : "/empty")) {
    fs::create_directories(m_folder);
    setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    std::unique_ptr<clsDatabaseFile> file;
    m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (!m_error.empty()) return;
    {
      clsFileBuilder builder(*file);
      builder.Table("Things").Field("Name", kValueText);
      builder.Record({{"Name", "one"}}).Record({{"Name", "two"}}).Record({{"Name", "three"}});
      m_error = builder.Error();
    }
    if (m_error.empty()) m_error = files.Adopt(std::move(file));
    if (m_error.empty()) m_error = Start("a");
    if (m_error.empty() && backlog) {
      // The plug-in closes the cache at shutdown; the backlog goes in while
      // no other connection has it open.
      m_error = driver.Shutdown();
      if (m_error.empty()) m_error = FillBacklog();
      if (m_error.empty()) m_error = Start("b");
    }
  }

  const std::string& Error() const { return m_error; }

  clsDatabaseFile& Shop() { return *files.Find("Shop"); }

  XCountingBridge counter{bridge};

 private:
  std::string Start(const std::string& copy) { return XTestBuildHost::Start(m_folder, copy); }

  std::string FillBacklog() {
    XSqliteDb cache;
    std::string error = cache.Open(m_folder + "/config/ZQV/ZQV Audit/cache.db", false);
    if (error.empty()) error = cache.Exec("PRAGMA synchronous=OFF; BEGIN;");
    XSqliteStmt insert;
    if (error.empty())
      error = cache.Prepare(
          "INSERT INTO \"ZQV Audit Log\" (\"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Action\", "
          "\"Field Name\", \"Field ID\", \"Field Type\", \"Field Value\", \"Record ID\", \"File Name\", "
          "\"Table Name\", \"Table ID\") VALUES(1704164645, 1704164645, 'Ann', 'Modified', 'Name', 1, "
          "'Standard Text Indexed 1', ?, ?, 'Other File', 'Things', 1000001)",
          &insert);
    for (long i = 0; error.empty() && i < kBacklogRows; ++i) {
      insert.BindText(1, "backlog value " + std::to_string(i));
      insert.BindInt(2, i + 1);
      error = insert.Run();
      insert.Reset();
    }
    if (error.empty()) error = cache.Exec("COMMIT;");
    return error;
  }

  std::string m_folder;
  std::string m_error;
};

// One host at a time: the process has one host bridge.
std::unique_ptr<XMoverHost> g_udtHost;
bool g_bolBacklog = false;

XMoverHost& Host(bool backlog) {
  if (!g_udtHost || g_bolBacklog != backlog) {
    g_udtHost.reset();
    g_udtHost.reset(new XMoverHost(backlog));
    g_bolBacklog = backlog;
  }
  return *g_udtHost;
}

void BM_IdleWithNothingToMove(benchmark::State& state, bool backlog) {
  XMoverHost& host = Host(backlog);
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
  XMoverHost& host = Host(false);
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

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "mover", [] { g_udtHost.reset(); }); }
