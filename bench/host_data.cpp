// Joining a file-SQL answer into one text: DoFileSQL on answers of 10 to
// 10,000 rows of 8 values, against building the same text value by value
// with UniString appends (up to 1,000 rows). The host here only hands back a
// prepared answer, so what is measured is the plug-in's side: reading the
// rows and joining.
#include <benchmark/benchmark.h>

#include <string>

#include "core/HostCall.h"
#include "core/HostText.h"
#include "hostdata/HostSQL.h"
#include "sdk/FMWrapper.h"

namespace {

const int kColumns = 8;

fmx::RowVect MakeRows(int rowCount) {
  fmx::RowVect rows;
  for (int r = 0; r < rowCount; ++r) {
    fmx::DataVect row;
    for (int c = 0; c < kColumns; ++c) {
      fmx::Data data;
      fmx::Text text;
      text.Assign(("value " + std::to_string(r) + "." + std::to_string(c)).c_str());
      data.SetAsText(text, fmx::Locale());
      row.PushBack(data);
    }
    rows.PushBack(row);
  }
  return rows;
}

class PreparedAnswer : public fmx::HostBridge {
 public:
  explicit PreparedAnswer(int rowCount) : m_rows(MakeRows(rowCount)) {
    fmx::SetHostBridge(this);
    g_fshtFMAPIVersion = 52;
  }
  ~PreparedAnswer() override { fmx::SetHostBridge(nullptr); }
  fmx::errcode ExecuteFileSQL(const fmx::ExprEnv&, const fmx::Text&, const fmx::Text&, const fmx::DataVect&,
                              fmx::RowVect& result) override {
    result = m_rows;
    return 0;
  }
  const fmx::RowVect& Rows() const { return m_rows; }

 private:
  fmx::RowVect m_rows;
};

void BM_DoFileSQLJoin(benchmark::State& state) {
  PreparedAnswer host(static_cast<int>(state.range(0)));
  fmx::ExprEnv env;
  const UniString statement("select");
  for (auto _ : state) {
    UniString result;
    if (DoFileSQL(env, UniString("Bench"), statement, fmx::DataVect(), &result, kSQLColumnComma, kSQLRowReturn, /*immediate=*/true, /*forceQueue=*/false).IsNotEmpty())
      state.SkipWithError("DoFileSQL failed");
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DoFileSQLJoin)->Arg(10)->Arg(1000)->Arg(10000);

// The same answer copied from the host and joined by appending value by value.
void BM_AppendJoin(benchmark::State& state) {
  PreparedAnswer host(static_cast<int>(state.range(0)));
  const UniString column(static_cast<unsigned short>(44)), row(static_cast<unsigned short>(13));
  for (auto _ : state) {
    fmx::RowVect rows = host.Rows();
    UniString result;
    for (fmx::uint32 r = 0; r < rows.Size(); ++r) {
      if (r) result += row;
      for (fmx::uint32 c = 0; c < rows.At(r).Size(); ++c) {
        if (c) result += column;
        result += ExtractFromFMXText(rows.At(r).AtAsText(c));
      }
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendJoin)->Arg(10)->Arg(1000);  // grows with the square of the size

}  // namespace
