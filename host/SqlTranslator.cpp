#include "host/SqlTranslator.h"

#include "host/SqlLexer.h"

namespace zqvhost {

const stcSqlField* stcSqlTable::FindField(const std::string& fieldName) const {
  // A few fields are walked; more are indexed once.
  const size_t kWalked = 16;
  if (fields.size() <= kWalked) {
    for (const auto& f : fields) {
      if (SqlEqualsNoCase(f.name, fieldName)) return &f;
    }
    return nullptr;
  }
  if (m_index.empty()) {
    m_index.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) m_index.emplace(SqlUpperAscii(fields[i].name), i);
  }
  const auto found = m_index.find(SqlUpperAscii(fieldName));
  return found == m_index.end() ? nullptr : &fields[found->second];
}

std::string SqlTextOrEmpty(const std::string& sql) { return "coalesce(" + sql + ", '')"; }

std::string SqlUpper(const std::string& sql) { return "upper(" + sql + ")"; }

std::string SqlLikeToGlob(const std::string& pattern) {
  std::string glob;
  glob.reserve(pattern.size() + 8);
  for (char c : pattern) {
    switch (c) {
      case '%': glob += '*'; break;
      case '_': glob += '?'; break;
      case '*': glob += "[*]"; break;
      case '?': glob += "[?]"; break;
      case '[': glob += "[[]"; break;
      default: glob += c; break;
    }
  }
  return glob;
}

namespace {

// SQLite allows at most this many parameters in one statement.
const size_t kMaxParams = 32766;

// One translated expression.
struct stcPart {
  std::string sql;
  enumSqlType type = enumSqlType::Text;
  bool nullable = true;
  bool constant = false;  // a literal (or cast or negation of one): its value is known
  // A chain of operators of one kind ("(a OR b OR c)", "(a + b - c)"), kept
  // flat so that long chains do not nest brackets beyond what SQLite's parser
  // takes. While chainOp names the kind, sql is "(" + the chain + ")" and the
  // next operator and operand go in before the closing bracket, so that a
  // chain costs no copy of its text per operator. Whatever makes another
  // expression of a chain clears chainOp.
  const char* chainOp = nullptr;
  bool real = false;      // a chain of * and /: a division has made its value real
  size_t param = 0;       // for constants: index into the parameters
  stcSqlConst value;      // for constants
};

// The kinds of chains; the associative ones also take in a chain of the same
// kind on their right.
const char kChainOr[] = " OR ";
const char kChainAnd[] = " AND ";
const char kChainConcat[] = " || ";
const char kChainAdd[] = "+-";       // numbers: + and -, left to right
const char kChainMultiply[] = "*/";  // numbers: * and /, left to right

struct stcScope {
  const stcSqlTable* table = nullptr;
  std::string alias;
};

struct stcFault {
  stcSqlError error;
};

class clsTranslation {
 public:
  clsTranslation(XSqlSchema& schema, std::vector<stcSqlConst>& params)
      : m_schema(schema), m_params(params) {}

  [[noreturn]] static void Fail(int code, std::string message) {
    throw stcFault{stcSqlError::Make(code, std::move(message))};
  }

  const stcSqlTable& FindTable(const stcSqlName& name) {
    const stcSqlTable* table = m_schema.FindTable(name.text);
    if (!table) Fail(kSqlErrTableMissing, "Table \"" + name.text + "\" is missing");
    return *table;
  }

  stcScope NewScope(const stcSqlTable& table) {
    stcScope scope;
    scope.table = &table;
    scope.alias = "t" + std::to_string(m_aliases++);
    return scope;
  }

  // A select: its items are kept apart so that a caller can still change them.
  struct stcSelect {
    bool distinct = false;
    std::vector<stcPart> items;
    std::string from;
    std::string where;
    std::string order;
  };

