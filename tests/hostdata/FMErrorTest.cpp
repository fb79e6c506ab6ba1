// Texts of the host's error codes.
#include "hostdata/FMError.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/hostdata/HostDataHarness.h"

namespace {

TEST(FMError, EveryCodeGetsItsMessageAndTheCode) {
  struct {
    long code;
    const char* text;
  } const cases[] = {
      {0, "No error (0)"},
      {-1, "Unknown Error (-1)"},
      {19, "String contains characters other than A-Z, a-z, 0-9 (ASCII) (19)"},
      {20, "Unknown Error (20)"},  // the gap between the general and the missing-object codes
      {102, "Field is missing (102)"},
      {305, "Unknown Error (305)"},
      {730, "Unsupported Excel version. (730)"},
      {1204, "Number, text constant, field name or \"(\" expected (1204)"},
      {1223, "The function is not implemented (1223)"},
      {1507, "Unable to log in to the SMTP server (1507)"},
      {1508, "Unknown Error (1508)"},
  };
  for (const auto& c : cases) EXPECT_EQ(hostdatatest::U8(FMError(c.code)), c.text);
  EXPECT_EQ(hostdatatest::U8(FMError(LONG_MIN)), "Unknown Error (" + std::to_string(LONG_MIN) + ")");
}

// An answer's words and code, as the host's texts end: the words' own
// parentheses and full stop are not the code; a text that ends in no code
// is words alone. Only the codes of a name refused count as a refusal.
TEST(FMError, AnAnswerSplitsIntoItsWordsAndCode) {
  struct {
    const char* answer;
    bool split;
    const char* words;
    long code;
  } const cases[] = {
      {"The field name \"S::R\" must not hold \"::\". (11)", true, "The field name \"S::R\" must not hold \"::\"", 11},
      {"Email(s) could not be sent successfully (1506)", true, "Email(s) could not be sent successfully", 1506},
      {"Unknown Error (-1)", true, "Unknown Error", -1},
      {"  Unsupported Excel version. (730) ", true, "Unsupported Excel version", 730},
      {"Error (ODBC)", false, "Error (ODBC)", 0},
      {"Unknown Error", false, "Unknown Error", 0},
      {"(11)", false, "(11)", 0},
      {"Out of range ()", false, "Out of range ()", 0},
  };
  for (const auto& c : cases) {
    UniString words;
    long code = -99;
    EXPECT_EQ(SplitHostAnswer(UniString(c.answer), &words, &code), c.split) << c.answer;
    EXPECT_EQ(hostdatatest::U8(words), c.words) << c.answer;
    EXPECT_EQ(code, c.code) << c.answer;
  }
  for (long code : {11L, 1300L}) EXPECT_TRUE(RefusesName(code)) << code;
  for (long code : {0L, 5L, 12L, 207L, 303L, 809L}) EXPECT_FALSE(RefusesName(code)) << code;
}

}  // namespace
