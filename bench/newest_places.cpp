// What keeping the repeat check's places costs the disk, by how many are
// kept: 50,000 (the bound) against 10,000 (1,000 against 200 in the test
// command's single run), through the emulated host with the test build of
// the plug-in. Counted in bytes, not time: the bytes the cache's own file
// layer hands the system to write, or reads from it, over every file of the
// cache's folder that SQLite opens (the cache, the places' file, their
// write-ahead logs and journals; the run's lock file in "Runs" holds no
// bytes, and SQLite's shared-memory index of a log is memory, not read or
// written through the layer).
//
// The places are the plug-in's own: "Shop" holds "People", ten audited text
// fields, one record per ten places; every record is edited once, then every
// record again, and ShutdownFile drains the queue (each second edit's
// look-up keeps one place per field). Then, on each side:
// - "idle_B": the bytes written by the idle messages after one edit's move
//   (all ten fields of a record edited; idle messages until five in a row
//   did nothing), the mean over 100 edits (5 in the test command) of
//   records spread over the file;
// - "close_B": the bytes written by a ShutdownFile that moves one edit, the
//   mean over as many (each followed by StartupFile, not counted);
// - "startup_B": the bytes the first StartupFile of a new run reads.
// Both sides run in one benchmark: counters "<name>_large", "<name>_small"
// and "<name>_ratio" (large over small). Beside the bytes, for the record and
// never compared: the wall time of those steps ("idle_ms", the idle messages
// after one edit's move together; "idle_max_ms", the longest of them all;
// "close_ms"; "startup_ms") and the sizes of "cache.db" and the places' file
// ("cache_file_B", "places_file_B", without their logs) before the new run.
//
// The files live in a private folder under $TMPDIR (or /tmp), removed at the
// end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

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
// Steps through the records so that consecutive edits touch records far
// apart.
const int64_t kStride = 7919;

using tClock = std::chrono::steady_clock;

double Seconds(tClock::time_point start) { return std::chrono::duration<double>(tClock::now() - start).count(); }

// The bytes of a file (0 when there is none).
double FileBytes(const std::string& path) {
  std::error_code ignored;
  const std::uintmax_t size = fs::file_size(path, ignored);
  return ignored ? 0 : double(size);
}

struct stcBytes {
  std::uint64_t read = 0, written = 0;
};

// A host session with "Shop" in front and the test build loaded, in a folder
// of its own (its home and preferences folder).
class XPlacesHost {
 public:
  // A new folder and file: `records` records of ten fields.
  XPlacesHost(const std::string& folder, long records) : m_folder(folder) {
    zqvbench::UseHostFolder(m_folder);
    if (Load()) return;
    std::unique_ptr<clsDatabaseFile> file;
    m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (m_error.empty()) m_error = zqvbench::BuildPeople(*file, kFields, records);
    if (m_error.empty()) m_error = session.Adopt(std::move(file));
    if (m_error.empty()) m_error = Startup();
    if (m_error.empty()) m_error = zqvbench::MakeAuditPrefs(session);
    if (m_error.empty()) m_error = Edit(1);
    if (m_error.empty()) m_error = Settle();
  }
  // A new run on the folder and file of one that was shut down; the file
  // opened, StartupFile not run yet.
  explicit XPlacesHost(const std::string& folder) : m_folder(folder) {
    zqvbench::UseHostFolder(m_folder);
    if (Load()) return;
    m_error = session.Open(m_folder + "/Shop.zqvdb");
  }
  ~XPlacesHost() { session.Shutdown(); }

  const std::string& Error() const { return m_error; }

  // One commit of `record`, all ten fields changed.
  std::string Edit(int64_t record) { return zqvbench::EditPeople(session, record, kFields, ++m_round); }

  std::string Run(const std::string& calculation) { return zqvbench::RunInShop(session, calculation); }

  std::string Startup() {
    const std::string answer = Run("ZQVAudit_StartupFile");
    return answer.rfind("Shop loaded.", 0) == 0 ? std::string() : "StartupFile: " + answer;
  }
  std::string Close() {
    const std::string answer = Run("ZQVAudit_ShutdownFile");
    return answer == "Shop shut down." ? std::string() : "ShutdownFile: " + answer;
  }
  std::string Settle() {
    std::string error;
    if (!session.Settle(&error, 5, 100000) && error.empty()) error = "idle time did not settle";
    return error;
  }
  // Idle messages until five in a row sent the host no SQL, each timed:
  // their wall time added to *seconds, the longest kept in *longest.
  std::string TimedIdle(double* seconds, double* longest) {
    for (int sent = 0, calm = 0; calm < 5; ++sent) {
      if (sent == 100000) return "the plug-in still wrote after 100000 idle messages";
      const int64_t statements = session.sql.StatementCount();
      session.files.RefreshCatalogues();
      const auto start = tClock::now();
      const std::string error = session.Idle(1);
      const double took = Seconds(start);
      if (!error.empty()) return error;
      *seconds += took;
      if (took > *longest) *longest = took;
      calm = session.sql.StatementCount() == statements ? calm + 1 : 0;
    }
    return std::string();
  }

