// What rows kept in the cache cost where the host made them: records made
// and edited through the emulated host's record pipeline, with the test
// build of the plug-in loaded, so that every field of a record is captured
// at each commit (a capture's first row marked with its row count), the rows
// of fields an edit left as they were are dropped at the move as repeats
// (the first capture after a record's first loses its marked row), and each
// record's first capture is among the kept rows.
//
// The rows: `kSeedRecords` records of "Things" (Name, Price and the audit
// fields) made by the host, each edited twice (its Price), a second apart,
// with no idle time between; the file closed and opened again (the entries
// waited), then moved at idle time and kept: four kept rows a record (its
// first capture's two, one per edit). Larger sizes copy those records, their
// log records and their kept rows as whole, under record IDs of their own,
// as if other runs of the host (run IDs of their own, ended) had made them:
// the same rows, as many times as needed.
//
// - BM_KeptMadeAddedBack/N: N such kept rows whose log records a power cut
//   took, added back by a lone start of a new run (one that may confirm):
//   StartupFile, idle time until nothing moves, ShutdownFile. Wall time per
//   row ("us_per_row"); under callgrind the instructions of those calls
//   (the emulated host's part included) are dumped as "added back N".
// - BM_KeptMadeChanges/C/K: C changes of the records' Price (one commit
//   each, spread over the records) moved at idle time in a run that may not
//   confirm kept rows (another copy of the host lives), beside K such kept
//   rows: with their records in the log ("logged", against the same log
//   without the kept rows: "log_only") and with their records taken by a
//   power cut ("cut", against neither: "none"). Each change captures Name
//   too, left as it was: its repeat check meets the record's kept rows of
//   Name, its first capture's. Each side in a host of its own, in one run:
//   wall time per change ("<side>_us") and the ratios; under callgrind the
//   instructions of each side's idle calls are dumped as "changes <side> C K".
//
// Run under callgrind as
//   valgrind --tool=callgrind --collect-atstart=no bench_kept_rows_host
//     --benchmark_filter=AddedBack/100000
// and read the "totals:" line of each callgrind.out.<pid>.<n> whose "desc:"
// names the measure. The files live in a private folder under $TMPDIR (or
// /tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "bench/SyncCount.h"
#include "host/DatabaseFile.h"
#include "host/HostSession.h"
#include "host/SqliteDb.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

// Records the host makes; larger sizes are copies of them.
const long kSeedRecords = 250;
// Kept rows a record leaves: its first capture's two fields, one per edit.
const long kRowsPerRecord = 4;
const int kEdits = 2;
// Steps through the records so that consecutive changes touch records far
// apart; prime.
const long kStride = 7919;

// Another copy of the host: 32 hexadecimal digits.
const char kOtherRun[] = "0123456789abcdef0123456789abcdef";

// A host session with "Shop" open ("Things": Name, Price and the audit
// fields, on the layout "Things List"; "ZQV Audit Prefs", every field
// audited), a fresh copy of the test build loaded per run.
class XMadeHost {
 public:
  explicit XMadeHost(const std::string& name) : m_folder(Root() + "/" + name) {
    zqvbench::UseHostFolder(m_folder);
    m_error = Load();
    std::unique_ptr<clsDatabaseFile> file;
    if (m_error.empty()) m_error = clsDatabaseFile::Create(m_folder + "/Shop.zqvdb", &file);
    if (!m_error.empty()) return;
    {
      clsFileBuilder b(*file);
      b.Table("Things").Field("Name", kValueText).Field("Price", kValueText).AuditFields();
      b.Layout("Things List", "Things", {"Name", "Price"});
      m_error = b.Error();
    }
    m_session->settings.SetClock(1700000000);
    if (m_error.empty()) m_error = m_session->Adopt(std::move(file));
    if (m_error.empty()) m_error = StartupFile();
    if (m_error.empty()) m_error = zqvbench::MakeAuditPrefs(*m_session);
    // A first record moved, which makes the log table.
    int64_t first = 0;
    if (m_error.empty()) m_error = m_session->New(std::string(), {{"Name", clsHostValue::Text("first")}}, &first);
    if (m_error.empty()) m_error = Settle();
    if (m_error.empty() && LogRows("1") < 1) m_error = "the first record was not logged";
  }
  ~XMadeHost() { m_session.reset(); }

