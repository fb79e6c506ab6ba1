// The host's SQL beside SQLite: a one-row insert and a select by record id on
// a table of 100,000 records, each sent through the host's SQL (parse,
// translate, bound literals, record pipeline, answer text) and the same
// statement sent to SQLite directly (prepared, run and finalized per call);
// and a select of one record whose where clause holds a chain of n "or"
// terms: its time grows in proportion to n (chains are parsed, translated and
// built in loops).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "host/DatabaseFile.h"
#include "host/SqlExecutor.h"

using namespace zqvhost;

namespace {

const int kRecords = 100000;

struct stcBenchFile {
  std::string folder;
  std::unique_ptr<clsDatabaseFile> file;
  std::unique_ptr<clsSqlExecutor> sql;
  std::string dataTable;
  std::string columns[5];
};

stcBenchFile& BenchFile() {
  // Built once on the first call and never freed, so every benchmark shares one file; rows added
  // by the insert benchmarks stay in the same table the selects read.
  static stcBenchFile* bench = [] {
    auto* b = new stcBenchFile;
    // mkdtemp replaces the trailing XXXXXX in place, so the name must sit in a writable array
    // rather than a string literal.
    char folder[] = "/tmp/zqv-bench-sql-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    b->folder = folder;
    if (!clsDatabaseFile::Create(b->folder + "/Bench.zqv", &b->file).empty()) std::abort();
    b->sql = std::make_unique<clsSqlExecutor>(*b->file);
    stcSqlResult r;
    if (b->sql->Execute(R"(create table "Log" ("ID" varchar, "Host Timestamp" timestamp, "User Name" varchar, )"
                        R"("Field Value" varchar, "Record ID" numeric))",
                        r)
            .Failed()) {
      std::abort();
    }
    // The host stores "Log" under a data table and column names of its own; they are read back
    // after the create so that the direct SQLite statements reach the very same rows.
    const stcBaseTable* table = b->file->Catalogue().FindBaseTable("Log");
    b->dataTable = table->dataTable;
    for (int i = 0; i < 5; ++i) b->columns[i] = XSqliteDb::QuoteName(table->fields[i].column);
    // One transaction around all the inserts, so the fill commits once instead of once per row.
    XSqliteDb::Transaction tx(b->file->Db());
    XSqliteStmt insert;
    if (!b->file->Db()
             .Prepare("INSERT INTO " + b->dataTable + " (" + b->columns[0] + ", " + b->columns[1] + ", " +
                          b->columns[2] + ", " + b->columns[3] + ", " + b->columns[4] + ") VALUES (?, ?, ?, ?, ?)",
                      &insert)
             .empty()) {
      std::abort();
    }
    // Row i gets an ID ending in i, "Admin" when i is odd and "Guest" when it is even, and record
    // id i; for example, i = 3 gives "Admin" and "value 3".
    for (int i = 1; i <= kRecords; ++i) {
      insert.BindText(1, "20240615140509.A1B2." + std::to_string(i));
      insert.BindText(2, "2024-06-15 14:05:09");
      insert.BindText(3, i % 2 ? "Admin" : "Guest");
      insert.BindText(4, "value " + std::to_string(i));
      insert.BindInt(5, i);
      if (!insert.Run().empty()) std::abort();
      // Reset lets the one prepared statement be bound and run again for the next row.
      insert.Reset();
    }
    if (!tx.Commit().empty()) std::abort();
    return b;
  }();
  return *bench;
}

void BM_HostSqlInsertOneRow(benchmark::State& state) {
  stcBenchFile& b = BenchFile();
  // The doubled quote, the typed timestamp and the cast make the host translate each kind of
  // literal; every iteration adds one more identical row.
  const std::string sql =
      R"(insert into "Log" ("ID", "Host Timestamp", "User Name", "Field Value", "Record ID") values )"
      R"(('20240615140509.A1B2.000042', timestamp '2024-06-15 14:05:09', 'Admin', 'it''s', cast('17' as numeric)))";
  for (auto _ : state) {
    stcSqlResult result;
    if (b.sql->Execute(sql, result).Failed()) state.SkipWithError("insert failed");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_HostSqlInsertOneRow);

void BM_DirectSqliteInsertOneRow(benchmark::State& state) {
  stcBenchFile& b = BenchFile();
  // The same row in SQLite's own dialect; Exec prepares, runs and finalizes it on each call.
  const std::string sql = "INSERT INTO " + b.dataTable + " (" + b.columns[0] + ", " + b.columns[1] + ", " +
                          b.columns[2] + ", " + b.columns[3] + ", " + b.columns[4] +
                          ") VALUES ('20240615140509.A1B2.000042', '2024-06-15 14:05:09', 'Admin', 'it''s', "
                          "CAST('17' AS NUMERIC))";
  for (auto _ : state) {
    if (!b.file->Db().Exec(sql).empty()) state.SkipWithError("insert failed");
  }
}
BENCHMARK(BM_DirectSqliteInsertOneRow);

void BM_HostSqlSelectByRowid(benchmark::State& state) {
  stcBenchFile& b = BenchFile();
  int64_t id = 0;
  for (auto _ : state) {
    // id cycles through 1..kRecords: it starts at 0 and becomes 1, and after kRecords it wraps
    // back to 1.
    id = id % kRecords + 1;
    stcSqlResult result;
    if (b.sql->Execute(R"(select * from "Log" where rowid = )" + std::to_string(id), result).Failed()) {
      state.SkipWithError("select failed");
    }
    // Joining fields with ',' and rows with '\r' makes the answer text part of the measured time.
    std::u16string text = result.Join(u',', u'\r');
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_HostSqlSelectByRowid);

void BM_DirectSqliteSelectByRowid(benchmark::State& state) {
  stcBenchFile& b = BenchFile();
  // Only the prefix is fixed; the id is appended on each iteration, so every call prepares a new
  // statement.
  const std::string select = "SELECT " + b.columns[0] + ", " + b.columns[1] + ", " + b.columns[2] + ", " +
                             b.columns[3] + ", " + b.columns[4] + " FROM " + b.dataTable + " WHERE zqv_rid = ";
  int64_t id = 0;
  for (auto _ : state) {
    id = id % kRecords + 1;
    XSqliteStmt stmt;
    if (!b.file->Db().Prepare(select + std::to_string(id), &stmt).empty()) state.SkipWithError("prepare failed");
    std::string row;
    while (stmt.Step()) {
      // The row is built as text so the direct side also pays for reading out every column.
      for (int c = 0; c < 5; ++c) row += stmt.ColumnText(c) + ",";
    }
    benchmark::DoNotOptimize(row);
  }
}
BENCHMARK(BM_DirectSqliteSelectByRowid);

}  // namespace

static void BM_HostSqlSelectOrChain(benchmark::State& state) {
  stcBenchFile& b = BenchFile();
  // One record read by its id, so that the time is the statement's own.
  std::string sql = "select \"ID\" from \"Log\" where rowid = 1 and (\"Field Value\" = 'v0'";
  for (int64_t i = 1; i < state.range(0); ++i) sql += " or \"Field Value\" = 'v" + std::to_string(i) + "'";
  sql += ")";
  // The result object is reused across iterations rather than created for each one.
  stcSqlResult result;
  for (auto _ : state) {
    if (b.sql->Execute(sql, result).Failed()) std::abort();
  }
  // With oN complexity, the timings at n = 100, 200, 400 and 800 (multiplier 2) are fitted to a
  // line in n.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HostSqlSelectOrChain)->RangeMultiplier(2)->Range(100, 800)->Complexity(benchmark::oN);
