// What the records of host processes in "Runs" cost a run of the plug-in:
// its start (the records of processes that are gone removed) and the
// judgement at a file's first opening (whether another host that ran the
// plug-in may live), over 1,000 records of one live host, one per reload of
// its plug-in (10 in the test command's single run). Two hosts own them:
// "other", a process of its own that waits (a host that reloaded its
// plug-in 1,000 times and holds a file with it turned off), and "this", the
// benchmark's own process (the host that reloaded, now judging its own).
//
// Two ways on each: "Judged" is XPluginRun::Start and
// XPluginRun::OtherHostsMayLive as the plug-in runs them (each record read
// once a run, each process looked at once per judgement, this process read
// once); "OneByOne" is the way a start judged the records before (each
// record read, this process read and the record's process looked at, one
// record after the other), with no judgement at the opening, which it did
// not make. Counted, not timed, per start: "reads" (record files opened),
// "looks" (another process's /proc/<ID>/stat opened) and "self_reads" (this
// process's /proc/self/stat opened), from the program's own open(), which
// stands in for the C library's; the time is for the record.
//
// The records live in a private folder under $TMPDIR (or /tmp), removed at
// the end; the waiting process is ended there too.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "audit/structure/PluginRun.h"

namespace {

std::atomic<long> g_lngReads{0}, g_lngLooks{0}, g_lngSelfReads{0};

bool EndsWith(const char* text, const char* end) {
  const std::size_t length = std::strlen(text), endLength = std::strlen(end);
  return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

void CountOpen(const char* path) {
  if (!path) return;
  if (EndsWith(path, ".host")) {
    ++g_lngReads;
  } else if (std::strcmp(path, "/proc/self/stat") == 0) {
    ++g_lngSelfReads;
  } else if (std::strncmp(path, "/proc/", 6) == 0 && EndsWith(path, "/stat")) {
    ++g_lngLooks;
  }
}

using tOpen = int (*)(const char*, int, ...);

int PassOn(const char* path, int flags, va_list more) {
  static const tOpen open = reinterpret_cast<tOpen>(dlsym(RTLD_NEXT, "open"));
  CountOpen(path);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode_t(va_arg(more, unsigned)) : 0;
  return open(path, flags, mode);
}

std::string& Root() {
  static std::string root;
  return root;
}

// The live host that owns the records of "other": made at its first need.
pid_t g_intOtherHost = 0;
pid_t OtherHost() {
  if (g_intOtherHost == 0) {
    g_intOtherHost = fork();
    if (g_intOtherHost == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
      pause();
      _exit(0);
    }
  }
  return g_intOtherHost;
}

std::string RunID(long number) {
  char id[33];
  std::snprintf(id, sizeof id, "%032lx", number);
  return id;
}

// A cache folder whose "Runs" holds `count` records of one host (this
// process, or the other host), made once per pair.
std::string CacheFolder(bool thisHost, long count) {
  const std::string folder = Root() + "/" + (thisHost ? "this-" : "other-") + std::to_string(count);
  if (std::filesystem::exists(folder)) return folder;
  std::filesystem::create_directories(folder + "/Runs");
  stcHostProcess host;
  ThisHostProcess(&host);
  if (!thisHost) {
    host.lngID = OtherHost();
    LookAtProcess(host.lngID, &host.lngStart);
  }
  for (long i = 1; i <= count; ++i) WriteSmallFile(folder + "/Runs/" + RunID(i) + ".host", HostRecordText(host));
  return folder;
}

void Report(benchmark::State& state) {
  const double starts = double(state.iterations());
  state.counters["reads"] = double(g_lngReads) / starts;
  state.counters["looks"] = double(g_lngLooks) / starts;
  state.counters["self_reads"] = double(g_lngSelfReads) / starts;
}

void Reset() { g_lngReads = g_lngLooks = g_lngSelfReads = 0; }

// The plug-in's way: a run's start, and its judgement at a file's first
// opening; the run's own record then removed, so that every start meets
// the same records.
void BM_Judged(benchmark::State& state) {
  const std::string folder = CacheFolder(state.range(0) != 0, state.range(1));
  long next = 1000000;
  Reset();
  for (auto _ : state) {
    const std::string id = RunID(++next);
    XPluginRun run;
    run.Start(folder, id, stcRunSignSQL());
    benchmark::DoNotOptimize(run.OtherHostsMayLive());
    run.End();
    RemoveSmallFile(folder + "/Runs/" + id + ".host");
  }
  Report(state);
}

// The way a start judged the records before, one after the other.
void BM_OneByOne(benchmark::State& state) {
  const std::string folder = CacheFolder(state.range(0) != 0, state.range(1));
  Reset();
  for (auto _ : state) {
    std::map<std::string, bool> names;
    ListRunFiles(folder + "/Runs/", ".host", &names);
    for (const auto& name : names) {
      std::string text;
      if (!ReadSmallFile(folder + "/Runs/" + name.first, &text)) continue;
      stcHostProcess self;
      const bool known = ThisHostProcess(&self);
      benchmark::DoNotOptimize(JudgeHostRecord(text, known ? &self : nullptr, LookAtProcess));
    }
  }
  Report(state);
}

void Sizes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"this", "records"});
  for (long thisHost : {0, 1})
    for (long count : {10, 1000}) bench->Args({thisHost, count});
}

BENCHMARK(BM_Judged)->Apply(Sizes);
BENCHMARK(BM_OneByOne)->Apply(Sizes);

}  // namespace

// The C library's open(), counted.
extern "C" int open(const char* path, int flags, ...) {
  va_list more;
  va_start(more, flags);
  const int fd = PassOn(path, flags, more);
  va_end(more);
  return fd;
}
extern "C" int open64(const char* path, int flags, ...) {
  va_list more;
  va_start(more, flags);
  const int fd = PassOn(path, flags, more);
  va_end(more);
  return fd;
}

int main(int argc, char** argv) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zqv-bench-records-XXXXXX";
  if (!mkdtemp(&pattern[0])) return 1;
  Root() = pattern;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_intOtherHost > 0) {
    kill(g_intOtherHost, SIGKILL);
    waitpid(g_intOtherHost, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(Root(), ignored);
  return 0;
}
