// Locations: parsing a path and rendering it, fresh and from the cache.
#include <benchmark/benchmark.h>

#include "files/XFileSpec.h"

static void BM_ParsePosixPath(benchmark::State& state) {
  const UniString path("/home/user/Documents/Reports/2024/report.txt");
  XFileSpec spec;
  for (auto _ : state) benchmark::DoNotOptimize(spec.Set(path));
}
BENCHMARK(BM_ParsePosixPath);

static void BM_RenderFresh(benchmark::State& state) {
  XFileSpec spec;
  spec.Set(UniString("/home/user/Documents/Reports/2024/report.txt"));
  for (auto _ : state) {
    spec.ClearPathStrings();
    benchmark::DoNotOptimize(spec.GetPath(psPosix, true));
  }
}
BENCHMARK(BM_RenderFresh);

static void BM_RenderCached(benchmark::State& state) {
  XFileSpec spec;
  spec.Set(UniString("/home/user/Documents/Reports/2024/report.txt"));
  spec.GetPath(psPosix, true);
  for (auto _ : state) benchmark::DoNotOptimize(spec.GetPath(psPosix, false));
}
BENCHMARK(BM_RenderCached);
