// The "FNAM" stream: the writer's bytes, the reader over every part of the
// compression scheme, and a reader that never leaves the stream it is given.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filefuncs/FNAMParser.h"
#include "tests/filefuncs/FileFuncsTestSupport.h"

using zqvtest::Bytes;

namespace {

// protocol "filemac", path "/HD/", file name "a.txt"
const Bytes kExample = {0x00, 0x00, 0x00, 0x01, 0x07, 0x3C, 0x33, 0x36, 0x3F, 0x37, 0x3B, 0x39, 0x04,
                        0x41, 0x32, 0xDA, 0x12, 0x1E, 0xDA, 0x05, 0x3B, 0x74, 0x2E, 0x22, 0x2E};

struct stcTexts {
  std::u16string protocol, path, fileName;
};

void Assign(fmx::Text& text, const std::u16string& units) {
  text.AssignUnicode(reinterpret_cast<const fmx::unichar16*>(units.data()), static_cast<fmx::uint32>(units.size()));
}

Bytes Write(const stcTexts& texts, std::string* error = nullptr) {
  clsFNAMParser parser;
  Assign(parser.Protocol(), texts.protocol);
  Assign(parser.Path(), texts.path);
  Assign(parser.FileName(), texts.fileName);
  unsigned length = 99;
  std::unique_ptr<unsigned char[]> stream = parser.Get(&length);
  if (error) *error = parser.ErrorString().c_str();
  if (!stream) {
    EXPECT_EQ(length, 0u);
    return Bytes();
  }
  return Bytes(stream.get(), stream.get() + length);
}

// Reads a stream from a buffer of exactly its size, so that the sanitizer
// sees any read beyond it.
bool Read(const Bytes& bytes, stcTexts* texts, std::string* error = nullptr) {
  std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  clsFNAMParser parser;
  const bool ok = parser.Set(bytes.empty() ? nullptr : exact.get(), bytes.size());
  if (error) *error = parser.ErrorString().c_str();
  texts->protocol = parser.Protocol().GetUTF16();
  texts->path = parser.Path().GetUTF16();
  texts->fileName = parser.FileName().GetUTF16();
  return ok;
}

// A stream of one reference whose file name is the given compressed bytes
// (unmasked here; masked as the stream stores them), the protocol and path
// empty.
Bytes WithFileName(unsigned count, const Bytes& compressed) {
  Bytes stream = {0, 0, 0, 1, 0, 0, static_cast<unsigned char>(count)};
  for (unsigned char byte : compressed) stream.push_back(static_cast<unsigned char>(byte ^ 0x5A));
  return stream;
}

}  // namespace

TEST(FNAMParserTest, WorkedExampleBothWays) {
  EXPECT_EQ(Write({u"filemac", u"/HD/", u"a.txt"}), kExample);
  stcTexts texts;
  ASSERT_TRUE(Read(kExample, &texts));
  EXPECT_EQ(texts.protocol, u"filemac");
  EXPECT_EQ(texts.path, u"/HD/");
  EXPECT_EQ(texts.fileName, u"a.txt");
}

TEST(FNAMParserTest, WriterQuotesWhatItsWindowsCannotHold) {
  // In the path window 3 stands at U+E000, so é is quoted; in the file name
  // window 0 (U+0080) holds it in one byte. Units above 0xFF and control
  // characters other than tab, LF and CR are quoted everywhere.
  const Bytes stream = Write({u"", u"/\u00e9", u"\u00e9\u4e2d\x01"});
  const Bytes expected = {0, 0, 0, 1, 0,  // empty protocol
                          2, 0x1B ^ 0x5A, 0x68 ^ 0x5A, 0x80 ^ 0x5A, 0x0E ^ 0x5A, 0x00 ^ 0x5A, 0xE9 ^ 0x5A,
                          3, 0xE9 ^ 0x5A, 0x0E ^ 0x5A, 0x4E ^ 0x5A, 0x2D ^ 0x5A, 0x0E ^ 0x5A, 0x00 ^ 0x5A,
                          0x01 ^ 0x5A};
  EXPECT_EQ(stream, expected);
}