  stcSelect Select(const stcSqlSelect& sel) {
    const stcSqlTable& table = FindTable(sel.table);
    const stcScope scope = NewScope(table);
    stcSelect out;
    out.distinct = sel.distinct;
    out.from = table.source + " AS " + scope.alias;
    for (const auto& item : sel.items) {
      switch (item.kind) {
        case enumSqlSelectItem::Star:
          AddAllFields(scope, out.items);
          break;
        case enumSqlSelectItem::TableStar:
          if (!SqlEqualsNoCase(item.table.text, table.name)) {
            Fail(kSqlErrTableMissing, "Table \"" + item.table.text + "\" is not the table of the statement");
          }
          AddAllFields(scope, out.items);
          break;
        case enumSqlSelectItem::Expr:
          out.items.push_back(Expr(*item.expr, &scope));
          break;
      }
    }
    if (sel.where) out.where = Expr(*sel.where, &scope).sql;
    for (const auto& o : sel.orderBy) {
      if (!out.order.empty()) out.order += ", ";
      out.order += Expr(*o.expr, &scope).sql + (o.descending ? " DESC" : " ASC");
    }
    return out;
  }

  static std::string Assemble(const stcSelect& s) {
    std::string sql = s.distinct ? "SELECT DISTINCT " : "SELECT ";
    for (size_t i = 0; i < s.items.size(); ++i) {
      if (i) sql += ", ";
      sql += s.items[i].sql;
    }
    sql += " FROM " + s.from;
    if (!s.where.empty()) sql += " WHERE " + s.where;
    if (!s.order.empty()) sql += " ORDER BY " + s.order;
    return sql;
  }

  // A sub-select used as one value: exactly one column.
  stcSelect SingleColumnSelect(const stcSqlSelect& sel) {
    stcSelect s = Select(sel);
    if (s.items.size() != 1) {
      Fail(kSqlErrInvalid, "A sub-select must answer one column, not " + std::to_string(s.items.size()));
    }
    return s;
  }

  void AddAllFields(const stcScope& scope, std::vector<stcPart>& items) {
    for (const auto& f : scope.table->fields) items.push_back(FieldPart(scope, f));
  }

  stcPart Param(stcSqlConst value) {
    if (m_params.size() >= kMaxParams) Fail(kSqlErrInvalid, "The statement holds too many values");
    m_params.push_back(value);
    stcPart p;
    p.param = m_params.size() - 1;
    p.sql = "?" + std::to_string(m_params.size());
    p.type = value.type;
    p.constant = true;
    p.value = std::move(value);
    p.nullable = p.value.empty && p.type != enumSqlType::Text;
    return p;
  }

  // Changes a constant's value in place (its parameter keeps its number).
  void Rebind(stcPart& p, const stcSqlConst& value) {
    m_params[p.param] = value;
    p.value = value;
    p.type = value.type;
    p.nullable = value.empty && value.type != enumSqlType::Text;
  }

  stcPart FieldPart(const stcScope& scope, const stcSqlField& field) {
    if (field.column.empty()) {
      Fail(kSqlErrNotImplemented, "Field \"" + field.name + "\" cannot be read through SQL");
    }
    stcPart p;
    p.type = field.type;
    p.sql = field.column;
    for (size_t at = p.sql.find("{t}"); at != std::string::npos; at = p.sql.find("{t}", at)) {
      p.sql.replace(at, 3, scope.alias);
    }
    return p;
  }

  stcPart Column(const stcSqlName& name, const stcScope* scope) {
    if (!scope) Fail(kSqlErrFieldMissing, "Field \"" + name.text + "\" is missing: the values are outside any table");
    const bool rowidName = SqlEqualsNoCase(name.text, "ROWID");
    const stcSqlField* field = (rowidName && !name.quoted) ? nullptr : scope->table->FindField(name.text);
    if (field) return FieldPart(*scope, *field);
    if (rowidName && !scope->table->idColumn.empty()) {
      stcPart p;
      p.type = enumSqlType::Number;
      p.nullable = false;
      p.sql = scope->alias + "." + scope->table->idColumn;
      return p;
    }
    Fail(kSqlErrFieldMissing, "Field \"" + name.text + "\" is missing in table \"" + scope->table->name + "\"");
  }