  const std::string& Error() const { return m_error; }

  // `records` records made, each edited kEdits times, whose entries wait
  // (the file closed and opened again), then move and are kept: as made by
  // the host for the first kSeedRecords, copies of them after.
  std::string MakeKept(long records) {
    const long made = records < kSeedRecords ? records : kSeedRecords;
    for (long r = 0; r < made; ++r) {
      int64_t id = 0;
      m_session->settings.StepClock(1);
      std::string error = m_session->New(
          std::string(), {{"Name", clsHostValue::Text("thing " + std::to_string(r))}, {"Price", clsHostValue::Text("0")}},
          &id);
      for (int e = 1; error.empty() && e <= kEdits; ++e) {
        m_session->settings.StepClock(1);
        error = m_session->Edit(std::string(), id, {{"Price", clsHostValue::Text(std::to_string(e))}});
      }
      if (!error.empty()) return error;
      if (r == 0) m_lngFirst = id;
      m_lngLast = id;
    }
    std::string error = m_session->Close("Shop");
    if (error.empty()) error = m_session->Open(m_folder + "/Shop.zqvdb");
    if (error.empty()) error = StartupFile();
    if (error.empty()) error = Settle();
    if (error.empty() && KeptRows() != made * kRowsPerRecord)
      error = "the made records left " + std::to_string(KeptRows()) + " kept rows";
    m_lngMade = made;
    m_lngSpan = m_lngLast;  // beyond the made records and those before them
    const long copies = (records + made - 1) / made;
    if (error.empty() && copies > 1) error = Copy(copies);
    return error;
  }

  // A power cut took the log records of the made records.
  std::string CutTheirRecords() { return LogExec("DELETE FROM @ WHERE " + MadeRecords()); }

  // The kept rows gone, as a run that confirmed them leaves the cache.
  std::string ForgetKeptRows() {
    return CacheSQL("DELETE FROM \"ZQV Audit Log\" WHERE \"Move Kept\" IS NOT NULL", "removing the kept rows");
  }

  // The host quits and starts again (a new run, of a fresh copy of the test
  // build) and opens the file; `otherLives`: another copy of the host lives
  // from then on, so that the run may not confirm kept rows.
  std::string Restart(bool otherLives) {
    m_session.reset();
    std::string error = otherLives ? m_udtOtherRun.Hold(m_folder + "/config", kOtherRun) : std::string();
    if (error.empty()) error = Load();
    if (error.empty()) m_session->settings.SetClock(1800000000);
    if (error.empty()) error = m_session->Open(m_folder + "/Shop.zqvdb");
    return error;
  }

  // `count` changes of Price (new values), spread over the made records,
  // committed with no idle time between.
  std::string Change(long count) {
    const long records = m_lngMade * m_lngCopies;
    for (long i = 0; i < count; ++i) {
      const long at = (i * kStride) % records;
      m_session->settings.StepClock(1);
      const std::string error =
          m_session->Edit(std::string(), m_lngFirst + at % m_lngMade + at / m_lngMade * m_lngSpan,
                          {{"Price", clsHostValue::Text("change " + std::to_string(i))}});
      if (!error.empty()) return error;
    }
    return std::string();
  }

  std::string StartupFile() {
    const std::string answer = Run("ZQVAudit_StartupFile");
    return answer.rfind("Shop loaded.", 0) == 0 ? std::string() : "StartupFile: " + answer;
  }
  std::string ShutdownFile() {
    const std::string answer = Run("ZQVAudit_ShutdownFile(0)");
    return answer.rfind("Shop shut down.", 0) == 0 ? std::string() : "ShutdownFile: " + answer;
  }

  // Idle messages until nothing moves.
  std::string Settle() {
    std::string error;
    if (!m_session->Settle(&error, 3, 1000000) && error.empty()) error = "idle time did not settle";
    return error;
  }

