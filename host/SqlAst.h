// The tree of one statement of the host's SQL dialect, as the parser builds it.
//
// Names keep their spelling and whether they were quoted; the translator
// resolves them against the file's catalogue. Literals keep their text; the
// translator turns every literal into a bound parameter.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zqvhost {

struct stcSqlSelect;

struct stcSqlName {
  std::string text;
  bool quoted = false;
  size_t pos = 0;
};

enum class enumSqlExpr {
  Text,          // 'abc'
  Number,        // 17, 2.5
  TypedLiteral,  // date '...', time '...', timestamp '...'
  Column,        // a name: a field, or rowid
  Negate,        // - x
  Not,           // not x
  Binary,        // x op y
  Like,          // x [not] like y
  InList,        // x [not] in (a, b, ...)
  InSelect,      // x [not] in (select ...) or x [not] in select ...
  Function,      // upper(x), length(x)
  Cast,          // cast(x as type)
  SubSelect,     // (select ...)
  Null,          // null: the empty value, only as a whole value of insert or update
  IsNull,        // x is [not] null: whether x is empty
};

enum class enumSqlBinaryOp { Or, And, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Plus, Minus, Multiply, Divide };

// Value types of the dialect: the types of fields and of casts.
enum class enumSqlType { Text, Number, Date, Time, Timestamp, Container };

enum class enumSqlFunction { Upper, Length, Chr };

struct stcSqlExpr;
using SqlExprPtr = std::unique_ptr<stcSqlExpr>;

struct stcSqlExpr {
  stcSqlExpr() = default;
  stcSqlExpr(const stcSqlExpr&) = delete;
  stcSqlExpr& operator=(const stcSqlExpr&) = delete;
  // Tears the operands down in a loop: a chain of operators is a tree as deep
  // as the chain is long, too deep for one destructor call per level.
  ~stcSqlExpr();

  enumSqlExpr kind = enumSqlExpr::Text;
  size_t pos = 0;
  std::string text;           // Text, Number, TypedLiteral: the literal as written
  stcSqlName name;            // Column
  enumSqlType type = enumSqlType::Text;  // TypedLiteral, Cast: the type
  enumSqlBinaryOp op = enumSqlBinaryOp::Equal;
  enumSqlFunction function = enumSqlFunction::Upper;
  bool negated = false;       // Like, InList, InSelect, IsNull: "not like", "not in", "is not null"
  SqlExprPtr left;            // the operand of unary forms, the left side of binary ones
  SqlExprPtr right;           // the right side of Binary and Like
  std::vector<SqlExprPtr> list;          // InList items, Function arguments
  std::unique_ptr<stcSqlSelect> select;  // InSelect, SubSelect
};

enum class enumSqlSelectItem { Star, TableStar, Expr };

struct stcSqlSelectItem {
  enumSqlSelectItem kind = enumSqlSelectItem::Expr;
  stcSqlName table;  // TableStar
  SqlExprPtr expr;   // Expr
};

struct stcSqlOrderItem {
  SqlExprPtr expr;
  bool descending = false;
};

struct stcSqlSelect {
  size_t pos = 0;
  bool distinct = false;
  std::vector<stcSqlSelectItem> items;
  stcSqlName table;
  SqlExprPtr where;
  std::vector<stcSqlOrderItem> orderBy;
};

struct stcSqlInsert {
  stcSqlName table;
  std::vector<stcSqlName> columns;
  std::vector<std::vector<SqlExprPtr>> rows;
};

struct stcSqlAssignment {
  stcSqlName column;
  SqlExprPtr value;
};

struct stcSqlUpdate {
  stcSqlName table;
  std::vector<stcSqlAssignment> assignments;
  SqlExprPtr where;
};

struct stcSqlColumnDef {
  stcSqlName name;
  enumSqlType type = enumSqlType::Text;
  bool global = false;
  std::string typeText;  // the type as written, e.g. "VARCHAR global"
};

struct stcSqlCreateTable {
  stcSqlName table;
  std::vector<stcSqlColumnDef> columns;
};

struct stcSqlAlterAdd {
  stcSqlName table;
  stcSqlColumnDef column;
};

struct stcSqlDropTable {
  stcSqlName table;
};

enum class enumSqlStatement { Select, Insert, Update, CreateTable, AlterAdd, DropTable };

struct stcSqlStatement {
  enumSqlStatement kind = enumSqlStatement::Select;
  std::unique_ptr<stcSqlSelect> select;
  std::unique_ptr<stcSqlInsert> insert;
  std::unique_ptr<stcSqlUpdate> update;
  std::unique_ptr<stcSqlCreateTable> create;
  std::unique_ptr<stcSqlAlterAdd> alter;
  std::unique_ptr<stcSqlDropTable> drop;
};

// Names of the dialect's types as the statements write them ("varchar", ...).
const char* SqlTypeName(enumSqlType type);

}  // namespace zqvhost
