/*
 * Tests the conversions between host fmx::Text and UniString, and between UniString and UTF-8.
 * Extraction from a host text stops at the first zero unit, and line extraction splits only at
 * carriage returns. Inserting lines appends them to the host text joined by carriage returns.
 * UTF-8 decoding puts U+FFFD where input is malformed, and the validator agrees with it. The
 * helpers build inputs from raw UTF-16 units, so zero units and lone surrogates can be fed in, and
 * results are compared as UTF-16 units through Units.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/HostText.h"
#include "core/SystemText.h"
#include "tests/core/TextTestUtil.h"

namespace {

// The length is passed explicitly, so embedded zero units reach the code under test instead of
// ending the text early.
fmx::Text HostText(std::u16string const& units) {
  fmx::Text text;
  text.AssignUnicode(reinterpret_cast<fmx::unichar16 const*>(units.data()), static_cast<fmx::uint32>(units.size()));
  return text;
}

// Turns each list item into UTF-16 units, so a whole list compares with EXPECT_EQ against a vector
// of expected lines.
std::vector<std::u16string> Items(UniStringList const& list) {
  std::vector<std::u16string> items;
  for (UniString const& item : list) items.push_back(Units(item));
  return items;
}

// Each int is narrowed to char, so values above 127 such as 0xFF become single raw bytes.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

}  // namespace

TEST(HostText, ExtractStopsAtAZeroUnit) {
  EXPECT_EQ(Units(ExtractFromFMXText(HostText(u"caf\u00e9 \U0001F600"))), u"caf\u00e9 \U0001F600");
  EXPECT_EQ(Units(ExtractFromFMXText(HostText(std::u16string(u"ab\0cd", 5)))), u"ab");
  // An empty host text gives a UniString with no byte buffer at all, not one holding an empty
  // string.
  EXPECT_EQ(ExtractFromFMXText(fmx::Text()).GetBytes(), nullptr);
}

TEST(HostText, ExtractLinesCutsAtCarriageReturnsOnly) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  } cases[] = {
      {u"a\r\rb", {u"a", u"", u"b"}},
      {u"a\r", {u"a", u""}},
      {u"", {}},
      {u"a\nb", {u"a\nb"}},
      {u"\r", {u"", u""}},
      {std::u16string(u"a\0x\rb", 5), {u"a", u"b"}},  // each line ends at its first 0 unit
  };
  for (auto const& c : cases) {
    // The list starts with "old", and no expected result contains it, so extraction must replace
    // the list's contents rather than append to them.
    UniStringList list;
    list.Add(UniString("old"));
    ExtractLinesFromFMXText(HostText(c.text), &list);
    EXPECT_EQ(Items(list), c.lines) << testing::PrintToString(U(c.text));
  }
  ExtractLinesFromFMXText(HostText(u"a"), nullptr);  // nothing to fill, nothing happens
}

TEST(HostText, InsertLinesAppendsAfterWhatTheTextHolds) {
  struct Case {
    std::vector<std::u16string> items;
    std::u16string expected;
  } cases[] = {
      {{u"a", u"", u"b"}, u"xa\r\rb"},
      {{u""}, u"x"},  // one empty item: empty list
      {{u"", u""}, u"x\r"},
      {{}, u"x"},
      {{u"\U0001F600"}, u"x\U0001F600"},
  };
  for (auto const& c : cases) {
    UniStringList list;
    for (auto const& item : c.items) list.Add(U(item));
    fmx::TextAutoPtr text;
    text->AssignUnicode(u"x");
    // The text starts as "x" and the items follow it directly. A single empty item adds nothing,
    // while two empty items add one carriage return between them.
    InsertLinesIntoFMXText(&list, text);
    EXPECT_EQ(text->GetUTF16(), c.expected);
  }
  fmx::TextAutoPtr text;
  // A null list leaves the text untouched, which is empty here.
  InsertLinesIntoFMXText(nullptr, text);
  EXPECT_TRUE(text->IsEmpty());
}

TEST(SystemText, StrictUtf8Decoding) {
  struct Case {
    std::string bytes;
    std::u16string expected;
    bool valid;
  } cases[] = {
      {"plain", u"plain", true},
      {Bytes({0xC3, 0xA9}), u"\u00e9", true},
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600", true},
      {Bytes({0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {Bytes({0xE0, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD", false},
      {Bytes({0xF0, 0x9F, 0x98, 'x'}), u"\uFFFDx", false},  // one replacement for the cut-short part
      {Bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {Bytes({0xC0, 0xAF}), u"\uFFFD\uFFFD", false},
      {Bytes({'a', 0xFF, 'b'}), u"a\uFFFDb", false},
      {Bytes({0xE2, 0x82}), u"\uFFFD", false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(Units(UTF8ToUniString(c.bytes)), c.expected) << testing::PrintToString(c.bytes);
    // Each case checks both the decoder and the validator, so the two must agree on which inputs
    // are malformed.
    EXPECT_EQ(IsValidUTF8(c.bytes.data(), c.bytes.size()), c.valid) << testing::PrintToString(c.bytes);
  }
  // The length argument limits decoding to the first two bytes. A null pointer decodes to an empty
  // string.
  EXPECT_EQ(Units(UTF8ToUniString("abc", 2)), u"ab");
  EXPECT_TRUE(UTF8ToUniString(nullptr).IsEmpty());
}

TEST(SystemText, StrictUtf8Encoding) {
  EXPECT_EQ(UniStringToUTF8(U(u"\U0001F600")), Bytes({0xF0, 0x9F, 0x98, 0x80}));
  // A lone surrogate of either half, and a low unit placed before a high one, is each written as
  // the same three-byte sequence instead of being encoded.
  EXPECT_EQ(UniStringToUTF8(U(u"a\xD800" u"b")), "a" + Bytes({0xEF, 0xBF, 0xBD}) + "b");
  EXPECT_EQ(UniStringToUTF8(U(u"\xDC00\xD800")), Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}));
  EXPECT_EQ(UniStringToUTF8(U(u"\u00e9\u20ac")), Bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
  EXPECT_EQ(UniStringToUTF8(UniString()), "");
}

// Well-formed text (any scalar value) survives strict encoding and decoding.
TEST(SystemText, RandomTextRoundTrips) {
  // The fixed seed keeps all 300 rounds reproducible. Because the length is round % 40, lengths
  // run from 0 to 39, so the empty text is covered.
  std::mt19937 random(7);
  std::uniform_int_distribution<unsigned> bmp(1, 0xFFFF), astral(0x10000, 0x10FFFF), pick(0, 2);
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    for (int i = 0; i < round % 40; ++i) {
      // One pick in three writes a surrogate pair. The top ten bits of the offset go into the high
      // unit and the low ten into the low unit; for example, 0x1F600 gives offset 0xF600 and the
      // units 0xD83D and 0xDE00.
      if (pick(random) == 0) {
        const unsigned cp = astral(random) - 0x10000;
        text += static_cast<char16_t>(0xD800 | (cp >> 10));
        text += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
      } else {
        unsigned u = bmp(random);
        // Values in the surrogate range become 'x', so no lone surrogate enters the text and it
        // stays well formed.
        if (u >= 0xD800 && u <= 0xDFFF) u = 'x';
        text += static_cast<char16_t>(u);
      }
    }
    const std::string bytes = UniStringToUTF8(U(text));
    EXPECT_TRUE(IsValidUTF8(bytes.data(), bytes.size()));
    EXPECT_EQ(Units(UTF8ToUniString(bytes)), text);
  }
}
