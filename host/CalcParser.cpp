// Reading a calculation text: tokens, then a tree (see CalcTree.h).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/CalcTree.h"
#include "host/DatabaseFile.h"
#include "host/HostTextCase.h"

namespace zqvhost {

namespace {

// Turns calculation text into a tree. Tokenize splits the UTF-8 text into tokens, and
// clsCalcParser descends over them by precedence: OR and XOR, then AND, NOT, comparisons, &, + and
// -, * and /, ^, and finally unary signs and primaries. Field names and Let variables are resolved
// while parsing, against the context's catalogue and a scope of Let names, and each Let variable
// gets a numbered slot. The first failure is kept as an error code together with the byte offset
// of its token. clsCalculation::Parse builds the parser and keeps the tree with its slot count,
// Evaluate runs it with a frame of that many slots, and both turn running out of memory into
// kCalcErrMemory.
enum enumTok { kTokEnd, kTokNumber, kTokText, kTokWord, kTokPilcrow, kTokOp, kTokBad };

struct stcToken {
  enumTok kind = kTokEnd;
  // Byte offsets into the source, with end one past the token; the parser reads multi-token names
  // back from the source by these offsets.
  size_t start = 0;
  size_t end = 0;
  std::string text;  // a text's content, a word, an operator ("≠" as "<>", "≤" as "<=", "≥" as ">=")
  // Set only for kTokNumber.
  double number = 0;
  int error = 0;     // kTokBad: the error code
  uint16_t op = 0;   // kTokOp: the operator's characters, packed (see OpCode)
};

// An operator of one or two characters as one number, for quick comparisons.
constexpr uint16_t OpCode(const char* op) {
  // The first character fills the low byte and the second the high byte, so "<=" and "<" differ. A
  // one-character operator has a zero high byte because its second character is the terminator,
  // and empty text gives 0.
  return static_cast<uint16_t>(static_cast<unsigned char>(op[0]) |
                               (op[0] && op[1] ? static_cast<unsigned char>(op[1]) << 8 : 0));
}

// The most candidate ends a name run may have, which bounds how many catalogue lookups one name
// costs.
constexpr size_t kMaxRunTokens = 24;

// The code point at pos (UTF-8) and its length in bytes; malformed bytes are
// taken one at a time.
char32_t CodePointAt(const std::string& s, size_t pos, size_t* length) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  if (c < 0x80) {
    *length = 1;
    return c;
  }
  // The lead byte gives the sequence length, and a sequence cut off by the end of the text is
  // taken as one byte. Anything that does not decode to exactly one code point becomes U+FFFD with
  // a length of one, so the scan always moves forward.
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (pos + n > s.size()) n = 1;
  std::u32string decoded = HostUtf8ToUtf32(s.substr(pos, n));
  if (decoded.size() != 1) {
    *length = 1;
    return 0xFFFD;
  }
  *length = n;
  return decoded[0];
}

// Besides ASCII white space, no-break space (U+00A0) also separates tokens.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0xA0; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsWordStart(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$') return true;
  if (c < 0x80) return false;
  // Any other non-ASCII character may be part of a name, except white space, the pilcrow and the
  // signs ≠, ≤ and ≥, which are tokens of their own.
  return !IsSpace(c) && c != 0xB6 && c != 0x2260 && c != 0x2264 && c != 0x2265;
}
// Digits may follow the start of a word but cannot start one, so "2x" is a number followed by a
// word.
bool IsWordChar(char32_t c) { return IsWordStart(c) || IsDigit(c); }

