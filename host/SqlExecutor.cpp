/*
 * Executes one statement of the host's SQL dialect on a database file: it parses the statement,
 * makes sure the connection has the system views and the computed-field function, and dispatches
 * by kind. Selects are translated into SQLite queries over a schema described afresh for each
 * statement from the file's catalogue, and run through a small cache of prepared statements.
 * Inserts and updates evaluate and convert every value first, then write each record through the
 * record pipeline inside one transaction. Table and field changes go to the database file and can
 * be made to fail a set number of times through FailSchemaChanges.
 */
#include "host/SqlExecutor.h"

#include <cmath>
#include <map>
#include <new>

#include "host/CalcTree.h"
#include "host/SqlLexer.h"
#include "host/SqlParser.h"
#include "host/SqlTranslator.h"

namespace zqvhost {

namespace {

// Matched case-insensitively before any occurrence in FindTable, and refused as new table names in
// CreateTable.
const char* const kSystemTables = "FileMaker_Tables";
const char* const kSystemFields = "FileMaker_Fields";
// The data table column that holds a record's id: every described table's idColumn, and the third
// argument of each zqv_field call.
const char* const kRecordIdColumn = "zqv_rid";
// The function through which SQL reads a field that the calculation engine
// computes: zqv_field(occurrence id, field id, record id).
const char* const kFieldFunction = "zqv_field";
// Acquire evicts the least recently used idle statement past this count; if every entry is busy,
// none is evicted and the cache grows beyond it.
const size_t kCacheSize = 64;

// The system tables, as views over the catalogue in the connection's
// temporary schema (the file itself is not changed). Host order: occurrences
// and fields in the order they were made.
const char* const kSystemViews =
    "CREATE TEMP VIEW IF NOT EXISTS zqv_system_tables AS "
    "SELECT o.name AS \"TableName\" FROM main.zqv_occurrences AS o ORDER BY o.id;"
    "CREATE TEMP VIEW IF NOT EXISTS zqv_system_fields AS "
    "SELECT o.name AS \"TableName\", f.name AS \"FieldName\", "
    "(CASE WHEN f.global <> 0 THEN 'global ' ELSE '' END) || "
    "(CASE f.data_type WHEN 2 THEN 'decimal' WHEN 3 THEN 'date' WHEN 4 THEN 'time' "
    "WHEN 5 THEN 'timestamp' WHEN 6 THEN 'binary' ELSE 'varchar' END) AS \"FieldType\", "
    "(CASE f.kind WHEN 1 THEN 'Calculated' WHEN 2 THEN 'Summary' ELSE 'Normal' END) AS \"FieldClass\" "
    "FROM main.zqv_occurrences AS o JOIN main.zqv_fields AS f ON f.base_table_id = o.base_table_id "
    "ORDER BY o.id, f.id;";

// Maps the file's value types onto the dialect's one to one; ValueTypeOf below is its inverse, and
// the trailing return only covers a value outside the enumeration.
enumSqlType SqlTypeOf(enumValueType type) {
  switch (type) {
    case kValueText: return enumSqlType::Text;
    case kValueNumber: return enumSqlType::Number;
    case kValueDate: return enumSqlType::Date;
    case kValueTime: return enumSqlType::Time;
    case kValueTimestamp: return enumSqlType::Timestamp;
    case kValueContainer: return enumSqlType::Container;
  }
  return enumSqlType::Text;
}

enumValueType ValueTypeOf(enumSqlType type) {
  switch (type) {
    case enumSqlType::Text: return kValueText;
    case enumSqlType::Number: return kValueNumber;
    case enumSqlType::Date: return kValueDate;
    case enumSqlType::Time: return kValueTime;
    case enumSqlType::Timestamp: return kValueTimestamp;
    case enumSqlType::Container: return kValueContainer;
  }
  return kValueText;
}

// A container answers its file name: the text before the zero byte of a blob
// (after the leading 0xFF of the form that keeps every stream).
std::string ContainerName(const std::string& sql) {
  // Non-blob values pass through unchanged. For a blob FF 'a' '.' 'j' 'p' 'g' 00 ..., instr finds
  // the zero at 7, so substr(x, 2, 5) gives "a.jpg"; without the leading FF the zero sits at 6 and
  // substr(x, 1, 5) gives the same.
  return "(CASE WHEN typeof(" + sql + ") = 'blob' THEN CAST(CASE WHEN substr(" + sql + ", 1, 1) = x'FF' THEN substr(" +
         sql + ", 2, instr(" + sql + ", x'00') - 2) ELSE substr(" + sql + ", 1, instr(" + sql +
         ", x'00') - 1) END AS TEXT) ELSE " + sql + " END)";
}

// Every failure of the database layer answers kSqlErrInvalid, with the layer's text after the
// prefix.
stcSqlError DbError(const std::string& text) { return stcSqlError::Make(kSqlErrInvalid, "Database error: " + text); }

// Turns a result cell back into a constant: an empty text is the empty value of the cell's type, a
// number cell is parsed, and dates, times, time stamps and containers keep their text under the
// cell's type.
stcSqlConst CellToConst(const stcSqlCell& cell) {
  if (cell.text.empty()) return stcSqlConst::Empty(cell.type);
  if (cell.type == enumSqlType::Number) {
    double n = 0;
    SqlParseNumber(cell.text, n);
    return stcSqlConst::Number(n);
  }
  stcSqlConst c = stcSqlConst::Text(cell.text);
  c.type = cell.type;
  return c;
}

// Empty constants become the empty host value of the matching type; dates, times and time stamps
// are converted from their text, and a container carries its text as the first argument and an
// empty second one.
clsHostValue ToHostValue(const stcSqlConst& c) {
  const enumValueType type = ValueTypeOf(c.type);
  if (c.empty) return clsHostValue::Empty(type);
  switch (c.type) {
    case enumSqlType::Text: return clsHostValue::Text(c.text);
    case enumSqlType::Number: return clsHostValue::Number(c.number);
    case enumSqlType::Container: return clsHostValue::Container(c.text, std::string());
    default: return clsHostValue::Text(c.text).ConvertTo(type);
  }
}

// Text is always bound as text, so an empty text binds '' rather than NULL; other empty values
// bind NULL. A whole number under 9e15 in magnitude, within the range a double holds exactly,
// binds as an integer: 17.0 binds 17, while 2.5 and 1e16 bind as doubles. Dates and times bind
// their text.
void Bind(XSqliteStmt& stmt, int index, const stcSqlConst& value) {
  if (value.type == enumSqlType::Text) {
    stmt.BindText(index, value.text);
  } else if (value.empty) {
    stmt.BindNull(index);
  } else if (value.type == enumSqlType::Number) {
    if (value.number == std::trunc(value.number) && std::fabs(value.number) < 9e15) {
      stmt.BindInt(index, static_cast<int64_t>(value.number));
    } else {
      stmt.BindDouble(index, value.number);
    }
  } else {
    stmt.BindText(index, value.text);
  }
}

// SQLite's storage classes.
const int kSqliteInteger = 1;
// The values that sqlite3_column_type answers for SQLITE_INTEGER and SQLITE_FLOAT.
const int kSqliteFloat = 2;

// NULL reads as the empty text of the column's type. Integers are written in decimal and floats
// through SqlNumberText; a text in a Number column that parses as a number is rewritten through
// SqlNumberText too, so numbers stored as text and as numbers read alike.
stcSqlCell ReadCell(const XSqliteStmt& stmt, int col, enumSqlType type) {
  stcSqlCell cell;
  cell.type = type;
  if (stmt.ColumnIsNull(col)) return cell;
  const int storage = stmt.ColumnType(col);
  if (storage == kSqliteInteger) {
    cell.text = std::to_string(stmt.ColumnInt(col));
  } else if (storage == kSqliteFloat) {
    cell.text = SqlNumberText(stmt.ColumnDouble(col));
  } else {
    cell.text = stmt.ColumnText(col);
    double n = 0;
    if (type == enumSqlType::Number && SqlParseNumber(cell.text, n)) cell.text = SqlNumberText(n);
  }
  return cell;
}

}  // namespace

// ---- The schema seen by the translator: the catalogue and the system tables ----

class clsSqlExecutor::clsSchema : public XSqlSchema {
 public:
  // Describes tables for the translator on demand; ExecuteStatement builds one per statement, so a
  // description never outlives the catalogue state it was read from.
  explicit clsSchema(clsDatabaseFile& file) : m_file(file) {}

