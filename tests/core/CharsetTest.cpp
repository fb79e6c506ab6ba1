/*
 * Checks conversion between bytes and UTF-16 units in UniString: strict and lenient UTF-8
 * decoding, per-unit UTF-8 encoding, UTF-16 in memory order, bounded writes by GetCString, and the
 * byte tables of charsets 2 to 5. The loader tests swap in a source that serves a hand-built table
 * for charset 5. They free the cached converters around each load and read the chain head
 * g_udtTopUniConverter to see what was kept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/CharsetResource.h"
#include "core/UniConverter.h"
#include "core/UniString.h"
#include "tests/core/TextTestUtil.h"

using testing::PrintToString;

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

UniString Decode(std::string const& bytes, int charset) {
  return UniString(bytes.data(), charset, static_cast<int>(bytes.size()));
}

// GetCString hands back a new array that unique_ptr frees; a null result becomes the text
// "<null>", so a failed conversion shows in the comparison.
std::string Encode(UniString const& text, int charset) {
  std::unique_ptr<char[]> bytes(text.GetCString(charset));
  return bytes ? std::string(bytes.get()) : std::string("<null>");
}

}  // namespace

TEST(Utf8, DecodesValidAndInvalidSequences) {
  struct Case {
    std::string bytes;
    int charset;
    std::u16string expected;
  } cases[] = {
      {Bytes({0xC3, 0xA9}), 1, u"\u00e9"},
      {Bytes({0xE9}), 1, u"?"},
      {Bytes({0xE9}), 101, u"\u00e9"},
      {Bytes({0xE0, 0x80, 0x80}), 1, u"???"},  // overlong
      {Bytes({0xE0, 0xA0, 0x80}), 1, u"\u0800"},
      {Bytes({0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}), 1, u"\xD800\xDC00"},  // pair as two 3-byte forms
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), 1, u"\U0001F600"},                // four bytes: the pair
      {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), 1, u"\U0010FFFF"},
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), 101, u"\U0001F600"},
      {Bytes({0xF0, 0x9F, 0x98}), 1, u"???"},               // cut short by the end
      {Bytes({0xF0, 0x8F, 0xBF, 0xBF}), 1, u"????"},        // overlong
      {Bytes({0xF4, 0x90, 0x80, 0x80}), 1, u"????"},        // beyond U+10FFFF
      {Bytes({0xF5, 0x80, 0x80, 0x80}), 1, u"????"},
      {Bytes({0xC0, 0xAF}), 1, u"??"},
      {Bytes({0xC0, 0xAF}), 101, u"\u00c0\u00af"},
      {Bytes({0xC3, 0x41}), 1, u"?A"},                      // wrong following byte
      {Bytes({0x80, 0x41}), 101, u"\u0080A"},
      {"plain ascii text, long enough for blocks", 1, u"plain ascii text, long enough for blocks"},
      {Bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 0xC3, 0xA9, 'h'}), 1, u"abcdefg\u00e9h"},
  };
  // Charset 1 turns each byte of a bad, overlong, cut-short or out-of-range sequence into one '?'.
  // Charset 101 decodes the same valid sequences but maps each stray byte to the unit of equal
  // value (C0 AF gives U+00C0 U+00AF). Three-byte forms of surrogates are accepted and yield the
  // surrogate units themselves.
  for (auto const& c : cases)
    EXPECT_EQ(Units(Decode(c.bytes, c.charset)), c.expected) << PrintToString(c.bytes) << " charset " << c.charset;
}

TEST(Utf8, LengthsAndTerminators) {
  // The length counts bytes; -1 reads up to the zero byte, while an explicit length keeps embedded
  // zeros. A zero length or a null source leaves no buffer, and charsets 7 and -1 give empty text.
  EXPECT_EQ(Units(UniString("abc", 1, 2)), u"ab");
  EXPECT_EQ(Units(UniString("abc", 1, -1)), u"abc");
  EXPECT_EQ(UniString("abc", 1, 0).GetBytes(), nullptr);
  EXPECT_EQ(UniString(static_cast<char const*>(nullptr), 1, 5).GetBytes(), nullptr);
  EXPECT_EQ(Units(UniString(std::string("a\0b", 3).data(), 1, 3)), std::u16string(u"a\0b", 3));
  EXPECT_TRUE(UniString("abc", 7, -1).IsEmpty());
  EXPECT_TRUE(UniString("abc", -1, -1).IsEmpty());
}

TEST(Utf8, EncodesEachUnitOnItsOwn) {
  struct Case {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"\u00e9", Bytes({0xC3, 0xA9})},
      {u"\u07FF\u0800", Bytes({0xDF, 0xBF, 0xE0, 0xA0, 0x80})},
      {u"\U0001F600", Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
      {u"abcdefghi\u00e9", "abcdefghi" + Bytes({0xC3, 0xA9})},
  };
  for (auto const& c : cases) {
    // Each unit is encoded alone, so the pair for U+1F600 becomes two three-byte forms (six
    // bytes), and decoding gives back the same pair.
    EXPECT_EQ(Encode(U(c.text), 1), c.bytes) << PrintToString(U(c.text));
    EXPECT_EQ(Units(Decode(c.bytes, 1)), c.text);
  }
  EXPECT_STREQ(UniString("h\xC3\xA9").GetAnsiString(2).c_str(), "h\xE9");
}

// Any units, paired or not, survive UTF-8 encoding and decoding.
TEST(Utf8, RandomTextRoundTrips) {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> kind(0, 5), bmp(1, 0xFFFF), astral(0x10000, 0x10FFFF), ascii(1, 0x7F);
  // 300 rounds with lengths 0 to 49 (round % 50); in 4 of the 6 kinds a unit is ASCII, otherwise
  // any unit from 1 to FFFF, lone surrogates included.
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    const int length = round % 50;
    for (int i = 0; i < length; ++i) {
      const int k = kind(random);
      if (k < 4) {
        text += static_cast<char16_t>(ascii(random));
      } else if (k < 8) {
        text += static_cast<char16_t>(bmp(random));
      } else {
        const int cp = astral(random) - 0x10000;
        text += static_cast<char16_t>(0xD800 | (cp >> 10));
        text += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
      }
    }
    const UniString original = U(text);
    std::unique_ptr<char[]> bytes(original.GetCString(1));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Units(UniString(bytes.get(), 1, -1)), text);
    EXPECT_EQ(Units(UniString(bytes.get(), 101, -1)), text);
  }
}

TEST(Utf16, MemoryOrderHonoursLengthAndZeroUnit) {
  const unsigned short units[] = {'a', 'b', 'c', 0, 'd'};
  auto bytes = reinterpret_cast<char const*>(units);
  EXPECT_EQ(Units(UniString(bytes, 0, -1)), u"abc");
  EXPECT_EQ(Units(UniString(bytes, 0, 4)), u"ab");   // the length counts bytes
  EXPECT_EQ(Units(UniString(bytes, 0, 5)), u"ab");   // an odd byte is not a unit
  EXPECT_EQ(Units(UniString(bytes, 0, 10)), u"abc"); // stops at the 0 unit
  EXPECT_TRUE(UniString(bytes, 0, 0).IsEmpty());
  // Unaligned input.
  std::string shifted = "x" + std::string(bytes, 6);
  // One byte into the string the pointer is off 2-byte alignment, and the three units must still
  // read right.
  EXPECT_EQ(Units(UniString(shifted.data() + 1, 0, 6)), u"abc");

  std::unique_ptr<char[]> out(UniString("ab").GetCString(0));
  EXPECT_EQ(std::memcmp(out.get(), units, 4), 0);
  EXPECT_EQ(out[4], 0);
}

TEST(GetCString, IntoSmallBuffers) {
  struct Case {
    std::u16string text;
    int charset, capacity;
    std::string expected;
  } cases[] = {
      {u"\u20AC", 1, 3, Bytes({0xE2, 0x82, 0xAC})},
      {u"\u20AC", 1, 2, ""},
      {u"a\u20AC", 1, 3, "a"},
      {u"\u00e9x", 1, 1, ""},
      {u"abc", 1, 0, ""},
      {u"ab", 0, 3, std::string("a\0", 2)},  // whole units only
      {u"ab", 0, 4, std::string("a\0b\0", 4)},
      {u"a\u00e9b", 2, 2, Bytes({'a', 0xE9})},
      {u"a\u4e00b", 2, 3, "a?b"},
      {u"\u00e9", 3, 1, Bytes({0x8E})},
  };
  // capacity counts bytes without the terminator; the buffer has one byte more, filled with AA,
  // and a zero must land right after the written bytes. Writing stops at the first character whose
  // bytes do not all fit: the euro sign needs three, so capacity 2 writes nothing, and "éx" with
  // capacity 1 writes neither. Units unmapped in charset 2 become '?'.
  for (auto const& c : cases) {
    std::vector<unsigned char> buffer(static_cast<size_t>(c.capacity) + 1, 0xAA);
    const int written = U(c.text).GetCString(buffer.data(), c.capacity, c.charset);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + written), c.expected)
        << PrintToString(U(c.text)) << " charset " << c.charset << " capacity " << c.capacity;
    EXPECT_EQ(buffer[written], 0);
  }
  unsigned char buffer[4] = {1, 1, 1, 1};
  EXPECT_EQ(UniString("abc").GetCString(nullptr, 3, 1), 0);
  EXPECT_EQ(UniString("abc").GetCString(buffer, 3, 7), 0);
  EXPECT_EQ(buffer[0], 1);  // nothing written for an unknown charset
}

TEST(GetCString, NewArrays) {
  // Charset 7 has no converter, yet empty text still gets a one-byte empty array; non-empty text
  // gives null for 7, 101 and -1, so 101 decodes but does not encode.
  std::unique_ptr<char[]> empty(UniString().GetCString(7));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(UniString("a").GetCString(7), nullptr);
  EXPECT_EQ(UniString("a").GetCString(101), nullptr);
  EXPECT_EQ(UniString("a").GetCString(-1), nullptr);
  EXPECT_EQ(UniString("a").GetAnsiString(7).Length(), 0);
}

// ---- charset tables ---------------------------------------------------------

TEST(CharsetTables, EveryByteRoundTrips) {
  // For each of charsets 2 to 5, every byte but 0 decodes to exactly one unit, which encodes back
  // to the same byte.
  for (int charset = 2; charset <= 5; ++charset) {
    for (int byte = 1; byte <= 0xFF; ++byte) {
      const std::string in(1, static_cast<char>(byte));
      const UniString text = Decode(in, charset);
      ASSERT_EQ(text.Length(), 1) << charset << " " << byte;
      EXPECT_EQ(Encode(text, charset), in) << "charset " << charset << " byte " << byte;
    }
  }
}

TEST(CharsetTables, KnownMappingsAndUnmappedCharacters) {
  struct Case {
    int charset, byte;
    char16_t unit;
  } cases[] = {{2, 0xE9, u'\u00e9'}, {2, 0xFF, u'\u00ff'}, {3, 0x80, u'\u00c4'}, {3, 0xDB, u'\u20ac'},
               {4, 0xA1, u'\u0104'}, {5, 0x81, u'\u0100'}, {5, 0x41, u'A'}};
  for (auto const& c : cases)
    EXPECT_EQ(Units(Decode(std::string(1, static_cast<char>(c.byte)), c.charset)), std::u16string(1, c.unit))
        << c.charset << " " << c.byte;
  // Units with no byte in charset 2 become '?', one per unit, so the surrogate pair gives two.
  EXPECT_EQ(Encode(U(u"a\u4e00\U0001F600"), 2), "a???");
  EXPECT_EQ(Units(Decode(std::string("a\0b", 3), 2)), u"a?b");  // byte 0 never converts
  EXPECT_EQ(Units(Decode("caf\xE9", 2)), u"caf\u00e9");
}

namespace {

// A table source for the loader tests: it answers the bytes of m_tableBytes as
// the table of charset 5 and has no other table.
std::vector<unsigned char> m_tableBytes;
bool m_haveTable = true;

// The resource points into m_tableBytes' own storage, so the tests free the converters around each
// SetWords to load from the words just set.
bool TestSource(int charset, stcCharsetResource* resource) {
  if (charset != 5 || !m_haveTable) return false;
  resource->bytData = m_tableBytes.data();
  resource->intSize = m_tableBytes.size();
  return true;
}

class TableLoader : public testing::Test {
 protected:
  // Freeing the cached converters first makes GetUniConverter ask TestSource rather than return a
  // converter loaded earlier from another source.
  void SetUp() override {
    FreeUniConverters();
    m_previous = SetCharsetResourceSource(TestSource);
    m_haveTable = true;
  }
  void TearDown() override {
    FreeUniConverters();
    SetCharsetResourceSource(m_previous);
  }
  // Each word is stored high byte first; oddByte appends one byte that cannot form a word.
  static void SetWords(std::vector<unsigned> const& words, bool oddByte = false) {
    m_tableBytes.clear();
    for (unsigned w : words) {
      m_tableBytes.push_back(static_cast<unsigned char>(w >> 8));
      m_tableBytes.push_back(static_cast<unsigned char>(w & 0xFF));
    }
    if (oddByte) m_tableBytes.push_back(0);
  }
  CharsetResourceSource m_previous = nullptr;
};

}  // namespace

TEST_F(TableLoader, FullRangesEndAndConvertTheirLastValue) {
  // A kind-2 range maps one byte to one unit, from byte 00 with unit 0000 up to byte FF with unit
  // 00FF, and the 0 word ends the table. FF, the range's last value, must convert both ways, while
  // U+0100 lies outside and encodes as '?'.
  SetWords({2, 1, 1, 0x00, 0x0000, 0xFF, 0x00FF, 0});
  UniConverter* table = GetUniConverter(5);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Units(Decode("\xFF\x01", 5)), u"\u00ff\u0001");
  EXPECT_EQ(Encode(U(u"\u00ff\u0100"), 5), "\xFF?");

  SetWords({2, 1, 1, 0x01, 0xFF01, 0xFF, 0xFFFF, 0});  // a unit range reaching FFFF
  FreeUniConverters();
  ASSERT_NE(GetUniConverter(5), nullptr);
  // Byte n maps to unit FF00 + n here, so FFFF encodes to FF and FF01 to 01.
  EXPECT_EQ(Encode(U(u"\uFFFF\uFF01"), 5), "\xFF\x01");
}

TEST_F(TableLoader, MalformedTablesLoadWhatTheyHold) {
  struct Case {
    const char* what;
    std::vector<unsigned> words;
    bool oddByte;
    std::u16string decodedAB;  // decoding of the bytes "AB"
  } cases[] = {
      {"unknown kinds are skipped", {7, 1, 1, 1, 'A', 'a', 9, 3, 1, 1, 1, 'B', 'b', 0}, false, u"ab"},
      {"no end record", {1, 1, 1, 'A', 'a'}, false, u"a?"},
      {"record cut short", {1, 1, 1, 'A', 'a', 1, 1, 1, 'B'}, false, u"a?"},
      {"count words cut short", {1, 1, 1, 'A', 'a', 2, 1}, false, u"a?"},
      {"odd last byte", {1, 1, 1, 'A', 'a'}, true, u"a?"},
      {"empty table", {}, false, u"??"},
      {"more than 8 bytes never match but are read over",
       {1, 9, 1, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'x', 1, 1, 1, 'B', 'b', 0}, false, u"?b"},
      {"two-byte sequence", {1, 2, 1, 'A', 'B', 0x1234, 0}, false, u"\u1234"},
      {"first record wins", {1, 1, 1, 'A', 'a', 1, 1, 1, 'A', 'z', 0}, false, u"a?"},
  };
  // A kind-1 record is the kind, the byte count and the unit count, then the bytes one per word,
  // then the units: {1, 1, 1, 'A', 'a'} maps A to a. A table that breaks off keeps the records
  // read whole before the break, so B stays '?'. A record of more than 8 bytes is stepped over,
  // and the next record still loads.
  for (auto const& c : cases) {
    FreeUniConverters();
    SetWords(c.words, c.oddByte);
    ASSERT_NE(GetUniConverter(5), nullptr) << c.what;
    EXPECT_EQ(Units(Decode("AB", 5)), c.decodedAB) << c.what;
  }
}

TEST_F(TableLoader, ConversionsStayInsideCountedInput) {
  // The records map AB to 1234, C to the two units 1111 2222, and the range aa..bb to 0100..01FF.
  SetWords({1, 2, 1, 'A', 'B', 0x1234, 1, 1, 2, 'C', 0x1111, 0x2222, 2, 2, 1, 'a', 'a', 0x100, 'b', 'b', 0x1FF, 0});
  UniConverter* table = GetUniConverter(5);
  ASSERT_NE(table, nullptr);

  // Exactly sized heap buffers, so that a read past the end shows under ASan.
  std::unique_ptr<unsigned char[]> one(new unsigned char[1]{'A'});
  unsigned short units[8];
  int count = 8;
  // ToUnicode takes the room in units through count, sets count to the units written, and returns
  // the bytes used. A lone A only begins the two-byte AB, so no byte is used and no unit written.
  EXPECT_EQ(table->ToUnicode(one.get(), units, &count, 1), 0);
  EXPECT_EQ(count, 0);
  std::unique_ptr<unsigned char[]> two(new unsigned char[2]{'A', 'B'});
  count = 8;
  EXPECT_EQ(table->ToUnicode(two.get(), units, &count, 2), 2);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(units[0], 0x1234);

  // A two-position range: offsets combine 256 per position.
  std::unique_ptr<unsigned char[]> ab(new unsigned char[2]{'a', 'b'});
  count = 8;
  // "ab" lies ('a' - 'a') * 256 + ('b' - 'a') = 1 past "aa", so it decodes to 0x100 + 1.
  EXPECT_EQ(table->ToUnicode(ab.get(), units, &count, 2), 2);
  EXPECT_EQ(units[0], 0x100 + 1);

  // The room in the destination limits the units written.
  std::unique_ptr<unsigned char[]> c(new unsigned char[1]{'C'});
  count = 1;
  // C needs two units but there is room for one: its byte is still used, and only the first unit,
  // 1111, is written.
  EXPECT_EQ(table->ToUnicode(c.get(), units, &count, 1), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(units[0], 0x1111);

  std::unique_ptr<unsigned short[]> lone(new unsigned short[1]{0x1111});
  unsigned char bytes[8];
  count = 8;
  // 1111 alone is only the start of C's two units, so FromUnicode uses none of the input; encoded
  // as a whole text it becomes '?'.
  EXPECT_EQ(table->FromUnicode(lone.get(), bytes, &count, 1), 0);
  EXPECT_EQ(Encode(U(u"\u1111\u2222\u1234"), 5), "CAB");
  EXPECT_EQ(Encode(U(u"\u1111"), 5), "?");
}

TEST_F(TableLoader, MissingTableIsNotKeptAndIsTriedAgain) {
  EXPECT_EQ(GetUniConverter(2), nullptr);  // the test source has no table for charset 2
  // A failed load adds nothing to the chain headed by g_udtTopUniConverter, so a later call asks
  // the source again.
  EXPECT_EQ(g_udtTopUniConverter, nullptr);
  m_haveTable = false;
  SetWords({1, 1, 1, 'A', 'a', 0});
  EXPECT_EQ(GetUniConverter(5), nullptr);
  EXPECT_EQ(g_udtTopUniConverter, nullptr);
  EXPECT_TRUE(Decode("A", 5).IsEmpty());
  EXPECT_EQ(UniString("a").GetCString(5), nullptr);
  m_haveTable = true;
  UniConverter* table = GetUniConverter(5);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(g_udtTopUniConverter, table);
  EXPECT_EQ(GetUniConverter(5), table);  // loaded once
  EXPECT_EQ(table->GetCharset(), 5);
  // A failed load behind a loaded table leaves the chain as it was.
  EXPECT_EQ(GetUniConverter(3), nullptr);
  EXPECT_EQ(g_udtTopUniConverter, table);
  EXPECT_EQ(table->m_udtNext, nullptr);
  EXPECT_EQ(GetUniConverter(5), table);
}
