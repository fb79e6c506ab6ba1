/*
 * Wraps the SQLite C API in two owning classes. XSqliteStmt owns one prepared statement. XSqliteDb
 * owns the connection, its cache of kept statements, the functions registered with SQL and the
 * compile watch. Statements come either from Prepare, owned by the caller, or from Cached, owned
 * by the connection until Close or ClearCached. Preparing and the first step are both retried on a
 * schema change, up to kSchemaTries. Transaction builds nested savepoints on cached statements,
 * and the C callbacks catch every exception before returning into SQLite.
 */
#include "host/SqliteDb.h"

#include <sqlite3.h>

#include <utility>

namespace zqvhost {

XSqliteStmt::~XSqliteStmt() { Finalize(); }

// The moved-from object keeps neither handle, so its destructor finalizes nothing.
XSqliteStmt::XSqliteStmt(XSqliteStmt&& other) noexcept
    : m_stmt(other.m_stmt), m_db(other.m_db), m_error(std::move(other.m_error)), m_begun(other.m_begun) {
  other.m_stmt = nullptr;
  other.m_db = nullptr;
}

// Finalizes the statement this object held before taking the other's; a self-move does nothing.
XSqliteStmt& XSqliteStmt::operator=(XSqliteStmt&& other) noexcept {
  if (this != &other) {
    Finalize();
    m_stmt = other.m_stmt;
    m_db = other.m_db;
    m_error = std::move(other.m_error);
    m_begun = other.m_begun;
    other.m_stmt = nullptr;
    other.m_db = nullptr;
  }
  return *this;
}

void XSqliteStmt::Finalize() {
  if (m_stmt) sqlite3_finalize(m_stmt);
  m_stmt = nullptr;
}

void XSqliteStmt::BindNull(int index) { sqlite3_bind_null(m_stmt, index); }
void XSqliteStmt::BindInt(int index, int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
void XSqliteStmt::BindDouble(int index, double value) { sqlite3_bind_double(m_stmt, index, value); }
void XSqliteStmt::BindText(int index, const std::string& value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the bind.
  sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}
void XSqliteStmt::BindBlob(int index, const std::string& bytes) {
  sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

bool XSqliteStmt::Step() {
  if (!m_stmt) {
    m_error = "No statement.";
    return false;
  }
  // Example: with kSchemaTries of 5 the loop allows four more steps after the first, five in all.
  // A statement that already answered a row is not retried, since its rows would come again.
  int rc = sqlite3_step(m_stmt);
  // Another connection changed the file's tables while SQLite compiled the
  // statement again: nothing of it ran (a statement checks the schema
  // before it reads or writes), so it begins again, its bindings kept.
  for (int tries = 1; rc == SQLITE_SCHEMA && !m_begun && tries < XSqliteDb::kSchemaTries; ++tries) {
    sqlite3_reset(m_stmt);
    rc = sqlite3_step(m_stmt);
  }
  // A statement that ended (done or failed) begins anew at its next step.
  m_begun = rc == SQLITE_ROW;
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The text comes from the connection, so it describes the last failed call made on it.
  m_error = sqlite3_errmsg(m_db);
  return false;
}

// Clears any earlier error and discards the rows; an empty answer means the statement reached
// SQLITE_DONE.
std::string XSqliteStmt::Run() {
  m_error.clear();
  while (Step()) {
  }
  return m_error;
}

void XSqliteStmt::Reset() {
  if (!m_stmt) return;
  sqlite3_reset(m_stmt);
  sqlite3_clear_bindings(m_stmt);
  m_error.clear();
  // Clearing m_begun lets the next Step retry on a schema change again.
  m_begun = false;
}

int XSqliteStmt::ColumnCount() const { return sqlite3_column_count(m_stmt); }
int XSqliteStmt::ColumnType(int col) const { return sqlite3_column_type(m_stmt, col); }
bool XSqliteStmt::ColumnIsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
int64_t XSqliteStmt::ColumnInt(int col) const { return sqlite3_column_int64(m_stmt, col); }
double XSqliteStmt::ColumnDouble(int col) const { return sqlite3_column_double(m_stmt, col); }

std::string XSqliteStmt::ColumnText(int col) const {
  const unsigned char* text = sqlite3_column_text(m_stmt, col);
  // The byte count is read after the text conversion, so it measures the UTF-8 form; a NULL column
  // gives an empty string.
  int size = sqlite3_column_bytes(m_stmt, col);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

std::string XSqliteStmt::ColumnBlob(int col) const {
  const void* bytes = sqlite3_column_blob(m_stmt, col);
  int size = sqlite3_column_bytes(m_stmt, col);
  // A NULL column and a zero-length blob both give an empty string.
  return bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(size)) : std::string();
}

std::string XSqliteStmt::ColumnName(int col) const {
  const char* name = sqlite3_column_name(m_stmt, col);
  return name ? name : "";
}

XSqliteDb::~XSqliteDb() { Close(); }

std::string XSqliteDb::Open(const std::string& path, bool create) {
  return OpenWithFlags(path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
}

std::string XSqliteDb::OpenReadOnly(const std::string& path) { return OpenWithFlags(path, SQLITE_OPEN_READONLY); }

std::string XSqliteDb::OpenWithFlags(const std::string& path, int flags) {
  // An open connection is closed first, and with it its kept statements, functions and watch.
  Close();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // On failure sqlite3_open_v2 may still hand back a handle that carries the message and must be
    // closed.
    std::string error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (db) sqlite3_close(db);
    return "Could not open \"" + path + "\": " + error;
  }
  m_db = db;
  m_path = path;
  // Waits up to 2000 ms for a lock held by another connection before answering busy.
  sqlite3_busy_timeout(m_db, 2000);
  // Turning extended codes off keeps results primary, so the SQLITE_SCHEMA comparisons match.
  sqlite3_extended_result_codes(m_db, 0);
  return "";
}

void XSqliteDb::Close() {
  // Kept statements are finalized before the connection closes, because sqlite3_close refuses a
  // connection with unfinalized statements; functions and the watch are freed only after the
  // connection that could call them is gone.
  m_cache.clear();
  if (m_db) sqlite3_close(m_db);
  m_db = nullptr;
  m_functions.clear();
  m_compileWatch.reset();
}

namespace {

// SQLite's entry into a function of XSqliteDb::CreateFunction. Nothing may
// unwind through SQLite's frames.
void CallFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  // The user data is the tFunction held in m_functions, which lives until Close or until a
  // function of the same name replaces it.
  auto* function = static_cast<XSqliteDb::tFunction*>(sqlite3_user_data(context));
  try {
    std::vector<XSqliteDb::stcValue> args(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) {
      XSqliteDb::stcValue& v = args[static_cast<size_t>(i)];
      switch (sqlite3_value_type(argv[i])) {
        case SQLITE_INTEGER:
          v.kind = XSqliteDb::stcValue::kInteger;
          v.integer = sqlite3_value_int64(argv[i]);
          break;
        case SQLITE_FLOAT:
          v.kind = XSqliteDb::stcValue::kReal;
          v.real = sqlite3_value_double(argv[i]);
          break;
        // A NULL argument keeps the default kind kNull.
        case SQLITE_NULL:
          break;
        // Blobs also arrive here and are read through sqlite3_value_text as kText.
        default: {
          v.kind = XSqliteDb::stcValue::kText;
          const unsigned char* text = sqlite3_value_text(argv[i]);
          if (text) v.text.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(argv[i])));
        }
      }
    }
    XSqliteDb::stcValue result;
    std::string error = (*function)(args, &result);
    if (!error.empty()) {
      sqlite3_result_error(context, error.c_str(), static_cast<int>(error.size()));
      return;
    }
    switch (result.kind) {
      case XSqliteDb::stcValue::kNull: sqlite3_result_null(context); break;
      case XSqliteDb::stcValue::kInteger: sqlite3_result_int64(context, result.integer); break;
      case XSqliteDb::stcValue::kReal: sqlite3_result_double(context, result.real); break;
      case XSqliteDb::stcValue::kText:
        sqlite3_result_text(context, result.text.data(), static_cast<int>(result.text.size()), SQLITE_TRANSIENT);
        break;
    }
  } catch (...) {
    // A length of -1 lets SQLite measure the message up to its terminating zero.
    sqlite3_result_error(context, "The function failed.", -1);
  }
}

}  // namespace