std::vector<stcToken> Tokenize(const std::string& s) {
  std::vector<stcToken> tokens;
  // A guess of one token per four bytes, to cut down reallocation.
  tokens.reserve(s.size() / 4 + 1);
  size_t i = 0, n = s.size();
  while (true) {
    // White space and comments.
    while (i < n) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == ' ' || b == '\t' || b == '\r' || b == '\n') {  // the common case, without decoding
        ++i;
        continue;
      }
      size_t len;
      char32_t c = CodePointAt(s, i, &len);
      if (IsSpace(c)) {
        i += len;
      } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        size_t close = s.find("*/", i + 2);
        if (close == std::string::npos) {
          stcToken bad;
          bad.kind = kTokBad;
          bad.start = i;
          bad.end = n;
          bad.error = kCalcErrComment;
          tokens.push_back(bad);
          return tokens;
        }
        i = close + 2;
      } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
        while (i < n && s[i] != '\r' && s[i] != '\n') ++i;
      } else {
        break;
      }
    }
    // Each token records where it starts, after the white space and comments already skipped.
    stcToken t;
    t.start = i;
    if (i >= n) {
      t.kind = kTokEnd;
      t.end = n;
      tokens.push_back(t);
      return tokens;
    }
    size_t len;
    char32_t c = CodePointAt(s, i, &len);
    // In a text constant, the plain-run loop stops at the quote, the backslash and the byte 0xC2,
    // which begins the pilcrow's UTF-8 form; all other bytes are copied in bulk.
    if (c == '"') {
      t.kind = kTokText;
      size_t p = i + 1;
      bool closed = false;
      while (p < n) {
        // Plain characters go over in one piece.
        size_t plain = p;
        while (plain < n && s[plain] != '"' && s[plain] != '\\' && s[plain] != '\xC2') ++plain;
        if (plain > p) {
          t.text.append(s, p, plain - p);
          p = plain;
          continue;
        }
        char ch = s[p];
        if (ch == '"') {
          closed = true;
          ++p;
          break;
        }
        if (ch == '\\' && p + 1 < n) {
          char next = s[p + 1];
          if (next == '"' || next == '\\') {
            t.text += next;
            p += 2;
            continue;
          }
          if (next == '\xC2' && p + 2 < n && s[p + 2] == '\xB6') {  // \¶: the pilcrow itself
            t.text += kHostPilcrow;
            p += 3;
            continue;
          }
          t.text += ch;  // any other backslash stands for itself
          ++p;
          continue;
        }
        if (ch == '\xC2' && p + 1 < n && s[p + 1] == '\xB6') {  // a bare ¶ is a return
          t.text += kHostReturn;
          p += 2;
          continue;
        }
        // A 0xC2 byte not followed by the pilcrow's second byte is copied as it is.
        t.text += ch;
        ++p;
      }
      // A missing closing quote ends the list with a bad token, as the comment case does.
      if (!closed) {
        t.kind = kTokBad;
        t.error = kCalcErrTextEnd;
        t.end = n;
        tokens.push_back(t);
        return tokens;
      }
      t.end = p;
      i = p;
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t p = i;
      while (p < n && IsDigit(static_cast<unsigned char>(s[p]))) ++p;
      if (p < n && s[p] == '.') {
        ++p;
        while (p < n && IsDigit(static_cast<unsigned char>(s[p]))) ++p;
      }
      t.kind = kTokNumber;
      t.text = s.substr(i, p - i);
      t.number = HostDecimalValue(t.text);
      t.end = p;
      i = p;
    } else if (IsWordStart(c)) {
      size_t p = i + len;
      while (p < n) {
        size_t l;
        char32_t w = CodePointAt(s, p, &l);
        if (!IsWordChar(w)) break;
        p += l;
      }
      // The word is kept as written; case is folded only where it is compared.
      t.kind = kTokWord;
      t.text = s.substr(i, p - i);
      t.end = p;
      i = p;
    } else if (c == 0xB6) {
      t.kind = kTokPilcrow;
      t.end = i + len;
      i += len;
    } else {
      t.kind = kTokOp;
      // Two-character operators are tried first, so "<=" is not read as "<" followed by "="; "::"
      // joins occurrence and field names.
      static const char* const kTwo[] = {"::", "<>", "<=", ">="};
      bool two = false;
      for (const char* op : kTwo) {
        if (s.compare(i, 2, op) == 0) {
          t.text = op;
          two = true;
          break;
        }
      }
      if (two) {
        i += 2;
      } else if (c == 0x2260 || c == 0x2264 || c == 0x2265) {
        t.text = c == 0x2260 ? "<>" : c == 0x2264 ? "<=" : ">=";
        i += len;
      } else if (c > 0 && c < 0x80 && std::strchr("&+-*/^=<>();,[]", static_cast<int>(c))) {
        t.text = std::string(1, static_cast<char>(c));
        i += 1;
      } else {
        // An unknown character becomes a bad token, but scanning goes on; the parser stops only
        // when it reaches that token.
        t.kind = kTokBad;
        t.error = kCalcErrOperandExpected;
        i += len;
      }
      t.end = i;
      // A bad token has empty text, so its op is 0 and matches no operator.
      t.op = OpCode(t.text.c_str());
    }
    tokens.push_back(std::move(t));
  }
}

