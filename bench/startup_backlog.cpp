// StartupFile of a small file ("Shop": one audited table of ten records)
// against an empty cache and beside a backlog of another file's entries
// (1,000,000 by hand; 10,000 in the test command's single run), through the
// emulated host with the test build of the plug-in. StartupFile looks up the
// file's own entries elsewhere and those that wait for other files of its
// name; neither may read another file's entries, so the two sides stay
// within 1.5 times of each other. Both sides run in one host and one run:
// first on the empty cache ("empty_ms"), then, once the backlog is written
// (in one transaction through the test build's cache connection), beside it
// ("beside_ms", the time reported); "ratio" is beside over empty.
//
// The files live in a private folder under $TMPDIR (or /tmp), removed at the
// end; point TMPDIR at the disk, or at /dev/shm, to measure either.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "bench/BenchHost.h"
#include "host/DatabaseFile.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

const int kCallsPerSide = 50;

// The emulated host with the small file "Shop" in front and the test build
// loaded.
class XStartupHost : public zqvbench::XTestBuildHost {
 public:
  explicit XStartupHost(long backlog) : m_folder(Root() + "/backlog-" + std::to_string(backlog)) {
    zqvbench::UseHostFolder(m_folder);
    std::ofstream(m_folder + "/user.txt");
    setenv("ZQV_TEST_USER", (m_folder + "/user.txt").c_str(), 1);
    std::unique_ptr<clsDatabaseFile> file;
    m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (m_error.empty()) m_error = zqvbench::BuildPeople(*file, 3, 10);
    if (m_error.empty()) m_error = files.Adopt(std::move(file));
    if (m_error.empty()) m_error = files.BringToFront("Shop");
    if (m_error.empty()) m_error = files.GoToLayout("Shop", "People List");
    const std::string module = m_folder + "/plugin/ZQV_Audit_Test.so";
    if (m_error.empty()) fs::copy_file(ZQV_AUDIT_TEST_MODULE, module);
    if (m_error.empty()) m_error = driver.Load(module);
    fmx::int32 answer = 0;
    if (m_error.empty()) m_error = driver.Init(&answer);
    if (m_error.empty() && answer != 52) m_error = "Init answered " + std::to_string(answer);
  }
  const std::string& Error() const { return m_error; }

  std::string Eval(const std::string& calculation) {
    clsHostValue result;
    const int code = calc.EvaluateInFront(calculation, &result);
    return code ? "? error " + std::to_string(code) : result.AsText();
  }

  // One StartupFile; false when it did not answer "Shop loaded.".
  bool Startup() { return Eval("ZQVAudit_StartupFile").rfind("Shop loaded.", 0) == 0; }

  // The mean milliseconds of a StartupFile, over kCallsPerSide calls; -1 when
  // one failed.
  double TimeStartups() {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCallsPerSide; ++i)
      if (!Startup()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3 / kCallsPerSide;
  }

  // Another file's entries, as a cache holds them while that file is closed:
  // each with its file's name, path and identity, and a capture's columns.
  std::string WriteBacklog(long rows) {
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
        ") INSERT INTO \"ZQV Audit Log\" (\"Local Timestamp\", \"Host Timestamp\", \"User Name\", \"Account Name\", "
        "\"Privilege Set\", \"Action\", \"Field Name\", \"Field ID\", \"Field Type\", \"Field Value\", \"Record ID\", "
        "\"File Name\", \"Table Name\", \"Table ID\", \"Layout Name\", \"Layout ID\", \"Machine Address\", "
        "\"Custom Fields\", \"File Path\", \"File ID\", \"Capture ID\", \"Capture Run\") SELECT 1704164645, "
        "1704164645, 'Ann', 'ann', '[Full Access]', 'Change', 'Field ' || (i % 10), i % 10, 'Text', "
        "'backlog value ' || i, i / 10, 'Warehouse', 'Stock', 1000001, 'Stock List', 2000001, '10.0.0.1', '', "
        "'file:/srv/files/Warehouse.zqvdb', '20240102030405.0a0b0c0d0e0f.1234567', "
        "'0123456789abcdef0123456789abcdef-' || (i / 10), '0123456789abcdef0123456789abcdef' FROM n";
    const std::string answer = Call("ZQVTest_CacheSQL", {sql});
    if (!answer.empty()) return "writing the backlog: " + answer;
    const std::string count = Call("ZQVTest_CacheSQL", {"SELECT count(*) FROM \"ZQV Audit Log\""});
    return count == std::to_string(rows) ? std::string() : "the backlog holds " + count + " rows";
  }

 private:
  std::string m_folder;
  std::string m_error;
};

void BM_StartupBesideABacklog(benchmark::State& state) {
  const long backlog = long(state.range(0));
  XStartupHost host(backlog);
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  // The first StartupFile opens the cache and gives the file its identity.
  if (!host.Startup()) return state.SkipWithError("StartupFile failed");
  const double empty = host.TimeStartups();
  if (empty < 0) return state.SkipWithError("StartupFile failed");
  const std::string written = host.WriteBacklog(backlog);
  if (!written.empty()) return state.SkipWithError(written.c_str());
  if (!host.Startup()) return state.SkipWithError("StartupFile failed");
  double beside = 0;
  for (auto _ : state) {
    beside = host.TimeStartups();
    if (beside < 0) return state.SkipWithError("StartupFile failed");
    state.SetIterationTime(beside / 1e3);
  }
  state.counters["empty_ms"] = empty;
  state.counters["beside_ms"] = beside;
  state.counters["ratio"] = empty > 0 ? beside / empty : 0;
}
BENCHMARK(BM_StartupBesideABacklog)
    ->Arg(10000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "startup"); }