std::string XSqliteDb::CreateFunction(const std::string& name, int argCount, tFunction function) {
  if (!m_db) return "Database is not open.";
  // The holder's pointer becomes SQLite's user data, so the holder is kept in m_functions for as
  // long as SQL can call it.
  auto holder = std::make_unique<tFunction>(std::move(function));
  int rc = sqlite3_create_function_v2(m_db, name.c_str(), argCount, SQLITE_UTF8, holder.get(), CallFunction,
                                      nullptr, nullptr, nullptr);
  // On failure the new holder is freed here and m_functions stays unchanged.
  if (rc != SQLITE_OK) return LastError();
  m_functions[name] = std::move(holder);  // frees a function of the same name it replaced
  return "";
}

std::string XSqliteDb::LastError() const { return m_db ? sqlite3_errmsg(m_db) : "Database is not open."; }

std::string XSqliteDb::Exec(const std::string& sql) {
  if (!m_db) return "Database is not open.";
  char* message = nullptr;
  int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return "";
  std::string error = message ? message : sqlite3_errstr(rc);
  // sqlite3_free accepts null, so it runs whether or not a message came back.
  sqlite3_free(message);
  return error;
}

std::string XSqliteDb::Prepare(const std::string& sql, XSqliteStmt* out) {
  if (!m_db) return "Database is not open.";
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement of sql is compiled; with a null tail pointer, any text after it goes
  // unreported.
  int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  for (int tries = 1; rc == SQLITE_SCHEMA && tries < kSchemaTries; ++tries) {
    // Each attempt's statement is finalized before the next prepare.
    if (stmt) sqlite3_finalize(stmt);
    stmt = nullptr;
    rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  }
  if (rc != SQLITE_OK) {
    if (stmt) sqlite3_finalize(stmt);
    return LastError();
  }
  *out = XSqliteStmt(stmt, m_db);
  return "";
}

