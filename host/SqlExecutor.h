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
// the dialect are refused.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "host/DatabaseFile.h"
#include "host/RecordPipeline.h"
#include "host/SqlAnswer.h"
#include "host/SqlError.h"

struct stcSqlStatement;
struct stcSqlQuery;

class clsSqlExecutor {
 public:
  explicit clsSqlExecutor(clsDatabaseFile& file);
  ~clsSqlExecutor();
  clsSqlExecutor(const clsSqlExecutor&) = delete;
  clsSqlExecutor& operator=(const clsSqlExecutor&) = delete;

  // Runs one statement; a select fills `result.rows`, a write sets
  // `result.changes` to the number of records it created or changed.
  stcSqlError Execute(const std::string& sql, stcSqlResult& result);

  clsDatabaseFile& File() { return m_file; }
  clsRecordPipeline& Pipeline() { return m_pipeline; }

 private:
  class clsSchema;
  struct stcCachedStmt;

  stcSqlError Select(clsSchema& schema, const stcSqlStatement& st, stcSqlResult& result);
  stcSqlError Insert(clsSchema& schema, const stcSqlStatement& st, stcSqlResult& result);
  stcSqlError Update(clsSchema& schema, const stcSqlStatement& st, stcSqlResult& result);
  stcSqlError CreateTable(const stcSqlStatement& st);
  stcSqlError AlterAdd(clsSchema& schema, const stcSqlStatement& st);
  stcSqlError DropTable(clsSchema& schema, const stcSqlStatement& st);

  // Runs a translated query and collects its rows as constants of the
  // query's column types.
  stcSqlError Run(const stcSqlQuery& query, std::vector<std::vector<stcSqlCell>>& rows);
  stcSqlError EnsureSystemViews();

  // Prepared statements, kept by their SQLite text (the literals are
  // parameters, so one text serves every value); a statement in use is never
  // handed out twice, since a calculation run inside a write may send SQL again.
  XSqliteStmt* Acquire(const std::string& sql, std::string& error, std::unique_ptr<XSqliteStmt>& own);
  void Release(XSqliteStmt* stmt);

  clsDatabaseFile& m_file;
  clsRecordPipeline m_pipeline;
  bool m_viewsReady = false;
  std::list<stcCachedStmt> m_cache;  // most recently used first
};
