/*
 * Turns one statement into a tree by recursive descent, one method per precedence level from or
 * down to primary values. Lexer faults are answered before parsing starts; parser faults are
 * thrown as stcParseFault from anywhere inside clsParser and caught only in XSqlParser::Parse,
 * which empties the statement and answers the fault's code and message. Each "?" is consumed in
 * order from the parameter list and becomes a plain number or text constant. One depth budget,
 * spent by the nesting and chain guards, bounds how deep a tree may grow, and the expression
 * destructor frees trees with an explicit stack rather than recursion.
 */
#include "host/SqlParser.h"

#include <stdexcept>
#include <vector>

#include "host/SqlLexer.h"

namespace zqvhost {

// An enum value outside the switch falls back to varchar.
const char* SqlTypeName(enumSqlType type) {
  switch (type) {
    case enumSqlType::Text: return "varchar";
    case enumSqlType::Number: return "numeric";
    case enumSqlType::Date: return "date";
    case enumSqlType::Time: return "time";
    case enumSqlType::Timestamp: return "timestamp";
    case enumSqlType::Container: return "longvarbinary";
  }
  return "varchar";
}

// Freeing a deep tree by recursion could exhaust the stack, so each node's operands are moved onto
// a local stack before the node goes, and every node is destroyed with its children already taken.
stcSqlExpr::~stcSqlExpr() {
  std::vector<SqlExprPtr> pending;
  auto takeOperands = [&pending](stcSqlExpr& e) {
    if (e.left) pending.push_back(std::move(e.left));
    if (e.right) pending.push_back(std::move(e.right));
    for (auto& item : e.list) {
      if (item) pending.push_back(std::move(item));
    }
  };
  takeOperands(*this);
  while (!pending.empty()) {
    // This node is destroyed at the end of the iteration; its own destructor then finds no
    // operands left and returns at once.
    SqlExprPtr e = std::move(pending.back());
    pending.pop_back();
    takeOperands(*e);
  }  // e goes here, its operands already taken
}

namespace {

// Words that end an expression or a name and can therefore never be bare names.
const char* const kReserved[] = {
    "SELECT", "DISTINCT", "FROM", "WHERE", "ORDER", "BY",     "ASC",    "DESC",   "AND",
    "OR",     "NOT",      "LIKE", "IN",    "CAST",  "AS",     "INSERT", "INTO",   "VALUES",
    "UPDATE", "SET",      "CREATE", "TABLE", "ALTER", "ADD",  "DROP",   "DELETE", "NULL",
};

// Case-insensitive linear scan. A double-quoted name is never checked against this list, so a
// reserved word can still name a field when quoted.
bool IsReserved(const std::string& word) {
  for (const char* k : kReserved) {
    if (SqlEqualsNoCase(word, k)) return true;
  }
  return false;
}

// Thrown inside the parser only; Parse turns it into an error answer.
struct stcParseFault {
  // kSqlErrInvalid for syntax faults, kSqlErrNotImplemented for statements that parse but the
  // dialect refuses.
  int code;
  std::string message;
};

// What a statement may spend on depth. A bracket, a sub-select, a "not" or a
// sign costs kNestingCost while the parser is inside it (the parser recurses
// there); each operator of a chain ("a or b or c", "a + b - c") costs 1 until
// the chain ends, so one chain holds at most about a thousand operators, as
// many as SQLite takes in one expression. Chains are built, translated and
// torn down in loops; the budget keeps the statement within what SQLite reads.
const int kMaxDepth = 1000;
// With a budget of 1000 and a cost of 5, no more than 200 nested levels fit, and fewer once chains
// are also spending.
const int kNestingCost = 5;

class clsParser {
 public:
  clsParser(const std::string& sql, std::vector<stcSqlToken> tokens,
            const std::vector<stcSqlParameter>* parameters)
      : m_sql(sql), m_tokens(std::move(tokens)), m_parameters(parameters) {}

