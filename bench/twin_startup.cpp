// StartupFile on a file whose audited table is shown through five
// occurrences alike in every field (the table and four further occurrences
// of it), at 1,000 and 100,000 records that all carry a trigger text: the
// model's load must not read the table's records, so the larger file's time
// stays near the smaller's. Each size gets its file and the test build of the
// plug-in once; the first StartupFile (which also makes the file's identity
// table) is reported apart ("first_ms"), then 100 more are timed.
// "table_reads" counts the host's statements on the table's records per
// timed call.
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
#include <utility>
#include <vector>

#include "bench/BenchHost.h"
#include "host/DatabaseFile.h"
#include "host/SqlExecutor.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

const int kFurtherOccurrences = 4;

// The emulated host with "Shop" in front: "Orders" (a text field and the
// audit fields) with `records` records, each with a trigger text, shown
// through "Orders" and four further occurrences, each on a layout; the test
// build loaded.
class XTwinHost : public zqvbench::XTestBuildHost {
 public:
  explicit XTwinHost(long records) : m_folder(Root() + "/twins-" + std::to_string(records)) {
    zqvbench::UseHostFolder(m_folder);
    std::ofstream(m_folder + "/user.txt");
    setenv("ZQV_TEST_USER", (m_folder + "/user.txt").c_str(), 1);
    std::unique_ptr<clsDatabaseFile> file;
    m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (!m_error.empty()) return;
    {
      clsFileBuilder b(*file);
      b.Table("Orders").Field("Item", kValueText).AuditFields();
      for (long r = 1; r <= records; ++r) {
        const std::string n = std::to_string(r);
        b.Record({{"Item", "item " + n},
                  {"ZQV Audit Trigger", "Last Audit Timestamp: 1/2/2024 10:00:00\rRecord " + n}});
      }
      b.Layout("Orders Form", "Orders", {"Item"});
      for (int o = 2; o <= 1 + kFurtherOccurrences; ++o) {
        const std::string name = "Orders " + std::to_string(o);
        b.Occurrence(name, "Orders");
        b.Layout(name + " Form", name, {"Item"});
      }
      m_error = b.Error();
    }
    if (m_error.empty()) m_error = files.Adopt(std::move(file));
    if (m_error.empty()) m_error = files.BringToFront("Shop");
    if (m_error.empty()) m_error = files.GoToLayout("Shop", "Orders Form");
    const std::string module = m_folder + "/plugin/ZQV_Audit_Test.so";
    fs::copy_file(ZQV_AUDIT_TEST_MODULE, module);
    if (m_error.empty()) m_error = driver.Load(module);
    fmx::int32 answer = 0;
    if (m_error.empty()) m_error = driver.Init(&answer);
    if (m_error.empty() && answer != 52) m_error = "Init answered " + std::to_string(answer);
    if (m_error.empty()) {
      const stcBaseTable* table = files.Find("Shop")->Catalogue().FindBaseTable("Orders");
      if (table) m_table = table->dataTable;
    }
  }
  const std::string& Error() const { return m_error; }

  std::string Eval(const std::string& calculation) {
    clsHostValue result;
    const int code = calc.EvaluateInFront(calculation, &result);
    return code ? "? error " + std::to_string(code) : result.AsText();
  }

  // Counts, from now on, the statements the host runs on the table's records.
  void CountTableReads(long* reads) {
    const std::string from = " FROM " + m_table;
    sql.Executor(*files.Find("Shop"))->WatchPlans([reads, from](const std::string& statement, const std::string&) {
      if (statement.find(from) != std::string::npos) ++*reads;
    });
  }

 private:
  std::string m_folder;
  std::string m_error;
  std::string m_table;
};

void BM_StartupFile(benchmark::State& state) {
  const long records = long(state.range(0));
  XTwinHost host(records);
  if (!host.Error().empty()) return state.SkipWithError(host.Error().c_str());
  const auto start = std::chrono::steady_clock::now();
  std::string answer = host.Eval("ZQVAudit_StartupFile");
  state.counters["first_ms"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3;
  if (answer.rfind("Shop loaded.", 0) != 0) return state.SkipWithError(("StartupFile answered: " + answer).c_str());
  long reads = 0;
  host.CountTableReads(&reads);
  for (auto _ : state) {
    answer = host.Eval("ZQVAudit_StartupFile");
    if (answer.rfind("Shop loaded.", 0) != 0) return state.SkipWithError(("StartupFile answered: " + answer).c_str());
  }
  state.counters["table_reads"] = double(reads) / double(state.iterations());
}
BENCHMARK(BM_StartupFile)->Arg(1000)->Arg(100000)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "twins"); }
