/*
 * Cuts a statement into tokens in one left-to-right pass over its bytes and stops at the first
 * fault, answering its description and byte offset. On success the token list always ends with an
 * End token placed at the statement's length. Describe turns a token back into the form it was
 * written in, for error messages. The two case helpers fold only ASCII letters, so bytes from 0x80
 * up, which the lexer takes into words, compare exactly as they are.
 */
#include "host/SqlLexer.h"

namespace zqvhost {

namespace {

// Every byte from 0x80 up starts a word, so each byte of a non-ASCII UTF-8 character goes into a
// bare name unchanged.
bool IsWordStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsWordChar(unsigned char c) {
  // Digits and '$' may continue a word but never start one, so "1abc" is read as a number and
  // refused below.
  return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

bool SqlEqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Subtracting 32 maps 'a'..'z' onto 'A'..'Z'; every other byte is left as it is.
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string SqlUpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

std::string XSqlLexer::Tokenize(const std::string& sql, std::vector<stcSqlToken>& tokens,
                                size_t& errorPos, bool backslashEscapes) {
  tokens.clear();
  const size_t n = sql.size();
  size_t i = 0;
  // Each token keeps its byte span [start, end) next to its text; for texts and quoted names the
  // text is unescaped, so the span is the only route back to what was written.
  auto add = [&](enumSqlToken kind, size_t start, size_t end, std::string text) {
    stcSqlToken t;
    t.kind = kind;
    t.text = std::move(text);
    t.pos = start;
    t.end = end;
    tokens.push_back(std::move(t));
  };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    const size_t start = i;
    if (IsWordStart(c)) {
      while (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) ++i;
      add(enumSqlToken::Word, start, i, sql.substr(start, i - start));
      continue;
    }
    // A number may start with a dot only when a digit follows, as in ".5"; a lone "." becomes a
    // Dot token further down.
    if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(sql[i + 1])))) {
      while (i < n && IsDigit(static_cast<unsigned char>(sql[i]))) ++i;
      if (i < n && sql[i] == '.') {
        ++i;
        while (i < n && IsDigit(static_cast<unsigned char>(sql[i]))) ++i;
      }
      // The exponent is taken only when digits follow the optional sign; with "1e" or "1e+" i
      // stays on the 'e', and the next check refuses the number because 'e' is a word character.
      if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (sql[j] == '+' || sql[j] == '-')) ++j;
        if (j < n && IsDigit(static_cast<unsigned char>(sql[j]))) {
          while (j < n && IsDigit(static_cast<unsigned char>(sql[j]))) ++j;
          i = j;
        }
      }
      // A number that runs straight into a word character, such as "12abc" or "3e", is one fault,
      // not a number followed by a word.
      if (i < n && IsWordChar(static_cast<unsigned char>(sql[i]))) {
        errorPos = start;
        return "Malformed number";
      }
      add(enumSqlToken::Number, start, i, sql.substr(start, i - start));
      continue;
    }
    if (c == '\'') {
      std::string text;
      ++i;
      for (;;) {
        if (i >= n) {
          errorPos = start;
          return "Text constant must end with a single quote";
        }
        // In this mode "\'" keeps the quote inside the text. A backslash as the statement's last
        // byte fails this test, is kept as an ordinary character, and the text is then reported
        // unterminated.
        if (backslashEscapes && sql[i] == '\\' && i + 1 < n) {
          text += sql[i + 1];
          i += 2;
          continue;
        }
        if (sql[i] == '\'') {
          // Two single quotes stand for one and a single quote ends the text: 'it''s' gives it's.
          if (i + 1 < n && sql[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += sql[i++];
      }
      add(enumSqlToken::String, start, i, std::move(text));
      continue;
    }
    if (c == '"') {
      std::string name;
      ++i;
      for (;;) {
        // Inside a quoted name only the double quote is special, so the name is appended in whole
        // spans up to each quote.
        const size_t close = sql.find('"', i);
        if (close == std::string::npos) {
          errorPos = start;
          return "Name must end with a double quote";
        }
        name.append(sql, i, close - i);
        i = close + 1;
        if (i < n && sql[i] == '"') {  // "" inside a name is one double quote
          name += '"';
          ++i;
          continue;
        }
        break;
      }
      add(enumSqlToken::QuotedName, start, i, std::move(name));
      continue;
    }
    // End serves as "nothing matched" here; a '!' not followed by '=' leaves it so and is refused
    // as an unexpected character.
    enumSqlToken kind = enumSqlToken::End;
    size_t len = 1;
    switch (c) {
      case '(': kind = enumSqlToken::LParen; break;
      case ')': kind = enumSqlToken::RParen; break;
      case ',': kind = enumSqlToken::Comma; break;
      case '.': kind = enumSqlToken::Dot; break;
      case '*': kind = enumSqlToken::Star; break;
      case '+': kind = enumSqlToken::Plus; break;
      case '-': kind = enumSqlToken::Minus; break;
      case '/': kind = enumSqlToken::Slash; break;
      case '=': kind = enumSqlToken::Equal; break;
      case ';': kind = enumSqlToken::Semicolon; break;
      case '?': kind = enumSqlToken::Parameter; break;
      case '<':
        if (i + 1 < n && sql[i + 1] == '=') {
          kind = enumSqlToken::LessEqual;
          len = 2;
        } else if (i + 1 < n && sql[i + 1] == '>') {
          kind = enumSqlToken::NotEqual;
          len = 2;
        } else {
          kind = enumSqlToken::Less;
        }
        break;
      case '>':
        if (i + 1 < n && sql[i + 1] == '=') {
          kind = enumSqlToken::GreaterEqual;
          len = 2;
        } else {
          kind = enumSqlToken::Greater;
        }
        break;
      case '!':
        if (i + 1 < n && sql[i + 1] == '=') {
          kind = enumSqlToken::NotEqual;
          len = 2;
        }
        break;
      default:
        break;
    }
    if (kind == enumSqlToken::End) {
      errorPos = start;
      return "Unexpected character";
    }
    i += len;
    add(kind, start, i, sql.substr(start, len));
  }
  // The End token sits at offset n so that a fault at the end of the statement is reported just
  // past its last byte.
  add(enumSqlToken::End, n, n, std::string());
  errorPos = 0;
  return std::string();
}

std::string XSqlLexer::Describe(const stcSqlToken& token) {
  switch (token.kind) {
    case enumSqlToken::End: return "the end of the statement";
    case enumSqlToken::QuotedName: {
      std::string shown = "\"";
      // Double quotes inside the name are doubled again, so the message shows the name the way it
      // must be typed.
      for (char c : token.text) shown += c == '"' ? std::string("\"\"") : std::string(1, c);
      return shown + "\"";
    }
    case enumSqlToken::String: return "'" + token.text + "'";
    default: return token.text;
  }
}

}  // namespace zqvhost