using tNode = std::unique_ptr<stcCalcNode>;

class clsCalcParser {
 public:
  // The catalogue and base table come from the context. With no file, or an occurrence id not in
  // the catalogue, m_baseTable stays 0 and unqualified field names do not resolve.
  clsCalcParser(const std::string& source, const stcCalcContext& context, clsCalcServices* services)
      : m_src(source), m_tokens(Tokenize(source)), m_context(context), m_services(services) {
    if (context.file) {
      m_catalogue = &context.file->Catalogue();
      const stcOccurrence* occ = m_catalogue->OccurrenceById(context.occurrenceId);
      m_baseTable = occ ? occ->baseTableId : 0;
    }
  }

  // Anything left after a whole expression is an error. A bad token reports its own code, a stray
  // ")" reports unbalanced parentheses, and any other token reports a missing operator.
  tNode ParseAll() {
    tNode root = ParseExpression();
    if (!root) return nullptr;
    const stcToken& t = Peek();
    if (t.kind == kTokEnd) return root;
    if (t.kind == kTokBad) return Fail(t.error, t);
    if (IsOp(t, ")")) return Fail(kCalcErrParenthesis, t);
    return Fail(kCalcErrOperatorExpected, t);
  }

  int Error() const { return m_error; }
  size_t ErrorOffset() const { return m_errorOffset; }
  size_t Slots() const { return m_slots; }

 private:
  const stcToken& Peek(size_t ahead = 0) const {
    size_t index = m_pos + ahead;
    // Past the end, the last token is returned: either the end token or the bad token that stopped
    // tokenizing, so lookahead never reads outside the list.
    return index < m_tokens.size() ? m_tokens[index] : m_tokens.back();
  }
  const stcToken& Next() {
    const stcToken& t = Peek();
    // The position never moves past the last token, so repeated calls at the end keep returning
    // it.
    if (m_pos + 1 < m_tokens.size()) ++m_pos;
    return t;
  }
  static bool IsOp(const stcToken& t, const char* op) { return t.kind == kTokOp && t.op == OpCode(op); }
  static bool IsKeyword(const stcToken& t, const char* upper) {
    return t.kind == kTokWord && HostNamesEqual(t.text, upper);
  }
  static bool IsSeparator(const stcToken& t) { return IsOp(t, ";") || IsOp(t, ","); }

  tNode Fail(int code, const stcToken& at) {
    // Only the first failure is kept, so callers that call Fail again while unwinding do not
    // overwrite the code or the offset.
    if (m_error == 0) {
      m_error = code;
      m_errorOffset = at.start;
    }
    return nullptr;
  }
  // Where something was expected but another token came.
  tNode Unexpected(const stcToken& t, int otherwise) {
    // A bad token's own error, and the end of the text, take precedence over the caller's code.
    if (t.kind == kTokBad) return Fail(t.error, t);
    if (t.kind == kTokEnd) return Fail(kCalcErrUnexpectedEnd, t);
    return Fail(otherwise, t);
  }

  static tNode Chain(tNode first) {
    // A chain holds n operands and n - 1 operators, where operator k joins operands k and k + 1.
    tNode chain(new stcCalcNode);
    chain->kind = kNodeChain;
    chain->children.push_back(std::move(first));
    return chain;
  }