  // An occurrence is described once per schema and kept in m_described; std::map never moves its
  // elements, so the pointers answered stay valid while the schema lives. A missing occurrence or
  // base table answers null.
  const stcSqlTable* FindTable(const std::string& name) override {
    if (SqlEqualsNoCase(name, kSystemTables)) return &SystemTables();
    if (SqlEqualsNoCase(name, kSystemFields)) return &SystemFields();
    const stcOccurrence* occurrence = m_file.Catalogue().FindOccurrence(name);
    if (!occurrence) return nullptr;
    auto found = m_described.find(occurrence->id);
    if (found != m_described.end()) return &found->second;
    const stcBaseTable* base = m_file.Catalogue().BaseTableOf(*occurrence);
    if (!base) return nullptr;
    // Inserted before it is filled; the address of this map element is what is answered.
    stcSqlTable& table = m_described[occurrence->id];
    table.name = occurrence->name;
    table.occurrenceId = occurrence->id;
    table.baseTableId = base->id;
    // Every occurrence of one base table reads the same data table, but each gets its own
    // description, because computed fields are evaluated for a given occurrence id.
    table.source = base->dataTable;
    table.idColumn = kRecordIdColumn;
    table.fields.reserve(base->fields.size());
    for (const auto& f : base->fields) {
      stcSqlField field;
      field.id = f.id;
      field.name = f.name;
      field.type = SqlTypeOf(f.type);
      field.kind = f.kind == kFieldCalculation ? enumSqlFieldKind::Calculation
                   : f.kind == kFieldSummary   ? enumSqlFieldKind::Summary
                                               : enumSqlFieldKind::Normal;
      field.global = f.global;
      field.column = ColumnOf(occurrence->id, *base, f);
      table.fields.push_back(std::move(field));
    }
    return &table;
  }

 private:
  // Like the other columns here, the field is written against the {t} placeholder rather than a
  // fixed table name.
  static void AddSystemField(stcSqlTable& table, const char* name) {
    stcSqlField f;
    f.name = name;
    f.column = "{t}.\"" + std::string(name) + "\"";
    table.fields.push_back(f);
  }