  // The value as SQLite text, numbers written as the host writes them: SQLite
  // writes whole numbers held as reals with ".0", which is cut off. The
  // operand appears once, so that nested operands do not multiply the text.
  static std::string TextSql(const stcPart& p) {
    if (p.type != enumSqlType::Number) return p.sql;
    return "rtrim(replace(CAST(" + p.sql + " AS TEXT) || '#', '.0#', ''), '#')";
  }

  // A text operand of a comparison: the empty field counts as the empty text.
  static std::string NonNullText(const stcPart& p) {
    const std::string text = TextSql(p);
    if (!p.nullable && p.type == enumSqlType::Text) return text;
    return SqlTextOrEmpty(text);
  }

  stcPart AsText(const stcPart& p) {
    if (p.type == enumSqlType::Text) return p;
    if (p.constant) {
      stcPart c = p;
      Rebind(c, stcSqlConst::Text(p.value.AsText()));
      return c;
    }
    stcPart t = p;
    t.sql = TextSql(p);
    t.type = enumSqlType::Text;
    t.chainOp = nullptr;
    return t;
  }

  // Brings two operands to one type: a constant takes the other side's type;
  // two values of different types compare as texts.
  void Unify(stcPart& a, stcPart& b) {
    // A container compares by its name, a text.
    if (a.type == enumSqlType::Container && !a.constant) a.type = enumSqlType::Text;
    if (b.type == enumSqlType::Container && !b.constant) b.type = enumSqlType::Text;
    if (a.type == b.type) return;
    if (b.constant) {
      Coerce(b, a.type);
    } else if (a.constant) {
      Coerce(a, b.type);
    } else if (a.type == enumSqlType::Text || b.type == enumSqlType::Text) {
      a = AsText(a);
      b = AsText(b);
    } else {
      Fail(kSqlErrBadValue, std::string("A ") + SqlTypeName(a.type) + " value cannot be compared with a " +
                                SqlTypeName(b.type) + " value");
    }
  }

  void Coerce(stcPart& p, enumSqlType type) {
    stcSqlConst converted;
    const stcSqlError err = SqlConvert(p.value, type, converted);
    if (err.Failed()) throw stcFault{err};
    Rebind(p, converted);
  }

  stcPart Compare(const char* op, stcPart a, stcPart b) {
    Unify(a, b);
    stcPart out;
    out.type = enumSqlType::Number;
    if (a.type == enumSqlType::Text) {
      out.nullable = false;
      out.sql = "(" + NonNullText(a) + " " + op + " " + NonNullText(b) + ")";
    } else {
      out.sql = "(" + a.sql + " " + op + " " + b.sql + ")";
    }
    return out;
  }

  stcPart NumberOperand(stcPart p, const char* what) {
    if (p.type == enumSqlType::Number) return p;
    if (p.constant && p.type == enumSqlType::Text) {
      Coerce(p, enumSqlType::Number);
      return p;
    }
    Fail(kSqlErrBadValue, std::string("The operands of ") + what + " must be numbers");
  }

  // x [not] like pattern, as a GLOB of the host's wildcards.
  stcPart LikeTest(const stcSqlExpr& e, const stcScope* scope) {
    stcPart value = AsText(Expr(*e.left, scope));
    stcPart pattern = AsText(Expr(*e.right, scope));
    std::string glob;
    if (pattern.constant) {
      Rebind(pattern, stcSqlConst::Text(SqlLikeToGlob(pattern.value.AsText())));
      glob = pattern.sql;
    } else {
      glob = "replace(replace(replace(replace(replace(" + NonNullText(pattern) +
             ", '[', '[[]'), '*', '[*]'), '?', '[?]'), '%', '*'), '_', '?')";
    }
    stcPart out;
    out.type = enumSqlType::Number;
    out.sql = "(" + std::string(e.negated ? "NOT " : "") + "(" + NonNullText(value) + " GLOB " + glob + "))";
    return out;
  }