  long KeptRows() { return CacheRows("\"Move Kept\" IS NOT NULL"); }
  long CacheRows(const std::string& where) {
    return std::atol(Call("ZQVTest_CacheSQL", {"SELECT count(*) FROM \"ZQV Audit Log\" WHERE " + where}).c_str());
  }

  // Rows of the file's audit log where `where` (its fields' names stand for
  // their columns), -1 where they cannot be counted.
  long LogRows(const std::string& where) {
    const stcBaseTable* log = LogTable();
    if (!log) return -1;
    XSqliteStmt count;
    if (!File().Db().Prepare("SELECT count(*) FROM " + XSqliteDb::QuoteName(log->dataTable) + " WHERE " +
                                 Columns(*log, where),
                             &count)
             .empty() ||
        !count.Step())
      return -1;
    return std::atol(count.ColumnText(0).c_str());
  }
  std::string MadeRecords() const {
    return "\"Record ID\" BETWEEN " + std::to_string(m_lngFirst) + " AND " + std::to_string(m_lngLast);
  }

 private:
  std::string Load() {
    const std::string place = m_folder + "/run " + std::to_string(++m_intRuns);
    fs::create_directories(place);
    fs::copy_file(ZQV_AUDIT_TEST_MODULE, place + "/ZQV_Audit_Test.so");
    m_session = std::make_unique<clsHostSession>();
    return m_session->LoadPlugin(place + "/ZQV_Audit_Test.so");
  }

  std::string Run(const std::string& calculation) { return zqvbench::RunInShop(*m_session, calculation); }
  std::string Call(const std::string& name, const std::vector<std::string>& arguments) {
    return m_session->registry.CallWithTexts(name, arguments);
  }
  std::string CacheSQL(const std::string& sql, const std::string& what) {
    const std::string answer = Call("ZQVTest_CacheSQL", {sql});
    return answer.empty() ? std::string() : what + ": " + answer;
  }

  clsDatabaseFile& File() { return *m_session->files.Find("Shop"); }
  const stcBaseTable* LogTable() {
    const stcOccurrence* occurrence = File().Catalogue().FindOccurrence("ZQV Audit Log");
    return occurrence ? File().Catalogue().BaseTableOf(*occurrence) : nullptr;
  }
  const stcBaseTable* ThingsTable() {
    const stcOccurrence* occurrence = File().Catalogue().FindOccurrence("Things");
    return occurrence ? File().Catalogue().BaseTableOf(*occurrence) : nullptr;
  }
  // `sql` with the log's fields ("Record ID", ...) named by their columns.
  static std::string Columns(const stcBaseTable& log, std::string sql) {
    for (const stcField& field : log.fields) {
      if (field.column.empty()) continue;
      const std::string name = "\"" + field.name + "\"", column = XSqliteDb::QuoteName(field.column);
      for (std::size_t at = sql.find(name); at != std::string::npos; at = sql.find(name, at + column.size()))
        sql.replace(at, name.size(), column);
    }
    return sql;
  }
  // A statement on the log's data table ("@"), in its columns.
  std::string LogExec(std::string sql) {
    const stcBaseTable* log = LogTable();
    if (!log) return "no audit log";
    sql.replace(sql.find('@'), 1, XSqliteDb::QuoteName(log->dataTable));
    return File().Db().Exec(Columns(*log, sql));
  }

  // A table's columns, from SQLite's own list: a connection's statement
  // reading `PRAGMA table_info`, one name per row.
  static std::vector<std::string> ColumnNames(XSqliteDb& db, const std::string& table) {
    std::vector<std::string> names;
    XSqliteStmt info;
    if (!db.Prepare("SELECT name FROM pragma_table_info('" + table + "')", &info).empty())
      return names;
    while (info.Step()) names.push_back(info.ColumnText(0));
    return names;
  }

