// A user's commit through the emulated host with the shipped plug-in loaded:
// - one commit that changes all ten fields of a record, in a table wired
//   for auditing ("Audited": the trigger's auto-enter calculation calls
//   ZQVAudit_Record, which caches ten entries) and in one that is not
//   ("Plain"). The goal: an audited commit costs under twice a plain one.
//   The audited table without the plug-in shows the host's own share.
// - moving the cached entries into the log at idle time: the time per
//   entry moved, and what one idle message takes.
//
// The files and the plug-in's own files live in a private folder under
// $TMPDIR (or /tmp), removed at the end; point TMPDIR at the disk, or at
// /dev/shm, to measure either.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "host/DatabaseFile.h"
#include "host/HostSession.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

const int kFields = 10;

// A session with "Bench" open: "Audited" and "Plain", ten text fields each
// and a record each, on the layouts "Audited Form" and "Plain Form".
class XCommitHost {
 public:
  // Each host gets a folder of its own: a benchmark runs more than once.
  explicit XCommitHost(const std::string& name, bool plugin = true)
      : m_folder(Root() + "/" + name + "-" + std::to_string(++s_hosts)) {
    fs::create_directories(m_folder + "/plugin");
    setenv("HOME", m_folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    const std::string module = m_folder + "/plugin/ZQV_Audit.so";
    fs::copy_file(ZQV_AUDIT_MODULE, module, fs::copy_options::overwrite_existing);
    if (plugin) m_error = session.LoadPlugin(module);
    std::unique_ptr<clsDatabaseFile> file;
    if (m_error.empty()) m_error = clsDatabaseFile::Create(m_folder + "/Bench.zqvdb", &file);
    if (!m_error.empty()) return;
    {
      clsFileBuilder b(*file);
      for (const char* table : {"Audited", "Plain"}) {
        b.Table(table);
        std::vector<std::string> names;
        std::vector<std::pair<std::string, std::string>> values;
        for (int f = 1; f <= kFields; ++f) {
          names.push_back("Field " + std::to_string(f));
          b.Field(names.back(), kValueText);
          values.emplace_back(names.back(), "start");
        }
        if (std::string(table) == "Audited") b.AuditFields();
        b.Record(values);
        b.Layout(std::string(table) + " Form", table, names);
      }
      m_error = b.Error();
    }
    if (m_error.empty()) m_error = session.Adopt(std::move(file));
  }

  const std::string& Error() const { return m_error; }

  // One commit of record 1 on the layout shown, every field changed.
  std::string Commit() {
    tNamedValues values;
    const std::string text = "value " + std::to_string(++m_round);
    for (int f = 1; f <= kFields; ++f)
      values.emplace_back("Field " + std::to_string(f), clsHostValue::Text(text + "/" + std::to_string(f)));
    return session.Edit(std::string(), 1, values);
  }

  std::string Show(const std::string& table) { return session.files.GoToLayout("Bench", table + " Form"); }

  clsHostSession session;

 private:
  static int s_hosts;
  std::string m_folder;
  std::string m_error;
  long m_round = 0;
};

int XCommitHost::s_hosts = 0;

void Commit(benchmark::State& state, const std::string& table, bool plugin = true) {
  XCommitHost host("commit-" + table, plugin);
  if (host.Error().empty()) host.Show(table);
  // The first audited commit loads the file's model: not part of a commit.
  std::string error = host.Error().empty() ? host.Commit() : host.Error();
  for (auto _ : state) {
    if (!error.empty()) break;
    error = host.Commit();
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  host.session.Shutdown();
}

void BM_CommitAudited(benchmark::State& state) { Commit(state, "Audited"); }
void BM_CommitPlain(benchmark::State& state) { Commit(state, "Plain"); }
// The host's own share: the audited table without the plug-in, whose
// trigger calculation then fails at once and writes "?".
void BM_CommitAuditedWithoutPlugin(benchmark::State& state) { Commit(state, "Audited", false); }
BENCHMARK(BM_CommitAudited)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitAuditedWithoutPlugin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommitPlain)->Unit(benchmark::kMicrosecond);

// Idle messages moving 100 commits' worth of entries (1,000) into the log;
// items per second is entries moved. Each idle message that sent the host
// SQL moved entries (or made the log table): "idle_ms" is the mean wall time
// of one, "idle_max_ms" the longest, what the host waits for in an idle
// moment while entries wait. The messages go on until three in a row sent
// nothing (as the session's Settle sends them).
void BM_MovePerEntry(benchmark::State& state) {
  XCommitHost host("move");
  if (host.Error().empty()) host.Show("Audited");
  std::string error = host.Error();
  long moved = 0, busy = 0;
  double busySeconds = 0, longest = 0;
  for (auto _ : state) {
    if (!error.empty()) break;
    state.PauseTiming();
    for (int i = 0; i < 100 && error.empty(); ++i) error = host.Commit();
    state.ResumeTiming();
    int calm = 0;
    for (int sent = 0; error.empty() && calm < 3; ++sent) {
      if (sent == 100000) error = "the plug-in still wrote after 100000 idle messages";
      const int64_t statements = host.session.sql.StatementCount();
      host.session.files.RefreshCatalogues();
      const auto start = std::chrono::steady_clock::now();
      if (error.empty()) error = host.session.Idle(1);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (host.session.sql.StatementCount() == statements) {
        ++calm;
        continue;
      }
      calm = 0;
      ++busy;
      busySeconds += seconds;
      if (seconds > longest) longest = seconds;
    }
    moved += 100 * kFields;
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.SetItemsProcessed(moved);
  state.counters["idle_ms"] = busy > 0 ? busySeconds * 1e3 / double(busy) : 0;
  state.counters["idle_max_ms"] = longest * 1e3;
  host.session.Shutdown();
}
// Wall time: the mover waits for the disk, which CPU time does not see.
BENCHMARK(BM_MovePerEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "e2e"); }