  // Dispatches on the first word. After the statement one optional semicolon may follow and then
  // only End, so "select ...; select ..." is refused at the second select.
  void ParseStatement(stcSqlStatement& st) {
    const stcSqlToken& first = Peek();
    if (IsWord(first, "SELECT")) {
      st.kind = enumSqlStatement::Select;
      st.select = ParseSelect();
    } else if (IsWord(first, "INSERT")) {
      st.kind = enumSqlStatement::Insert;
      st.insert = ParseInsert();
    } else if (IsWord(first, "UPDATE")) {
      st.kind = enumSqlStatement::Update;
      st.update = ParseUpdate();
    } else if (IsWord(first, "CREATE")) {
      Next();
      // CREATE, ALTER or DROP followed by anything but TABLE answers not implemented rather than
      // invalid syntax.
      if (!IsWord(Peek(), "TABLE")) Unsupported("Only CREATE TABLE is supported");
      Next();
      st.kind = enumSqlStatement::CreateTable;
      st.create = ParseCreate();
    } else if (IsWord(first, "ALTER")) {
      Next();
      if (!IsWord(Peek(), "TABLE")) Unsupported("Only ALTER TABLE ... ADD is supported");
      Next();
      st.kind = enumSqlStatement::AlterAdd;
      st.alter = ParseAlter();
    } else if (IsWord(first, "DROP")) {
      Next();
      if (!IsWord(Peek(), "TABLE")) Unsupported("Only DROP TABLE is supported");
      Next();
      st.kind = enumSqlStatement::DropTable;
      st.drop = std::make_unique<stcSqlDropTable>();
      st.drop->table = ParseName("a table name");
    } else if (IsWord(first, "DELETE")) {
      // DELETE is refused before the rest of it is read, so even a malformed delete answers not
      // implemented.
      Unsupported("DELETE is not supported");
    } else if (first.kind == enumSqlToken::End) {
      Fail("The statement is empty", first);
    } else {
      Fail("Expected SELECT, INSERT, UPDATE, CREATE, ALTER or DROP", first);
    }
    if (Peek().kind == enumSqlToken::Semicolon) Next();
    if (Peek().kind != enumSqlToken::End) Fail("Unexpected", Peek());
  }

 private:
  // A reference to the caller's text, read for multi-word table names and type texts; the parser
  // must not outlive the string it was built with.
  const std::string& m_sql;
  std::vector<stcSqlToken> m_tokens;
  const std::vector<stcSqlParameter>* m_parameters;
  // Index of the next placeholder value, advanced once per "?" in the order the placeholders are
  // parsed.
  size_t m_nextParameter = 0;
  size_t m_at = 0;
  int m_depth = 0;

  // The check comes after adding, so the cost that crosses kMaxDepth fails the statement at the
  // current token.
  void Spend(int cost) {
    m_depth += cost;
    if (m_depth > kMaxDepth) Fail("The statement is nested too deeply", Peek());
  }

  // One level of nesting, given back when the level ends.
  struct stcDepthGuard {
    explicit stcDepthGuard(clsParser& p) : parser(p) { parser.Spend(kNestingCost); }
    ~stcDepthGuard() { parser.m_depth -= kNestingCost; }
    clsParser& parser;
  };

  // The operators of one chain, each a level deeper than the one before;
  // given back when the chain ends.
  struct stcChainGuard {
    explicit stcChainGuard(clsParser& p) : parser(p) {}
    // All links are given back at once when the chain's parse method returns, so a chain spends
    // depth only while it is being parsed.
    ~stcChainGuard() { parser.m_depth -= links; }
    void Link() {
      ++links;
      parser.Spend(1);
    }
    clsParser& parser;
    int links = 0;
  };

  // Beyond the end Peek answers the last token, which Tokenize always makes End, so lookahead
  // never reads outside the vector.
  const stcSqlToken& Peek(size_t ahead = 0) const {
    const size_t i = m_at + ahead;
    return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
  }
  const stcSqlToken& Next() {
    const stcSqlToken& t = Peek();
    // Next never moves past the End token, so calling it again at the end keeps answering End.
    if (m_at < m_tokens.size() - 1) ++m_at;
    return t;
  }
  static bool IsWord(const stcSqlToken& t, const char* word) {
    return t.kind == enumSqlToken::Word && SqlEqualsNoCase(t.text, word);
  }