  // Built once, on first use, and shared by every schema; system tables carry no occurrence or
  // base table id.
  static const stcSqlTable& SystemTables() {
    static const stcSqlTable table = [] {
      stcSqlTable t;
      t.name = kSystemTables;
      t.system = true;
      t.source = "temp.zqv_system_tables";
      AddSystemField(t, "TableName");
      return t;
    }();
    return table;
  }

  static const stcSqlTable& SystemFields() {
    static const stcSqlTable table = [] {
      stcSqlTable t;
      t.name = kSystemFields;
      t.system = true;
      t.source = "temp.zqv_system_fields";
      for (const char* name : {"TableName", "FieldName", "FieldType", "FieldClass"}) AddSystemField(t, name);
      return t;
    }();
    return table;
  }

  // How SQLite reads a field within its record: its column, or the table's
  // one value of a global field. Fields that keep no value (calculations not
  // stored, summaries) have none.
  static std::string ColumnOf(long occurrenceId, const stcBaseTable& base, const stcField& f) {
    // A global reads the one value of zqv_globals for its base table and field; with no such row
    // the subselect gives NULL, which reads as empty.
    std::string sql;
    if (f.global) {
      sql = "(SELECT value FROM main.zqv_globals WHERE base_table_id = " + std::to_string(base.id) +
            " AND field_id = " + std::to_string(f.id) + ")";
    } else if (f.kind == kFieldNormal || (f.kind == kFieldCalculation && f.stored)) {
      sql = "{t}." + XSqliteDb::QuoteName(f.column);
    } else {
      // Computed for the row's record; a container answers its name already.
      return std::string(kFieldFunction) + "(" + std::to_string(occurrenceId) + ", " + std::to_string(f.id) + ", {t}." +
             kRecordIdColumn + ")";
    }
    // Globals and stored containers both answer their file name through ContainerName.
    return f.type == kValueContainer ? ContainerName(sql) : sql;
  }

  clsDatabaseFile& m_file;
  std::map<long, stcSqlTable> m_described;
};

// ---- Prepared statements ----

struct clsSqlExecutor::stcCachedStmt {
  // The exact SQL text is the cache key.
  std::string sql;
  std::unique_ptr<XSqliteStmt> stmt;
  // Set while the statement is handed out and not yet released; a busy statement is never given
  // out twice or evicted.
  bool busy = false;
};

// An idle cached statement for the same text moves to the front, as most recently used, and is
// marked busy. If that entry is busy, because a nested statement run by a plug-in call sends the
// same SQL, a fresh statement is prepared and owned by the caller through own, not cached. A text
// not yet cached is prepared and cached at the front. On a prepare failure, error is set and null
// is answered.
XSqliteStmt* clsSqlExecutor::Acquire(const std::string& sql, std::string& error, std::unique_ptr<XSqliteStmt>& own) {
  for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
    if (it->sql != sql) continue;
    if (!it->busy) {
      m_cache.splice(m_cache.begin(), m_cache, it);
      it->busy = true;
      return it->stmt.get();
    }
    // Each text has at most one cache entry, so the search can stop here.
    break;  // in use further up the call stack: take a statement of one's own
  }
  auto stmt = std::make_unique<XSqliteStmt>();
  error = m_file.Db().Prepare(sql, stmt.get());
  if (!error.empty()) return nullptr;
  bool cached = false;
  // The search above stopped at a busy entry or at none; this rescan tells the two cases apart.
  for (const auto& entry : m_cache) cached = cached || entry.sql == sql;
  if (cached) {
    own = std::move(stmt);
    return own.get();
  }
  if (m_cache.size() >= kCacheSize) {
    // Walks from the back, the least recently used end, to the first idle entry.
    for (auto it = m_cache.end(); it != m_cache.begin();) {
      --it;
      if (!it->busy) {
        m_cache.erase(it);
        break;
      }
    }
  }
  stcCachedStmt entry;
  entry.sql = sql;
  entry.stmt = std::move(stmt);
  entry.busy = true;
  m_cache.push_front(std::move(entry));
  return m_cache.front().stmt.get();
}

// Reset lets the next Acquire rebind and step from the start. A statement owned by the caller
// matches no entry and is only reset here; its unique_ptr frees it.
void clsSqlExecutor::Release(XSqliteStmt* stmt) {
  stmt->Reset();
  for (auto& entry : m_cache) {
    if (entry.stmt.get() == stmt) entry.busy = false;
  }
}

// ---- Executor ----

clsSqlExecutor::clsSqlExecutor(clsDatabaseFile& file) : m_file(file), m_pipeline(file) {}

// Defaulted in this file, where stcCachedStmt is a complete type.
clsSqlExecutor::~clsSqlExecutor() = default;

// Runs once per executor: the temporary views are created with IF NOT EXISTS, and zqv_field is
// registered with three arguments. The flag is set only on success, so a failure is retried with
// the next statement.
stcSqlError clsSqlExecutor::PrepareConnection() {
  if (m_connectionReady) return stcSqlError::Ok();
  std::string error = m_file.Db().Exec(kSystemViews);
  if (error.empty()) {
    error = m_file.Db().CreateFunction(
        kFieldFunction, 3, [this](const std::vector<XSqliteDb::stcValue>& args, XSqliteDb::stcValue* out) {
          return ReadComputedField(args, out);
        });
  }
  if (!error.empty()) return DbError(error);
  m_connectionReady = true;
  return stcSqlError::Ok();
}

