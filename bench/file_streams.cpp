// File streams and the log files: one debug-log line (found, opened, appended
// to and closed), reading a text file line by line through the 16384-byte
// buffer, saving it (written beside, synced, renamed over the old file), and
// one line without an end of growing length, whose time grows in proportion.
//
// Everything happens in a private temporary folder: the log's places point
// there, so no benchmark writes to a real desktop.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/DebugLog.h"
#include "core/UniStringList.h"
#include "files/LogFiles.h"
#include "files/XFileSpec.h"
#include "files/XFileStream.h"
#include "files/XMemoryStream.h"
#include "files/posix/PosixPath.h"

namespace {

// A private folder, removed when the program ends.
struct stcBenchFolder {
  std::string path;
  stcBenchFolder() {
    char pattern[] = "/tmp/zqv-bench-files-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    path = pattern;
  }
  ~stcBenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& BenchFolder() {
  static const stcBenchFolder folder;
  return folder.path;
}

XFileSpec InBenchFolder(const char* name) {
  XFileSpec spec;
  FSRef ref{BenchFolder() + "/" + name};
  spec.Set(&ref);
  return spec;
}

UniStringList SampleLines(int count) {
  UniStringList lines;
  for (int i = 0; i < count; ++i)
    lines.Add(UniString(("DebugLevel=" + std::to_string(i) + "; a preference line of some length").c_str()));
  return lines;
}

}  // namespace

static void BM_DebugLogLine(benchmark::State& state) {
  SetLogPlaceResolver([](enumLogPlace, XFileSpec* folder) {
    FSRef ref{BenchFolder()};
    return folder->Set(&ref);
  });
  InstallDebugLogFile();
  g_intDebugLevel = dlNone;
  InitDebug();
  g_intDebugLevel = dlError;
  const UniString line("XFileSpec::XCreateDir: Could not create Folder: x; MacError: -54 (Permission Error)");
  for (auto _ : state) DebugOutput(dlError, line);
  g_intDebugLevel = dlNone;
  SetLogPlaceResolver(nullptr);
  std::filesystem::remove(BenchFolder() + "/" + DebugLogFileName().GetAnsiString(1).c_str());
}
BENCHMARK(BM_DebugLogLine);

static void BM_LoadFromFile10kLines(benchmark::State& state) {
  XFileSpec file = InBenchFolder("load.txt");
  SampleLines(10000).SaveToFile(file, 0, 0, 1, true, leLF);
  UniStringList lines;
  for (auto _ : state) benchmark::DoNotOptimize(lines.LoadFromFile(file, 1));
  state.SetBytesProcessed(state.iterations() * file.XFileSize(UniString()));
}
BENCHMARK(BM_LoadFromFile10kLines);

static void BM_SaveToFile10kLines(benchmark::State& state) {
  XFileSpec file = InBenchFolder("save.txt");
  const UniStringList lines = SampleLines(10000);
  for (auto _ : state) benchmark::DoNotOptimize(lines.SaveToFile(file, 0, 0, 1, true, leLF));
  state.SetBytesProcessed(state.iterations() * file.XFileSize(UniString()));
}
BENCHMARK(BM_SaveToFile10kLines);

static void BM_BufferedReadLine(benchmark::State& state) {
  XFileSpec file = InBenchFolder("read.txt");
  SampleLines(10000).SaveToFile(file, 0, 0, 1, false, leLF);
  UniString line;
  for (auto _ : state) {
    XFileStream stream(16384);
    stream.AttachToFile(file, fmRead, UniString("XFSDataFork"));
    while (!stream.AtEnd()) stream.ReadLine(&line, leNone, 1, false, true);
  }
}
BENCHMARK(BM_BufferedReadLine);

// One line of n bytes without a line end, in UTF-8 and in UTF-16: the time per
// byte stays the same as the line grows (the complexity line reads O(N)).
static void BM_ReadLineOneLongLine(benchmark::State& state, int charset) {
  const long bytes = static_cast<long>(state.range(0));
  XMemoryStream stream;
  const std::string text(static_cast<size_t>(bytes), 'x');
  stream.WriteBytes(reinterpret_cast<const unsigned char*>(text.data()), bytes);
  UniString line;
  for (auto _ : state) {
    stream.SetPos(0, kStreamFromStart);
    benchmark::DoNotOptimize(stream.ReadLine(&line, leNone, charset, true, true));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetComplexityN(bytes);
}
BENCHMARK_CAPTURE(BM_ReadLineOneLongLine, utf8, 1)->RangeMultiplier(4)->Range(1 << 16, 1 << 22)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ReadLineOneLongLine, utf16, 0)->RangeMultiplier(4)->Range(1 << 16, 1 << 22)->Complexity(benchmark::oN);