  // What the cache's file layer has read and written so far.
  stcBytes Bytes() {
    const std::string answer = Run("ZQVTest_CacheBytes");
    stcBytes bytes;
    const size_t split = answer.find(';');
    if (split == std::string::npos) return bytes;
    bytes.read = std::stoull(answer.substr(0, split));
    bytes.written = std::stoull(answer.substr(split + 1));
    return bytes;
  }

  // The places kept, as the places' file holds them; -1 when it cannot be read.
  long Places() {
    const std::string answer = Run("ZQVTest_NewestSQL(\"SELECT count(*) FROM \\\"ZQV Newest Logged\\\"\")");
    return answer.empty() || answer.find_first_not_of("0123456789") != std::string::npos ? -1 : std::stol(answer);
  }

  clsHostSession session;

 private:
  // Loads a fresh copy of the test build; true when that failed.
  bool Load() {
    const std::string module = m_folder + "/plugin/ZQV_Audit_Test.so";
    fs::copy_file(ZQV_AUDIT_TEST_MODULE, module, fs::copy_options::overwrite_existing);
    m_error = session.LoadPlugin(module);
    return !m_error.empty();
  }

  std::string m_folder;
  std::string m_error;
  long m_round = 0;
};

struct stcSide {
  double idle = 0, close = 0, startup = 0;  // bytes
  double idleMs = 0, idleMaxMs = 0, closeMs = 0, startupMs = 0;
  double cacheFile = 0, placesFile = 0;  // bytes on the disk before the new run
};

// One side: the places filled, then the three costs measured.
std::string Measure(long places, int rounds, stcSide* side) {
  const long records = places / kFields;
  const std::string folder = Root() + "/places-" + std::to_string(places);
  {
    XPlacesHost host(folder, records);
    if (!host.Error().empty()) return host.Error();
    // The fill: every record edited twice, the queue drained by the close.
    for (int round = 0; round < 2; ++round)
      for (long r = 1; r <= records; ++r) {
        const std::string error = host.Edit(r);
        if (!error.empty()) return "edit: " + error;
      }
    std::string error = host.Close();
    if (error.empty()) error = host.Startup();
    if (error.empty()) error = host.Settle();
    if (!error.empty()) return error;
    const long kept = host.Places();
    if (kept != places) return "the fill kept " + std::to_string(kept) + " places";

    std::uint64_t idle = 0, close = 0;
    double idleSeconds = 0, longest = 0, closeSeconds = 0;
    for (int i = 0; i < rounds; ++i) {
      error = host.Edit(1 + (i * kStride) % records);
      const stcBytes before = host.Bytes();
      if (error.empty()) error = host.TimedIdle(&idleSeconds, &longest);
      idle += host.Bytes().written - before.written;
      if (!error.empty()) return error;
    }
    for (int i = 0; i < rounds; ++i) {
      error = host.Edit(1 + ((i + rounds) * kStride) % records);
      const stcBytes before = host.Bytes();
      const auto start = tClock::now();
      if (error.empty()) error = host.Close();
      closeSeconds += Seconds(start);
      close += host.Bytes().written - before.written;
      if (error.empty()) error = host.Startup();
      if (error.empty()) error = host.Settle();
      if (!error.empty()) return error;
    }
    side->idle = double(idle) / rounds;
    side->close = double(close) / rounds;
    side->idleMs = idleSeconds * 1e3 / rounds;
    side->idleMaxMs = longest * 1e3;
    side->closeMs = closeSeconds * 1e3 / rounds;
  }
  const std::string cacheFolder = folder + "/config/ZQV/ZQV Audit/";
  side->cacheFile = FileBytes(cacheFolder + "cache.db");
  side->placesFile = FileBytes(cacheFolder + "newest.db");
  XPlacesHost next(folder);
  if (!next.Error().empty()) return next.Error();
  const stcBytes before = next.Bytes();
  const auto start = tClock::now();
  const std::string error = next.Startup();
  side->startupMs = Seconds(start) * 1e3;
  side->startup = double(next.Bytes().read - before.read);
  return error;
}

void BM_PlacesUpkeep(benchmark::State& state) {
  stcSide large, small;
  for (auto _ : state) {
    const int rounds = int(state.range(2));
    std::string error = Measure(long(state.range(0)), rounds, &large);
    if (error.empty()) error = Measure(long(state.range(1)), rounds, &small);
    if (!error.empty()) return state.SkipWithError(error.c_str());
  }
  const auto report = [&](const std::string& name, double stcSide::*cost) {
    state.counters[name + "_large"] = large.*cost;
    state.counters[name + "_small"] = small.*cost;
    state.counters[name + "_ratio"] = small.*cost > 0 ? large.*cost / (small.*cost) : 0;
  };
  report("idle_B", &stcSide::idle);
  report("close_B", &stcSide::close);
  report("startup_B", &stcSide::startup);
  // What the same steps took, and the two files' sizes, for the record.
  report("idle_ms", &stcSide::idleMs);
  report("idle_max_ms", &stcSide::idleMaxMs);
  report("close_ms", &stcSide::closeMs);
  report("startup_ms", &stcSide::startupMs);
  report("cache_file_B", &stcSide::cacheFile);
  report("places_file_B", &stcSide::placesFile);
}
// Arguments: the places on the larger side, on the smaller, and the edits
// measured on each side.
BENCHMARK(BM_PlacesUpkeep)
    ->Args({1000, 200, 5})
    ->Args({50000, 10000, 100})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "places"); }
