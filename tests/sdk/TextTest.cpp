// fmx::Text: UTF-8 and UTF-16 in and out, find, delete, append, partial copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/FMXText.h"

namespace {

using fmx::Text;

// Builds a Text from a zero-terminated UTF-16 literal; the tests below use it for both inputs and
// expectations.
Text U(const char16_t* s) {
  Text t;
  t.AssignUnicode(s);
  return t;
}

TEST(Text, AssignDecodesUtf8AndReplacesInvalidSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string expected;
  };
  // Valid sequences of one to four bytes decode, the four-byte one into a surrogate pair. Each
  // invalid form yields as many replacement characters as its case shows, and a truncated sequence
  // yields one replacement whether it ends the text or comes before ASCII, which still survives.
  const std::vector<Case> cases = {
      {"ascii", "abc", u"abc"},
      {"two byte", "\xC3\xA9", u"\u00E9"},
      {"three byte", "\xE2\x82\xAC", u"\u20AC"},
      {"pilcrow", "\xC2\xB6", u"\u00B6"},
      {"four byte gives a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated at the end", "x\xE2\x82", u"x\uFFFD"},
      {"truncated before ascii", "\xE2\x82z", u"\uFFFDz"},
  };
  for (const Case& c : cases) {
    Text t;
    t.Assign(c.bytes.c_str());
    EXPECT_EQ(t.GetUTF16(), c.expected) << c.name;
  }
}

TEST(Text, Latin1AndNullAndEmbeddedZero) {
  Text t;
  // With the Latin-1 encoding each byte becomes the code unit of the same value, and GetUTF8 then
  // writes each of those accented letters as a two-byte sequence.
  t.Assign("\xE9t\xE9", Text::kEncoding_ISO_8859_1);
  EXPECT_EQ(t.GetUTF16(), u"\u00E9t\u00E9");
  EXPECT_EQ(t.GetUTF8(), "\xC3\xA9t\xC3\xA9");

  // A null pointer is taken as empty text, not as an error.
  t.Assign(nullptr);
  EXPECT_TRUE(t.IsEmpty());

  // Given an explicit length, Assign keeps the embedded zero byte, so the text holds 3 units.
  t.Assign("a\0b", 3, Text::kEncoding_UTF8);
  EXPECT_EQ(t.GetSize(), 3u);
  const fmx::unichar16 units[] = {'x', 0, 'y'};
  t.AssignUnicode(units, 3);
  EXPECT_EQ(t.GetUTF16(), std::u16string(u"x\0y", 3));
  t.AssignUnicode(units);  // zero-terminated form stops at the 0 unit
  EXPECT_EQ(t.GetUTF16(), u"x");
}

TEST(Text, FindFromPositions) {
  const Text text = U(u"a\rb\r\rc");
  const Text cr = U(u"\r");
  struct Case {
    Text needle;
    fmx::uint32 from;
    fmx::uint32 expected;
  };
  // Find returns the first match at or after from. In "a\rb\r\rc" the returns sit at 1, 3 and 4,
  // so starting at 5 or past the end gives kSize_Invalid, as does a needle that never occurs.
  const std::vector<Case> cases = {
      {cr, 0, 1},
      {cr, 2, 3},
      {cr, 4, 4},
      {cr, 5, Text::kSize_Invalid},
      {cr, 99, Text::kSize_Invalid},
      {U(u"\r\rc"), 0, 3},
      {U(u"cd"), 0, Text::kSize_Invalid},
      {Text(), 0, Text::kSize_Invalid},  // an empty needle is never found
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text.Find(c.needle, c.from), c.expected)
        << "needle size " << c.needle.GetSize() << " from " << c.from;
  }
}