  // One left-associative level: operands joined by operators of the level.
  template <typename Operand, typename Match>
  tNode Level(Operand operand, Match match) {
    tNode first = (this->*operand)();
    if (!first) return nullptr;
    tNode chain;
    enumCalcOp op;
    while (match(Peek(), &op)) {
      Next();
      tNode next = (this->*operand)();
      if (!next) return nullptr;
      // The chain is made only when an operator follows, so a lone operand is returned as itself.
      // "1 + 2 - 3" gives a chain of 1, 2 and 3 with Add and Subtract, while "1" stays a plain
      // literal.
      if (!chain) chain = Chain(std::move(first));
      chain->ops.push_back(op);
      chain->children.push_back(std::move(next));
    }
    return chain ? std::move(chain) : std::move(first);
  }

  tNode ParseExpression() {
    return Level(&clsCalcParser::ParseAnd, [](const stcToken& t, enumCalcOp* op) {
      if (IsKeyword(t, "OR")) return *op = kOpOr, true;
      if (IsKeyword(t, "XOR")) return *op = kOpXor, true;
      return false;
    });
  }
  tNode ParseAnd() {
    return Level(&clsCalcParser::ParseNot, [](const stcToken& t, enumCalcOp* op) {
      if (IsKeyword(t, "AND")) return *op = kOpAnd, true;
      return false;
    });
  }
  tNode ParseNot() {
    // NOT binds more loosely than comparisons, so "NOT a = b" negates the whole comparison.
    // Repeated NOTs nest, and each one is checked against the budget.
    if (IsKeyword(Peek(), "NOT")) {
      NestingGuard guard(this);
      if (guard.tooDeep) return Fail(kCalcErrGeneric, Peek());
      Next();
      tNode operand = ParseNot();
      if (!operand) return nullptr;
      tNode node(new stcCalcNode);
      node->kind = kNodeNot;
      node->children.push_back(std::move(operand));
      return node;
    }
    return ParseComparison();
  }
  tNode ParseComparison() {
    return Level(&clsCalcParser::ParseConcat, [](const stcToken& t, enumCalcOp* op) {
      if (t.kind != kTokOp) return false;
      if (t.op == OpCode("=")) return *op = kOpEqual, true;
      if (t.op == OpCode("<>")) return *op = kOpNotEqual, true;
      if (t.op == OpCode("<")) return *op = kOpLess, true;
      if (t.op == OpCode("<=")) return *op = kOpLessEqual, true;
      if (t.op == OpCode(">")) return *op = kOpGreater, true;
      if (t.op == OpCode(">=")) return *op = kOpGreaterEqual, true;
      return false;
    });
  }
  tNode ParseConcat() {
    return Level(&clsCalcParser::ParseAdditive, [](const stcToken& t, enumCalcOp* op) {
      if (IsOp(t, "&")) return *op = kOpConcat, true;
      return false;
    });
  }
  tNode ParseAdditive() {
    return Level(&clsCalcParser::ParseMultiplicative, [](const stcToken& t, enumCalcOp* op) {
      if (IsOp(t, "+")) return *op = kOpAdd, true;
      if (IsOp(t, "-")) return *op = kOpSubtract, true;
      return false;
    });
  }
  tNode ParseMultiplicative() {
    return Level(&clsCalcParser::ParsePower, [](const stcToken& t, enumCalcOp* op) {
      if (IsOp(t, "*")) return *op = kOpMultiply, true;
      if (IsOp(t, "/")) return *op = kOpDivide, true;
      return false;
    });
  }
  tNode ParsePower() {
    // ^ chains left to right like the other levels, so 2 ^ 3 ^ 2 is grouped as (2 ^ 3) ^ 2.
    return Level(&clsCalcParser::ParseUnary, [](const stcToken& t, enumCalcOp* op) {
      if (IsOp(t, "^")) return *op = kOpPower, true;
      return false;
    });
  }

  // A level of the budget that parses share with evaluations (CalcTree.h).
  struct NestingGuard {
    explicit NestingGuard(clsCalcParser*) : tooDeep(level.Spent()) {}
    clsCalcLevel level;
    // Set from the level when the guard is made; callers fail with a generic error when it is
    // true.
    bool tooDeep;
  };

