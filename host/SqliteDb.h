// The emulated host's one door to SQLite.
//
// Every SQLite call of the host goes through XSqliteDb and XSqliteStmt, so that
// how the host's SQLite is kept apart from the plug-in's (which initialises and
// shuts SQLite down for its own cache) is decided in one place.
//
// Errors are values: operations answer an error text, empty on success.
//
// Another connection to the same file (another client of a shared file) may
// change its tables while a statement is compiled or begins: SQLite then
// compiles the statement again, a number of times. Beyond that, the
// statement is compiled and begun again a few more times (kSchemaTries in
// all) before SQLite's "database schema has changed" is answered.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zqvhost {

class XSqliteDb;

// One prepared statement. Bind indexes count from 1, column indexes from 0.
class XSqliteStmt {
 public:
  XSqliteStmt() = default;
  ~XSqliteStmt();
  XSqliteStmt(const XSqliteStmt&) = delete;
  XSqliteStmt& operator=(const XSqliteStmt&) = delete;
  XSqliteStmt(XSqliteStmt&& other) noexcept;
  XSqliteStmt& operator=(XSqliteStmt&& other) noexcept;

  bool IsValid() const { return m_stmt != nullptr; }

  void BindNull(int index);
  void BindInt(int index, int64_t value);
  void BindDouble(int index, double value);
  void BindText(int index, const std::string& value);
  void BindBlob(int index, const std::string& bytes);

  // Runs one step. Answers true while a row is ready; false when done.
  // A failure sets the error text (Error()) and answers false. A first step
  // that meets another connection's schema change is tried again.
  bool Step();
  // Runs the statement to its end; answers the error text.
  std::string Run();
  // Rewinds the statement and clears its bindings so it can run again.
  void Reset();

  int ColumnCount() const;
  // SQLite's storage class of the column in the current row (SQLITE_INTEGER ...).
  int ColumnType(int col) const;
  bool ColumnIsNull(int col) const;
  int64_t ColumnInt(int col) const;
  double ColumnDouble(int col) const;
  std::string ColumnText(int col) const;
  std::string ColumnBlob(int col) const;
  std::string ColumnName(int col) const;

  const std::string& Error() const { return m_error; }

 private:
  friend class XSqliteDb;
  XSqliteStmt(sqlite3_stmt* stmt, sqlite3* db) : m_stmt(stmt), m_db(db) {}
  void Finalize();

  sqlite3_stmt* m_stmt = nullptr;
  sqlite3* m_db = nullptr;
  std::string m_error;
  bool m_begun = false;  // the statement answered a row and has not ended since
};

// One connection to one SQLite file.
class XSqliteDb {
 public:
  XSqliteDb() = default;
  ~XSqliteDb();
  XSqliteDb(const XSqliteDb&) = delete;
  XSqliteDb& operator=(const XSqliteDb&) = delete;

  // Opens (create true: creates when missing) the file at path.
  std::string Open(const std::string& path, bool create);
  // Opens the file at path for reading only: nothing done through the
  // connection can change the file.
  std::string OpenReadOnly(const std::string& path);
  void Close();
  bool IsOpen() const { return m_db != nullptr; }
  const std::string& Path() const { return m_path; }

  // Runs one or more statements without results.
  std::string Exec(const std::string& sql);
  // Prepares a statement of one's own (tried again when another
  // connection's schema change meets it).
  std::string Prepare(const std::string& sql, XSqliteStmt* out);
  // A statement kept by the connection, prepared on first use and reset before
  // it is handed out; it stays valid until Close(). Answers null on failure,
  // with the error text in *error.
  XSqliteStmt* Cached(const std::string& sql, std::string* error);
  // Finalizes the kept statements (after a table they may name is gone); the
  // connection and its temporary objects stay.
  void ClearCached() { m_cache.clear(); }

  // A value handed to or answered by a function that SQL calls.
  struct stcValue {
    enum Kind { kNull, kInteger, kReal, kText } kind = kNull;
    int64_t integer = 0;
    double real = 0;
    std::string text;
  };
  // A function that SQL on this connection calls by name with `argCount`
  // arguments. It answers an error text (empty on success; else the statement
  // fails with it) and its value through `result`. It is not deterministic:
  // the same arguments may answer differently from call to call. It stays
  // until Close(); a second one of the same name replaces the first.
  typedef std::function<std::string(const std::vector<stcValue>& args, stcValue* result)> tFunction;
  std::string CreateFunction(const std::string& name, int argCount, tFunction function);

  int64_t LastInsertRowId() const;
  int Changes() const;
  // Rows written through this connection since it opened.
  int64_t TotalChanges() const;
  // Whether a transaction is open on the connection.
  bool InTransaction() const;

  // A transaction that rolls back unless Commit() was called. A commit that
  // fails (a full disk, a deferred constraint) rolls the whole transaction
  // back: no later write may run inside a transaction that can no longer be
  // kept, and so be acknowledged without ever reaching the file.
  class Transaction {
   public:
    explicit Transaction(XSqliteDb& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const std::string& Error() const { return m_error; }
    std::string Commit();

   private:
    void RollBack();

    XSqliteDb& m_db;
    bool m_open = false;
    bool m_outermost = false;  // no transaction was open when it began
    std::string m_error;
  };

  // The most pages the file may have from now on (PRAGMA max_page_count): a
  // write that needs more fails as on a full disk. 0 lifts the limit. The
  // limit never lies below the file's current size; *effective (may be null)
  // receives the limit in force.
  std::string LimitPages(int64_t pages, int64_t* effective);
  // SQLite's primary result code of the last failed call on the connection.
  int LastErrorCode() const;

  // Double-quotes a name for SQLite (an inner quote doubled).
  static std::string QuoteName(const std::string& name);

  // How often a statement is compiled and begun, at most, while other
  // connections change the file's tables (each time SQLite compiles it again
  // on its own a number of times).
  static constexpr int kSchemaTries = 5;

  // From now on `watch` runs whenever SQLite compiles a statement of this
  // connection, also when it compiles one again after another connection
  // changed the file's tables (several times for one statement); null ends
  // the watch. A test works there through another connection, as another
  // client at that moment: it changes the file's tables, or reads what a
  // change made so far shows. The watch must not use this connection.
  void WatchCompiles(std::function<void()> watch);

 private:
  std::string LastError() const;
  // Runs one statement without results through a kept statement (Cached).
  std::string RunKept(const std::string& sql);
  std::string OpenWithFlags(const std::string& path, int flags);

  sqlite3* m_db = nullptr;
  std::string m_path;
  std::map<std::string, std::unique_ptr<XSqliteStmt>> m_cache;
  std::map<std::string, std::unique_ptr<tFunction>> m_functions;
  std::unique_ptr<std::function<void()>> m_compileWatch;
};

}  // namespace zqvhost
