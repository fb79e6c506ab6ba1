/*
 * Checks AnsiString, a byte string whose index 0 reads a length byte and whose characters count
 * from 1. It also covers its 1-based SubString and Pos, ToInt parsing, and number, case and
 * joining operations. Most tests run a table of cases through one call and compare the result or
 * c_str().
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/AnsiString.h"
#include "tests/core/TextTestUtil.h"

TEST(AnsiString, EmptyStringsHaveAnEmptyCTextAndNoIndex) {
  AnsiString none;
  ASSERT_NE(none.c_str(), nullptr);
  EXPECT_STREQ(none.c_str(), "");
  EXPECT_EQ(none.Length(), 0);
  // Index 0 throws here even though it is the length byte in a non-empty string: an empty string
  // has no valid index at all.
  EXPECT_THROW(none[0], int);
  EXPECT_EQ(AnsiString(static_cast<char const*>(nullptr)).Length(), 0);
  EXPECT_EQ(AnsiString(""), none);
}

TEST(AnsiString, IndexCoversLengthByteAndCharactersOnly) {
  AnsiString text("abc");
  EXPECT_EQ(text[0], 3);
  EXPECT_EQ(text[3], 'c');
  EXPECT_THROW(text[4], int);  // Length() + 1 is out of range here
  EXPECT_THROW(text[-1], int);
  text[1] = 'X';
  EXPECT_STREQ(text.c_str(), "Xbc");

  AnsiString longText(std::string(300, 'x').c_str());
  EXPECT_EQ(static_cast<unsigned char>(longText[0]), 255);  // the length byte is capped
  EXPECT_EQ(longText.Length(), 300);
}

TEST(AnsiString, SubStringAndTrim) {
  struct Case {
    const char* text;
    int start, count;
    const char* expected;
  } cases[] = {
      {"abcdefgh", 5, 2, "ef"}, {"abcdefgh", 7, 4, "gh"}, {"abcdefgh", 1, -1, ""},
      {"abcdefgh", 0, 3, "abc"}, {"abcdefgh", 9, 1, ""},   {"abcdefgh", 1, INT_MAX, "abcdefgh"},
      {"", 1, 5, ""},
  };
  // Positions count from 1: start 5, count 2 takes "ef"; start 0 acts as 1 and gives "abc"; a
  // count past the end stops at the end; a negative count or a start past the end gives an empty
  // string.
  for (auto const& c : cases)
    EXPECT_STREQ(AnsiString(c.text).SubString(c.start, c.count).c_str(), c.expected)
        << c.text << " " << c.start << " " << c.count;
  EXPECT_STREQ(AnsiString(" 7 ").Trim().c_str(), "7");
  EXPECT_STREQ(AnsiString("\t\r\n ").Trim().c_str(), "");
}

TEST(AnsiString, ToIntReadsHexDecimalAndWrapsAt32Bits) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {" 12:", 12},          {"0x0A", 10},        {"0xff", 255},   {"-12abc", -12}, {"+5", 0},
      {"0X1F", 0},           {"", 0},             {"-", 0},        {"abc", 0},      {"2147483647", INT_MAX},
      {"2147483648", INT_MIN}, {"4294967297", 1}, {"0xFFFFFFFF", -1}, {"-2147483648", INT_MIN},
  };
  // Leading blanks are skipped and reading stops at the first other character. Only a lowercase 0x
  // opens hex, so "0X1F" reads just the 0, and a plus sign is not a sign. Values wrap modulo 2^32:
  // 4294967297 gives 1 and 2147483648 gives INT_MIN.
  for (auto const& c : cases) EXPECT_EQ(AnsiString(c.text).ToInt(), c.expected) << c.text;
}

TEST(AnsiString, NumbersBytesAndCase) {
  EXPECT_STREQ(AnsiString(-5).c_str(), "-5");
  EXPECT_STREQ(AnsiString(0).c_str(), "0");
  EXPECT_STREQ(AnsiString(INT_MIN).c_str(), "-2147483648");
  AnsiString e9(static_cast<char>(0xE9));
  EXPECT_EQ(e9.Length(), 1);
  EXPECT_EQ(e9.UpperCase(), e9);  // bytes from 0x80 up are never letters
  EXPECT_STREQ(AnsiString("aZ9é").UpperCase().c_str(), "AZ9é");
}

TEST(AnsiString, JoiningAndComparing) {
  AnsiString a("ab");
  EXPECT_STREQ((a + AnsiString("cd")).c_str(), "abcd");
  a += AnsiString();
  EXPECT_STREQ(a.c_str(), "ab");
  a += "c";
  EXPECT_STREQ(a.c_str(), "abc");
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE(a != "ABC");
  EXPECT_TRUE(AnsiString() == "");
  AnsiString copy;
  copy = a;
  a = AnsiString();
  EXPECT_STREQ(copy.c_str(), "abc");
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(StringLength("hello"), 5);
  EXPECT_EQ(StringLength(nullptr), 0);
}

TEST(AnsiString, PosFollowsTheSearchRules) {
  struct Case {
    const char* text;
    const char* find;
    bool ignoreCase;
    int start, occurrence, expected;
  } cases[] = {
      {"banana", "a", false, 1, 1, 2},   {"banana", "a", false, 1, -1, 0}, {"banana", "a", false, 6, -1, 6},
      {"banana", "a", false, 6, -2, 4},  {"banana", "A", true, 1, 2, 4},   {"banana", "a", false, 1, 0, 0},
      {"aaaa", "aa", false, 1, 2, 2},    {"aaaa", "aa", false, 10, 1, 3},  {"aaaa", "aa", false, 10, -3, 1},
      {"aaaa", "aaaaa", false, 1, 1, 0}, {"banana", "", false, 3, 1, 3},   {"", "a", false, 1, 1, 0},
  };
  // Pos answers a 1-based position or 0. A negative occurrence searches back from start, and a
  // match at start counts ("banana", 6, -2 gives 4). Matches may overlap, so "aa" sits in "aaaa"
  // at 1, 2 and 3. A start past the end acts as the last place a match fits (10 becomes 3).
  // Occurrence 0 gives 0, and an empty pattern gives start.
  for (auto const& c : cases) {
    EXPECT_EQ(AnsiString(c.text).Pos(AnsiString(c.find), c.ignoreCase, c.start, c.occurrence), c.expected)
        << c.text << " " << c.find << " " << c.start << " " << c.occurrence;
    // The char overload must agree with the string overload for every one-character pattern.
    if (std::string(c.find).size() == 1) {
      EXPECT_EQ(AnsiString(c.text).Pos(c.find[0], c.ignoreCase, c.start, c.occurrence), c.expected);
    }
  }
  EXPECT_EQ(AnsiString("a:b").Pos(':'), 2);
}