// The arguments are occurrence id, field id and record id; a record id that is not an integer,
// such as NULL, becomes 0. Numbers answer reals, texts and containers their text, and dates, times
// and time stamps their storage text. The empty return text means no error for SQLite.
std::string clsSqlExecutor::ReadComputedField(const std::vector<XSqliteDb::stcValue>& args,
                                              XSqliteDb::stcValue* out) {
  stcCalcContext context;
  context.file = &m_file;
  context.occurrenceId = static_cast<long>(args[0].integer);
  context.recordId = args[2].kind == XSqliteDb::stcValue::kInteger ? args[2].integer : 0;
  context.services = m_services;
  clsCalcServices defaults;
  // Without services set, the calculation uses a default clsCalcServices that lives only for this
  // call.
  stcCalcState state{&context, m_services ? m_services : &defaults, {}};
  clsHostValue value;
  // A calculation that fails reads empty, as in a record the host shows.
  if (CalcReadField(context.occurrenceId, static_cast<long>(args[1].integer), state, &value) != kCalcOk ||
      value.IsEmpty()) {
    out->kind = XSqliteDb::stcValue::kNull;
    return std::string();
  }
  switch (value.Type()) {
    case kValueNumber:
      out->kind = XSqliteDb::stcValue::kReal;
      out->real = value.AsNumber();
      break;
    case kValueText:
    case kValueContainer:
      out->kind = XSqliteDb::stcValue::kText;
      out->text = value.AsText();
      break;
    default:
      out->kind = XSqliteDb::stcValue::kText;
      out->text = value.AsStorageText();
      break;
  }
  return std::string();
}

// Only std::bad_alloc is caught; the result is reset, so no partial rows are answered with the
// error.
stcSqlError clsSqlExecutor::Execute(const std::string& sql, stcSqlResult& result, long layoutId,
                                    const std::vector<stcSqlParameter>* parameters) {
  // Memory that runs out is an answer, not the end of the host: every write
  // runs in a transaction that rolls back as the statement unwinds.
  try {
    return ExecuteStatement(sql, result, layoutId, parameters);
  } catch (const std::bad_alloc&) {
    result = stcSqlResult();
    return stcSqlError::Make(kSqlErrMemory, "Out of memory");
  }
}

// The result is cleared first, so every error path answers no rows. Selects and writes return
// straight from the switch; only schema statements fall through to the cache purge, which runs
// even when they fail.
stcSqlError clsSqlExecutor::ExecuteStatement(const std::string& sql, stcSqlResult& result, long layoutId,
                                             const std::vector<stcSqlParameter>* parameters) {
  result = stcSqlResult();
  stcSqlStatement st;
  stcSqlError err = XSqlParser::Parse(sql, st, m_backslashEscapes, parameters);
  if (err.Failed()) return err;
  err = PrepareConnection();
  if (err.Failed()) return err;
  // Each statement describes the tables it meets afresh: a write may call a
  // plug-in that sends SQL again, and the catalogue may change meanwhile.
  clsSchema schema(m_file);
  switch (st.kind) {
    case enumSqlStatement::Select: return Select(schema, st, result);
    case enumSqlStatement::Insert: return Insert(schema, st, result, layoutId);
    case enumSqlStatement::Update: return Update(schema, st, result, layoutId);
    case enumSqlStatement::CreateTable: err = CreateTable(st); break;
    case enumSqlStatement::AlterAdd: err = AlterAdd(schema, st); break;
    case enumSqlStatement::DropTable: err = DropTable(schema, st); break;
  }
  // The texts of the statements kept so far may name what is gone now.
  for (auto it = m_cache.begin(); it != m_cache.end();) {
    // Busy entries are still stepping further up the call stack and stay until released; the idle
    // ones are dropped, to be prepared again on next use.
    it = it->busy ? std::next(it) : m_cache.erase(it);
  }
  return err;
}

// With a plan watcher set, the query's plan is collected first from the detail column of EXPLAIN
// QUERY PLAN, one line per step, and handed over with the SQL; a failed EXPLAIN hands over its
// error text instead.
stcSqlError clsSqlExecutor::Run(const stcSqlQuery& query, std::vector<std::vector<stcSqlCell>>& rows) {
  std::string error;
  if (m_planWatch) {
    XSqliteStmt explain;
    std::string plan;
    error = m_file.Db().Prepare("EXPLAIN QUERY PLAN " + query.sql, &explain);
    while (error.empty() && explain.Step()) plan += (plan.empty() ? "" : "\n") + explain.ColumnText(3);
    m_planWatch(query.sql, error.empty() ? plan : error);
  }
  std::unique_ptr<XSqliteStmt> own;
  XSqliteStmt* stmt = Acquire(query.sql, error, own);
  if (!stmt) return DbError(error);
  // Releases the statement on every way out, including an exception thrown while rows are read.
  struct stcRelease {
    clsSqlExecutor& executor;
    XSqliteStmt* stmt;
    ~stcRelease() { executor.Release(stmt); }
  } release{*this, stmt};
  // SQLite parameters count from 1, in the order of query.params.
  for (size_t i = 0; i < query.params.size(); ++i) Bind(*stmt, static_cast<int>(i + 1), query.params[i]);
  const int columns = static_cast<int>(query.columns.size());
  // Step answers false both at the end and on an error; Error() tells them apart below.
  while (stmt->Step()) {
    std::vector<stcSqlCell> row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) row.push_back(ReadCell(*stmt, c, query.columns[c]));
    rows.push_back(std::move(row));
  }
  if (!stmt->Error().empty()) return DbError(stmt->Error());
  return stcSqlError::Ok();
}

