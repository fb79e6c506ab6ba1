// The host's SQL joined to the rest of the emulated host.
//
// - fmx::ExprEnv::ExecuteSQL runs a statement against the file the
//   environment is attached to and answers one text: the values of a row
//   joined by the caller's column separator, the rows by its row separator,
//   nothing after the last; a write answers an empty text.
// - fmx::ExprEnv::ExecuteFileSQL runs a statement against a named open file
//   (an empty name: the environment's file) and answers one row of values
//   per row, each value the text that ExecuteSQL writes for it. Its
//   parameters are the values of the statement's "?" placeholders, in order:
//   a number stands as a numeric literal, any other value as its text.
//   Switched off, it answers 1223 and no rows, as a host without the call
//   does. Profiles before version 11 take no parameters: there "?" is a
//   fault of the statement.
// - The dialect follows the host profile: before version 11 (API version 51
//   and below) a backslash inside a text escapes the next character.
// - A failure answers the host error code, with a short description as the
//   result's text (ExecuteSQL) or the first value of the first row
//   (ExecuteFileSQL).
// - Writes stamp auto-entered time stamps with the host's clock, and the
//   calculations that SQL reads run with the host's services.
// - Every write, the plug-in's SQL and a user's edits alike, runs the
//   record's auto-enter calculations (HostCommit.h); a statement's writes come
//   from its environment's layout and the occurrence it names.
// - An observer, when one is set, sees every statement a plug-in sends
//   (the file it runs against and its text, UTF-8) before it runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/HostBridge.h"
#include "host/HostCalc.h"
#include "host/HostCommit.h"
#include "host/HostSettings.h"
#include "host/OpenFiles.h"
#include "host/SqlExecutor.h"

namespace zqvhost {

class clsHostSqlWiring {
 public:
  clsHostSqlWiring(clsHostBridge& bridge, clsHostCalcWiring& calc, const clsOpenFiles& files);
  ~clsHostSqlWiring();
  clsHostSqlWiring(const clsHostSqlWiring&) = delete;
  clsHostSqlWiring& operator=(const clsHostSqlWiring&) = delete;

  void SetFileSqlAvailable(bool available) { m_fileSqlAvailable = available; }

  // Sees each statement before it runs: the file's name (as the call named
  // it when that file is not open) and the statement.
  using tObserver = std::function<void(const std::string& fileName, const std::string& statement)>;
  void SetObserver(tObserver observer) { m_observer = std::move(observer); }
  // How many statements the plug-in has sent so far.
  int64_t StatementCount() const { return m_statements; }
  bool FileSqlAvailable() const { return m_fileSqlAvailable; }

  // The SQL of an open file, joined to the host's clock and services; null
  // when the file is not open.
  clsSqlExecutor* Executor(const clsDatabaseFile& file);
  clsHostCommit& Commit() { return m_commit; }

 private:
  fmx::errcode ExecuteSQL(const fmx::ExprEnv& environment, const fmx::Text& statement, fmx::Data& result,
                          fmx::uint16 columnSeparator, fmx::uint16 rowSeparator);
  fmx::errcode ExecuteFileSQL(const fmx::ExprEnv& environment, const fmx::Text& statement,
                              const fmx::Text& fileName, const fmx::DataVect& parameters, fmx::RowVect& result);

  clsHostBridge& m_bridge;
  clsHostCalcWiring& m_calc;
  const clsOpenFiles& m_files;
  clsHostCommit m_commit;
  bool m_fileSqlAvailable = true;
  tObserver m_observer;
  int64_t m_statements = 0;
};

}  // namespace zqvhost