  [[noreturn]] void Fail(const std::string& what, const stcSqlToken& at) {
    // Positions are shown 1-based: a fault at offset 0 says "position 1". At the end the message
    // reads "at the end of the statement", elsewhere "near" the token.
    throw stcParseFault{kSqlErrInvalid, what + (at.kind == enumSqlToken::End ? " at " : " near ") +
                                            XSqlLexer::Describe(at) + " (position " +
                                            std::to_string(at.pos + 1) + ")"};
  }
  [[noreturn]] void Unsupported(const std::string& what) {
    throw stcParseFault{kSqlErrNotImplemented, what};
  }

  void Expect(enumSqlToken kind, const char* shown) {
    if (Peek().kind != kind) Fail(std::string("Expected ") + shown, Peek());
    Next();
  }
  void ExpectWord(const char* word) {
    if (!IsWord(Peek(), word)) Fail(std::string("Expected ") + word, Peek());
    Next();
  }

  // A quoted name takes any text; a bare word is accepted only when it is not reserved.
  stcSqlName ParseName(const char* what) {
    const stcSqlToken& t = Peek();
    stcSqlName name;
    name.pos = t.pos;
    if (t.kind == enumSqlToken::QuotedName) {
      name.text = t.text;
      name.quoted = true;
    } else if (t.kind == enumSqlToken::Word && !IsReserved(t.text)) {
      name.text = t.text;
    } else {
      Fail(std::string("Expected ") + what, t);
    }
    Next();
    return name;
  }

  // select [distinct] items from table [where expr] [order by expr [asc|desc], ...]
  std::unique_ptr<stcSqlSelect> ParseSelect() {
    // A select spends nesting depth because sub-selects re-enter it through ParsePrimary and
    // ParseIn.
    stcDepthGuard guard(*this);
    auto sel = std::make_unique<stcSqlSelect>();
    sel->pos = Peek().pos;
    ExpectWord("SELECT");
    if (IsWord(Peek(), "DISTINCT")) {
      Next();
      sel->distinct = true;
    }
    // At least one item is required; a trailing comma makes the next item's parse fail at FROM, a
    // reserved word.
    for (;;) {
      sel->items.push_back(ParseSelectItem());
      if (Peek().kind != enumSqlToken::Comma) break;
      Next();
    }
    ExpectWord("FROM");
    sel->table = ParseName("a table name");
    if (IsWord(Peek(), "WHERE")) {
      Next();
      sel->where = ParseExpr();
    }
    // Each ordering item may carry asc, which changes nothing, or desc.
    if (IsWord(Peek(), "ORDER")) {
      Next();
      ExpectWord("BY");
      for (;;) {
        stcSqlOrderItem item;
        item.expr = ParseExpr();
        if (IsWord(Peek(), "ASC")) {
          Next();
        } else if (IsWord(Peek(), "DESC")) {
          Next();
          item.descending = true;
        }
        sel->orderBy.push_back(std::move(item));
        if (Peek().kind != enumSqlToken::Comma) break;
        Next();
      }
    }
    return sel;
  }

  stcSqlSelectItem ParseSelectItem() {
    stcSqlSelectItem item;
    const stcSqlToken& t = Peek();
    if (t.kind == enumSqlToken::Star) {
      Next();
      item.kind = enumSqlSelectItem::Star;
      return item;
    }
    // "T".* and T.*; an unquoted table name may consist of several words
    // ("rowid, My Table.*"), taken as written between its first and last word.
    if (t.kind == enumSqlToken::QuotedName && Peek(1).kind == enumSqlToken::Dot &&
        Peek(2).kind == enumSqlToken::Star) {
      item.kind = enumSqlSelectItem::TableStar;
      item.table.text = t.text;
      item.table.quoted = true;
      item.table.pos = t.pos;
      Next();
      Next();
      Next();
      return item;
    }
    if (t.kind == enumSqlToken::Word) {
      // Counts the run of bare words; only when ".*" follows the run is it taken as a table name.
      size_t words = 0;
      while (Peek(words).kind == enumSqlToken::Word) ++words;
      if (Peek(words).kind == enumSqlToken::Dot && Peek(words + 1).kind == enumSqlToken::Star) {
        item.kind = enumSqlSelectItem::TableStar;
        item.table.pos = t.pos;
        // The name is the source text from the first word's start to the last word's end, so the
        // spacing between words is kept: "My  Table.*" names "My  Table".
        item.table.text = m_sql.substr(t.pos, Peek(words - 1).end - t.pos);
        for (size_t i = 0; i < words + 2; ++i) Next();
        return item;
      }
    }
    // When no ".*" followed, the scan above consumed nothing, and the item is parsed as an
    // expression from its first token.
    item.kind = enumSqlSelectItem::Expr;
    item.expr = ParseExpr();
    return item;
  }

