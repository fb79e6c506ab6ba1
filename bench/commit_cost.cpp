// What an audited commit costs the user, measured side by side in one run:
//
// - BM_CommitAgainstTrigger: a commit that changes ten fields of an audited
//   record through the emulated host with the plug-in loaded ("ours"), the
//   same commit with the plug-in's write into its cache skipped ("lower", the
//   plug-in's CPU work alone), and the same edit made directly in SQLite
//   under the host file's own settings (write-ahead log, synchronous NORMAL)
//   with an AFTER UPDATE trigger that writes one row of the log table's
//   columns per changed field in the edit's own transaction ("anchor"). The
//   three are interleaved, one of each per iteration, and the edits go round
//   the table's records. Counters: each side's mean in microseconds and
//   ours / anchor, lower / anchor, and the syncs each side asked of the
//   system per commit with the time they took ("ours_syncs", "ours_sync_us",
//   "anchor_syncs", "anchor_sync_us"): on a disk the cache's sync is most of
//   an audited commit, and its cost is the disk's, not the plug-in's. A
//   fourth side, in the same turns, is the audited commit with the cache's
//   look for a file moved aside by another copy (one file-status call per
//   write transaction) left out ("unchecked"): counters "unchecked_us",
//   "ours/unchecked", and the file-status calls the process asked of the
//   system per commit on either side ("ours_stats", "unchecked_stats").
// - BM_CommitWidth: ten changed fields on a table of 100 and one of 500
//   fields, every field on the layout and so every field selected and cached,
//   interleaved; counters: each width's mean and the 500 / 100 ratio.
//
// The argument is the number of records the edits go round (10 for the test
// command's smoke run, 1,000 for the figures). The test build
// of the plug-in is loaded (the product's code plus the test functions, one
// of which switches the cache write off). The files live in a private folder
// under $TMPDIR (or /tmp), removed at the end: point TMPDIR at /dev/shm to
// measure the CPU, at a disk to see its syncs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "bench/StatCount.h"
#include "bench/SyncCount.h"
#include "host/DatabaseFile.h"
#include "host/HostSession.h"
#include "host/SqliteDb.h"

namespace fs = std::filesystem;
using namespace zqvhost;
using zqvbench::Root;

namespace {

using tClock = std::chrono::steady_clock;

const int kChangedFields = 10;

std::string FieldName(int f) { return "Field " + std::to_string(f); }

double Since(tClock::time_point start) {
  return std::chrono::duration<double, std::micro>(tClock::now() - start).count();
}

// A session with the test build loaded and the file "Bench" open, holding one
// audited table per width given ("W" + width: that many text fields and the
// two audit fields, `records` records, the layout "W<width> Form" showing
// every text field).
class XAuditedHost {
 public:
  XAuditedHost(const std::string& name, const std::vector<int>& widths, int records)
      : m_folder(Root() + "/" + name + "-" + std::to_string(++s_hosts)) {
    zqvbench::UseHostFolder(m_folder);
    const std::string module = m_folder + "/plugin/ZQV_Audit_Test.so";
    fs::copy_file(ZQV_AUDIT_TEST_MODULE, module, fs::copy_options::overwrite_existing);
    m_error = session.LoadPlugin(module);
    std::unique_ptr<clsDatabaseFile> file;
    if (m_error.empty()) m_error = clsDatabaseFile::Create(m_folder + "/Bench.zqvdb", &file);
    if (!m_error.empty()) return;
    {
      clsFileBuilder b(*file);
      for (int width : widths) {
        const std::string table = "W" + std::to_string(width);
        b.Table(table);
        std::vector<std::string> names;
        std::vector<std::pair<std::string, std::string>> values;
        for (int f = 1; f <= width; ++f) {
          names.push_back(FieldName(f));
          b.Field(names.back(), kValueText);
          values.emplace_back(names.back(), "start");
        }
        b.AuditFields();
        for (int r = 0; r < records; ++r) b.Record(values);
        b.Layout(table + " Form", table, names);
      }
      m_error = b.Error();
    }
    if (m_error.empty()) m_error = session.Adopt(std::move(file));
    // The solution's opening script: the file gets its identity there.
    if (m_error.empty()) {
      const stcWindow* window = session.files.Window("Bench");
      const std::string answer = window ? session.RunFileCalculation("ZQVAudit_StartupFile", *window) : "no window";
      if (answer.rfind("Bench loaded.", 0) != 0) m_error = "StartupFile: " + answer;
    }
  }

  const std::string& Error() const { return m_error; }

  std::string Show(int width) {
    return session.files.GoToLayout("Bench", "W" + std::to_string(width) + " Form");
  }

  // One commit on the layout shown: the first ten fields of the record changed.
  std::string Commit(int64_t record) {
    tNamedValues values;
    const std::string text = "value " + std::to_string(++m_round);
    for (int f = 1; f <= kChangedFields; ++f)
      values.emplace_back(FieldName(f), clsHostValue::Text(text + "/" + std::to_string(f)));
    return session.Edit(std::string(), record, values);
  }