  // Each column of a copy (but `skipped`): `shifted` moved by the copy's
  // record IDs, `suffixed` (an audit ID) given the copy's number as four
  // more digits, the rest as they are, the run's ID in any text replaced by
  // the copy's.
  static std::string CopyColumns(const std::vector<std::string>& names, const std::string& shifted,
                                 const std::string& suffixed, const std::string& skipped, const std::string& run,
                                 long span) {
    std::string list, values;
    const std::string own = "substr('" + run + "', 1, 24) || printf('%08x', n.c)";
    for (const std::string& name : names) {
      if (name == skipped) continue;
      const std::string column = XSqliteDb::QuoteName(name);
      list += (list.empty() ? "" : ", ") + column;
      values += values.empty() ? "" : ", ";
      if (name == shifted)
        values += column + " + n.c * " + std::to_string(span);
      else if (name == suffixed)
        values += column + " || printf('%04d', n.c)";
      else
        values += "CASE WHEN typeof(" + column + ")='text' THEN replace(" + column + ", '" + run + "', " + own +
                  ") ELSE " + column + " END";
    }
    return "(" + list + ") SELECT " + values;
  }

  // The made records, their log records and their kept rows copied
  // `copies` - 1 times, each copy under record IDs of its own and as made
  // by a run of its own.
  std::string Copy(long copies) {
    const std::string run = Call("ZQVTest_RunID", {});
    if (run.size() != 32) return "no run ID: " + run;
    const long span = m_lngSpan;
    const std::string numbers = "WITH RECURSIVE n(c) AS (SELECT 1 UNION ALL SELECT c + 1 FROM n WHERE c < " +
                                std::to_string(copies - 1) + ") ";
    const stcBaseTable* things = ThingsTable();
    const stcBaseTable* log = LogTable();
    if (!things || !log) return "no table to copy";
    XSqliteDb& db = File().Db();
    std::string recordID, auditID;
    for (const stcField& field : log->fields) {
      if (field.name == "Record ID") recordID = field.column;
      if (field.name == "ID") auditID = field.column;
    }
    const std::string thingsTable = XSqliteDb::QuoteName(things->dataTable);
    std::string error = db.Exec(numbers + "INSERT INTO " + thingsTable + " " +
                                CopyColumns(ColumnNames(db, things->dataTable), "zqv_rid", "", "", run, span) + " FROM " +
                                thingsTable + " AS t, n WHERE zqv_rid BETWEEN " + std::to_string(m_lngFirst) +
                                " AND " + std::to_string(m_lngLast) + " ORDER BY n.c, zqv_rid");
    const std::string logTable = XSqliteDb::QuoteName(log->dataTable);
    if (error.empty())
      error = db.Exec(numbers + "INSERT INTO " + logTable + " " +
                      CopyColumns(ColumnNames(db, log->dataTable), recordID, auditID, "zqv_rid", run, span) + " FROM " +
                      logTable + " AS t, n WHERE " + Columns(*log, MadeRecords()) + " ORDER BY n.c, zqv_rid");
    if (!error.empty()) return "copying the records: " + error;
    std::vector<std::string> cacheColumns;
    for (std::string rows = Call("ZQVTest_CacheSQL", {"SELECT name FROM pragma_table_info('ZQV Audit Log')"});
         !rows.empty();) {
      const std::size_t end = rows.find('\x1E');
      cacheColumns.push_back(rows.substr(0, end));
      rows = end == std::string::npos ? std::string() : rows.substr(end + 1);
    }
    error = CacheSQL(numbers + "INSERT INTO \"ZQV Audit Log\" " +
                         CopyColumns(cacheColumns, "Record ID", "Move ID", "ID", run, span) +
                         " FROM \"ZQV Audit Log\" AS t, n WHERE \"Move Kept\" IS NOT NULL ORDER BY n.c, \"ID\"",
                     "copying the kept rows");
    if (!error.empty()) return error;
    m_lngLast += (copies - 1) * span;
    m_lngCopies = copies;
    return std::string();
  }


  std::string m_folder;
  std::string m_error;
  std::unique_ptr<clsHostSession> m_session;
  int m_intRuns = 0;
  zqvbench::XOtherRunLock m_udtOtherRun;
  // The made records: the first's and the last's IDs (copies included),
  // how many the host made, the copies' step of IDs and the copies (the
  // made records' own included).
  int64_t m_lngFirst = 0, m_lngLast = 0;
  long m_lngMade = 0, m_lngSpan = 0, m_lngCopies = 1;
};

