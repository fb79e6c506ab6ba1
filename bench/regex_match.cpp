// One match of a field name against a regular expression, as the "MATCH
// REGEX" field pattern makes it for every field of a table: an ordinary
// expression, and hostile ones of growing size (a run of optional characters
// that cannot end in a match), which give up with the engine's complexity
// error. The time of a hostile match stays bounded however long the
// expression is.
#include <benchmark/benchmark.h>

#include <string>

#include "core/RegEx.h"

namespace {

const UniString& FieldName() {
  static const UniString name(std::string(100, 'a').c_str());
  return name;
}

void BM_OrdinaryExpression(benchmark::State& state) {
  clsRegEx regex;
  if (!regex.SetExpression(UniString("a+(b|c)?a*"), rxPerl, true)) state.SkipWithError("does not compile");
  for (auto _ : state) benchmark::DoNotOptimize(regex.Match(FieldName()));
}

// `.?` repeated range(0) times, then "b".
void BM_HostileExpression(benchmark::State& state) {
  std::string expression;
  for (int i = 0; i < state.range(0); ++i) expression += ".?";
  expression += "b";
  clsRegEx regex;
  if (!regex.SetExpression(UniString(expression.c_str()), rxPerl, true)) state.SkipWithError("does not compile");
  for (auto _ : state) {
    if (regex.Match(FieldName())) state.SkipWithError("a hostile expression matched");
  }
}

}  // namespace

BENCHMARK(BM_OrdinaryExpression);
BENCHMARK(BM_HostileExpression)->Arg(50)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