  tNode ParseUnary() {
    // Every primary is reached through here, parentheses and function arguments included, so this
    // guard bounds nesting of every kind, not only nested signs.
    NestingGuard guard(this);
    if (guard.tooDeep) return Fail(kCalcErrGeneric, Peek());
    if (IsOp(Peek(), "-") || IsOp(Peek(), "+")) {
      bool negate = IsOp(Peek(), "-");
      Next();
      tNode operand = ParseUnary();
      // A unary plus is dropped, leaving just its operand, while "--x" becomes two nested
      // negations.
      if (!operand || !negate) return operand;
      tNode node(new stcCalcNode);
      node->kind = kNodeNegate;
      node->children.push_back(std::move(operand));
      return node;
    }
    return ParsePrimary();
  }

  static tNode Literal(clsHostValue value) {
    tNode node(new stcCalcNode);
    node->kind = kNodeLiteral;
    node->literal = std::move(value);
    return node;
  }

  tNode ParsePrimary() {
    const stcToken& t = Peek();
    switch (t.kind) {
      case kTokEnd:
        return Fail(kCalcErrUnexpectedEnd, t);
      case kTokBad:
        return Fail(t.error, t);
      case kTokNumber:
        Next();
        return Literal(clsHostValue::Number(t.number));
      case kTokText:
        Next();
        return Literal(clsHostValue::Text(t.text));
      case kTokPilcrow:
        Next();
        // A pilcrow stands for text made of one return.
        return Literal(clsHostValue::Text(std::string(1, kHostReturn)));
      case kTokWord:
        return ParseWord();
      case kTokOp:
        if (IsOp(t, "(")) {
          Next();
          tNode inner = ParseExpression();
          if (!inner) return nullptr;
          if (!IsOp(Peek(), ")")) {
            // Text that ends before ")" is reported as unbalanced parentheses. Any other token
            // reports either its own bad-token error or a missing operator.
            if (Peek().kind == kTokEnd) return Fail(kCalcErrParenthesis, Peek());
            return Unexpected(Peek(), kCalcErrOperatorExpected);
          }
          Next();
          return inner;
        }
        // Other operators, such as ";" or ")", cannot start an operand.
        return Fail(kCalcErrOperandExpected, t);
    }
    return Fail(kCalcErrOperandExpected, t);
  }

  // "(" arguments ")", separated by ";" or ",".
  bool ParseArguments(std::vector<tNode>* args) {
    Next();  // "("
    // Empty parentheses give no arguments, and CheckCount then decides whether that is allowed.
    if (IsOp(Peek(), ")")) {
      Next();
      return true;
    }
    while (true) {
      tNode arg = ParseExpression();
      if (!arg) return false;
      args->push_back(std::move(arg));
      const stcToken& t = Peek();
      // ";" and "," are interchangeable. A separator right before ")" makes the next
      // ParseExpression fail, since ")" cannot start an operand.
      if (IsSeparator(t)) {
        Next();
        continue;
      }
      if (IsOp(t, ")")) {
        Next();
        return true;
      }
      if (t.kind == kTokEnd) {
        Fail(kCalcErrParenthesis, t);
      } else {
        Unexpected(t, kCalcErrOperatorExpected);
      }
      // The error is already recorded, so only false is returned.
      return false;
    }
  }

  tNode CheckCount(tNode node, const stcToken& name, int minArgs, int maxArgs) {
    int count = static_cast<int>(node->children.size());
    if (count < minArgs) return Fail(kCalcErrTooFewArguments, name);
    // A negative maxArgs means no upper limit, as for Case.
    if (maxArgs >= 0 && count > maxArgs) return Fail(kCalcErrTooManyArguments, name);
    return node;
  }