  std::unique_ptr<stcSqlInsert> ParseInsert() {
    auto ins = std::make_unique<stcSqlInsert>();
    ExpectWord("INSERT");
    ExpectWord("INTO");
    ins->table = ParseName("a table name");
    Expect(enumSqlToken::LParen, "\"(\" and the column list");
    // An empty column list is reported at the ")" instead of as a missing column name.
    if (Peek().kind == enumSqlToken::RParen) Fail("The column list is empty", Peek());
    for (;;) {
      ins->columns.push_back(ParseName("a column name"));
      if (Peek().kind != enumSqlToken::Comma) break;
      Next();
    }
    Expect(enumSqlToken::RParen, "\")\"");
    ExpectWord("VALUES");
    for (;;) {
      // The row's opening bracket is kept so that a count mismatch is reported at the start of the
      // row.
      const stcSqlToken& open = Peek();
      Expect(enumSqlToken::LParen, "\"(\" and a row of values");
      std::vector<SqlExprPtr> row;
      if (Peek().kind == enumSqlToken::RParen) Fail("The row of values is empty", Peek());
      for (;;) {
        row.push_back(ParseWriteValue());
        if (Peek().kind != enumSqlToken::Comma) break;
        Next();
      }
      Expect(enumSqlToken::RParen, "\")\"");
      // Two columns with "(1, 2, 3)" answer "The row has 3 values for 2 columns".
      if (row.size() != ins->columns.size()) {
        Fail("The row has " + std::to_string(row.size()) + " values for " +
                 std::to_string(ins->columns.size()) + " columns",
             open);
      }
      ins->rows.push_back(std::move(row));
      if (Peek().kind != enumSqlToken::Comma) break;
      Next();
    }
    return ins;
  }

  std::unique_ptr<stcSqlUpdate> ParseUpdate() {
    auto upd = std::make_unique<stcSqlUpdate>();
    ExpectWord("UPDATE");
    upd->table = ParseName("a table name");
    ExpectWord("SET");
    // SET followed at once by WHERE or the end is reported as "Nothing to set" rather than as a
    // missing column name.
    if (Peek().kind == enumSqlToken::End || IsWord(Peek(), "WHERE")) {
      Fail("Nothing to set", Peek());
    }
    for (;;) {
      stcSqlAssignment a;
      a.column = ParseName("a column name");
      Expect(enumSqlToken::Equal, "\"=\"");
      a.value = ParseWriteValue();
      upd->assignments.push_back(std::move(a));
      if (Peek().kind != enumSqlToken::Comma) break;
      Next();
    }
    if (IsWord(Peek(), "WHERE")) {
      Next();
      upd->where = ParseExpr();
    }
    return upd;
  }

  // A value that a write stores: an expression, or the keyword null for the
  // empty value of whatever type the field has. Null stands only as a whole
  // value; anywhere else it is refused like any other keyword.
  SqlExprPtr ParseWriteValue() {
    // Only here is NULL a value; anywhere else ParsePrimary refuses it as a reserved word.
    if (IsWord(Peek(), "NULL")) return MakeExpr(enumSqlExpr::Null, Next().pos);
    return ParseExpr();
  }