TEST(Text, DeleteSetAppendInsertClampToTheText) {
  struct Case {
    fmx::uint32 position, size;
    std::u16string afterDelete, part;
  };
  // One position and size feed three operations. A size that runs past the end is cut at the end,
  // while a position at or past the end, or a size of 0, removes and copies nothing.
  const std::vector<Case> cases = {
      {0, 2, u"cdef", u"ab"},
      {2, Text::kSize_End, u"ab", u"cdef"},
      {4, 10, u"abcd", u"ef"},
      {6, 1, u"abcdef", u""},
      {99, 1, u"abcdef", u""},
      {1, 0, u"abcdef", u""},
  };
  for (const Case& c : cases) {
    Text t = U(u"abcdef");
    t.DeleteText(c.position, c.size);
    EXPECT_EQ(t.GetUTF16(), c.afterDelete) << c.position << "/" << c.size;

    Text part;
    part.SetText(U(u"abcdef"), c.position, c.size);
    EXPECT_EQ(part.GetUTF16(), c.part) << c.position << "/" << c.size;

    Text appended = U(u"x");
    appended.AppendText(U(u"abcdef"), c.position, c.size);
    EXPECT_EQ(appended.GetUTF16(), u"x" + c.part) << c.position << "/" << c.size;
  }
  // InsertText at 1 places "bc" between the two letters, and a position past the end appends.
  Text t = U(u"ad");
  t.InsertText(U(u"bc"), 1);
  t.InsertText(U(u"!"), 99);
  EXPECT_EQ(t.GetUTF16(), u"abcd!");
}

TEST(Text, GetUnicodeCopiesOnlyTheUnitsAsked) {
  const Text t = U(u"hello");
  fmx::unichar16 buffer[8];
  // Filling the buffer with a marker value shows exactly which entries GetUnicode writes.
  std::fill(std::begin(buffer), std::end(buffer), 0x7777);
  // GetUnicode copies up to size units from position and returns the count, here "ell". kSize_End
  // copies the rest (2 units from 3), and both a start past the end and a null buffer copy 0.
  EXPECT_EQ(t.GetUnicode(buffer, 1, 3), 3u);
  EXPECT_EQ(buffer[0], u'e');
  EXPECT_EQ(buffer[2], u'l');
  EXPECT_EQ(buffer[3], 0x7777);  // no terminator written
  EXPECT_EQ(t.GetUnicode(buffer, 3, Text::kSize_End), 2u);
  EXPECT_EQ(t.GetUnicode(buffer, 9, 1), 0u);
  EXPECT_EQ(t.GetUnicode(nullptr, 0, 5), 0u);
}

TEST(Text, GetBytesCutsBeforeACharacterThatDoesNotFit) {
  // The text mixes one-, two- and four-byte characters, a lone high surrogate and a final "z";
  // GetBytes returns the bytes written, 11 here, and leaves a zero-terminated string.
  const Text t = U(u"a\u00E9\U0001F600\xD800z");
  char buffer[16];
  EXPECT_EQ(t.GetBytes(buffer, sizeof buffer), 11u);
  EXPECT_EQ(std::string(buffer), "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDz");
  // Room for "a" and the two bytes of é, not for half of the emoji.
  EXPECT_EQ(t.GetBytes(buffer, 6), 3u);
  EXPECT_EQ(std::string(buffer), "a\xC3\xA9");
  // In Latin-1 the emoji and the lone surrogate each become one "?" and é a single byte, for 5
  // bytes.
  EXPECT_EQ(t.GetBytes(buffer, sizeof buffer, 0, Text::kSize_End, Text::kEncoding_ISO_8859_1),
            5u);
  EXPECT_EQ(std::string(buffer), "a\xE9??z");
  // A one-byte buffer leaves room only for the terminator, so 0 bytes come back and the buffer
  // holds an empty string.
  EXPECT_EQ(t.GetBytes(buffer, 1), 0u);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(Text, HolderOwnsAndComparesByUnits) {
  // TextAutoPtr is used through -> and as a Text reference. Comparison goes by UTF-16 units, so
  // case matters and "A" sorts before "B".
  fmx::TextAutoPtr holder;
  holder->Assign("ZQV");
  fmx::Text& ref = holder;
  EXPECT_EQ(ref, U(u"ZQV"));
  EXPECT_NE(ref, U(u"zqv"));
  EXPECT_TRUE(U(u"A") < U(u"B"));
}

}  // namespace