// Keyed by the exact SQL text. A hit is reset, with its bindings cleared, before it is returned,
// so callers always bind afresh.
XSqliteStmt* XSqliteDb::Cached(const std::string& sql, std::string* error) {
  auto found = m_cache.find(sql);
  if (found != m_cache.end()) {
    found->second->Reset();
    return found->second.get();
  }
  auto stmt = std::make_unique<XSqliteStmt>();
  std::string err = Prepare(sql, stmt.get());
  if (!err.empty()) {
    if (error) *error = err;
    return nullptr;
  }
  XSqliteStmt* raw = stmt.get();
  // The raw pointer stays valid after the unique_ptr moves into the map.
  m_cache.emplace(sql, std::move(stmt));
  return raw;
}

int64_t XSqliteDb::LastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }
int XSqliteDb::Changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

int64_t XSqliteDb::TotalChanges() const { return m_db ? sqlite3_total_changes(m_db) : 0; }

// Autocommit is off while a BEGIN or an outermost SAVEPOINT is in force.
bool XSqliteDb::InTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

// Example: a"b becomes "a""b".
std::string XSqliteDb::QuoteName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string XSqliteDb::RunKept(const std::string& sql) {
  std::string error;
  XSqliteStmt* stmt = Cached(sql, &error);
  if (!stmt) return error;
  error = stmt->Run();
  // Reset after running so the kept statement ends now and not at its next use.
  stmt->Reset();
  return error;
}