std::string MeasureAddedBack(const std::string& name, long rows, double* us) {
  XMadeHost host(name);
  std::string error = host.Error();
  if (error.empty()) error = host.MakeKept(rows / kRowsPerRecord);
  if (error.empty()) error = host.CutTheirRecords();
  if (error.empty()) error = host.Restart(false);
  if (!error.empty()) return error;
  const double seconds = zqvbench::Measured(
      "added back " + std::to_string(rows),
      [&] {
        std::string error = host.StartupFile();
        if (error.empty()) error = host.Settle();
        if (error.empty()) error = host.ShutdownFile();
        return error;
      },
      &error);
  if (!error.empty()) return error;
  *us = seconds * 1e6 / double(rows);
  // Each is in the log once, and kept until a later run finds it there.
  if (host.LogRows(host.MadeRecords()) != rows) return "the log does not hold every row added back";
  if (host.KeptRows() != rows) return "the rows added back are not kept";
  return std::string();
}

void BM_KeptMadeAddedBack(benchmark::State& state) {
  const long rows = long(state.range(0));
  static int round = 0;
  for (auto _ : state) {
    double us = 0;
    const std::string error = MeasureAddedBack("added-" + std::to_string(++round), rows, &us);
    if (!error.empty()) return state.SkipWithError(error.c_str());
    state.counters["us_per_row"] = us;
  }
}
BENCHMARK(BM_KeptMadeAddedBack)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

enum enumBeside { bsNone, bsLogOnly, bsLogged, bsCut };
const char* BesideName(enumBeside side) {
  switch (side) {
    case bsNone: return "none";
    case bsLogOnly: return "log_only";
    case bsLogged: return "logged";
    case bsCut: return "cut";
  }
  return "";
}

std::string MeasureChanges(const std::string& name, enumBeside side, long changes, long kept, double* us) {
  XMadeHost host(name);
  std::string error = host.Error();
  if (error.empty()) error = host.MakeKept(kept / kRowsPerRecord);
  if (error.empty() && (side == bsNone || side == bsCut)) error = host.CutTheirRecords();
  if (error.empty() && (side == bsNone || side == bsLogOnly)) error = host.ForgetKeptRows();
  if (error.empty()) error = host.Restart(true);
  if (error.empty()) error = host.StartupFile();
  if (error.empty()) error = host.Change(changes);
  if (!error.empty()) return error;
  const long keptBefore = host.KeptRows();
  const double seconds =
      zqvbench::Measured(std::string("changes ") + BesideName(side) + " " + std::to_string(changes) + " " + std::to_string(kept),
               [&] { return host.Settle(); }, &error);
  if (!error.empty()) return error;
  *us = seconds * 1e6 / double(changes);
  if (host.CacheRows("\"Move Kept\" IS NULL") != 0) return "the changes did not all move";
  if (host.KeptRows() != keptBefore) return "kept rows were confirmed";
  if (host.LogRows("\"Field Value\" LIKE 'change %'") < 0) return "the log cannot be read";
  return std::string();
}

void BM_KeptMadeChanges(benchmark::State& state) {
  const long changes = long(state.range(0)), kept = long(state.range(1));
  static int round = 0;
  for (auto _ : state) {
    ++round;
    double us[4] = {};
    for (const enumBeside side : {bsNone, bsLogOnly, bsLogged, bsCut}) {
      const std::string error = MeasureChanges(std::string("changes-") + BesideName(side) + "-" +
                                                   std::to_string(round),
                                               side, changes, kept, &us[side]);
      if (!error.empty()) return state.SkipWithError(error.c_str());
      state.counters[std::string(BesideName(side)) + "_us"] = us[side];
    }
    state.counters["logged_ratio"] = us[bsLogOnly] > 0 ? us[bsLogged] / us[bsLogOnly] : 0;
    state.counters["cut_ratio"] = us[bsNone] > 0 ? us[bsCut] / us[bsNone] : 0;
  }
}
BENCHMARK(BM_KeptMadeChanges)
    ->Args({100, 1000})
    ->Args({1000, 10000})
    ->Args({10000, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "kept-rows-host"); }