  stcSqlColumnDef ParseColumnDef() {
    stcSqlColumnDef def;
    def.name = ParseName("a column name");
    const stcSqlToken& t = Peek();
    if (t.kind != enumSqlToken::Word) Fail("Expected a field type", t);
    static const struct {
      const char* word;
      enumSqlType type;
    } kTypes[] = {{"VARCHAR", enumSqlType::Text},     {"NUMERIC", enumSqlType::Number},
                  {"DATE", enumSqlType::Date},        {"TIME", enumSqlType::Time},
                  {"TIMESTAMP", enumSqlType::Timestamp}, {"LONGVARBINARY", enumSqlType::Container}};
    bool known = false;
    for (const auto& k : kTypes) {
      // Words match whole and case-insensitively, so "time" never matches TIMESTAMP.
      if (SqlEqualsNoCase(t.text, k.word)) {
        def.type = k.type;
        known = true;
      }
    }
    if (!known) Fail("Unknown field type", t);
    // The type text runs from the type word through an optional GLOBAL, as written, so "numeric
    // global" keeps its spacing.
    size_t typeEnd = t.end;
    const size_t typeStart = t.pos;
    Next();
    if (IsWord(Peek(), "GLOBAL")) {
      def.global = true;
      typeEnd = Peek().end;
      Next();
    }
    def.typeText = m_sql.substr(typeStart, typeEnd - typeStart);
    return def;
  }

  std::unique_ptr<stcSqlCreateTable> ParseCreate() {
    auto cr = std::make_unique<stcSqlCreateTable>();
    cr->table = ParseName("a table name");
    Expect(enumSqlToken::LParen, "\"(\" and the column list");
    if (Peek().kind == enumSqlToken::RParen) Fail("The column list is empty", Peek());
    for (;;) {
      cr->columns.push_back(ParseColumnDef());
      if (Peek().kind != enumSqlToken::Comma) break;
      Next();
    }
    Expect(enumSqlToken::RParen, "\")\"");
    return cr;
  }

  std::unique_ptr<stcSqlAlterAdd> ParseAlter() {
    auto al = std::make_unique<stcSqlAlterAdd>();
    al->table = ParseName("a table name");
    if (!IsWord(Peek(), "ADD")) {
      // DROP, ALTER or RENAME here answers not implemented; any other word is a syntax fault at
      // that word.
      if (IsWord(Peek(), "DROP") || IsWord(Peek(), "ALTER") || IsWord(Peek(), "RENAME")) {
        Unsupported("Only ALTER TABLE ... ADD is supported");
      }
      Fail("Expected ADD", Peek());
    }
    Next();
    al->column = ParseColumnDef();
    return al;
  }

  // Expressions, from the loosest operator to the tightest.
  SqlExprPtr MakeExpr(enumSqlExpr kind, size_t pos) {
    auto e = std::make_unique<stcSqlExpr>();
    e->kind = kind;
    e->pos = pos;
    return e;
  }
  SqlExprPtr MakeBinary(enumSqlBinaryOp op, SqlExprPtr l, SqlExprPtr r, size_t pos) {
    auto e = MakeExpr(enumSqlExpr::Binary, pos);
    e->op = op;
    e->left = std::move(l);
    e->right = std::move(r);
    return e;
  }

  SqlExprPtr ParseExpr() {
    // Every expression spends depth, since brackets, IN lists, function arguments, casts and order
    // items all re-enter here.
    stcDepthGuard guard(*this);
    return ParseOr();
  }

  SqlExprPtr ParseOr() {
    SqlExprPtr left = ParseAnd();
    // The chain guard starts after the first operand, so only the operators after it spend depth.
    stcChainGuard chain(*this);
    while (IsWord(Peek(), "OR")) {
      chain.Link();
      const size_t pos = Next().pos;
      // Builds left-nested trees in a loop: "a or b or c" becomes ((a or b) or c).
      left = MakeBinary(enumSqlBinaryOp::Or, std::move(left), ParseAnd(), pos);
    }
    return left;
  }

  SqlExprPtr ParseAnd() {
    SqlExprPtr left = ParseNot();
    stcChainGuard chain(*this);
    while (IsWord(Peek(), "AND")) {
      chain.Link();
      const size_t pos = Next().pos;
      left = MakeBinary(enumSqlBinaryOp::And, std::move(left), ParseNot(), pos);
    }
    return left;
  }