  tNode ParseWord() {
    const stcToken& word = Peek();
    // A word is a call only when "(" follows at once. Otherwise it is read as a name, so a
    // built-in's name without parentheses can still name a field.
    if (IsOp(Peek(1), "(")) {
      // Let and Get have their own syntax, so they are checked before the built-ins and then the
      // services' functions.
      if (HostNamesEqual(word.text, "LET")) return ParseLet();
      if (HostNamesEqual(word.text, "GET")) return ParseGet();
      if (const stcCalcBuiltinInfo* info = CalcFindBuiltin(word.text)) {
        Next();
        tNode node(new stcCalcNode);
        node->kind = kNodeBuiltin;
        node->builtin = info->id;
        if (!ParseArguments(&node->children)) return nullptr;
        return CheckCount(std::move(node), word, info->minArgs, info->maxArgs);
      }
      stcCalcFunction function;
      if (m_services->FindFunction(word.text, &function)) {
        Next();
        tNode node(new stcCalcNode);
        node->kind = kNodeExternal;
        node->name = function.name;
        if (!ParseArguments(&node->children)) return nullptr;
        return CheckCount(std::move(node), word, function.minArgs, function.maxArgs);
      }
      // A word followed by "(" that names no function is an error, never a field.
      return Fail(kCalcErrFunction, word);
    }
    return ParseNameRun();
  }

  // Let(name = value; result) or Let([name = value; ...]; result).
  tNode ParseLet() {
    const stcToken& let = Next();
    Next();  // "("
    tNode node(new stcCalcNode);
    node->kind = kNodeLet;
    // The scope size on entry marks where this Let's own names begin; those names are removed
    // again after the body.
    size_t scopeSize = m_scope.size();
    bool bracketed = IsOp(Peek(), "[");
    if (bracketed) Next();
    while (true) {
      const stcToken& name = Peek();
      if (name.kind != kTokWord) return Unexpected(name, kCalcErrNameMissing);
      std::string upper = HostAsciiUpper(name.text);
      // Duplicates are checked only among this Let's names, so an inner Let may reuse an outer
      // name, which it then shadows.
      for (size_t i = scopeSize; i < m_scope.size(); ++i)
        if (m_scope[i].first == upper) return Fail(kCalcErrLetDuplicate, name);
      Next();
      if (!IsOp(Peek(), "=")) return Unexpected(Peek(), kCalcErrOperatorExpected);
      Next();
      // The value is parsed before its name is added, so it sees only earlier variables: in Let([x
      // = 1; y = x + 1]; y), the second value reads the first slot.
      tNode value = ParseExpression();
      if (!value) return nullptr;
      // Slots are numbered across the whole calculation and never reused, so Slots() is the total
      // number of Let variables, and it sizes the evaluation frame.
      size_t slot = m_slots++;
      m_scope.emplace_back(upper, slot);
      node->slots.push_back(slot);
      node->children.push_back(std::move(value));
      // Without brackets, a Let has exactly one variable.
      if (!bracketed) break;
      if (IsSeparator(Peek())) {
        Next();
        continue;
      }
      if (IsOp(Peek(), "]")) {
        Next();
        break;
      }
      return Unexpected(Peek(), kCalcErrOperatorExpected);
    }
    if (!IsSeparator(Peek())) {
      // Let(x = 1) has no result expression, so it counts as too few arguments.
      if (IsOp(Peek(), ")")) return Fail(kCalcErrTooFewArguments, let);
      return Unexpected(Peek(), kCalcErrOperatorExpected);
    }
    Next();
    tNode body = ParseExpression();
    if (!body) return nullptr;
    node->children.push_back(std::move(body));
    // Once the body is parsed, the variables go out of scope before anything after the closing
    // parenthesis.
    m_scope.resize(scopeSize);
    // A third argument, as in Let(x = 1; x; 2), is too many.
    if (IsSeparator(Peek())) return Fail(kCalcErrTooManyArguments, let);
    if (!IsOp(Peek(), ")")) return Unexpected(Peek(), kCalcErrParenthesis);
    Next();
    return node;
  }