TEST(FNAMParserTest, ReadsEveryPartOfTheScheme) {
  const struct {
    const char* what;
    unsigned count;
    Bytes compressed;
    std::u16string expected;
  } cases[] = {
      {"plain bytes and window 0", 4, {'a', 0x09, 0x80, 0xFF}, u"a\t\u0080\u00ff"},
      {"SQ0 quotes a control character", 1, {0x01, 0x07}, u"\x07"},
      {"SQn below 0x80 quotes from static window n", 3, {0x02, 0x69, 0x04, 0x01, 0x08, 0x00}, u"\u00e9\u0301\u3000"},
      {"SQn from 0x80 quotes from dynamic window n", 2, {0x06, 0x81, 0x01, 0x80}, u"\u3041\u0080"},
      {"SCn selects a window", 3, {0x12, 0x80, 0x10, 0x81, 0x17, 0xFF}, u"\u0400\u0081\uff7f"},
      {"SDn defines a window by the table",
       3,
       {0x19, 0xF9, 0x80, 0x18, 0x01, 0x80, 0x1B, 0x68, 0x85},
       u"\u00c0\u0080\ue005"},
      {"SDn with a reserved byte keeps the window", 1, {0x19, 0x00, 0x80}, u"\u00c0"},
      {"SDn with a reserved high byte keeps the window", 1, {0x1A, 0xB0, 0x81}, u"\u0401"},
      {"the reserved tag 0x0C is skipped", 2, {'x', 0x0C, 'y'}, u"xy"},
      {"SQU quotes one unit", 2, {0x0E, 0xD8, 0x00, 0x0E, 0x00, 0x00}, std::u16string{0xD800, 0x0000}},
      {"SCU, units, UQU, UC0", 4, {0x0F, 0x4E, 0x2D, 0xF0, 0xE0, 0x00, 0xE2, 0x80, 'z'}, u"\u4e2d\ue000\u0400z"},
      {"UDn defines and returns to single bytes", 2, {0x0F, 0xE9, 0xFD, 0x80, 0x81}, u"\u3040\u3041"},
      {"the reserved tag 0xF2 is skipped", 1, {0x0F, 0xF2, 0x00, 0x41}, u"A"},
      {"SDX: a window beyond U+FFFF gives surrogate pairs", 4, {0x0B, 0x40, 0x00, 0x80, 0xBF}, u"\U00010000\U0001003F"},
      {"UDX in Unicode mode", 2, {0x0F, 0xF1, 0x7F, 0xFF, 0xFF}, u"\U0010FFFF"},
      {"SQn from a window beyond U+FFFF", 2, {0x0B, 0x20, 0x01, 0x13, 0x02, 0x82}, u"\U00010082"},
      {"a pair may end one unit past the count", 1, {0x0B, 0x00, 0x00, 0x80}, u"\U00010000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    stcTexts texts;
    ASSERT_TRUE(Read(WithFileName(c.count, c.compressed), &texts));
    EXPECT_EQ(texts.fileName, c.expected);
  }
}

TEST(FNAMParserTest, PathSeparators) {
  // A U+E000 reads as "/", however it was written.
  const Bytes quoted = {0, 0, 0, 1, 0, 3, 0x0E ^ 0x5A, 0xE0 ^ 0x5A, 0x00 ^ 0x5A, 'a' ^ 0x5A,
                        0x0E ^ 0x5A, 0xE0 ^ 0x5A, 0x00 ^ 0x5A, 0};
  stcTexts texts;
  ASSERT_TRUE(Read(quoted, &texts));
  EXPECT_EQ(texts.path, u"/a/");
  ASSERT_TRUE(Read(Write({u"p", u"/x\ue000y/", u"n"}), &texts));
  EXPECT_EQ(texts.path, u"/x/y/");
}

TEST(FNAMParserTest, ReferenceCounts) {
  Bytes two = kExample;
  two[3] = 2;
  two.insert(two.end(), {7, 1, 2, 3});  // the second reference is not read
  stcTexts texts;
  ASSERT_TRUE(Read(two, &texts));
  EXPECT_EQ(texts.fileName, u"a.txt");

  Bytes none = kExample;
  none[3] = 0;
  std::string error;
  EXPECT_FALSE(Read(none, &texts, &error));
  EXPECT_EQ(error, "The FileName Stream did not contain any File References.");
}

TEST(FNAMParserTest, TextLengths) {
  const std::u16string name200(200, u'\u00e9'), name255(255, u'\u4e2d'), name256(256, u'x');
  stcTexts texts;
  ASSERT_TRUE(Read(Write({u"", u"/", name200}), &texts));
  EXPECT_EQ(texts.fileName, name200);
  ASSERT_TRUE(Read(Write({u"", u"/", name255}), &texts));
  EXPECT_EQ(texts.fileName, name255);
  EXPECT_EQ(texts.protocol, u"");

  for (const stcTexts& tooLong :
       {stcTexts{name256, u"/", u"n"}, stcTexts{u"p", u"/" + name256, u"n"}, stcTexts{u"p", u"/", name256}}) {
    std::string error;
    EXPECT_TRUE(Write(tooLong, &error).empty());
    EXPECT_EQ(error, "The FileName Stream cannot hold a text of more than 255 characters.");
  }
}

TEST(FNAMParserTest, EmptyPathKeepsTheFollowingText) {
  stcTexts texts;
  ASSERT_TRUE(Read(Write({u"filemac", u"", u"a.txt"}), &texts));
  EXPECT_EQ(texts.path, u"");
  EXPECT_EQ(texts.fileName, u"a.txt");
}

TEST(FNAMParserTest, SeededRoundTrips) {
  std::mt19937 random(20240531);
  // Units from every region the writer treats apart, surrogate pairs included.
  const char16_t pool[] = {0x00, 0x01, 0x09, 0x0A,  0x0D,   0x1B,   0x20,   '/',    'a',    0x7F,
                           0x80, 0xE9, 0xFF, 0x100, 0x3040, 0xD83D, 0xDE00, 0xE000, 0xE07F, 0xFFFF};
  auto text = [&](bool path) {
    std::u16string units;
    const int length = static_cast<int>(random() % 256);
    for (int i = 0; i < length; ++i) units += pool[random() % (sizeof(pool) / sizeof(pool[0]))];
    if (path) {
      for (char16_t& unit : units)
        if (unit == 0xE000) unit = u'/';  // a U+E000 of a path reads back as "/"
    }
    return units;
  };
  for (int round = 0; round < 500; ++round) {
    const stcTexts written{text(false), text(true), text(false)};
    stcTexts read;
    ASSERT_TRUE(Read(Write(written), &read)) << "round " << round;
    EXPECT_EQ(read.protocol, written.protocol);
    EXPECT_EQ(read.path, written.path);
    EXPECT_EQ(read.fileName, written.fileName);
  }
}

TEST(FNAMParserTest, DamagedStreamsAreRefusedWithoutReadingPastTheirEnd) {
  // Every cut of the example lacks bytes of a text it counts.
  for (size_t length = 0; length < kExample.size(); ++length) {
    stcTexts texts;
    std::string error;
    EXPECT_FALSE(Read(Bytes(kExample.begin(), kExample.begin() + length), &texts, &error)) << length;
    EXPECT_EQ(error, "The FileName Stream is damaged.") << length;
    EXPECT_EQ(texts.fileName, u"");  // nothing stored from a damaged stream
  }
  // A big count over a short text, a tag cut after its first byte.
  stcTexts texts;
  EXPECT_FALSE(Read(WithFileName(255, {'a', 'b'}), &texts));
  EXPECT_FALSE(Read(WithFileName(2, {'a', 0x0B, 0x40}), &texts));
  EXPECT_FALSE(Read(WithFileName(2, {'a', 0x0F, 0x4E}), &texts));

  // Random streams: a refusal or a read, never a read past the end (the
  // sanitizer build watches the exact-size buffers).
  std::mt19937 random(7);
  int read = 0;
  for (int round = 0; round < 10000; ++round) {
    Bytes stream(random() % 64);
    for (unsigned char& byte : stream) byte = static_cast<unsigned char>(random());
    if (stream.size() >= 4 && round % 2 == 0) stream[0] = stream[1] = stream[2] = 0, stream[3] = 1;
    if (Read(stream, &texts)) ++read;
  }
  EXPECT_GT(read, 0);
}