  SqlExprPtr ParseNot() {
    // Each "not" recurses and so costs depth like a bracket; "not not x" gives two nested Not
    // nodes.
    if (IsWord(Peek(), "NOT")) {
      stcDepthGuard guard(*this);
      const size_t pos = Next().pos;
      auto e = MakeExpr(enumSqlExpr::Not, pos);
      e->left = ParseNot();
      return e;
    }
    return ParseComparison();
  }

  SqlExprPtr ParseComparison() {
    SqlExprPtr left = ParseAdditive();
    const stcSqlToken& t = Peek();
    // Comparisons do not chain: after one operator and its right side the caller sees what
    // follows, so "a = b = c" fails at the second "=" as unexpected.
    enumSqlBinaryOp op;
    switch (t.kind) {
      case enumSqlToken::Equal: op = enumSqlBinaryOp::Equal; break;
      case enumSqlToken::NotEqual: op = enumSqlBinaryOp::NotEqual; break;
      case enumSqlToken::Less: op = enumSqlBinaryOp::Less; break;
      case enumSqlToken::LessEqual: op = enumSqlBinaryOp::LessEqual; break;
      case enumSqlToken::Greater: op = enumSqlBinaryOp::Greater; break;
      case enumSqlToken::GreaterEqual: op = enumSqlBinaryOp::GreaterEqual; break;
      default: {
        bool negated = false;
        size_t pos = t.pos;
        // "not" is taken here only when LIKE or IN follows, as in "x not in (1, 2)"; the node's
        // position is then that of the NOT.
        if (IsWord(t, "NOT") && (IsWord(Peek(1), "LIKE") || IsWord(Peek(1), "IN"))) {
          negated = true;
          Next();
        }
        if (IsWord(Peek(), "LIKE")) {
          Next();
          auto e = MakeExpr(enumSqlExpr::Like, pos);
          e->negated = negated;
          e->left = std::move(left);
          e->right = ParseAdditive();
          return e;
        }
        if (IsWord(Peek(), "IN")) {
          Next();
          return ParseIn(std::move(left), negated, pos);
        }
        if (!negated && IsWord(Peek(), "IS")) return ParseIsNull(std::move(left));
        return left;
      }
    }
    Next();
    return MakeBinary(op, std::move(left), ParseAdditive(), t.pos);
  }

  // x is null, x is not null: whether x is the empty value.
  SqlExprPtr ParseIsNull(SqlExprPtr left) {
    // The node's position is that of IS; only "is null" and "is not null" are accepted.
    auto e = MakeExpr(enumSqlExpr::IsNull, Next().pos);
    if (IsWord(Peek(), "NOT")) {
      Next();
      e->negated = true;
    }
    if (!IsWord(Peek(), "NULL")) Fail(e->negated ? "Expected NULL after IS NOT" : "Expected NULL after IS", Peek());
    Next();
    e->left = std::move(left);
    return e;
  }

  // in (a, b, ...), in (select ...), in select ...
  SqlExprPtr ParseIn(SqlExprPtr left, bool negated, size_t pos) {
    // "in select ..." and "in (select ...)" give the same InSelect node; only the bracketed form
    // needs a closing ")".
    if (IsWord(Peek(), "SELECT")) {
      auto e = MakeExpr(enumSqlExpr::InSelect, pos);
      e->negated = negated;
      e->left = std::move(left);
      e->select = ParseSelect();
      return e;
    }
    Expect(enumSqlToken::LParen, "\"(\" or SELECT after IN");
    if (IsWord(Peek(), "SELECT")) {
      auto e = MakeExpr(enumSqlExpr::InSelect, pos);
      e->negated = negated;
      e->left = std::move(left);
      e->select = ParseSelect();
      Expect(enumSqlToken::RParen, "\")\"");
      return e;
    }
    // An empty list, "in ()", is refused at the ")".
    if (Peek().kind == enumSqlToken::RParen) Fail("The value list after IN is empty", Peek());
    auto e = MakeExpr(enumSqlExpr::InList, pos);
    e->negated = negated;
    e->left = std::move(left);
    for (;;) {
      e->list.push_back(ParseExpr());
      if (Peek().kind != enumSqlToken::Comma) break;
      Next();
    }
    Expect(enumSqlToken::RParen, "\")\"");
    return e;
  }

