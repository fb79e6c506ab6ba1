// Tokenizer of the host's SQL dialect.
//
// The dialect knows bare words (names and keywords, keywords in any case),
// double-quoted names in which two double quotes stand for one,
// single-quoted texts in which two single quotes stand for one, numbers and
// a few operators, and "?" standing for a value handed with the statement
// (see SqlParser.h). Hosts before version 11 also read a backslash inside a
// text as taking the next character as it is (so \\ is one backslash and \'
// one single quote). Positions are byte offsets into the statement (UTF-8).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zqvhost {

enum class enumSqlToken {
  End,
  Word,        // bare name or keyword
  QuotedName,  // "..." (text without the quotes, "" made one quote)
  String,      // '...' (text with '' made one quote)
  Number,      // 17, 2.5, .5, 1e3
  LParen,
  RParen,
  Comma,
  Dot,
  Star,
  Plus,
  Minus,
  Slash,
  Equal,
  NotEqual,  // <> or !=
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Semicolon,
  Parameter,  // ? (a placeholder for a value handed with the statement)
};

struct stcSqlToken {
  enumSqlToken kind = enumSqlToken::End;
  std::string text;     // the name, text or number as written (quotes removed)
  size_t pos = 0;       // byte offset of the token's first character
  size_t end = 0;       // byte offset just after the token
};

class XSqlLexer {
 public:
  // Cuts `sql` into tokens, the last one of kind End. Answers an empty text,
  // or the description of the first fault (an unterminated text or name, a
  // character that starts no token) with `errorPos` set to its offset.
  // `backslashEscapes` reads texts as hosts before version 11 do.
  static std::string Tokenize(const std::string& sql, std::vector<stcSqlToken>& tokens,
                              size_t& errorPos, bool backslashEscapes = false);

  // A token as it would be shown in an error message.
  static std::string Describe(const stcSqlToken& token);
};

// ASCII-only case folding, as the dialect compares names and keywords.
bool SqlEqualsNoCase(const std::string& a, const std::string& b);
std::string SqlUpperAscii(std::string text);

}  // namespace zqvhost
