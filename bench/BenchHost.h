// What the benchmarks that drive the plug-in through the emulated host share:
// a temporary folder for the run (RunInTemporaryRoot, Root) and, for those
// that load the test build of the plug-in, its wiring (XTestBuildHost); a
// host's own folder (UseHostFolder), the audited "People" file (BuildPeople),
// a log grown to a size (FillAuditLog) and, for those that run a host session with it, its calculations, edits
// and preferences table.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/DatabaseFile.h"
#include "host/FunctionRegistry.h"
#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostSession.h"
#include "host/HostSettings.h"
#include "host/MessageDriver.h"
#include "host/OpenFiles.h"
#include "host/SqlWiring.h"
#include "host/SqliteDb.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZQV_BENCH_CALLGRIND 1
#endif

namespace zqvbench {

// The run's temporary folder.
inline std::string& Root() {
  static std::string root;
  return root;
}

// Runs the benchmarks in a new folder under TMPDIR (named from `name`),
// without a display, then calls `done` (to release what still uses the
// folder) and removes the folder. Answers main's exit code.
template <typename Done>
int RunInTemporaryRoot(int argc, char** argv, const char* name, Done done) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zqv-bench-" + name + "-XXXXXX";
  if (!mkdtemp(&pattern[0])) return 1;
  Root() = pattern;
  unsetenv("DISPLAY");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  done();
  std::error_code ignored;
  std::filesystem::remove_all(Root(), ignored);
  return 0;
}
inline int RunInTemporaryRoot(int argc, char** argv, const char* name) {
  return RunInTemporaryRoot(argc, argv, name, [] {});
}

#ifdef ZQV_AUDIT_TEST_MODULE
// The emulated host's wiring with the plug-in's test build, which it shuts
// down when it goes. Derived hosts make their file and call Start.
class XTestBuildHost {
 public:
  XTestBuildHost() = default;
  XTestBuildHost(const XTestBuildHost&) = delete;
  XTestBuildHost& operator=(const XTestBuildHost&) = delete;
  virtual ~XTestBuildHost() {
    if (driver.State() == zqvhost::kPluginState_Running) driver.Shutdown();
  }

  // Calls a function of the plug-in directly: its result's text.
  std::string Call(const std::string& name, const std::vector<std::string>& arguments = {}) {
    return registry.CallWithTexts(name, arguments);
  }

  // Moves until the front file has nothing left; the last answer.
  std::string MoveAll() {
    std::string answer;
    for (int i = 0; i < 20; ++i) {
      answer = Call("ZQVTest_Move", {"0"});
      if (answer.rfind("0;", 0) == 0) break;
    }
    return answer;
  }

  zqvhost::clsHostSettings settings;
  zqvhost::clsFunctionRegistry registry;
  zqvhost::clsHostBridge bridge{registry};
  zqvhost::clsOpenFiles files;
  zqvhost::clsHostCalcWiring calc{bridge, settings, registry, files};
  zqvhost::clsHostSqlWiring sql{bridge, calc, files};
  zqvhost::clsMessageDriver driver{settings, registry};

 protected:
  // Loads a fresh copy of the test build from folder/copy; an audit entry of
  // "Things"::"Name" (record 1) and an action, captured and moved, open the
  // cache and make both log tables.
  std::string Start(const std::string& folder, const std::string& copy) {
    const std::string place = folder + "/" + copy;
    std::filesystem::create_directories(place);
    std::filesystem::copy_file(ZQV_AUDIT_TEST_MODULE, place + "/ZQV_Audit_Test.so");
    std::string error = driver.Load(place + "/ZQV_Audit_Test.so");
    fmx::int32 answer = 0;
    if (error.empty()) error = driver.Init(&answer);
    if (!error.empty()) return error;
    if (answer != 52) return "Init answered " + std::to_string(answer);
    for (const std::vector<std::string>& capture :
         {std::vector<std::string>{"ZQVTest_CaptureAudit", "Things", "Name", "start " + copy, "1"},
          std::vector<std::string>{"ZQVTest_CaptureAccess", "Things", "start"}}) {
      const std::string captured = Call(capture[0], std::vector<std::string>(capture.begin() + 1, capture.end()));
      if (captured != "OK") return capture[0] + ": " + captured;
    }
    std::string moved = MoveAll();
    // Making the access log reloads the file's model, after which the audit
    // log's field types are read once more: by one more audit entry.
    if (moved == "0;0;0;") {
      const std::string captured = Call("ZQVTest_CaptureAudit", {"Things", "Name", "again " + copy, "1"});
      if (captured != "OK") return "ZQVTest_CaptureAudit: " + captured;
      moved = MoveAll();
    }
    return moved == "0;0;0;" ? std::string() : "moving the first entries: " + moved;
  }
};
#endif

