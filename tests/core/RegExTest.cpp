/*
 * Tests clsRegEx. SetExpression compiles a pattern with a chosen syntax and case option, Match
 * succeeds only when the pattern covers the whole text, and MatchParts then holds the full match
 * followed by each group. Every failure leaves a fixed message in ErrorString, and a successful
 * match clears it. A failed compile keeps the earlier expression in use, and runaway backtracking
 * ends with an error instead of running on.
 */
#include "core/RegEx.h"

#include <gtest/gtest.h>

#include <string>

#include "TextTestUtil.h"

namespace {

UniString T(const char* text) { return UniString(text); }

}  // namespace

TEST(RegEx, TheWholeTextMustMatch) {
  struct {
    const char* expression;
    bool ignoreCase;
    const char* text;
    bool matches;
  } const cases[] = {
      {"audit", true, "Audit", true},
      {"audit", true, "Audit Date", false},
      {"audit.*", true, "Audit", true},
      {"audit.*", true, "Audit Date", true},
      {"audit", false, "Audit", false},
      {"[a-z]+_id", true, "Customer_ID", true},
      {"caf\xC3\xA9", false, "caf\xC3\xA9", true},
  };
  for (const auto& c : cases) {
    clsRegEx regex;
    ASSERT_TRUE(regex.SetExpression(T(c.expression), rxPerl, c.ignoreCase)) << c.expression;
    EXPECT_EQ(regex.Match(T(c.text)), c.matches) << c.expression << " ~ " << c.text;
    // A failed match sets the fixed message, and a successful one leaves ErrorString empty.
    EXPECT_EQ(regex.ErrorString(),
              c.matches ? UniString() : T("Could not Match string to Regular Expression."));
  }
}

TEST(RegEx, MatchPartsHoldTheWholeMatchAndEachGroup) {
  clsRegEx regex;
  ASSERT_TRUE(regex.SetExpression(T("(\\w+) (\\d+)(x)?"), rxPerl, false));
  // No match has run yet, so there are no parts.
  EXPECT_EQ(regex.MatchParts(), nullptr);
  ASSERT_TRUE(regex.Match(T("Field 42")));
  const UniStringList* parts = regex.MatchParts();
  ASSERT_NE(parts, nullptr);
  // Four parts: the whole match plus three groups, one of which did not take part.
  ASSERT_EQ(parts->Count(), 4u);
  EXPECT_EQ(parts->At(0), T("Field 42"));
  EXPECT_EQ(parts->At(1), T("Field"));
  EXPECT_EQ(parts->At(2), T("42"));
  EXPECT_EQ(parts->At(3), UniString());  // the group that took no part
}

TEST(RegEx, Failures) {
  clsRegEx regex;
  // Matching before any expression is set fails with its own message.
  EXPECT_FALSE(regex.Match(T("Audit")));
  EXPECT_EQ(regex.ErrorString(), T("You must specify a Regular Expression first."));

  EXPECT_FALSE(regex.SetExpression(UniString(), rxPerl, true));
  EXPECT_EQ(regex.ErrorString(), T("The Regular Expression cannot be empty."));

  // A compile failure gives a fixed prefix followed by the engine's message.
  EXPECT_FALSE(regex.SetExpression(T("(audit"), rxPerl, true));
  const UniString prefix = T("Could not compile regular expression: ");
  EXPECT_EQ(regex.ErrorString().Left(prefix.Length()), prefix);
  EXPECT_GT(regex.ErrorString().Length(), prefix.Length());  // the engine's own message follows

  ASSERT_TRUE(regex.SetExpression(T("a.*"), rxPerl, false));
  // An empty subject is refused before matching.
  EXPECT_FALSE(regex.Match(UniString()));
  EXPECT_EQ(regex.ErrorString(), T("The Match string is empty."));
}

TEST(RegEx, AFailedCompileKeepsTheExpressionBefore) {
  clsRegEx regex;
  ASSERT_TRUE(regex.SetExpression(T("audit.*"), rxPerl, true));
  // After this failed compile, "audit.*" with ignore case remains, so "Audit Date" still matches
  // and "Date" does not.
  EXPECT_FALSE(regex.SetExpression(T("[unclosed"), rxPerl, true));
  EXPECT_TRUE(regex.Match(T("Audit Date")));
  EXPECT_EQ(regex.ErrorString(), UniString());
  EXPECT_FALSE(regex.Match(T("Date")));
}

TEST(RegEx, SyntaxOptions) {
  struct {
    enumRegExSyntax syntax;
    const char* expression;
    const char* text;
    bool matches;
  } const cases[] = {
      {rxPerl, "\\d+", "123", true},
      {rxExtended, "(ab)+", "abab", true},
      {rxBasic, "\\(ab\\)*", "abab", true},
      {rxBasic, "(ab)", "(ab)", true},  // groups need backslashes in POSIX basic
      {rxGrep, "a*", "aaa", true},
      {rxEgrep, "a|b", "b", true},
      {rxAwk, "a+", "aa", true},
      {rxEmacs, "\\(a\\)+", "aa", true},
      {static_cast<enumRegExSyntax>(99), "\\d", "5", true},  // unknown values are Perl
  };
  for (const auto& c : cases) {
    clsRegEx regex;
    // A fresh object for each case; on a compile failure the error text is printed.
    ASSERT_TRUE(regex.SetExpression(T(c.expression), c.syntax, false))
        << c.syntax << " " << c.expression << ": " << regex.ErrorString().GetAnsiString(1).c_str();
    EXPECT_EQ(regex.Match(T(c.text)), c.matches) << c.syntax << " " << c.expression;
  }
}

// An expression that backtracks without end gives up after a bounded number
// of states with the engine's complexity error, and the expression stays in use.
TEST(RegEx, AHostileExpressionGivesUpWithAnError) {
  clsRegEx regex;
  ASSERT_TRUE(regex.SetExpression(T("(a+)+$"), rxPerl, false));
  // The trailing b makes the anchor fail, so the engine tries every way to split the run of a's
  // among the groups. Three tries show that the error repeats on each call.
  const UniString hostile = T((std::string(20000, 'a') + "b").c_str());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(regex.Match(hostile));
    const UniString prefix = T("Could not Match Regular Expression: ");
    EXPECT_EQ(regex.ErrorString().Left(prefix.Length()), prefix);
  }
  EXPECT_TRUE(regex.Match(T("aaaa")));
}