  // Get(name).
  tNode ParseGet() {
    Next();  // "Get"
    Next();  // "("
    const stcToken& name = Peek();
    enumCalcGet which;
    // Get takes one bare name from kGetNames, not an expression.
    if (name.kind != kTokWord || !CalcFindGet(name.text, &which)) {
      if (name.kind == kTokEnd || name.kind == kTokBad) return Unexpected(name, kCalcErrGetParameter);
      return Fail(kCalcErrGetParameter, name);
    }
    Next();
    if (!IsOp(Peek(), ")")) return Unexpected(Peek(), kCalcErrParenthesis);
    Next();
    tNode node(new stcCalcNode);
    node->kind = kNodeGet;
    node->getName = which;
    return node;
  }

  // A field of the context's table, or "Occurrence::Field".
  bool FindField(const std::string& name, long* occurrenceId, long* fieldId) const {
    if (!m_catalogue) return false;
    size_t sep = name.find("::");
    if (sep == std::string::npos) {
      // A bare name needs the context's base table and takes the context's occurrence.
      if (m_baseTable == 0) return false;
      const stcField* field = m_catalogue->FindField(m_baseTable, name);
      if (!field) return false;
      *occurrenceId = m_context.occurrenceId;
      *fieldId = field->id;
      return true;
    }
    // Names read from the source keep any white space around "::", as in "Orders :: Total", so
    // both parts are trimmed of spaces and tabs before lookup.
    auto trim = [](std::string s) {
      size_t b = 0, e = s.size();
      while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
      while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
      return s.substr(b, e - b);
    };
    const stcOccurrence* occ = m_catalogue->FindOccurrence(trim(name.substr(0, sep)));
    if (!occ) return false;
    const stcField* field = m_catalogue->FindField(occ->baseTableId, trim(name.substr(sep + 2)));
    if (!field) return false;
    *occurrenceId = occ->id;
    *fieldId = field->id;
    return true;
  }

  // The longest run of words that names a Let variable or a field; else True,
  // False or a registered function without arguments.
  tNode ParseNameRun() {
    // m_pos is left alone until a candidate matches, so the failure paths report the run's first
    // word.
    size_t first = m_pos;
    std::vector<size_t> ends{first};
    size_t last = first;
    // Candidate ends grow over words, numbers, and a "::" followed by a word or number. A "::"
    // with nothing nameable after it ends the run before the "::".
    while (ends.size() < kMaxRunTokens) {
      size_t next = last + 1;
      if (next >= m_tokens.size()) break;
      const stcToken& t = m_tokens[next];
      if (IsOp(t, "::") && next + 1 < m_tokens.size() &&
          (m_tokens[next + 1].kind == kTokWord || m_tokens[next + 1].kind == kTokNumber)) {
        last = next + 1;
      } else if (t.kind == kTokWord || t.kind == kTokNumber) {
        last = next;
      } else {
        break;
      }
      ends.push_back(last);
    }
    const stcToken& word = m_tokens[first];
    // Candidates are tried longest first, so a field named with spaces beats a shorter match. In
    // "a and b", the texts "a and b", "a and" and "a" are tried as fields, in that order.
    for (size_t k = ends.size(); k-- > 0;) {
      size_t end = ends[k];
      // Let variables are single words, so they are checked only for the one-word candidate, and
      // before a field of the same name, so a variable shadows such a field.
      if (k == 0) {
        std::string upper = HostAsciiUpper(word.text);
        // The scope is searched from the end, so the innermost Let's variable wins.
        for (size_t i = m_scope.size(); i-- > 0;) {
          if (m_scope[i].first == upper) {
            m_pos = first + 1;
            tNode node(new stcCalcNode);
            node->kind = kNodeVariable;
            node->slot = m_scope[i].second;
            return node;
          }
        }
      }
      long occurrenceId = 0, fieldId = 0;
      // The candidate text is the source from the start of the first token to the end of the end
      // token, inner white space included.
      if (FindField(m_src.substr(word.start, m_tokens[end].end - word.start), &occurrenceId, &fieldId)) {
        m_pos = end + 1;
        tNode node(new stcCalcNode);
        node->kind = kNodeField;
        node->occurrenceId = occurrenceId;
        node->fieldId = fieldId;
        return node;
      }
    }
    // True and False count only when nothing else matched, so a field or variable of that name
    // takes precedence.
    if (HostNamesEqual(word.text, "TRUE") || HostNamesEqual(word.text, "FALSE")) {
      Next();
      return Literal(clsHostValue::Number(HostNamesEqual(word.text, "TRUE") ? 1 : 0));
    }
    stcCalcFunction function;
    if (m_services->FindFunction(word.text, &function)) {
      // A registered function that may take no arguments can be called without parentheses, while
      // one that needs arguments is reported as too few.
      if (function.minArgs == 0) {
        Next();
        tNode node(new stcCalcNode);
        node->kind = kNodeExternal;
        node->name = function.name;
        return node;
      }
      return Fail(kCalcErrTooFewArguments, word);
    }
    // Operator keywords in operand position, as in "1 + AND", are reported as a missing operand
    // rather than a missing field.
    if (IsKeyword(word, "AND") || IsKeyword(word, "OR") || IsKeyword(word, "XOR") || IsKeyword(word, "NOT"))
      return Fail(kCalcErrOperandExpected, word);
    return Fail(kCalcErrFieldMissing, word);
  }