  SqlExprPtr ParseAdditive() {
    SqlExprPtr left = ParseMultiplicative();
    stcChainGuard chain(*this);
    for (;;) {
      const stcSqlToken& t = Peek();
      // Depth is spent before the operator is consumed, so a chain that runs over is reported at
      // that operator.
      if (t.kind == enumSqlToken::Plus || t.kind == enumSqlToken::Minus) chain.Link();
      if (t.kind == enumSqlToken::Plus) {
        Next();
        left = MakeBinary(enumSqlBinaryOp::Plus, std::move(left), ParseMultiplicative(), t.pos);
      } else if (t.kind == enumSqlToken::Minus) {
        Next();
        left = MakeBinary(enumSqlBinaryOp::Minus, std::move(left), ParseMultiplicative(), t.pos);
      } else {
        return left;
      }
    }
  }

  SqlExprPtr ParseMultiplicative() {
    SqlExprPtr left = ParseUnary();
    stcChainGuard chain(*this);
    for (;;) {
      const stcSqlToken& t = Peek();
      if (t.kind == enumSqlToken::Star || t.kind == enumSqlToken::Slash) chain.Link();
      if (t.kind == enumSqlToken::Star) {
        Next();
        left = MakeBinary(enumSqlBinaryOp::Multiply, std::move(left), ParseUnary(), t.pos);
      } else if (t.kind == enumSqlToken::Slash) {
        Next();
        left = MakeBinary(enumSqlBinaryOp::Divide, std::move(left), ParseUnary(), t.pos);
      } else {
        return left;
      }
    }
  }

  SqlExprPtr ParseUnary() {
    // Unary minus nests, so "- - 5" costs two levels; number tokens never carry a sign of their
    // own.
    if (Peek().kind == enumSqlToken::Minus) {
      stcDepthGuard guard(*this);
      const size_t pos = Next().pos;
      auto e = MakeExpr(enumSqlExpr::Negate, pos);
      e->left = ParseUnary();
      return e;
    }
    return ParsePrimary();
  }

  // Unlike column types, casts take no LONGVARBINARY.
  static bool TypeFromWord(const std::string& word, enumSqlType& type) {
    static const struct {
      const char* word;
      enumSqlType type;
    } kCasts[] = {{"VARCHAR", enumSqlType::Text}, {"NUMERIC", enumSqlType::Number},
                  {"DATE", enumSqlType::Date},    {"TIME", enumSqlType::Time},
                  {"TIMESTAMP", enumSqlType::Timestamp}};
    for (const auto& k : kCasts) {
      if (SqlEqualsNoCase(word, k.word)) {
        type = k.type;
        return true;
      }
    }
    return false;
  }

