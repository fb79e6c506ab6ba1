// Init on a file of 100, 1,000, 10,000 and 100,000 records (10 audited fields
// each, the drain of the cache included), through the emulated host with the
// test build of the plug-in loaded: the time per record ("per_record_ms")
// must stay flat as the file grows. Wall time: Init waits for the disk;
// "syncs_per_record" and "sync_ms_per_record" are the syncs it asked of the
// system and the time they took (each record's entry is one durable write
// into the cache, so on a disk a record costs at least one sync).
//
// The files live in a private folder under $TMPDIR (or /tmp), removed at the
// end; point TMPDIR at the disk, or at /dev/shm, to measure either.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "bench/SyncCount.h"
#include "host/DatabaseFile.h"
#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "host/OpenFiles.h"
#include "host/SqlWiring.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

const int kFields = 10;

// The emulated host with "Shop" in front: "People", ten text fields and the
// audit fields, `records` records, on the layout "People List"; the test
// build loaded, its windows answered by an empty script.
class XInitHost : public zqvbench::XTestBuildHost {
 public:
  explicit XInitHost(long records)
      : m_folder(Root() + "/init-" + std::to_string(records) + "-" + std::to_string(++s_hosts)) {
    zqvbench::UseHostFolder(m_folder);
    std::ofstream(m_folder + "/user.txt");
    setenv("ZQV_TEST_USER", (m_folder + "/user.txt").c_str(), 1);
    std::unique_ptr<clsDatabaseFile> file;
    m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (!m_error.empty()) return;
    m_error = zqvbench::BuildPeople(*file, kFields, records);
    if (m_error.empty()) m_error = files.Adopt(std::move(file));
    if (m_error.empty()) m_error = files.BringToFront("Shop");
    if (m_error.empty()) m_error = files.GoToLayout("Shop", "People List");
    const std::string module = m_folder + "/plugin/ZQV_Audit_Test.so";
    fs::copy_file(ZQV_AUDIT_TEST_MODULE, module);
    if (m_error.empty()) m_error = driver.Load(module);
    fmx::int32 answer = 0;
    if (m_error.empty()) m_error = driver.Init(&answer);
    if (m_error.empty() && answer != 52) m_error = "Init answered " + std::to_string(answer);
    // The audit log exists before Init, as after a first call that made it.
    if (m_error.empty() && Eval("ZQVTest_LoadModel(0)") != "OK") m_error = "the model could not be loaded";
    if (m_error.empty() && Eval("ZQVTest_SetupTable(\"audit\";1)") != "1") m_error = "no audit log table";
  }
  const std::string& Error() const { return m_error; }

  std::string Eval(const std::string& calculation) {
    clsHostValue result;
    const int code = calc.EvaluateInFront(calculation, &result);
    return code ? "? error " + std::to_string(code) : result.AsText();
  }

 private:
  static int s_hosts;
  std::string m_folder;
  std::string m_error;
};

int XInitHost::s_hosts = 0;

void BM_Init(benchmark::State& state) {
  const long records = long(state.range(0));
  double seconds = 0;
  long syncs = 0;
  long long syncNs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<XInitHost>(records);
    if (!host->Error().empty()) return state.SkipWithError(host->Error().c_str());
    const long syncsBefore = SyncCount();
    const long long syncNsBefore = SyncNanoseconds();
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    const std::string answer = host->Eval("ZQVAudit_Init");
    state.PauseTiming();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    syncs += SyncCount() - syncsBefore;
    syncNs += SyncNanoseconds() - syncNsBefore;
    if (answer != "Shop Initialized.") return state.SkipWithError(("Init answered: " + answer).c_str());
    host.reset();
    state.ResumeTiming();
  }
  const double n = double(records * state.iterations());
  state.counters["per_record_ms"] = seconds * 1e3 / n;
  state.counters["syncs_per_record"] = double(syncs) / n;
  state.counters["sync_ms_per_record"] = double(syncNs) / 1e6 / n;
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_Init)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "init"); }
