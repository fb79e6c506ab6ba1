// The executor of the host's SQL dialect on one database file.
//
// A statement is parsed to a tree, checked against the file's catalogue and
// carried out: a select is translated to SQLite SQL with every literal bound
// as a parameter and answers rows of cells; insert and update evaluate their
// values, convert them to the field types and write through the record
// pipeline; create table, alter table ... add and drop table change the
// catalogue. The system tables "FileMaker_Tables" (one row per occurrence:
// "TableName") and "FileMaker_Fields" (one row per field of every occurrence:
// "TableName", "FieldName", "FieldType", "FieldClass") are views over the
// catalogue and can only be read. Delete and every other statement outside
// the dialect are refused. Calculation fields that are not stored and summary
// fields are read through the calculation engine, in the record of the row.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "host/CalcEngine.h"
#include "host/DatabaseFile.h"
#include "host/RecordPipeline.h"
#include "host/SqlAnswer.h"
#include "host/SqlError.h"
#include "host/SqlParser.h"

namespace zqvhost {

struct stcSqlStatement;
struct stcSqlQuery;

class clsSqlExecutor {
 public:
  explicit clsSqlExecutor(clsDatabaseFile& file);
  ~clsSqlExecutor();
  clsSqlExecutor(const clsSqlExecutor&) = delete;
  clsSqlExecutor& operator=(const clsSqlExecutor&) = delete;

  // Runs one statement; a select fills `result.rows`, a write sets
  // `result.changes` to the number of records it created or changed. A write
  // comes from the layout given (0: none) and the occurrence it names. Memory
  // that runs out answers error 2 and changes nothing. `parameters`: the
  // values of the statement's "?" placeholders (SqlParser.h); null where the
  // host takes none.
  stcSqlError Execute(const std::string& sql, stcSqlResult& result, long layoutId = 0,
                      const std::vector<stcSqlParameter>* parameters = nullptr);

  clsDatabaseFile& File() { return m_file; }
  clsRecordPipeline& Pipeline() { return m_pipeline; }
  // The services of the calculations that SQL reads (calculation fields that
  // are not stored, summary fields); null: the engine's defaults.
  void SetCalcServices(clsCalcServices* services) { m_services = services; }
  // Reads a backslash in a text as an escape, as hosts before version 11 do.
  void SetBackslashEscapes(bool on) { m_backslashEscapes = on; }
  // From now on every query that a select or an update runs is handed to
  // `watch` with its SQLite plan (the steps EXPLAIN QUERY PLAN answers, one
  // per line), so that a test sees which finds read a whole table; null ends
  // the watch.
  using tPlanWatch = std::function<void(const std::string& sql, const std::string& plan)>;
  void WatchPlans(tPlanWatch watch) { m_planWatch = std::move(watch); }
  // From now on the next `times` schema changes (create table, alter table
  // ... add; a negative count: every one until this is called again) answer
  // this error and change nothing, as a host does whose file's definition
  // another user holds, whose disk is full or whose connection was lost; 0
  // ends it.
  void FailSchemaChanges(int code, std::string message, int times);

 private:
  class clsSchema;
  struct stcCachedStmt;

  stcSqlError ExecuteStatement(const std::string& sql, stcSqlResult& result, long layoutId,
                               const std::vector<stcSqlParameter>* parameters);
  stcSqlError Select(clsSchema& schema, const stcSqlStatement& st, stcSqlResult& result);
  // Indexes the fields a select finds by equality, as a host indexes the
  // fields its finds use, so that a find by them does not read the whole
  // table: its number, date and time fields, or, when it finds by texts
  // alone, its text fields as the translator compares them.
  void IndexSearchedFields(clsSchema& schema, const stcSqlSelect& select);
  stcSqlError Insert(clsSchema& schema, const stcSqlStatement& st, stcSqlResult& result, long layoutId);
  stcSqlError Update(clsSchema& schema, const stcSqlStatement& st, stcSqlResult& result, long layoutId);
  // The failure FailSchemaChanges asks for, counted; none: Ok.
  stcSqlError FailedSchemaChange();
  stcSqlError CreateTable(const stcSqlStatement& st);
  stcSqlError AlterAdd(clsSchema& schema, const stcSqlStatement& st);
  stcSqlError DropTable(clsSchema& schema, const stcSqlStatement& st);

  // Runs a translated query and collects its rows as constants of the
  // query's column types.
  stcSqlError Run(const stcSqlQuery& query, std::vector<std::vector<stcSqlCell>>& rows);
  // The connection's part: the views of the system tables and the function
  // through which SQL reads the fields that the calculation engine computes.
  stcSqlError PrepareConnection();
  std::string ReadComputedField(const std::vector<XSqliteDb::stcValue>& args, XSqliteDb::stcValue* out);

  // Prepared statements, kept by their SQLite text (the literals are
  // parameters, so one text serves every value); a statement in use is never
  // handed out twice, since a calculation run inside a write may send SQL again.
  XSqliteStmt* Acquire(const std::string& sql, std::string& error, std::unique_ptr<XSqliteStmt>& own);
  void Release(XSqliteStmt* stmt);

  clsDatabaseFile& m_file;
  clsRecordPipeline m_pipeline;
  clsCalcServices* m_services = nullptr;
  bool m_connectionReady = false;
  bool m_backslashEscapes = false;
  tPlanWatch m_planWatch;
  stcSqlError m_schemaFailure;
  int m_schemaFailures = 0;
  std::list<stcCachedStmt> m_cache;  // most recently used first
};

}  // namespace zqvhost