namespace {

// A value fixed by the statement: a literal, a literal cast to a type (the
// form in which numbers are compared with number fields), or upper() of one.
bool IsLiteral(const stcSqlExpr* e) {
  // Unwraps at most one cast or one-argument upper(): cast(17 as decimal) and upper('abc') count,
  // while cast over a column and upper(upper('a')) do not.
  if (e && (e->kind == enumSqlExpr::Cast ||
            (e->kind == enumSqlExpr::Function && e->function == enumSqlFunction::Upper && e->list.size() == 1)))
    e = e->kind == enumSqlExpr::Cast ? e->left.get() : e->list[0].get();
  return e && (e->kind == enumSqlExpr::Number || e->kind == enumSqlExpr::Text || e->kind == enumSqlExpr::TypedLiteral);
}

// What a find compares of a record by equality: a field, or upper() of it.
struct stcSearched {
  std::string field;
  bool upper = false;
  // Field names compare case-insensitively, so "visits" and "Visits" are the same searched value.
  bool operator==(const stcSearched& other) const {
    return upper == other.upper && SqlEqualsNoCase(field, other.field);
  }
};

// Sets out->upper even when it then answers false; callers read out only after true.
bool SearchedValue(const stcSqlExpr* e, stcSearched* out) {
  if (!e) return false;
  out->upper = e->kind == enumSqlExpr::Function && e->function == enumSqlFunction::Upper && e->list.size() == 1;
  if (out->upper) e = e->list[0].get();
  if (!e || e->kind != enumSqlExpr::Column) return false;
  out->field = e->name.text;
  return true;
}

// The value a condition finds by equality: value = literal, value in
// (literals), or an "or" of equalities on one value; false otherwise.
bool EqualitySearched(const stcSqlExpr& e, stcSearched* out) {
  if (e.kind == enumSqlExpr::InList && !e.negated && SearchedValue(e.left.get(), out)) {
    for (const SqlExprPtr& item : e.list)
      if (!IsLiteral(item.get())) return false;
    return true;
  }
  if (e.kind != enumSqlExpr::Binary) return false;
  if (e.op == enumSqlBinaryOp::Equal) {
    if (IsLiteral(e.right.get()) && SearchedValue(e.left.get(), out)) return true;
    return IsLiteral(e.left.get()) && SearchedValue(e.right.get(), out);
  }
  if (e.op == enumSqlBinaryOp::Or && e.left && e.right) {
    stcSearched right;
    return EqualitySearched(*e.left, out) && EqualitySearched(*e.right, &right) && *out == right;
  }
  return false;
}

}  // namespace

// Creates at most one index for a find, over the equality conditions joined by "and" at the top of
// the where. Only normal, non-global, non-container fields qualify, and upper() only on text
// fields. Tables without a where, system tables and unknown tables get no index.
void clsSqlExecutor::IndexSearchedFields(clsSchema& schema, const stcSqlSelect& select) {
  if (!select.where) return;
  const stcSqlTable* table = schema.FindTable(select.table.text);
  if (!table || table->system) return;
  const stcBaseTable* base = m_file.Catalogue().BaseTableById(table->baseTableId);
  if (!base) return;
  // The conditions joined by "and", in the order written: the number, date
  // and time fields they find by, and the text fields.
  struct stcKey {
    std::string name;        // for the index's name
    std::string expression;  // as the translator compares it, without the table's alias
  };
  std::vector<stcKey> values, texts;
  std::vector<const stcSqlExpr*> pending{select.where.get()};
  // The walk stops once four number, date or time keys are found.
  while (!pending.empty() && values.size() < 4) {
    const stcSqlExpr* e = pending.back();
    pending.pop_back();
    if (e->kind == enumSqlExpr::Binary && e->op == enumSqlBinaryOp::And) {
      // Right is pushed before left so the left condition pops first, keeping the written order.
      pending.push_back(e->right.get());
      pending.push_back(e->left.get());
      continue;
    }
    stcSearched searched;
    const stcSqlField* field = EqualitySearched(*e, &searched) ? table->FindField(searched.field) : nullptr;
    if (!field || field->kind != enumSqlFieldKind::Normal || field->global || field->type == enumSqlType::Container)
      continue;
    const bool text = field->type == enumSqlType::Text;
    if (searched.upper && !text) continue;
    const stcField* stored = m_file.Catalogue().FieldById(base->id, static_cast<long>(field->id));
    if (!stored) continue;
    const std::string column = XSqliteDb::QuoteName(stored->column);
    stcKey key;
    if (!text) {
      key = {stored->column, column};
    } else if (searched.upper) {
      // Upper-cased text keys index the same expression the translator compares, so SQLite can
      // match it.
      key = {"upper_" + stored->column, SqlTextOrEmpty(SqlUpper(column))};
    } else {
      key = {"text_" + stored->column, SqlTextOrEmpty(column)};
    }
    std::vector<stcKey>& keys = text ? texts : values;
    bool named = false;
    for (const stcKey& k : keys) named = named || k.name == key.name;
    // A key already taken is skipped, and each group keeps at most four.
    if (!named && keys.size() < 4) keys.push_back(key);
  }
  // A find by numbers, dates or times is indexed by them alone: they narrow
  // it, and the index stays small. A find by texts alone is indexed by what
  // the translator compares of them (the empty field as the empty text,
  // upper-cased where the find says upper()), so that SQLite can use the
  // index for exactly those comparisons.
  const std::vector<stcKey>& keys = values.empty() ? texts : values;
  if (keys.empty()) return;
  // IF NOT EXISTS makes a repeated find reuse its index; each different set of keys makes another
  // one.
  std::string index = "zqv_find_" + base->dataTable, list;
  for (const stcKey& key : keys) {
    index += "_" + key.name;
    list += (list.empty() ? "" : ", ") + key.expression;
  }
  // A failure (a file that cannot be written) only leaves the find slower.
  m_file.Db().Exec("CREATE INDEX IF NOT EXISTS " + XSqliteDb::QuoteName(index) + " ON " + base->dataTable + " (" +
                   list + ")");
}

