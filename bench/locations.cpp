// Locations: parsing a path and rendering it, fresh and from the cache; the
// file-type list of one entry with a long extension text, whose time grows in
// proportion to the text.
#include <benchmark/benchmark.h>

#include <string>

#include "core/UniStringList.h"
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

static void BM_FileTypeListLongEntry(benchmark::State& state) {
  std::string entry = "Many|";
  while (entry.size() < static_cast<size_t>(state.range(0))) entry += " *.ext ;";
  const UniString text(entry.c_str());
  for (auto _ : state) {
    UniStringList types;
    types.Add(text);
    XFileSpec::GenerateFileTypeList(&types);
    benchmark::DoNotOptimize(types.Count());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FileTypeListLongEntry)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity(benchmark::oN);