  // x [not] in (a, b, ...).
  stcPart InListTest(const stcSqlExpr& e, const stcScope* scope) {
    stcPart left = Expr(*e.left, scope);
    std::vector<stcPart> items;
    for (const auto& item : e.list) items.push_back(Expr(*item, scope));
    // Constants take the type of the values they are compared with; values
    // of different types make the whole test one of texts.
    if (left.constant) {
      for (const auto& item : items) {
        if (!item.constant) {
          Coerce(left, item.type);
          break;
        }
      }
    }
    bool texts = false;
    for (auto& item : items) {
      if (item.constant) {
        Coerce(item, left.type);
      } else if (item.type != left.type) {
        texts = true;
      }
    }
    if (texts) {
      left = AsText(left);
      for (auto& item : items) item = AsText(item);
    }
    const bool text = left.type == enumSqlType::Text;
    std::string sql = "(" + (text ? NonNullText(left) : left.sql) + (e.negated ? " NOT IN (" : " IN (");
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) sql += ", ";
      sql += text ? NonNullText(items[i]) : items[i].sql;
    }
    stcPart out;
    out.type = enumSqlType::Number;
    out.sql = sql + "))";
    return out;
  }

  // x [not] in (select ...).
  stcPart InSelectTest(const stcSqlExpr& e, const stcScope* scope) {
    stcPart left = Expr(*e.left, scope);
    stcSelect inner = SingleColumnSelect(*e.select);
    stcPart& column = inner.items[0];
    if (left.type != column.type) {
      if (left.constant) {
        Coerce(left, column.type);
      } else {
        left = AsText(left);
        column = AsText(column);
      }
    }
    if (left.type == enumSqlType::Text) {
      column.sql = NonNullText(column);
      left.sql = NonNullText(left);
    }
    stcPart out;
    out.type = enumSqlType::Number;
    out.sql = "(" + left.sql + (e.negated ? " NOT IN (" : " IN (") + Assemble(inner) + "))";
    return out;
  }

  stcPart Expr(const stcSqlExpr& e, const stcScope* scope) {
    switch (e.kind) {
      case enumSqlExpr::Text:
        return Param(stcSqlConst::Text(e.text));
      case enumSqlExpr::Number: {
        double n = 0;
        if (!SqlParseNumber(e.text, n)) Fail(kSqlErrBadValue, "The number " + e.text + " is out of range");
        return Param(stcSqlConst::Number(n));
      }
      case enumSqlExpr::TypedLiteral: {
        stcSqlConst v;
        const stcSqlError err = SqlConvert(stcSqlConst::Text(e.text), e.type, v);
        if (err.Failed() || v.empty) {
          Fail(kSqlErrBadValue, std::string("'") + e.text + "' is not a valid " + SqlTypeName(e.type));
        }
        return Param(v);
      }
      case enumSqlExpr::Column:
        return Column(e.name, scope);
      case enumSqlExpr::Negate: {
        stcPart a = NumberOperand(Expr(*e.left, scope), "-");
        if (a.constant) {
          stcSqlConst v = a.value;
          if (!v.empty) v.number = -v.number;
          Rebind(a, v);
          return a;
        }
        a.sql = "(- " + a.sql + ")";
        a.chainOp = nullptr;
        return a;
      }
      case enumSqlExpr::Not: {
        stcPart a = Expr(*e.left, scope);
        stcPart out;
        out.type = enumSqlType::Number;
        out.sql = "(NOT " + a.sql + ")";
        return out;
      }
      case enumSqlExpr::Binary:
        return Binary(e, scope);
      case enumSqlExpr::Like:
        return LikeTest(e, scope);
      case enumSqlExpr::IsNull: {
        // The empty value: no value at all, or the empty text (a text field
        // and the text of any value count both as empty).
        stcPart value = Expr(*e.left, scope);
        if (value.type == enumSqlType::Container && !value.constant) value.type = enumSqlType::Text;
        stcPart out;
        out.type = enumSqlType::Number;
        out.nullable = false;
        const std::string test =
            value.type == enumSqlType::Text ? "(" + NonNullText(value) + " = '')" : "(" + value.sql + " IS NULL)";
        out.sql = e.negated ? "(NOT " + test + ")" : test;
        return out;
      }
      case enumSqlExpr::InList:
        return InListTest(e, scope);
      case enumSqlExpr::InSelect:
        return InSelectTest(e, scope);
      case enumSqlExpr::Function: {
        stcPart arg = Expr(*e.list[0], scope);
        if (e.function == enumSqlFunction::Upper) {
          stcPart text = AsText(arg);
          if (text.constant) {
            Rebind(text, stcSqlConst::Text(SqlUpperAscii(text.value.AsText())));
            return text;
          }
          text.sql = SqlUpper(text.sql);
          text.chainOp = nullptr;
          return text;
        }
        if (e.function == enumSqlFunction::Chr) return Character(std::move(arg));
        stcPart out;
        out.type = enumSqlType::Number;
        out.nullable = false;
        out.sql = "length(" + NonNullText(arg) + ")";
        return out;
      }
      case enumSqlExpr::Cast:
        return Cast(Expr(*e.left, scope), e.type);
      case enumSqlExpr::Null:
        // The empty value; a write converts it to the empty value of its field.
        return Param(stcSqlConst::Empty(enumSqlType::Text));
      case enumSqlExpr::SubSelect: {
        stcSelect inner = SingleColumnSelect(*e.select);
        stcPart out;
        out.type = inner.items[0].type;
        out.sql = "(" + Assemble(inner) + ")";
        return out;
      }
    }
    Fail(kSqlErrInvalid, "Unknown expression");
  }

  // chr(code): the character of a Unicode code point, so that a statement
  // can write a line break (chr(13)) or any other character into a text. A
  // literal code is checked here; a field's code that names no character
  // gives U+FFFD, the empty value the empty text.
  stcPart Character(stcPart code) {
    code = NumberOperand(std::move(code), "chr");
    if (code.constant) {
      const double n = code.value.number;
      if (code.value.empty || n != static_cast<double>(static_cast<long>(n)) || n < 1 || n > 0x10FFFF ||
          (n >= 0xD800 && n <= 0xDFFF))
        Fail(kSqlErrBadValue, "chr takes a character code from 1 to 1114111 (not 55296 to 57343)");
      Rebind(code, stcSqlConst::Text(Utf8Of(static_cast<unsigned long>(n))));
      return code;
    }
    stcPart out;
    out.type = enumSqlType::Text;
    out.nullable = false;
    out.sql = "coalesce(char(CAST(" + code.sql + " AS INTEGER)), '')";
    return out;
  }

  static std::string Utf8Of(unsigned long c) {
    std::string out;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
  }

  stcPart Cast(stcPart p, enumSqlType type) {
    if (p.constant) {
      Coerce(p, type);
      return p;
    }
    if (p.type == type) return p;
    stcPart out = p;
    out.type = type;
    out.chainOp = nullptr;
    switch (type) {
      case enumSqlType::Text:
        out.sql = TextSql(p);
        return out;
      case enumSqlType::Number:
        if (p.type == enumSqlType::Text) {
          out.sql = "CAST(" + p.sql + " AS NUMERIC)";
          return out;
        }
        break;
      case enumSqlType::Date:
        if (p.type == enumSqlType::Timestamp || p.type == enumSqlType::Text) {
          out.sql = "substr(" + p.sql + ", 1, 10)";
          return out;
        }
        break;
      case enumSqlType::Time:
        if (p.type == enumSqlType::Timestamp) {
          out.sql = "substr(" + p.sql + ", 12)";
          return out;
        }
        if (p.type == enumSqlType::Text) return out;
        break;
      case enumSqlType::Timestamp:
        if (p.type == enumSqlType::Date) {
          out.sql = "(" + p.sql + " || ' 00:00:00')";
          return out;
        }
        if (p.type == enumSqlType::Text) return out;
        break;
      case enumSqlType::Container:
        break;
    }
    Fail(kSqlErrBadValue, std::string("A ") + SqlTypeName(p.type) + " value cannot be cast as " + SqlTypeName(type));
  }

  // A new chain of that kind whose first operand is `first`.
  static stcPart StartChain(const char* kind, const std::string& first) {
    stcPart out;
    out.chainOp = kind;
    out.sql.reserve(first.size() + 32);
    out.sql += '(';
    out.sql += first;
    out.sql += ')';
    return out;
  }

  // Puts the operator and the operand at the end of a chain.
  static void AppendLink(stcPart& chain, const char* op, const std::string& operand) {
    chain.sql.pop_back();
    chain.sql += op;
    chain.sql += operand;
    chain.sql += ')';
  }

  // An operand of an associative chain: a chain of the same kind joins without its brackets.
  static std::string LinkOperand(const stcPart& b, const char* kind, const std::string& otherwise) {
    if (b.chainOp == kind) return b.sql.substr(1, b.sql.size() - 2);
    return otherwise;
  }

  static bool IsChainOf(const stcPart& p, const char* kind) { return p.chainOp == kind; }

  // a op b for every binary operator. `a` continues its chain when it is one
  // of the operator's kind.
  stcPart Combine(enumSqlBinaryOp op, stcPart a, stcPart b) {
    switch (op) {
      case enumSqlBinaryOp::Or:
      case enumSqlBinaryOp::And: {
        const char* kind = op == enumSqlBinaryOp::Or ? kChainOr : kChainAnd;
        stcPart out = IsChainOf(a, kind) ? std::move(a) : StartChain(kind, a.sql);
        AppendLink(out, kind, LinkOperand(b, kind, b.sql));
        out.type = enumSqlType::Number;
        out.nullable = true;
        return out;
      }
      case enumSqlBinaryOp::Equal: return Compare("=", std::move(a), std::move(b));
      case enumSqlBinaryOp::NotEqual: return Compare("<>", std::move(a), std::move(b));
      case enumSqlBinaryOp::Less: return Compare("<", std::move(a), std::move(b));
      case enumSqlBinaryOp::LessEqual: return Compare("<=", std::move(a), std::move(b));
      case enumSqlBinaryOp::Greater: return Compare(">", std::move(a), std::move(b));
      case enumSqlBinaryOp::GreaterEqual: return Compare(">=", std::move(a), std::move(b));
      case enumSqlBinaryOp::Plus: {
        if (a.type == enumSqlType::Number && b.type == enumSqlType::Number) {
          stcPart out = IsChainOf(a, kChainAdd) ? std::move(a) : StartChain(kChainAdd, a.sql);
          AppendLink(out, " + ", b.sql);
          out.type = enumSqlType::Number;
          out.nullable = true;
          return out;
        }
        // Between texts + joins them; an empty operand counts as empty text.
        stcPart out = IsChainOf(a, kChainConcat) ? std::move(a) : StartChain(kChainConcat, NonNullText(a));
        AppendLink(out, kChainConcat, IsChainOf(b, kChainConcat) ? LinkOperand(b, kChainConcat, b.sql)
                                                                   : NonNullText(b));
        out.type = enumSqlType::Text;
        out.nullable = false;
        return out;
      }
      case enumSqlBinaryOp::Minus: {
        a = NumberOperand(std::move(a), "-");
        b = NumberOperand(std::move(b), "-");
        stcPart out = IsChainOf(a, kChainAdd) ? std::move(a) : StartChain(kChainAdd, a.sql);
        AppendLink(out, " - ", b.sql);
        out.type = enumSqlType::Number;
        out.nullable = true;
        return out;
      }
      case enumSqlBinaryOp::Multiply:
      case enumSqlBinaryOp::Divide: {
        const bool divide = op == enumSqlBinaryOp::Divide;
        a = NumberOperand(std::move(a), divide ? "/" : "*");
        b = NumberOperand(std::move(b), divide ? "/" : "*");
        stcPart out;
        if (IsChainOf(a, kChainMultiply) && (a.real || !divide)) {
          out = std::move(a);
        } else if (divide) {
          // A division of whole numbers keeps its fraction.
          out = StartChain(kChainMultiply, "CAST(" + a.sql + " AS REAL)");
          out.real = true;
        } else {
          out = StartChain(kChainMultiply, a.sql);
        }
        AppendLink(out, divide ? " / " : " * ", b.sql);
        out.type = enumSqlType::Number;
        out.nullable = true;
        return out;
      }
    }
    Fail(kSqlErrInvalid, "Unknown operator");
  }

  // A tree of binary operators. Its left operands, a chain as long as the
  // statement's, are walked in a loop; only the right operands recurse.
  stcPart Binary(const stcSqlExpr& e, const stcScope* scope) {
    std::vector<const stcSqlExpr*> spine;
    const stcSqlExpr* node = &e;
    for (; node->kind == enumSqlExpr::Binary; node = node->left.get()) spine.push_back(node);
    stcPart result = Expr(*node, scope);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      result = Combine((*it)->op, std::move(result), Expr(*(*it)->right, scope));
    }
    return result;
  }

 private:
  XSqlSchema& m_schema;
  std::vector<stcSqlConst>& m_params;
  int m_aliases = 0;
};

}  // namespace