// The index is created before translation, so the query's plan can already use it; rows read
// before a failure are dropped.
stcSqlError clsSqlExecutor::Select(clsSchema& schema, const stcSqlStatement& st, stcSqlResult& result) {
  IndexSearchedFields(schema, *st.select);
  XSqlTranslator translator(schema);
  stcSqlQuery query;
  stcSqlError err = translator.TranslateSelect(*st.select, query);
  if (err.Failed()) return err;
  err = Run(query, result.rows);
  if (err.Failed()) result.rows.clear();
  return err;
}

namespace {

// The target table of a write: an occurrence, never a system table.
stcSqlError WriteTarget(XSqlSchema& schema, const stcSqlName& name, const stcSqlTable*& table) {
  // A system table answers 201, as a field that cannot be modified does.
  table = schema.FindTable(name.text);
  if (!table) return stcSqlError::Make(kSqlErrTableMissing, "Table \"" + name.text + "\" is missing");
  if (table->system) return stcSqlError::Make(kSqlErrCannotModify, "Table \"" + table->name + "\" cannot be modified");
  return stcSqlError::Ok();
}

// The fields a write names, each once, each one that takes values.
stcSqlError WriteFields(const stcSqlTable& table, const std::vector<const stcSqlName*>& names,
                        std::vector<const stcSqlField*>& fields) {
  // A field actually named ROWID is found before the ROWID check. Calculations, stored ones
  // included, and summaries answer 201. A duplicate is caught by pointer, so "Visits" and "visits"
  // count as the same field named twice.
  fields.clear();
  for (const stcSqlName* name : names) {
    const stcSqlField* field = table.FindField(name->text);
    if (!field) {
      if (SqlEqualsNoCase(name->text, "ROWID")) {
        return stcSqlError::Make(kSqlErrCannotModify, "The record id cannot be modified");
      }
      return stcSqlError::Make(kSqlErrFieldMissing,
                               "Field \"" + name->text + "\" is missing in table \"" + table.name + "\"");
    }
    if (field->kind != enumSqlFieldKind::Normal) {
      return stcSqlError::Make(kSqlErrCannotModify, "Field \"" + field->name + "\" cannot be modified");
    }
    for (const stcSqlField* earlier : fields) {
      if (earlier == field) {
        return stcSqlError::Make(kSqlErrInvalid, "Field \"" + field->name + "\" is named twice");
      }
    }
    fields.push_back(field);
  }
  return stcSqlError::Ok();
}

// The values of one record, converted to the types of their fields.
stcSqlError ToFieldValues(const std::vector<const stcSqlField*>& fields, const std::vector<stcSqlConst>& values,
                          tFieldValues& out) {
  // values must hold at least one entry per field. A failed conversion keeps its code and appends
  // the field's name, e.g. ' for field "Born"'.
  out.clear();
  for (size_t i = 0; i < fields.size(); ++i) {
    stcSqlConst converted;
    const stcSqlError err = SqlConvert(values[i], fields[i]->type, converted);
    if (err.Failed()) {
      return stcSqlError::Make(err.code, err.message + " for field \"" + fields[i]->name + "\"");
    }
    out.emplace_back(fields[i]->id, ToHostValue(converted));
  }
  return stcSqlError::Ok();
}

}  // namespace