// Savepoints nest, so a transaction may run inside another one. Every write
// runs in one: its statements are kept prepared.
XSqliteDb::Transaction::Transaction(XSqliteDb& db) : m_db(db) {
  // Read before the savepoint opens: a SAVEPOINT outside any transaction starts one, and only then
  // must a rollback end the whole transaction.
  m_outermost = m_db.m_db && sqlite3_get_autocommit(m_db.m_db);
  m_error = m_db.RunKept("SAVEPOINT zqv_tx");
  // On failure m_open stays false, so the destructor does nothing and Commit answers this error.
  m_open = m_error.empty();
}

XSqliteDb::Transaction::~Transaction() {
  if (m_open) RollBack();
}

void XSqliteDb::Transaction::RollBack() {
  m_open = false;
  if (!m_db.m_db) return;
  if (m_outermost) {
    // SQLite may have ended the transaction itself (after an I/O error or a
    // full disk); otherwise all of it goes.
    if (!sqlite3_get_autocommit(m_db.m_db)) m_db.RunKept("ROLLBACK");
    return;
  }
  // ROLLBACK TO leaves the savepoint on the stack, so RELEASE is still needed to remove it.
  m_db.RunKept("ROLLBACK TO zqv_tx");
  m_db.RunKept("RELEASE zqv_tx");
}

std::string XSqliteDb::Transaction::Commit() {
  if (!m_open) return m_error.empty() ? "Transaction is not open." : m_error;
  m_open = false;
  // On an outermost savepoint RELEASE commits the transaction; on a nested one its changes join
  // the enclosing transaction.
  const std::string error = m_db.RunKept("RELEASE zqv_tx");
  if (!error.empty()) {
    // Nothing of it was kept: it must not stay open for the next write.
    m_open = true;
    RollBack();
  }
  return error;
}

std::string XSqliteDb::LimitPages(int64_t pages, int64_t* effective) {
  if (!m_db) return "Database is not open.";
  // SQLite's largest page count stands for no limit.
  const int64_t limit = pages > 0 ? pages : 0xFFFFFFFELL;
  XSqliteStmt stmt;
  // Prepared as a one-off statement rather than cached, since the text differs for each limit.
  std::string error = Prepare("PRAGMA max_page_count=" + std::to_string(limit), &stmt);
  if (!error.empty()) return error;
  if (!stmt.Step()) return stmt.Error().empty() ? "The page limit could not be set." : stmt.Error();
  // Column 0 of the single row holds the limit SQLite applied.
  if (effective) *effective = stmt.ColumnInt(0);
  return "";
}

namespace {

// Installed as the authorizer, so SQLite calls it for each action while compiling; it answers
// SQLITE_OK every time and so denies nothing.
int CallCompileWatch(void* watch, int, const char*, const char*, const char*, const char*) {
  try {
    (*static_cast<std::function<void()>*>(watch))();
  } catch (...) {
  }
  return SQLITE_OK;
}

}  // namespace

void XSqliteDb::WatchCompiles(std::function<void()> watch) {
  if (!m_db) return;
  if (!watch) {
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    m_compileWatch.reset();
    return;
  }
  auto holder = std::make_unique<std::function<void()>>(std::move(watch));
  // The new holder is installed before the assignment frees the old one, so SQLite never holds a
  // pointer to a freed watch.
  sqlite3_set_authorizer(m_db, CallCompileWatch, holder.get());
  m_compileWatch = std::move(holder);
}

// The mask keeps the low 8 bits, SQLite's primary code; with no connection it answers
// SQLITE_MISUSE.
int XSqliteDb::LastErrorCode() const { return m_db ? (sqlite3_errcode(m_db) & 0xFF) : SQLITE_MISUSE; }

}  // namespace zqvhost