stcSqlError XSqlTranslator::TranslateSelect(const stcSqlSelect& select, stcSqlQuery& out) {
  out = stcSqlQuery();
  try {
    clsTranslation t(m_schema, out.params);
    const auto s = t.Select(select);
    out.sql = clsTranslation::Assemble(s);
    for (const auto& item : s.items) out.columns.push_back(item.type);
  } catch (const stcFault& fault) {
    out = stcSqlQuery();
    return fault.error;
  }
  return stcSqlError::Ok();
}

stcSqlError XSqlTranslator::TranslateRows(const stcSqlTable& table, const stcSqlExpr* where,
                                          const std::vector<const stcSqlExpr*>& values, stcSqlQuery& out) {
  out = stcSqlQuery();
  try {
    clsTranslation t(m_schema, out.params);
    const stcScope scope = t.NewScope(table);
    out.sql = "SELECT " + scope.alias + "." + table.idColumn;
    out.columns.push_back(enumSqlType::Number);
    for (const stcSqlExpr* v : values) {
      const stcPart p = t.Expr(*v, &scope);
      out.sql += ", " + p.sql;
      out.columns.push_back(p.type);
    }
    out.sql += " FROM " + table.source + " AS " + scope.alias;
    if (where) out.sql += " WHERE " + t.Expr(*where, &scope).sql;
  } catch (const stcFault& fault) {
    out = stcSqlQuery();
    return fault.error;
  }
  return stcSqlError::Ok();
}

stcSqlError XSqlTranslator::TranslateValues(const std::vector<const stcSqlExpr*>& values,
                                            std::vector<stcSqlConst>& constants, stcSqlQuery& out) {
  out = stcSqlQuery();
  constants.clear();
  try {
    clsTranslation t(m_schema, out.params);
    std::vector<stcPart> parts;
    bool allConstant = true;
    for (const stcSqlExpr* v : values) {
      parts.push_back(t.Expr(*v, nullptr));
      allConstant = allConstant && parts.back().constant;
    }
    if (allConstant) {
      for (auto& p : parts) constants.push_back(std::move(p.value));
      out.params.clear();
      return stcSqlError::Ok();
    }
    out.sql = "SELECT ";
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i) out.sql += ", ";
      out.sql += parts[i].sql;
      out.columns.push_back(parts[i].type);
    }
  } catch (const stcFault& fault) {
    out = stcSqlQuery();
    constants.clear();
    return fault.error;
  }
  return stcSqlError::Ok();
}

}  // namespace zqvhost