// A bad value in any row fails the insert before a record is written.
stcSqlError clsSqlExecutor::Insert(clsSchema& schema, const stcSqlStatement& st, stcSqlResult& result,
                                  long layoutId) {
  const stcSqlInsert& ins = *st.insert;
  const stcSqlTable* table = nullptr;
  stcSqlError err = WriteTarget(schema, ins.table, table);
  if (err.Failed()) return err;
  std::vector<const stcSqlName*> names;
  for (const auto& c : ins.columns) names.push_back(&c);
  std::vector<const stcSqlField*> fields;
  err = WriteFields(*table, names, fields);
  if (err.Failed()) return err;

  // Every row is evaluated and converted before anything is written.
  XSqlTranslator translator(schema);
  std::vector<tFieldValues> records;
  for (const auto& row : ins.rows) {
    std::vector<const stcSqlExpr*> exprs;
    for (const auto& e : row) exprs.push_back(e.get());
    std::vector<stcSqlConst> values;
    stcSqlQuery query;
    // Values the translator can fold come back directly; the rest come as a query whose first
    // row's cells are appended to values.
    err = translator.TranslateValues(exprs, values, query);
    if (err.Failed()) return err;
    if (!query.sql.empty()) {
      std::vector<std::vector<stcSqlCell>> rows;
      err = Run(query, rows);
      if (err.Failed()) return err;
      for (const auto& cell : rows.at(0)) values.push_back(CellToConst(cell));
    }
    tFieldValues record;
    err = ToFieldValues(fields, values, record);
    if (err.Failed()) return err;
    records.push_back(std::move(record));
  }

  // An early return destroys tx without Commit, so the records written so far are rolled back.
  XSqliteDb::Transaction tx(m_file.Db());
  if (!tx.Error().empty()) return DbError(tx.Error());
  for (const auto& record : records) {
    // The origin gives the auto-enter calculations the caller's layout and the occurrence written
    // through.
    err = m_pipeline.Create(table->baseTableId, record, nullptr, {layoutId, static_cast<long>(table->occurrenceId)});
    if (err.Failed()) return err;
  }
  const std::string error = tx.Commit();
  if (!error.empty()) return DbError(error);
  // Counts the records inserted, one per row of the statement.
  result.changes = static_cast<long long>(records.size());
  return stcSqlError::Ok();
}

stcSqlError clsSqlExecutor::Update(clsSchema& schema, const stcSqlStatement& st, stcSqlResult& result,
                                  long layoutId) {
  const stcSqlUpdate& upd = *st.update;
  const stcSqlTable* table = nullptr;
  stcSqlError err = WriteTarget(schema, upd.table, table);
  if (err.Failed()) return err;
  std::vector<const stcSqlName*> names;
  std::vector<const stcSqlExpr*> exprs;
  for (const auto& a : upd.assignments) {
    names.push_back(&a.column);
    exprs.push_back(a.value.get());
  }
  std::vector<const stcSqlField*> fields;
  err = WriteFields(*table, names, fields);
  if (err.Failed()) return err;

  // The records and their new values are read before anything is written.
  XSqlTranslator translator(schema);
  stcSqlQuery query;
  // Each row answered holds the record id in column 0, then one value per assignment in order:
  // "set Visits = Visits + 1, Greeting = 'Hi'" gives [id, new Visits, 'Hi'].
  err = translator.TranslateRows(*table, upd.where.get(), exprs, query);
  if (err.Failed()) return err;
  std::vector<std::vector<stcSqlCell>> rows;
  err = Run(query, rows);
  if (err.Failed()) return err;

  std::vector<size_t> globals, locals;
  // Splits the assignment indexes, so i + 1 still finds each one's column in a row.
  for (size_t i = 0; i < fields.size(); ++i) (fields[i]->global ? globals : locals).push_back(i);
  // A global field holds one value for the table: an update without condition
  // sets it even when the table has no record yet.
  std::vector<stcSqlConst> globalValues;
  if (!globals.empty()) {
    if (!rows.empty()) {
      // A global takes its value from the first matched record's row.
      for (size_t i : globals) globalValues.push_back(CellToConst(rows[0][i + 1]));
    } else if (!upd.where) {
      std::vector<const stcSqlExpr*> globalExprs;
      for (size_t i : globals) globalExprs.push_back(exprs[i]);
      stcSqlQuery valuesQuery;
      err = translator.TranslateValues(globalExprs, globalValues, valuesQuery);
      // A missing field or any query SQL means the value needs a record, so the global is left
      // unchanged.
      if (err.Failed() && err.code != kSqlErrFieldMissing) return err;
      if (!valuesQuery.sql.empty() || err.Failed()) globalValues.clear();  // the value depends on a record
    }
  }

  std::vector<std::pair<int64_t, tFieldValues>> records;
  std::vector<const stcSqlField*> localFields;
  for (size_t i : locals) localFields.push_back(fields[i]);
  if (!locals.empty()) {
    for (const auto& row : rows) {
      std::vector<stcSqlConst> values;
      for (size_t i : locals) values.push_back(CellToConst(row[i + 1]));
      tFieldValues record;
      err = ToFieldValues(localFields, values, record);
      if (err.Failed()) return err;
      // The record id comes from column 0's text.
      records.emplace_back(static_cast<int64_t>(std::stoll(row[0].text)), std::move(record));
    }
  }
  tFieldValues globalRecord;
  if (!globalValues.empty()) {
    std::vector<const stcSqlField*> globalFields;
    for (size_t i : globals) globalFields.push_back(fields[i]);
    err = ToFieldValues(globalFields, globalValues, globalRecord);
    if (err.Failed()) return err;
  }

  XSqliteDb::Transaction tx(m_file.Db());
  if (!tx.Error().empty()) return DbError(tx.Error());
  for (const auto& record : records) {
    err = m_pipeline.Modify(table->baseTableId, record.first, record.second, {layoutId, static_cast<long>(table->occurrenceId)});
    if (err.Failed()) return err;
  }
  // Globals are written after the records, in the same transaction.
  if (!globalRecord.empty()) {
    err = m_pipeline.SetGlobals(table->baseTableId, globalRecord);
    if (err.Failed()) return err;
  }
  const std::string error = tx.Commit();
  if (!error.empty()) return DbError(error);
  // Counts the records matched, so an update that only sets globals on an empty table answers 0.
  result.changes = static_cast<long long>(rows.size());
  return stcSqlError::Ok();
}

