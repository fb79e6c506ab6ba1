// clsRegEx: one compiled regular expression on wide characters, tested
// against whole texts. The audit functions use it for the "MATCH REGEX" field
// pattern of a table's preferences.
//
// Texts go to the engine as wide characters. Where a wide character has 32
// bits (POSIX) they are Unicode code points (a surrogate pair of a UniString is
// one character), so "." and character classes see characters, not UTF-16
// halves; where it has 16 (Windows) they are the UTF-16 units, and a pair is
// two of them, kept whole in every match. Every failure answers false with the
// error text set; nothing throws to the caller. A match that would take too
// long (a hostile expression) fails with the engine's complexity error
// (core/BoostRegex.h).
#pragma once

#include <memory>

#include "core/UniString.h"
#include "core/UniStringList.h"

enum enumRegExSyntax : int {
  rxPerl = 0,  // also any value not listed
  rxExtended = 1,
  rxEgrep = 2,
  rxAwk = 3,
  rxBasic = 4,
  rxGrep = 5,
  rxEmacs = 6
};

class clsRegEx {
 public:
  clsRegEx();
  ~clsRegEx();
  clsRegEx(const clsRegEx&) = delete;
  clsRegEx& operator=(const clsRegEx&) = delete;

  // Compiles the expression; true on success. A failure keeps the expression
  // compiled before, which Match goes on using.
  bool SetExpression(const UniString& expression, enumRegExSyntax syntax, bool ignoreCase);
  // Whether the whole text matches the expression.
  bool Match(const UniString& text);
  // The error text of the last call (empty after success).
  UniString ErrorString() const { return m_ustrError; }
  // The whole match and then each group of the last successful match; null
  // before the first one.
  const UniStringList* MatchParts() const { return m_ulstParts.get(); }

 private:
  struct stcEngine;  // the compiled expression and the last match (RegEx.cpp)
  std::unique_ptr<stcEngine> m_udtEngine;
  std::unique_ptr<UniStringList> m_ulstParts;
  UniString m_ustrError;
  enumRegExSyntax m_intSyntax = rxPerl;
};