  // Switches the cache's look for a file moved aside off or on.
  std::string CheckMoves(bool on) {
    const stcWindow* window = session.files.Window("Bench");
    if (!window) return "no window";
    const std::string answer =
        session.RunFileCalculation(std::string("ZQVTest_MoveCheck(") + (on ? "1" : "0") + ")", *window);
    return answer == "OK" ? std::string() : answer;
  }

  // Switches the plug-in's write into its cache off or on.
  std::string SkipCacheWrite(bool skip) {
    const stcWindow* window = session.files.Window("Bench");
    if (!window) return "no window";
    const std::string answer =
        session.RunFileCalculation(std::string("ZQVTest_SkipAuditCacheWrite(") + (skip ? "1" : "0") + ")", *window);
    return answer == "OK" ? std::string() : answer;
  }

  clsHostSession session;

 private:
  static int s_hosts;
  std::string m_folder;
  std::string m_error;
  long m_round = 0;
};

int XAuditedHost::s_hosts = 0;

// The edit in SQLite alone: a table of ten text columns and a log table with
// the columns of the plug-in's log; an AFTER UPDATE trigger adds one log row
// per field whose value changed, in the edit's own transaction.
class XTriggerAnchor {
 public:
  explicit XTriggerAnchor(int records) {
    m_error = m_db.Open(Root() + "/anchor-" + std::to_string(++s_anchors) + ".sqlite", true);
    std::string sql = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE t (";
    std::string log =
        "CREATE TABLE log (\"ID\" TEXT, \"Local Timestamp\" TEXT, \"Host Timestamp\" TEXT, \"User Name\" TEXT, "
        "\"Account Name\" TEXT, \"Privilege Set\" TEXT, \"Action\" TEXT, \"Field Name\" TEXT, \"Field ID\" NUMERIC, "
        "\"Field Type\" TEXT, \"Field Value\" TEXT, \"Record ID\" NUMERIC, \"File Name\" TEXT, \"Table Name\" TEXT, "
        "\"Table ID\" NUMERIC, \"Layout Name\" TEXT, \"Layout ID\" NUMERIC, \"Machine Address\" TEXT);";
    std::string trigger = "CREATE TRIGGER audit AFTER UPDATE ON t BEGIN ";
    for (int f = 1; f <= kChangedFields; ++f) {
      const std::string column = "f" + std::to_string(f);
      sql += (f > 1 ? ", " : "") + column + " TEXT";
      trigger += "INSERT INTO log SELECT hex(randomblob(8)), datetime('now','localtime'), datetime('now'), "
                 "'Admin', 'Admin', '[Full Access]', 'Change', '" + FieldName(f) + "', " + std::to_string(f) +
                 ", 'Text', new." + column + ", new.rowid, 'Bench', 'W10', 1, 'W10 Form', 1, '127.0.0.1' WHERE "
                 "old." + column + " IS NOT new." + column + "; ";
    }
    sql += "); " + log + trigger + "END;";
    if (m_error.empty()) m_error = m_db.Exec(sql);
    std::string insert = "INSERT INTO t VALUES (";
    for (int f = 1; f <= kChangedFields; ++f) insert += (f > 1 ? ", 'start'" : "'start'");
    insert += ")";
    if (m_error.empty()) m_error = m_db.Exec("BEGIN");
    for (int r = 0; r < records && m_error.empty(); ++r) m_error = m_db.Exec(insert);
    if (m_error.empty()) m_error = m_db.Exec("COMMIT");
    std::string update = "UPDATE t SET ";
    for (int f = 1; f <= kChangedFields; ++f) update += (f > 1 ? ", f" : "f") + std::to_string(f) + " = ?";
    update += " WHERE rowid = ?";
    if (m_error.empty()) m_error = m_db.Prepare(update, &m_update);
  }

  const std::string& Error() const { return m_error; }

  std::string Commit(int64_t record) {
    XSqliteDb::Transaction transaction(m_db);
    if (!transaction.Error().empty()) return transaction.Error();
    const std::string text = "value " + std::to_string(++m_round);
    for (int f = 1; f <= kChangedFields; ++f) m_update.BindText(f, text + "/" + std::to_string(f));
    m_update.BindInt(kChangedFields + 1, record);
    std::string error = m_update.Run();
    m_update.Reset();
    if (error.empty()) error = transaction.Commit();
    return error;
  }

 private:
  static int s_anchors;
  XSqliteDb m_db;
  XSqliteStmt m_update;
  std::string m_error;
  long m_round = 0;
};

int XTriggerAnchor::s_anchors = 0;

// The mean of each side so far, in microseconds.
struct stcSide {
  double total = 0;
  long count = 0;
  void Add(double micros) {
    total += micros;
    ++count;
  }
  double Mean() const { return count ? total / count : 0; }
};

void BM_CommitAgainstTrigger(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  XAuditedHost host("trigger", {kChangedFields}, records);
  XTriggerAnchor anchor(records);
  std::string error = !host.Error().empty() ? host.Error() : anchor.Error();
  if (error.empty()) error = host.Show(kChangedFields);
  // The first audited commit loads the file's model: not part of a commit.
  if (error.empty()) error = host.Commit(1);
  stcSide ours, lower, trigger, unchecked;
  long oursSyncs = 0, anchorSyncs = 0, oursStats = 0, uncheckedStats = 0;
  long long oursSyncNs = 0, anchorSyncNs = 0;
  int64_t next = 0;
  for (auto _ : state) {
    if (!error.empty()) break;
    const int64_t record = next++ % records + 1;
    long syncs = SyncCount();
    long long syncNs = SyncNanoseconds();
    long stats = StatCount();
    tClock::time_point start = tClock::now();
    error = host.Commit(record);
    const double audited = Since(start);
    ours.Add(audited);
    oursStats += StatCount() - stats;
    oursSyncs += SyncCount() - syncs;
    oursSyncNs += SyncNanoseconds() - syncNs;
    state.SetIterationTime(audited / 1e6);
    if (error.empty()) {
      syncs = SyncCount();
      syncNs = SyncNanoseconds();
      start = tClock::now();
      error = anchor.Commit(record);
      trigger.Add(Since(start));
      anchorSyncs += SyncCount() - syncs;
      anchorSyncNs += SyncNanoseconds() - syncNs;
    }
    if (error.empty()) error = host.SkipCacheWrite(true);
    if (error.empty()) {
      start = tClock::now();
      error = host.Commit((record + records / 2) % records + 1);
      lower.Add(Since(start));
    }
    if (error.empty()) error = host.SkipCacheWrite(false);
    if (error.empty()) error = host.CheckMoves(false);
    if (error.empty()) {
      stats = StatCount();
      start = tClock::now();
      error = host.Commit((record + records / 4) % records + 1);
      unchecked.Add(Since(start));
      uncheckedStats += StatCount() - stats;
    }
    if (error.empty()) error = host.CheckMoves(true);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["ours_us"] = ours.Mean();
  state.counters["lower_us"] = lower.Mean();
  state.counters["anchor_us"] = trigger.Mean();
  state.counters["ours/anchor"] = trigger.Mean() > 0 ? ours.Mean() / trigger.Mean() : 0;
  state.counters["lower/anchor"] = trigger.Mean() > 0 ? lower.Mean() / trigger.Mean() : 0;
  state.counters["unchecked_us"] = unchecked.Mean();
  state.counters["ours/unchecked"] = unchecked.Mean() > 0 ? ours.Mean() / unchecked.Mean() : 0;
  const double n = ours.count > 0 ? double(ours.count) : 1;
  state.counters["ours_stats"] = double(oursStats) / n;
  state.counters["unchecked_stats"] = unchecked.count > 0 ? double(uncheckedStats) / double(unchecked.count) : 0;
  state.counters["ours_syncs"] = double(oursSyncs) / n;
  state.counters["ours_sync_us"] = double(oursSyncNs) / 1e3 / n;
  state.counters["anchor_syncs"] = double(anchorSyncs) / n;
  state.counters["anchor_sync_us"] = double(anchorSyncNs) / 1e3 / n;
  host.session.Shutdown();
}
BENCHMARK(BM_CommitAgainstTrigger)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_CommitWidth(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  XAuditedHost host("width", {100, 500}, records);
  std::string error = host.Error();
  // The first commit on each table loads what the later ones keep.
  for (int width : {100, 500}) {
    if (error.empty()) error = host.Show(width);
    if (error.empty()) error = host.Commit(1);
  }
  stcSide narrow, wide;
  int64_t next = 0;
  for (auto _ : state) {
    if (!error.empty()) break;
    const int64_t record = next++ % records + 1;
    error = host.Show(100);
    tClock::time_point start = tClock::now();
    if (error.empty()) error = host.Commit(record);
    const double hundred = Since(start);
    narrow.Add(hundred);
    if (error.empty()) error = host.Show(500);
    start = tClock::now();
    if (error.empty()) error = host.Commit(record);
    const double fiveHundred = Since(start);
    wide.Add(fiveHundred);
    state.SetIterationTime((hundred + fiveHundred) / 1e6);
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  state.counters["w100_us"] = narrow.Mean();
  state.counters["w500_us"] = wide.Mean();
  state.counters["w500/w100"] = narrow.Mean() > 0 ? wide.Mean() / narrow.Mean() : 0;
  host.session.Shutdown();
}
BENCHMARK(BM_CommitWidth)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return zqvbench::RunInTemporaryRoot(argc, argv, "commit"); }
