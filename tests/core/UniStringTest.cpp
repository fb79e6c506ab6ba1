/*
 * Tests UniString. The cases cover building from units, UTF-8 literals and numbers, and short
 * strings kept inside the object versus long strings on the heap. Indexed access keeps a length
 * unit at index 0. Pos searches forward and backward by occurrence. Further cases cover
 * substrings, replacement, trimming and case changes, conversion to and from numbers, digit tests
 * and ordering. Tables print their inputs on failure, and a scoped decimal-comma locale checks
 * that number texts keep a point.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/UniString.h"
#include "tests/core/TextTestUtil.h"
#include "tests/support/TestEnv.h"

using testing::PrintToString;

TEST(UniString, ConstructionFromUnitsAndLiterals) {
  const unsigned short units[] = {'a', 'b', 0, 'c'};
  // A count of -1 reads up to the first 0 unit, while an explicit count keeps the 0 unit and what
  // follows it.
  EXPECT_EQ(Units(UniString(units, -1)), u"ab");
  EXPECT_EQ(Units(UniString(units, 4)), std::u16string(u"ab\0c", 4));  // copying keeps a 0 unit
  // A zero count or a null source gives a string with no buffer at all, so GetBytes returns
  // nullptr.
  EXPECT_EQ(UniString(units, 0).GetBytes(), nullptr);
  EXPECT_EQ(UniString(static_cast<unsigned short const*>(nullptr), 3).GetBytes(), nullptr);
  EXPECT_EQ(Units(UniString("caf\xC3\xA9")), u"café");
  EXPECT_EQ(Units(UniString(static_cast<unsigned short>(182))), u"\u00B6");

  UniString text("x");
  // Assigning from a null source with a nonzero count empties the string.
  text.Assign(static_cast<unsigned short const*>(nullptr), 5);
  EXPECT_TRUE(text.IsEmpty());
  UniString self("abcdef");
  // The source lies inside the string's own buffer. From "abcdef", offset 2 and count 3 still give
  // "cde".
  self.Assign(self.GetBytes() + 2, 3);
  EXPECT_EQ(Units(self), u"cde");
}

// Short strings keep their units inside the object, longer ones on the heap:
// copies, moves, growing vectors and assignments from a string's own units
// keep every unit and the closing 0 on both sides of the boundary.
TEST(UniString, ShortAndLongStringsCopyMoveAndAssignAlike) {
  // The lengths around 22 sit on both sides of the change from inline to heap storage, while 1 and
  // 600 are plainly on each side.
  for (int length : {1, 21, 22, 23, 24, 600}) {
    SCOPED_TRACE(length);
    std::u16string expected;
    for (int i = 0; i < length; ++i) expected.push_back(static_cast<char16_t>('a' + i % 26));
    const UniString original(reinterpret_cast<const unsigned short*>(expected.data()), length);
    UniString copy(original);
    EXPECT_EQ(Units(copy), expected);
    UniString moved(std::move(copy));
    EXPECT_EQ(Units(moved), expected);
    EXPECT_TRUE(copy.IsEmpty());  // NOLINT: the moved-from string is empty
    UniString assigned("x");
    assigned = std::move(moved);
    EXPECT_EQ(Units(assigned), expected);
    // A closing 0 follows the last unit after a move assignment as well.
    EXPECT_EQ(assigned.GetBytes()[length], 0);
    assigned = original;
    EXPECT_EQ(Units(assigned), expected);

    std::vector<UniString> grown;
    // Forty push_backs make the vector reallocate several times, copying or moving every element
    // into new storage.
    for (int i = 0; i < 40; ++i) grown.push_back(original);
    for (const UniString& item : grown) EXPECT_EQ(item, original);

    // The string's own tail, and its whole self.
    UniString tail(original);
    tail.Assign(tail.GetBytes() + length / 2, length - length / 2);
    EXPECT_EQ(Units(tail), expected.substr(static_cast<size_t>(length / 2)));
    UniString whole(original);
    whole.Assign(whole.GetBytes(), whole.Length());
    EXPECT_EQ(Units(whole), expected);
    // Joining a string with itself must read the right operand before the result overwrites
    // anything.
    EXPECT_EQ(Units(original + original), expected + expected);
  }
}

TEST(UniString, BufferAccess) {
  UniString none;
  EXPECT_EQ(none.GetBytes(), nullptr);
  EXPECT_EQ(none.GetWCStr(), nullptr);
  // Indexing a string with no buffer throws an int.
  EXPECT_THROW(none[0], int);

  UniString text("abc");
  // Index 0 holds the length and characters start at 1. For "abc", index 1 is 'a' and index 4 is
  // the closing 0, while 5 and -1 throw.
  EXPECT_EQ(text[0], 3);
  EXPECT_EQ(text[1], 'a');
  EXPECT_EQ(text[4], 0);  // Length() + 1 is the closing 0
  EXPECT_THROW(text[5], int);
  EXPECT_THROW(text[-1], int);
  text[2] = 'X';
  EXPECT_EQ(Units(text), u"aXc");

  UniString longText = UniString::StringOfChar('x', 600);
  // 600 is above 511, so the length unit holds 511, while Length() still reports the real 600.
  EXPECT_EQ(longText[0], 511);  // the length unit is capped
  EXPECT_EQ(longText.Length(), 600);
  EXPECT_EQ(longText.GetBytes()[600], 0);

  unsigned short copy[4] = {9, 9, 9, 9};
  // The copy takes Length() units and returns the count without writing a terminator. A null
  // buffer copies nothing and returns 0.
  EXPECT_EQ(text.GetBytes(copy), 3);
  EXPECT_EQ(copy[3], 9);  // no terminator
  EXPECT_EQ(text.GetBytes(nullptr), 0);
  // GetWCStr returns a new[] buffer with a closing 0, and the caller frees it with delete[].
  wchar_t* wide = UniString("\xC3\xA9").GetWCStr();
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide[0], L'\u00e9');
  EXPECT_EQ(wide[1], 0);
  delete[] wide;
  EXPECT_EQ(UniString(none), UniString());
}

TEST(UniString, PosForwardsAndBackwards) {
  struct Case {
    std::u16string text, find;
    bool ignoreCase;
    int start, occurrence, expected;
  } cases[] = {
      {u"banana", u"a", false, 1, -1, 0},  {u"banana", u"a", false, 6, -1, 6}, {u"banana", u"a", false, 6, -2, 4},
      {u"banana", u"A", true, 1, 2, 4},    {u"banana", u"A", false, 1, 1, 0},  {u"banana", u"a", false, 1, 3, 6},
      {u"banana", u"a", false, 1, 4, 0},   {u"banana", u"a", false, 0, 1, 2},  {u"banana", u"a", false, 99, -1, 6},
      {u"banana", u"a", false, 1, 0, 0},   {u"aaaa", u"aa", false, 1, 2, 2},   {u"aaaa", u"aa", false, 10, 1, 3},
      {u"aaaa", u"aa", false, 10, -3, 1},  {u"aaaa", u"aa", false, 1, 4, 0},   {u"banana", u"ana", false, 1, 2, 4},
      {u"banana", u"ANA", true, 1, 1, 2},  {u"banana", u"nan", false, 5, -1, 3}, {u"banana", u"", false, 3, 1, 3},
      {u"ab", u"abc", false, 1, 1, 0},     {u"\u00e9\u00c9", u"\u00c9", true, 1, 1, 2},
  };
  // Pos returns a 1-based position, or 0 when nothing is found. A positive occurrence searches
  // forward from start, and a negative one searches backward. For "banana", 'a' from 6 with -2
  // gives 6 and then 4. Matches may overlap ("aaaa" with "aa", second match at 2). An empty search
  // text returns the start, and occurrence 0 gives 0. A start past the end counts from the end
  // when searching backward. Only ASCII folds: "é" does not match "É" at 1.
  for (auto const& c : cases) {
    EXPECT_EQ(U(c.text).Pos(U(c.find), c.ignoreCase, c.start, c.occurrence), c.expected)
        << PrintToString(U(c.text)) << " " << PrintToString(U(c.find)) << " " << c.start << " " << c.occurrence;
    // Single-unit searches also go through the unit overload, which must agree with the text
    // overload.
    if (c.find.size() == 1) {
      EXPECT_EQ(U(c.text).Pos(static_cast<unsigned short>(c.find[0]), c.ignoreCase, c.start, c.occurrence),
                c.expected);
    }
  }
  // An empty string yields 0 for any search.
  EXPECT_EQ(UniString().Pos(UniString()), 0);
  EXPECT_EQ(UniString().Pos('a'), 0);

  // PosOfAnyChar finds any unit of the set. In "a;b,c", the ';' is at 2 and the ',' at 4, both
  // forward and backward from 5. An empty set gives 0.
  EXPECT_EQ(UniString("a;b,c").PosOfAnyChar(UniString(",;"), false, 1, 1), 2);
  EXPECT_EQ(UniString("a;b,c").PosOfAnyChar(UniString(",;"), false, 1, 2), 4);
  EXPECT_EQ(UniString("a;b,c").PosOfAnyChar(UniString(",;"), false, 5, -1), 4);
  EXPECT_EQ(UniString("xab").PosOfAnyChar(UniString("B"), true), 3);
  EXPECT_EQ(UniString("xab").PosOfAnyChar(UniString("B"), false), 0);
  EXPECT_EQ(UniString("xab").PosOfAnyChar(UniString()), 0);
}

TEST(UniString, SubStringLeftRight) {
  struct Case {
    int start, count;
    std::u16string expected;
  } cases[] = {{0, 3, u"abc"}, {5, 10, u"ef"}, {7, 1, u""}, {2, -1, u"bcdef"}, {1, INT_MAX, u"abcdef"}, {3, 0, u""}};
  const UniString text("abcdef");
  // Start is 1-based, and start 0 gives the same "abc" as start 1. The count is clipped at the
  // end, so a count of INT_MAX does not overflow and -1 means the rest. A start past the end gives
  // nothing.
  for (auto const& c : cases) EXPECT_EQ(Units(text.SubString(c.start, c.count)), c.expected) << c.start << " " << c.count;
  EXPECT_EQ(Units(text.Right(2)), u"ef");
  EXPECT_EQ(Units(text.Right(10)), u"abcdef");
  // A count of 0 or less starts past the end: nothing, however large the count.
  EXPECT_EQ(Units(text.Right(0)), u"");
  EXPECT_EQ(Units(text.Right(-1)), u"");
  EXPECT_EQ(Units(text.Right(INT_MIN)), u"");
  EXPECT_EQ(Units(text.Right(-INT_MAX)), u"");
  // A negative count for Left keeps the whole string.
  EXPECT_EQ(Units(text.Left(2)), u"ab");
  EXPECT_EQ(Units(text.Left(-1)), u"abcdef");
  // Pieces end at a 0 unit inside the characters.
  EXPECT_EQ(Units(U(std::u16string(u"ab\0cd", 5)).SubString(2, 4)), u"b");
}

// StrSub replaces every match while scanning left to right, without overlaps and without
// rescanning the inserted text. So "aaa" with "aa" to "b" gives "ba", and "banana" with "a" to
// "aa" does not loop. An empty search text changes nothing.
TEST(UniString, StrSub) {
  struct Case {
    std::u16string text, find, replacement;
    bool ignoreCase;
    std::u16string expected;
  } cases[] = {
      {u"banana", u"a", u"aa", false, u"baanaanaa"}, {u"aaa", u"aa", u"b", false, u"ba"},
      {u"xAxa", u"a", u"", true, u"xx"},            {u"banana", u"q", u"z", false, u"banana"},
      {u"banana", u"", u"z", false, u"banana"},      {u"abc", u"abc", u"", false, u""},
      {u"a.b.c", u".", u"::", false, u"a::b::c"},
  };
  for (auto const& c : cases)
    EXPECT_EQ(Units(U(c.text).StrSub(U(c.find), U(c.replacement), c.ignoreCase)), c.expected)
        << PrintToString(U(c.text));
  // With ignoreCase both 'a' and 'A' become 'o'. Without it only lowercase 'a' matches, so
  // "bAnAnA" stays as it is.
  EXPECT_EQ(Units(UniString("bAnana").StrSub('a', 'o', true)), u"bonono");
  EXPECT_EQ(Units(UniString("bAnana").StrSub('a', 'o', false)), u"bAnono");
  EXPECT_EQ(Units(UniString("bAnAnA").StrSub('a', 'o', false)), u"bAnAnA");
}

TEST(UniString, NameValueTrimAndCase) {
  const UniString item("  key = value ");
  // GetName trims the name and GetValue does not. Without the delimiter, both return empty.
  EXPECT_EQ(Units(item.GetName('=')), u"key");
  EXPECT_EQ(Units(item.GetValue('=')), u" value ");
  EXPECT_EQ(Units(item.GetName(':')), u"");
  EXPECT_EQ(Units(item.GetValue(':')), u"");
  // Trim removes blanks, tabs, CR and LF, and a string of nothing else trims to empty.
  EXPECT_EQ(Units(UniString(" \t a b \r\n").Trim()), u"a b");
  EXPECT_EQ(Units(UniString(" \t a b \r\n").TrimLeft()), u"a b \r\n");
  EXPECT_EQ(Units(UniString(" \t a b \r\n").TrimRight()), u" \t a b");
  EXPECT_EQ(Units(UniString(" \t ").Trim()), u"");

  struct Case {
    std::u16string text, title;
  } cases[] = {{u"hello   wORLD", u"Hello   World"}, {u"(abc", u"(abc"}, {u"\u00e9T\u00c9", u"\u00e9t\u00c9"},
               {u"a\tb\nc", u"A\tB\nC"}, {u"", u""}};
  // Each letter after whitespace or at the start is raised and the others are lowered. A letter
  // after "(" stays as it is, and non-ASCII letters keep their case.
  for (auto const& c : cases) EXPECT_EQ(Units(U(c.text).TitleCase()), c.title);
  // UpperCase and LowerCase change only ASCII letters.
  EXPECT_EQ(Units(U(u"aZ\u00e9\u00c9").UpperCase()), u"AZ\u00e9\u00c9");
  EXPECT_EQ(Units(U(u"aZ\u00e9\u00c9").LowerCase()), u"az\u00e9\u00c9");
  // Filter keeps units found in the set. With true, case is ignored, so "B" passes.
  EXPECT_EQ(Units(UniString("a1-B2c").Filter(UniString("abc"), true)), u"aBc");
  EXPECT_EQ(Units(UniString("a1-B2c").Filter(UniString("abc"), false)), u"ac");
  EXPECT_EQ(Units(UniString::StringOfChar('x', 3)), u"xxx");
  EXPECT_TRUE(UniString::StringOfChar('x', 0).IsEmpty());
}

TEST(UniString, ToIntAndToFloat) {
  struct IntCase {
    const char* text;
    long expected;
  } ints[] = {
      {" 0x1f ", 31},  {"0X1F", 0},         {"-12abc", -12},       {"+5", 0},          {"", 0},
      {"  42", 42},    {"0xFFFFFFFF", -1},  {"2147483648", INT_MIN}, {"4294967296", 0}, {"99999999999", 1215752191},
      {"-0x10", 0},    {"0x", 0},
  };
  // ToInt skips leading blanks, reads decimal up to the first non-digit and accepts a lowercase
  // "0x" prefix. "0X", "+" and "-0x" give 0. Results wrap to 32 bits: 99999999999 minus 23 ×
  // 4294967296 is 1215752191, 2147483648 becomes INT_MIN and 0xFFFFFFFF becomes -1.
  for (auto const& c : ints) EXPECT_EQ(UniString(c.text).ToInt(), c.expected) << c.text;

  struct FloatCase {
    const char* text;
    double expected;
  } floats[] = {{" 3.25abc", 3.25}, {"-1e3", -1000.0}, {"abc", 0.0}, {"+2", 2.0}, {"0x10", 16.0}, {".5", 0.5},
                {"", 0.0},
                // One sign only, as "%lf" reads: a second sign ends the number before it starts.
                {"--5", 0.0}, {"+-5", 0.0}, {"-+5", 0.0}, {"0x-5", 0.0}, {"-0x-5", 0.0}, {"-0x8", -8.0}};
  // ToFloat reads a leading number with at most one sign, a fraction, an exponent or a hex form,
  // and ignores the rest. "-0x8" gives -8.
  for (auto const& c : floats) EXPECT_DOUBLE_EQ(UniString(c.text).ToFloat(), c.expected) << c.text;
  // Too large a value gives infinity, and too small a value gives 0.
  EXPECT_TRUE(std::isinf(UniString("1e400").ToFloat()));
  EXPECT_EQ(UniString("1e-400").ToFloat(), 0.0);
}

TEST(UniString, NumberTexts) {
  // Doubles are written with four decimals and never with an exponent, so 1e20 prints in full.
  // Longs are written in plain decimal, including LONG_MIN at the platform's width.
  EXPECT_EQ(Units(UniString(2.5)), u"2.5000");
  EXPECT_EQ(Units(UniString(-0.25)), u"-0.2500");
  EXPECT_EQ(Units(UniString(1e20)), u"100000000000000000000.0000");
  EXPECT_EQ(Units(UniString(-7L)), u"-7");
  EXPECT_EQ(Units(UniString(0L)), u"0");
  EXPECT_EQ(Units(UniString(LONG_MIN)), sizeof(long) == 8 ? u"-9223372036854775808" : u"-2147483648");
}

TEST(UniString, DigitsAndNumericTexts) {
  struct DigitCase {
    unsigned short unit;
    bool digit;
  } digits[] = {{'0', true}, {'9', true}, {'/', false}, {':', false}, {0x0660, true}, {0x0BE6, false},
                {0x0BE7, true}, {0x0F29, true}, {0x0F2A, false}, {0xFF10, false}};
  // ASCII 0–9 count as digits, as do the other units marked true. The neighbours marked false and
  // the fullwidth zero do not.
  for (auto const& c : digits) EXPECT_EQ(UniString::IsDigit(c.unit), c.digit) << std::hex << c.unit;

  struct NumericCase {
    const char* text;
    bool point, blanks, severalPoints, expected;
  } cases[] = {
      {"1.5", true, false, false, true},    {"1.5.1", true, false, false, false}, {"1.5.1", true, false, true, true},
      {"1.5", false, false, false, false},  {"", true, true, true, false},        {"1 2", false, true, false, true},
      {"1 2", false, false, false, false},  {"-1", true, true, true, false},      {"1e5", true, true, true, false},
      {"123", false, false, false, true},
  };
  // The flags allow a '.', blanks, and more than one '.'. Empty text, a sign and an exponent fail
  // even with every flag set.
  for (auto const& c : cases)
    EXPECT_EQ(UniString(c.text).IsNumeric(c.point, c.blanks, c.severalPoints), c.expected) << c.text;
  EXPECT_TRUE(U(u"x\u0967").HasDigits());
  EXPECT_FALSE(UniString("xyz").HasDigits());
}

TEST(UniString, OrderingAndEquality) {
  struct Case {
    std::u16string a, b;
    bool less;
  } cases[] = {{u"", u"a", true}, {u"a", u"", false}, {u"ab", u"b", true}, {u"B", u"a", true},
               {u"a", u"a", false}, {u"a", u"ab", true}, {u"\uFFFF", u"\u0100", false}, {u"", u"", false}};
  // Units compare as unsigned values one by one, and a shorter prefix sorts first. So "B" (0x42)
  // sorts before "a" (0x61), and 0xFFFF is not less than 0x0100.
  for (auto const& c : cases) EXPECT_EQ(U(c.a) < U(c.b), c.less) << PrintToString(U(c.a)) << PrintToString(U(c.b));
  // A default string equals one built from "", and equality is case sensitive.
  EXPECT_EQ(UniString(), UniString(""));
  EXPECT_NE(UniString("a"), UniString("A"));
  UniString joined = UniString("ab") + UniString("cd");
  EXPECT_EQ(Units(joined), u"abcd");
  // Appending an empty string leaves the text unchanged.
  joined += UniString();
  joined += UniString("e");
  EXPECT_EQ(Units(joined), u"abcde");
}

// Number texts must not follow the process locale, which a GUI toolkit sets from
// the environment.
TEST(UniString, NumberTextsIgnoreTheProcessLocale) {
  zqvtest::ScopedDecimalCommaLocale locale;
  // The test is skipped when no locale with a decimal comma can be built here.
  if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma can be built here";

  EXPECT_EQ(Units(UniString(2.5)), u"2.5000");
  EXPECT_DOUBLE_EQ(UniString("3.25").ToFloat(), 3.25);
  EXPECT_EQ(Units(UniString(-1234567L)), u"-1234567");
}