// Runs `calls` (a function that answers an error text) and, under callgrind
// (`--collect-atstart=no`), counts its instructions alone, dumped under the
// name `dump`; its wall time in seconds.
template <typename Calls>
double Measured(const std::string& dump, Calls calls, std::string* error) {
  const auto start = std::chrono::steady_clock::now();
#ifdef ZQV_BENCH_CALLGRIND
  CALLGRIND_TOGGLE_COLLECT;
#endif
  *error = calls();
#ifdef ZQV_BENCH_CALLGRIND
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT(dump.c_str());
#endif
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Another copy of the host that lives: this process holds the lock of its
// run file ("Runs/<run>.run" in the plug-in's folder under the preferences
// folder `config`), as that copy would (flock locks belong to the open
// file, so the plug-in's own try on the file fails), until it goes.
class XOtherRunLock {
 public:
  XOtherRunLock() = default;
  XOtherRunLock(const XOtherRunLock&) = delete;
  XOtherRunLock& operator=(const XOtherRunLock&) = delete;
  ~XOtherRunLock() {
    if (m_intFile >= 0) close(m_intFile);
  }

  // The run of 32 hexadecimal digits `run` lives from now on; an error text.
  std::string Hold(const std::string& config, const std::string& run) {
    const std::string folder = config + "/ZQV/ZQV Audit/Runs";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const std::string path = folder + "/" + run + ".run";
    m_intFile = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_intFile < 0) return "cannot make " + path;
    return flock(m_intFile, LOCK_EX | LOCK_NB) == 0 ? std::string() : "cannot lock " + path;
  }

 private:
  int m_intFile = -1;
};

// A benchmark host's own folder, with the plug-in's folder in it, made the
// home and the preferences folder of what runs from now on.
inline void UseHostFolder(const std::string& folder) {
  std::filesystem::create_directories(folder + "/plugin");
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
}

// The table "People": `fields` text fields "Field 1", ... and the two audit
// fields, `records` records ("value <n>" in every field), on the layout
// "People List". The builder's error text.
inline std::string BuildPeople(zqvhost::clsDatabaseFile& file, int fields, long records) {
  zqvhost::clsFileBuilder b(file);
  b.Table("People");
  std::vector<std::string> names;
  for (int f = 1; f <= fields; ++f) {
    names.push_back("Field " + std::to_string(f));
    b.Field(names.back(), zqvhost::kValueText);
  }
  b.AuditFields();
  for (long r = 0; r < records; ++r) {
    std::vector<std::pair<std::string, std::string>> values;
    for (int f = 1; f <= fields; ++f) values.emplace_back(names[f - 1], "value " + std::to_string(r));
    b.Record(values);
  }
  b.Layout("People List", "People", names);
  return b.Error();
}

// The file's audit log grown by `rows` copies of its last record, one field
// of `records` records, oldest first ("Field Value" and "ID" told apart by
// their number); an error text.
inline std::string FillAuditLog(zqvhost::clsDatabaseFile& file, long rows, long records) {
  const zqvhost::stcOccurrence* occurrence = file.Catalogue().FindOccurrence("ZQV Audit Log");
  if (!occurrence) return "no audit log";
  const zqvhost::stcBaseTable* log = file.Catalogue().BaseTableOf(*occurrence);
  std::string columns, values;
  for (const zqvhost::stcField& field : log->fields) {
    if (field.kind != zqvhost::kFieldNormal || field.global) continue;
    const std::string column = zqvhost::XSqliteDb::QuoteName(field.column);
    columns += (columns.empty() ? "" : ", ") + column;
    if (field.name == "Record ID")
      values += std::string(values.empty() ? "" : ", ") + "1 + n.i % " + std::to_string(records);
    else if (field.name == "Field Value" || field.name == "ID")
      values += std::string(values.empty() ? "" : ", ") + "'logged ' || n.i";
    else
      values += (values.empty() ? "" : ", ") + column;
  }
  const std::string table = zqvhost::XSqliteDb::QuoteName(log->dataTable);
  return file.Db().Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(rows) + ") INSERT INTO " + table + " (" + columns + ") SELECT " + values +
                        " FROM " + table + " AS t, n WHERE t.rowid = (SELECT max(rowid) FROM " + table + ")");
}

// ---- A host session with "Shop" (BuildPeople) open ----

// A calculation in the window of "Shop"; its answer.
inline std::string RunInShop(zqvhost::clsHostSession& session, const std::string& calculation) {
  const zqvhost::stcWindow* window = session.files.Window("Shop");
  return window ? session.RunFileCalculation(calculation, *window) : "no window";
}

// One commit of `record` in the front window, each of `fields` fields
// "Field 1", ... set to "edit <round>/<field>".
inline std::string EditPeople(zqvhost::clsHostSession& session, int64_t record, int fields, long round) {
  zqvhost::tNamedValues values;
  const std::string text = "edit " + std::to_string(round);
  for (int f = 1; f <= fields; ++f)
    values.emplace_back("Field " + std::to_string(f), zqvhost::clsHostValue::Text(text + "/" + std::to_string(f)));
  return session.Edit(std::string(), record, values);
}

// "ZQV Audit Prefs" made by the host's SQL in the front file (every field
// audited, the default), as a solution makes it; an error text.
inline std::string MakeAuditPrefs(zqvhost::clsHostSession& session) {
  zqvhost::stcSqlResult result;
  const zqvhost::stcSqlError made = session.Sql(
      "CREATE TABLE \"ZQV Audit Prefs\" (\"Table Names\" varchar, \"Table IDs\" varchar, \"Audit Type\" varchar, "
      "\"Layout Name\" varchar, \"Pattern Choice\" varchar, \"Pattern Type\" varchar, \"Pattern\" varchar, "
      "\"User Fields\" varchar, \"Custom Fields\" varchar, \"Ignore Layout Name Conflicts\" varchar global)",
      &result);
  return made.Failed() ? "making the prefs table: " + made.message : std::string();
}

}  // namespace zqvbench