  SqlExprPtr ParsePrimary() {
    const stcSqlToken& t = Peek();
    switch (t.kind) {
      case enumSqlToken::Number: {
        auto e = MakeExpr(enumSqlExpr::Number, t.pos);
        e->text = t.text;
        Next();
        return e;
      }
      case enumSqlToken::String: {
        auto e = MakeExpr(enumSqlExpr::Text, t.pos);
        e->text = t.text;
        Next();
        return e;
      }
      case enumSqlToken::Parameter: {
        // A "?" with no list at all and a "?" beyond the end of the list each answer their own
        // fault.
        if (!m_parameters) Fail("This host takes no values for a placeholder", t);
        if (m_nextParameter >= m_parameters->size()) Fail("No value was given for the placeholder", t);
        const stcSqlParameter& value = (*m_parameters)[m_nextParameter++];
        // The node takes the value's text as its own, so the rest of the code cannot tell it from
        // a constant written in the statement.
        auto e = MakeExpr(value.number ? enumSqlExpr::Number : enumSqlExpr::Text, t.pos);
        e->text = value.text;
        Next();
        return e;
      }
      case enumSqlToken::QuotedName: {
        auto e = MakeExpr(enumSqlExpr::Column, t.pos);
        // ParseName consumes the token itself, so no Next follows here.
        e->name = ParseName("a name");
        return e;
      }
      case enumSqlToken::LParen: {
        Next();
        SqlExprPtr e;
        // A bracket that opens with SELECT is a sub-select used as one value; otherwise the
        // bracket only groups.
        if (IsWord(Peek(), "SELECT")) {
          e = MakeExpr(enumSqlExpr::SubSelect, t.pos);
          e->select = ParseSelect();
        } else {
          e = ParseExpr();
        }
        Expect(enumSqlToken::RParen, "\")\"");
        return e;
      }
      case enumSqlToken::Word:
        break;
      default:
        Fail("Expected a value, a name or \"(\"", t);
    }
    // Words: cast, typed literals, functions, names.
    if (IsWord(t, "CAST")) {
      Next();
      auto e = MakeExpr(enumSqlExpr::Cast, t.pos);
      Expect(enumSqlToken::LParen, "\"(\" after CAST");
      e->left = ParseExpr();
      ExpectWord("AS");
      const stcSqlToken& type = Peek();
      if (type.kind != enumSqlToken::Word || !TypeFromWord(type.text, e->type)) {
        Fail("Expected VARCHAR, NUMERIC, DATE, TIME or TIMESTAMP", type);
      }
      Next();
      Expect(enumSqlToken::RParen, "\")\"");
      return e;
    }
    enumSqlType literalType;
    // A date, time or timestamp word directly before a text is a typed literal, such as date
    // '...'; VARCHAR and NUMERIC are excluded, so "varchar 'x'" falls through to be read as a
    // name.
    if (Peek(1).kind == enumSqlToken::String && !IsWord(t, "VARCHAR") && !IsWord(t, "NUMERIC") &&
        TypeFromWord(t.text, literalType)) {
      auto e = MakeExpr(enumSqlExpr::TypedLiteral, t.pos);
      e->type = literalType;
      Next();
      e->text = Next().text;
      return e;
    }
    // A non-reserved word followed by "(" is a function call; only upper, length and chr are
    // known, each taking exactly one argument.
    if (Peek(1).kind == enumSqlToken::LParen && !IsReserved(t.text)) {
      auto e = MakeExpr(enumSqlExpr::Function, t.pos);
      if (SqlEqualsNoCase(t.text, "UPPER")) {
        e->function = enumSqlFunction::Upper;
      } else if (SqlEqualsNoCase(t.text, "LENGTH")) {
        e->function = enumSqlFunction::Length;
      } else if (SqlEqualsNoCase(t.text, "CHR")) {
        e->function = enumSqlFunction::Chr;
      } else {
        Fail("Unknown function", t);
      }
      Next();
      Next();
      e->list.push_back(ParseExpr());
      // A second argument is refused at its comma.
      if (Peek().kind == enumSqlToken::Comma) Fail("Too many arguments", Peek());
      Expect(enumSqlToken::RParen, "\")\"");
      return e;
    }
    // A reserved word reaching this point, such as FROM, means a value was missing before it.
    if (IsReserved(t.text)) Fail("Expected a value, a name or \"(\"", t);
    auto e = MakeExpr(enumSqlExpr::Column, t.pos);
    e->name = ParseName("a name");
    return e;
  }
};

}  // namespace

stcSqlError XSqlParser::Parse(const std::string& sql, stcSqlStatement& statement,
                              bool backslashEscapes, const std::vector<stcSqlParameter>* parameters) {
  // The statement is reset first, so a fault never leaves the caller a partly built tree.
  statement = stcSqlStatement();
  std::vector<stcSqlToken> tokens;
  size_t errorPos = 0;
  std::string lexError = XSqlLexer::Tokenize(sql, tokens, errorPos, backslashEscapes);
  if (!lexError.empty()) {
    return stcSqlError::Make(kSqlErrInvalid,
                             lexError + " (position " + std::to_string(errorPos + 1) + ")");
  }
  try {
    clsParser parser(sql, std::move(tokens), parameters);
    parser.ParseStatement(statement);
  } catch (const stcParseFault& fault) {
    statement = stcSqlStatement();
    return stcSqlError::Make(fault.code, fault.message);
  }
  return stcSqlError::Ok();
}

}  // namespace zqvhost
