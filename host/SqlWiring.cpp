/*
 * Connects the bridge's two SQL callbacks to the executors of open files. The constructor installs
 * lambdas that forward to ExecuteSQL and ExecuteFileSQL, and the destructor replaces them with
 * null. Each call looks up the environment's context through the calc wiring and gets the file's
 * executor from Executor, which reapplies services, dialect, clock and commit hook. It then counts
 * the statement, shows it to the observer, runs it and turns the answer or error into host data.
 * Every exception is caught and mapped to an error code.
 */
#include "host/SqlWiring.h"

#include <new>

namespace zqvhost {

namespace {

// Wraps UTF-8 text as a text value in the default locale; used for results and error descriptions
// alike.
fmx::Data TextData(const std::string& s) {
  fmx::Data data;
  data.SetAsText(HostFmxText(s), fmx::Locale());
  return data;
}

const char kNoFile[] = "No open file for this calculation environment";

}  // namespace

clsHostSqlWiring::clsHostSqlWiring(clsHostBridge& bridge, clsHostCalcWiring& calc, const clsOpenFiles& files)
    : m_bridge(bridge), m_calc(calc), m_files(files), m_commit(calc.Services()) {
  // The lambda captures this, so the object must stay alive while it is registered; the destructor
  // removes both registrations.
  m_bridge.SetSQLExecutor([this](const fmx::ExprEnv& environment, const fmx::Text& statement, fmx::Data& result,
                                 fmx::uint16 columnSeparator, fmx::uint16 rowSeparator) {
    return ExecuteSQL(environment, statement, result, columnSeparator, rowSeparator);
  });
  m_bridge.SetFileSQLExecutor([this](const fmx::ExprEnv& environment, const fmx::Text& statement,
                                     const fmx::Text& fileName, const fmx::DataVect& parameters,
                                     fmx::RowVect& result) {
    return ExecuteFileSQL(environment, statement, fileName, parameters, result);
  });
}

// Both executors are replaced with null before the captured this becomes invalid.
clsHostSqlWiring::~clsHostSqlWiring() {
  m_bridge.SetSQLExecutor(nullptr);
  m_bridge.SetFileSQLExecutor(nullptr);
}

// Reapplies services, escape dialect, clock and commit hook on every call, so a settings change
// between statements, such as the API version, reaches the next statement.
clsSqlExecutor* clsHostSqlWiring::Executor(const clsDatabaseFile& file) {
  clsSqlExecutor* sql = m_files.Sql(file);
  if (!sql) return nullptr;
  clsHostCalcServices* services = &m_calc.Services();
  sql->SetCalcServices(services);
  sql->SetBackslashEscapes(services->Settings().apiVersion <= 51);  // hosts before 11
  // The clock reads services->Now() at each use rather than fixing a time now.
  sql->Pipeline().SetClock([services]() { return HostLocalTimestamp(services->Now()); });
  m_commit.Install(sql->Pipeline());
  return sql;
}

fmx::errcode clsHostSqlWiring::ExecuteSQL(const fmx::ExprEnv& environment, const fmx::Text& statement,
                                          fmx::Data& result, fmx::uint16 columnSeparator,
                                          fmx::uint16 rowSeparator) {
  // Cleared first so that every return path, the catches included, leaves a text result.
  result.Clear(fmx::Data::kDTText);
  try {
    stcCalcContext context;
    // A failed context lookup and a file without an executor both end in kSqlErrFileMissing below.
    clsSqlExecutor* sql = m_calc.ContextOf(environment, &context) ? Executor(*context.file) : nullptr;
    // Counted even when no file is found, so StatementCount includes calls that failed.
    ++m_statements;
    if (m_observer) m_observer(sql ? context.file->Name() : std::string(), statement.GetUTF8());
    if (!sql) {
      result = TextData(kNoFile);
      return kSqlErrFileMissing;
    }
    stcSqlResult answer;
    const stcSqlError err = sql->Execute(statement.GetUTF8(), answer, context.layoutId);
    if (err.Failed()) {
      result = TextData(err.message);
      return static_cast<fmx::errcode>(err.code);
    }
    const std::u16string joined = answer.Join(columnSeparator, rowSeparator);
    fmx::Text text;
    // The length is given in UTF-16 code units, not bytes.
    text.AssignUnicode(reinterpret_cast<const fmx::unichar16*>(joined.data()), static_cast<fmx::uint32>(joined.size()));
    result.SetAsText(text, fmx::Locale());
    return 0;
  } catch (const std::bad_alloc&) {
    // Nothing may unwind into the plug-in.
    result.Clear(fmx::Data::kDTText);
    return kSqlErrMemory;
  } catch (...) {
    result.Clear(fmx::Data::kDTText);
    // Any exception other than bad_alloc is answered as an invalid statement.
    return kSqlErrInvalid;
  }
}

fmx::errcode clsHostSqlWiring::ExecuteFileSQL(const fmx::ExprEnv& environment, const fmx::Text& statement,
                                              const fmx::Text& fileName, const fmx::DataVect& parameters,
                                              fmx::RowVect& result) {
  result.Clear();
  // A switched-off call returns before the statement is counted or shown to the observer.
  if (!m_fileSqlAvailable) return kSqlErrNotImplemented;
  // Replaces any partial rows with a single row that holds only the message.
  auto fail = [&result](int code, const std::string& message) {
    result.Clear();
    fmx::DataVect row;
    row.PushBack(TextData(message));
    result.PushBack(row);
    return static_cast<fmx::errcode>(code);
  };
  try {
    clsSqlExecutor* sql = nullptr;
    const std::string name = fileName.GetUTF8();
    const std::string text = statement.GetUTF8();
    stcCalcContext context;
    const bool attached = m_calc.ContextOf(environment, &context);
    ++m_statements;
    // An empty name targets the environment's own file, which needs the environment to be
    // attached.
    if (name.empty()) {
      if (attached) sql = Executor(*context.file);
      if (m_observer) m_observer(sql ? context.file->Name() : std::string(), text);
      if (!sql) return fail(kSqlErrFileMissing, kNoFile);
    } else {
      const clsDatabaseFile* file = m_files.Find(name);
      if (file) sql = Executor(*file);
      // With a named file, the observer gets the open file's name when it is found, otherwise the
      // name as given.
      if (m_observer) m_observer(file ? file->Name() : name, text);
      if (!sql) return fail(kSqlErrFileMissing, "File \"" + name + "\" is not open");
    }
    // The environment's layout is of its own file only.
    const long layoutId = attached && &sql->File() == context.file ? context.layoutId : 0;
    // Hosts 11 and later take the values of the statement's placeholders.
    std::vector<stcSqlParameter> values;
    // When false, values stays empty and a null pointer is passed, so the executor receives no
    // parameters at all.
    const bool takesParameters = m_calc.Services().Settings().apiVersion > 51;
    for (fmx::uint32 i = 0; takesParameters && i < parameters.Size(); ++i) {
      const fmx::Data& value = parameters.At(i);
      stcSqlParameter parameter;
      // Only values whose native type is number are marked numeric; a text that looks like a
      // number stays text. Both kinds are passed as text.
      parameter.number = value.GetNativeType() == fmx::Data::kDTNumber;
      parameter.text = value.GetAsText().GetUTF8();
      values.push_back(std::move(parameter));
    }
    stcSqlResult answer;
    const stcSqlError err = sql->Execute(text, answer, layoutId, takesParameters ? &values : nullptr);
    if (err.Failed()) return fail(err.code, err.message);
    for (const auto& cells : answer.rows) {
      fmx::DataVect row;
      // Every cell becomes a text value; no cell keeps a number type.
      for (const auto& cell : cells) row.PushBack(TextData(cell.text));
      result.PushBack(row);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    result.Clear();
    return kSqlErrMemory;
  } catch (...) {
    result.Clear();
    return kSqlErrInvalid;
  }
}

}  // namespace zqvhost