  // This is a reference, so the source text must outlive the parser, as it does within Parse.
  const std::string& m_src;
  std::vector<stcToken> m_tokens;
  size_t m_pos = 0;
  const stcCalcContext& m_context;
  clsCalcServices* m_services;
  const clsCatalogue* m_catalogue = nullptr;
  long m_baseTable = 0;
  std::vector<std::pair<std::string, size_t>> m_scope;  // upper-case name, slot
  size_t m_slots = 0;
  int m_error = 0;
  // The byte offset of the token where the first error was found.
  size_t m_errorOffset = 0;
};

clsCalcServices* DefaultServices() {
  // One shared services object, used whenever a context brings none.
  static clsCalcServices defaults;
  return &defaults;
}

}  // namespace

clsCalculation::~clsCalculation() = default;

int clsCalculation::Parse(const std::string& text, const stcCalcContext& context,
                          std::unique_ptr<clsCalculation>* out, size_t* errorOffset) {
  // Memory that runs out is an answer, not the end of the host (the plug-in's
  // calls and the console go on).
  try {
    // A context without services falls back to the shared defaults, here and in Evaluate.
    clsCalcParser parser(text, context, context.services ? context.services : DefaultServices());
    tNode root = parser.ParseAll();
    if (!root) {
      if (errorOffset) *errorOffset = parser.ErrorOffset();
      // A failure with no recorded code becomes a generic error, and out is set only on success.
      return parser.Error() ? parser.Error() : kCalcErrGeneric;
    }
    std::unique_ptr<clsCalculation> calc(new clsCalculation());
    calc->m_root = std::move(root);
    calc->m_slots = parser.Slots();
    *out = std::move(calc);
    return kCalcOk;
  } catch (const std::bad_alloc&) {
    // No position is known for a memory failure.
    if (errorOffset) *errorOffset = 0;
    return kCalcErrMemory;
  }
}

int clsCalculation::Evaluate(const stcCalcContext& context, clsHostValue* result) const {
  try {
    stcCalcState state;
    state.context = &context;
    state.services = context.services ? context.services : DefaultServices();
    // The frame has one slot per Let variable of the whole calculation, as the parser counted
    // them.
    state.frame.resize(m_slots);
    stcCalcValue value;
    int error = CalcEvalNode(*m_root, state, &value);
    // On an error, result is left as it was.
    if (error) return error;
    *result = std::move(value.value);
    return kCalcOk;
  } catch (const std::bad_alloc&) {
    return kCalcErrMemory;
  }
}

// Parses and then evaluates with the same context; a parse error is returned without any
// evaluation.
int CalcEvaluate(const std::string& text, const stcCalcContext& context, clsHostValue* result) {
  std::shared_ptr<const clsCalculation> calc;
  int error = clsCalculation::ParseShared(text, context, &calc);
  if (error) return error;
  return calc->Evaluate(context, result);
}

}  // namespace zqvhost