namespace {

// A name the file does not take (empty, a control character, "::") is
// refused as a name, before anything is changed.
stcSqlError CheckNewName(const stcSqlName& name, const char* what) {
  // An empty name is refused here, before NameError is asked; a final period is dropped from
  // NameError's text.
  if (name.text.empty()) return stcSqlError::Make(kSqlErrNameInvalid, std::string("The ") + what + " name is empty");
  std::string problem = clsDatabaseFile::NameError(what, name.text);
  if (problem.empty()) return stcSqlError::Ok();
  if (problem.back() == '.') problem.pop_back();
  return stcSqlError::Make(kSqlErrNameInvalid, problem);
}

stcFieldDef FieldDefOf(const stcSqlColumnDef& column) {
  stcFieldDef def;
  def.name = column.name.text;
  def.type = ValueTypeOf(column.type);
  def.global = column.global;
  return def;
}

}  // namespace

// m_schemaFailures counts the forced failures left; a negative count fails every time without
// decreasing. FailSchemaChanges(809, "Disk full", 2) makes the next two table or field creations
// answer 809 and the third proceed; DropTable never asks.
stcSqlError clsSqlExecutor::FailedSchemaChange() {
  if (m_schemaFailures == 0) return stcSqlError::Ok();
  if (m_schemaFailures > 0) --m_schemaFailures;
  return m_schemaFailure;
}

void clsSqlExecutor::FailSchemaChanges(int code, std::string message, int times) {
  m_schemaFailure = stcSqlError::Make(code, std::move(message));
  m_schemaFailures = times;
}

// The new name must differ from both system tables, every occurrence and every base table, and
// field names must differ from each other case-insensitively, all before the file is touched.
stcSqlError clsSqlExecutor::CreateTable(const stcSqlStatement& st) {
  const stcSqlCreateTable& cr = *st.create;
  stcSqlError err = FailedSchemaChange();
  if (err.Failed()) return err;
  err = CheckNewName(cr.table, "table");
  if (err.Failed()) return err;
  const clsCatalogue& catalogue = m_file.Catalogue();
  if (SqlEqualsNoCase(cr.table.text, kSystemTables) || SqlEqualsNoCase(cr.table.text, kSystemFields) ||
      catalogue.FindOccurrence(cr.table.text) || catalogue.FindBaseTable(cr.table.text)) {
    return stcSqlError::Make(kSqlErrNameExists, "Table \"" + cr.table.text + "\" already exists");
  }
  for (size_t i = 0; i < cr.columns.size(); ++i) {
    err = CheckNewName(cr.columns[i].name, "field");
    if (err.Failed()) return err;
    for (size_t j = 0; j < i; ++j) {
      if (SqlEqualsNoCase(cr.columns[i].name.text, cr.columns[j].name.text)) {
        return stcSqlError::Make(kSqlErrNameExists, "Field \"" + cr.columns[i].name.text + "\" is named twice");
      }
    }
  }
  // The table and all its fields are one change, made whole or not at all:
  // another client of the file never sees it half made, and a field the
  // file refuses leaves no table behind.
  std::vector<stcFieldDef> fields;
  fields.reserve(cr.columns.size());
  for (const auto& column : cr.columns) fields.push_back(FieldDefOf(column));
  long baseTableId = 0;
  const std::string error = m_file.AddTable(cr.table.text, fields, &baseTableId);
  if (!error.empty()) return DbError(error);
  return stcSqlError::Ok();
}

stcSqlError clsSqlExecutor::AlterAdd(clsSchema& schema, const stcSqlStatement& st) {
  const stcSqlAlterAdd& al = *st.alter;
  const stcSqlTable* table = nullptr;
  stcSqlError err = FailedSchemaChange();
  if (err.Failed()) return err;
  err = WriteTarget(schema, al.table, table);
  if (err.Failed()) return err;
  err = CheckNewName(al.column.name, "field");
  if (err.Failed()) return err;
  // FindField searches the described base table's fields, so the name must be new there, whatever
  // occurrence names it.
  if (table->FindField(al.column.name.text)) {
    return stcSqlError::Make(kSqlErrNameExists,
                             "Field \"" + al.column.name.text + "\" already exists in table \"" + table->name + "\"");
  }
  // The field is added to the base table, which every occurrence of it reads.
  const std::string error = m_file.AddField(table->baseTableId, FieldDefOf(al.column));
  if (!error.empty()) return DbError(error);
  return stcSqlError::Ok();
}

stcSqlError clsSqlExecutor::DropTable(clsSchema& schema, const stcSqlStatement& st) {
  const stcSqlTable* table = nullptr;
  stcSqlError err = WriteTarget(schema, st.drop->table, table);
  if (err.Failed()) return err;
  // Passes the id of the base table behind the named occurrence; schema-change failures set by
  // FailSchemaChanges do not apply here.
  const std::string error = m_file.DropTable(table->baseTableId);
  if (!error.empty()) return DbError(error);
  return stcSqlError::Ok();
}

}  // namespace zqvhost
