// What a user of an audited file meets, through the emulated host with the
// shipped plug-in loaded, on a file of 1,000 or 100,000 records (the first
// argument) of ten audited text fields:
//
// - audited edits: `edits` (the second argument) commits, each changing all
//   ten fields of another record of the file (spread over it), with no idle
//   time between them, as a script or a busy user makes them; "edit_us" is
//   the mean wall time of one, "syncs_per_edit" and "sync_us_per_edit" what
//   of it the syncs asked of the system took (the cache's durable write);
// - then the close of the file with those edits' entries waiting (ten per
//   edit): ShutdownFile, as a file's closing script calls it, moves them all
//   into the log; "close_s" is its wall time, "close_per_entry_us" that per
//   entry moved, "close_syncs" the syncs it asked for. The log's rows are
//   counted afterwards: a close that left entries waiting is an error.
//
// The file is opened as a solution opens it (StartupFile), with the table
// "ZQV Audit Prefs" made by the host's SQL (all fields audited, the default)
// and one edit moved at idle time first, which makes the log table and loads
// the file's model.
//
// The files and the plug-in's own files (its cache) live in a private folder
// under $TMPDIR (or /tmp), removed at the end; point TMPDIR at the disk, or
// at /dev/shm, to measure either.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "bench/SyncCount.h"
#include "host/DatabaseFile.h"
#include "host/HostSession.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

using tClock = std::chrono::steady_clock;

const int kFields = 10;
// Steps through the records so that consecutive edits touch records far
// apart; prime, so that up to `records` edits touch each record once.
const int64_t kStride = 7919;

double Seconds(tClock::time_point start) { return std::chrono::duration<double>(tClock::now() - start).count(); }

// A session with "Shop" open and in front: "People", ten text fields and the
// audit fields, `records` records, on the layout "People List".
class XUserHost {
 public:
  explicit XUserHost(long records) : m_folder(Root() + "/session-" + std::to_string(records) + "-" + std::to_string(++s_hosts)) {
    zqvbench::UseHostFolder(m_folder);
    const std::string module = m_folder + "/plugin/ZQV_Audit.so";
    fs::copy_file(ZQV_AUDIT_MODULE, module, fs::copy_options::overwrite_existing);
    m_error = session.LoadPlugin(module);
    std::unique_ptr<clsDatabaseFile> file;
    if (m_error.empty()) m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (!m_error.empty()) return;
    m_error = zqvbench::BuildPeople(*file, kFields, records);
    if (m_error.empty()) m_error = session.Adopt(std::move(file));
    if (m_error.empty()) {
      const std::string answer = Run("ZQVAudit_StartupFile");
      if (answer.rfind("Shop loaded.", 0) != 0) m_error = "StartupFile: " + answer;
    }
    if (m_error.empty()) m_error = zqvbench::MakeAuditPrefs(session);
    if (m_error.empty()) m_error = Edit(1);
    if (m_error.empty() && !session.Settle(&m_error, 3, 100000) && m_error.empty()) m_error = "idle time did not settle";
    std::string why;
    if (m_error.empty() && LogRows(&why) != kFields) m_error = "the first edit was not logged: " + why;
  }

  const std::string& Error() const { return m_error; }

  // One commit of `record`, all ten fields changed.
  std::string Edit(int64_t record) { return zqvbench::EditPeople(session, record, kFields, ++m_round); }

  // A calculation in the file's window; its answer.
  std::string Run(const std::string& calculation) { return zqvbench::RunInShop(session, calculation); }

  // Rows of the file's audit log (the host's SQL has no count: they are
  // read); -1 when they cannot be read (`why` says why).
  long LogRows(std::string* why = nullptr) {
    stcSqlResult result;
    const stcSqlError error = session.Sql("SELECT \"ID\" FROM \"ZQV Audit Log\"", &result);
    if (error.Failed()) {
      if (why) *why = error.message;
      return -1;
    }
    return long(result.rows.size());
  }

  clsHostSession session;

 private:
  static int s_hosts;
  std::string m_folder;
  std::string m_error;
  long m_round = 0;
};

int XUserHost::s_hosts = 0;

void BM_EditsThenClose(benchmark::State& state) {
  const long records = long(state.range(0));
  const long edits = long(state.range(1));
  double editSeconds = 0, closeSeconds = 0, editSyncNs = 0;
  long editSyncs = 0, closeSyncs = 0, moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<XUserHost>(records);
    if (!host->Error().empty()) return state.SkipWithError(host->Error().c_str());
    const long logged = host->LogRows();
    state.ResumeTiming();
    long syncs = SyncCount();
    long long syncNs = SyncNanoseconds();
    tClock::time_point start = tClock::now();
    for (long i = 0; i < edits; ++i) {
      const std::string error = host->Edit(1 + (i * kStride) % records);
      if (!error.empty()) return state.SkipWithError(("edit: " + error).c_str());
    }
    editSeconds += Seconds(start);
    editSyncs += SyncCount() - syncs;
    editSyncNs += double(SyncNanoseconds() - syncNs);
    syncs = SyncCount();
    start = tClock::now();
    const std::string answer = host->Run("ZQVAudit_ShutdownFile");
    closeSeconds += Seconds(start);
    closeSyncs += SyncCount() - syncs;
    state.PauseTiming();
    if (answer != "Shop shut down.") return state.SkipWithError(("ShutdownFile answered: " + answer).c_str());
    const long now = host->LogRows();
    if (now - logged != edits * kFields)
      return state.SkipWithError(("the close logged " + std::to_string(now - logged) + " rows").c_str());
    moved += now - logged;
    host->session.Shutdown();
    host.reset();
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  state.counters["edit_us"] = editSeconds * 1e6 / (n * double(edits));
  state.counters["syncs_per_edit"] = double(editSyncs) / (n * double(edits));
  state.counters["sync_us_per_edit"] = editSyncNs / 1e3 / (n * double(edits));
  state.counters["close_s"] = closeSeconds / n;
  state.counters["close_per_entry_us"] = moved > 0 ? closeSeconds * 1e6 / double(moved) : 0;
  state.counters["close_syncs"] = double(closeSyncs) / n;
}
// Wall time: edits and the close wait for the disk.
BENCHMARK(BM_EditsThenClose)
    ->Args({1000, 10})
    ->Args({1000, 100})
    ->Args({1000, 1000})
    ->Args({100000, 1000})
    ->Args({100000, 10000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "session"); }
