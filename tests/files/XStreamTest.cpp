// Line reading and writing of XStream (over memory streams), and the base
// stream's own rules.
#include <cstdint>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/XMemoryStream.h"
#include "files/XStream.h"
#include "tests/files/StreamTestUtil.h"

using streamtest::Contents;
using streamtest::Fill;
using streamtest::FromUnits;
using streamtest::Units;

namespace {

// Collects, in read order, each line ReadLine gave and the count it answered for that line; both
// vectors always grow together, so they have the same length.
struct ReadResult {
  std::vector<std::u16string> lines;
  std::vector<std::int64_t> answers;
};

// Reads lines until the stream says none are left.
ReadResult ReadAll(XStream& stream, enumLineEndingType ending, int charset, bool littleEndian,
                   bool drop) {
  ReadResult result;
  // The guard caps the loop at 1000 lines, so a stream that never reports its end fails the
  // comparison instead of hanging the test.
  for (int guard = 0; guard < 1000; ++guard) {
    UniString line;
    std::int64_t const answer = stream.ReadLine(&line, ending, charset, littleEndian, drop);
    // Every read, the last one included, must leave the error text empty; the end is signalled by
    // a warning, not an error.
    EXPECT_TRUE(stream.ErrorString().IsEmpty());
    // A zero answer with an empty line is not enough on its own, since an empty line also answers
    // 0; only the warning text marks that nothing was left, and that final call is not recorded.
    if (answer == 0 && line.IsEmpty() && stream.WarningString() == UniString("No lines left to read"))
      break;
    result.lines.push_back(Units(line));
    result.answers.push_back(answer);
  }
  return result;
}

// Splits each 16-bit unit into its high and low byte and emits them in the chosen order; a
// character outside the BMP is already two units in a u16string, so it comes out as four bytes.
std::string Utf16Bytes(std::u16string const& units, bool littleEndian) {
  std::string bytes;
  for (char16_t unit : units) {
    char const high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

// Copies the first byte in memory of a short holding 1; that byte is 1 only when the low byte is
// stored first.
bool MachineIsLittleEndian() {
  unsigned short const one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// A memory stream whose reads fail once `failAt` bytes have been read.
class FailingStream : public XMemoryStream {
 public:
  explicit FailingStream(std::int64_t failAt) : m_failAt(failAt) {}
  // Fails any read that would reach past m_failAt, counted from the current position: with
  // m_failAt 70, a 64-byte read from 0 succeeds but the next read from 64 fails, whatever its
  // length. The texts are cleared first so this error is the only one reported, and 0 bytes come
  // back.
  std::int64_t ReadBytes(unsigned char* dest, std::int64_t count) override {
    if (GetPos() + count > m_failAt) {
      ClearTexts();
      SetError("Disk on fire");
      return 0;
    }
    return XMemoryStream::ReadBytes(dest, count);
  }

 private:
  // Byte offset that no successful read may extend past.
  std::int64_t m_failAt;
};

}  // namespace

TEST(XStreamReadLine, EveryLineEndingOverUtf8) {
  struct Case {
    char const* name;
    std::string bytes;
    enumLineEndingType ending;
    bool drop;
    std::vector<std::u16string> lines;
  };
  // With leCR a CR ends the line at once, so an LF right after it starts the next line; under leLF
  // and leCRLF a lone CR stays text even when endings are dropped; under leNone a CR at the very
  // end gives no extra empty line.
  std::vector<Case> const cases = {
      {"any ending, dropped", "a\r\nb\rc\n", leNone, true, {u"a", u"b", u"c"}},
      {"any ending, kept", "a\r\nb\rc\n", leNone, false, {u"a\r\n", u"b\r", u"c\n"}},
      {"any ending, empty lines", "a\n\n\r\rb", leNone, true, {u"a", u"", u"", u"", u"b"}},
      {"any ending, CR at the very end", "a\r", leNone, true, {u"a"}},
      {"CR completes at once", "a\r\nb", leCR, true, {u"a", u"\nb"}},
      {"CR kept", "a\rb\r", leCR, false, {u"a\r", u"b\r"}},
      {"LF, CR LF also ends", "a\r\nb\nc", leLF, true, {u"a", u"b", u"c"}},
      {"LF keeps a lone CR even when dropping", "a\rb\nc", leLF, true, {u"a\rb", u"c"}},
      {"LF kept", "a\nb", leLF, false, {u"a\n", u"b"}},
      {"CR LF, a lone LF is text", "a\nb\r\nc", leCRLF, true, {u"a\nb", u"c"}},
      {"CR LF keeps a lone CR even when dropping", "a\rb\r\n\r", leCRLF, true, {u"a\rb", u"\r"}},
      {"CR LF kept", "a\r\nb", leCRLF, false, {u"a\r\n", u"b"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    XMemoryStream stream;
    Fill(stream, c.bytes);
    // Each case reads the whole stream through ReadAll, so a last line without any ending must
    // still come back.
    EXPECT_EQ(ReadAll(stream, c.ending, 1, false, c.drop).lines, c.lines);
  }
}

TEST(XStreamReadLine, AnswerCountsBytesOrUnitsPutIntoTheLine) {
  XMemoryStream stream;
  Fill(stream, "ab\r\n\r\nc\xC3\xA9");
  // With endings dropped, "ab" answers 2, the empty line between the two CR LF pairs 0, and "c"
  // with the two bytes after it 3: the answer counts bytes taken into the line, not characters.
  auto const dropped = ReadAll(stream, leNone, 1, false, true);
  EXPECT_EQ(dropped.answers, (std::vector<std::int64_t>{2, 0, 3}));
  // Rewinding repeats the read with endings kept: each CR LF now adds 2, giving 4 and 2, while the
  // last line has no ending and stays 3.
  stream.SetPos(0, kStreamFromStart);
  EXPECT_EQ(ReadAll(stream, leNone, 1, false, false).answers, (std::vector<std::int64_t>{4, 2, 3}));

  // An empty line and the end both answer 0; only the warning tells them apart.
  Fill(stream, "\n");
  // The line starts non-empty to show that ReadLine leaves it holding only what it read.
  UniString line("x");
  EXPECT_EQ(stream.ReadLine(&line, leLF, 1, false, true), 0);
  EXPECT_TRUE(line.IsEmpty());
  EXPECT_TRUE(stream.WarningString().IsEmpty());
  // The second read finds nothing left: it answers 0 just as the empty line did, but now sets the
  // warning, still with no error.
  EXPECT_EQ(stream.ReadLine(&line, leLF, 1, false, true), 0);
  EXPECT_EQ(stream.WarningString(), UniString("No lines left to read"));
  EXPECT_TRUE(stream.ErrorString().IsEmpty());
}

TEST(XStreamReadLine, Utf16InBothByteOrders) {
  // U+0D0A and U+0A0D hold the bytes of CR and LF: only whole units end a line.
  std::u16string const text = u"A\u0D0A\u0A0D\r\nB\U0001F600\rC\nD";
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    XMemoryStream stream;
    Fill(stream, Utf16Bytes(text, little));
    // Charset 0 reads UTF-16 in the byte order given by little, and answers count 16-bit units: A
    // plus two units is 3, B plus a surrogate pair is 3, then C and D are 1 each.
    auto const any = ReadAll(stream, leNone, 0, little, true);
    EXPECT_EQ(any.lines, (std::vector<std::u16string>{u"A\u0D0A\u0A0D", u"B\U0001F600", u"C", u"D"}));
    EXPECT_EQ(any.answers, (std::vector<std::int64_t>{3, 3, 1, 1}));
    stream.SetPos(0, kStreamFromStart);
    // With leCRLF and endings kept, only the real CR LF unit pair splits the text; the later lone
    // CR and LF stay inside the second line.
    EXPECT_EQ(ReadAll(stream, leCRLF, 0, little, false).lines,
              (std::vector<std::u16string>{u"A\u0D0A\u0A0D\r\n", u"B\U0001F600\rC\nD"}));
    stream.SetPos(0, kStreamFromStart);
    // With leCR the CR ends the first line at once, so the LF of the pair starts the second line,
    // and the later LF is text inside the last line.
    EXPECT_EQ(ReadAll(stream, leCR, 0, little, true).lines,
              (std::vector<std::u16string>{u"A\u0D0A\u0A0D", u"\nB\U0001F600", u"C\nD"}));
  }
}

TEST(XStreamReadLine, OddTrailingByteOfUtf16EndsReading) {
  XMemoryStream stream;
  // Five bytes are two big-endian units plus one byte left over; that byte never becomes a unit,
  // so only one line comes back.
  Fill(stream, std::string("\0A\0B\0", 5));
  auto const result = ReadAll(stream, leNone, 0, false, true);
  EXPECT_EQ(result.lines, (std::vector<std::u16string>{u"AB"}));
}

TEST(XStreamReadLine, LongLinesAreReadWholeAcrossPieces) {
  // Multi-byte characters at every offset around the piece boundaries: nothing
  // may be cut, for strict and lenient UTF-8 alike, four-byte sequences included.
  std::string const pattern = "\xC3\xA9" "\xE2\x82\xAC" "\xF0\x9F\x98\x80" "z";
  for (int charset : {1, 101}) {
    // Leading 'x' bytes from 0 to 9, one fewer than the 10-byte pattern, put each byte of the
    // pattern on every offset relative to the piece boundaries.
    for (int shift = 0; shift < 10; ++shift) {
      SCOPED_TRACE("charset " + std::to_string(charset) + ", shift " + std::to_string(shift));
      std::string line(shift, 'x');
      while (line.size() < 300) line += pattern;
      XMemoryStream stream;
      Fill(stream, line + "\n" + line);
      // The expected text is decoded in one go by UniString with the same charset, so the test
      // checks only that reading in pieces gives the same units.
      UniString const whole(line.data(), charset, static_cast<int>(line.size()));
      auto const result = ReadAll(stream, leLF, charset, false, true);
      ASSERT_EQ(result.lines.size(), 2u);
      EXPECT_EQ(result.lines[0], Units(whole));
      EXPECT_EQ(result.lines[1], Units(whole));
      // The answer for the first line counts its bytes, so it equals the byte length of the
      // encoded line.
      EXPECT_EQ(result.answers[0], static_cast<std::int64_t>(line.size()));
    }
  }
  // The same for UTF-16 units across the 32-unit pieces, surrogate pairs included.
  std::u16string units;
  while (units.size() < 150) units += u"\u00E9\U0001F600q";
  XMemoryStream stream;
  // Written little-endian and read back with little set true.
  Fill(stream, Utf16Bytes(units + u"\r\n" + units, true));
  auto const result = ReadAll(stream, leCRLF, 0, true, true);
  EXPECT_EQ(result.lines, (std::vector<std::u16string>{units, units}));
}

TEST(XStreamReadLine, FailuresAnswerZeroAndKeepWhatWasRead) {
  XMemoryStream plain;
  // A null output line is refused: the answer is 0 and an error text is set instead of reading.
  EXPECT_EQ(plain.ReadLine(nullptr, leLF, 1, false, true), 0);
  EXPECT_EQ(plain.ErrorString(), UniString("Output Line is NULL!"));

  // The read fails at byte 70 of a longer line: the first piece of 64 stays.
  FailingStream stream(70);
  Fill(stream, std::string(100, 'q') + "\n");
  UniString line;
  // The failure answers 0 even though 64 bytes are already in the line; the error text is the one
  // FailingStream set, passed on by ReadLine.
  EXPECT_EQ(stream.ReadLine(&line, leLF, 1, false, true), 0);
  EXPECT_EQ(stream.ErrorString(), UniString("Disk on fire"));
  EXPECT_EQ(zqvtest::Utf8(line), std::string(64, 'q'));
}

TEST(XStreamWriteLine, EndingsAndCharsets) {
  std::u16string const crlf16 = u"\r\n";
  // The bytes of CR LF as char16_t lays them out in memory, so the expected UTF-16 output follows
  // the machine's own byte order rather than a fixed one.
  std::string crlfMemoryOrder(reinterpret_cast<char const*>(crlf16.data()), 4);
  std::u16string const a16 = u"A";
  std::string const aMemoryOrder(reinterpret_cast<char const*>(a16.data()), 2);
  struct Case {
    char const* name;
    std::u16string line;
    enumLineEndingType ending;
    int charset;
    std::string bytes;
  };
  // Each expected length includes the ending; leNone adds none, so an empty line then writes
  // nothing. A character outside the BMP goes out as its two surrogate units in a three-byte form
  // each, six bytes in all, and a character the table charset cannot hold becomes a question mark.
  std::vector<Case> const cases = {
      {"empty line, CR LF", u"", leCRLF, 1, "\r\n"},
      {"empty line, no ending", u"", leNone, 1, ""},
      {"UTF-8, CR", u"a\u00E9", leCR, 1, "a\xC3\xA9\r"},
      {"UTF-8, LF", u"\u20AC", leLF, 1, "\xE2\x82\xAC\n"},
      {"UTF-8, no ending", u"ab", leNone, 1, "ab"},
      {"UTF-8, outside the BMP as two three-byte forms", u"\U0001F600", leNone, 1,
       "\xED\xA0\xBD\xED\xB8\x80"},
      {"UTF-16 in memory order", u"A", leCRLF, 0, aMemoryOrder + crlfMemoryOrder},
      {"ISO 8859-1", u"Gr\u00FC\u00DFe \u00E9", leCRLF, 2, "Gr\xFC\xDF" "e \xE9\r\n"},
      {"Mac Roman", u"Gr\u00FC\u00DFe \u00E9", leCR, 3, "Gr\x9F\xA7" "e \x8E\r"},
      {"ISO 8859-2", u"\u0141\u00F3d\u017A \u0159", leLF, 4, "\xA3\xF3" "d\xBC \xF8\n"},
      {"Mac Central European", u"\u0141\u00F3d\u017A \u0159", leCR, 5, "\xFC\x97" "d\x90 \xDE\r"},
      {"unmapped in a table charset", u"\u20AC", leNone, 2, "?"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    XMemoryStream stream;
    UniString line = FromUnits(c.line);
    // WriteLine answers the number of bytes it put into the stream, compared against the full
    // expected output.
    EXPECT_EQ(stream.WriteLine(&line, c.ending, c.charset), static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(Contents(stream), c.bytes);
    EXPECT_TRUE(stream.ErrorString().IsEmpty());
  }
  XMemoryStream stream;
  // A null line is written as an empty one: only the LF goes out, and the answer is 1.
  EXPECT_EQ(stream.WriteLine(nullptr, leLF, 1), 1);
  EXPECT_EQ(Contents(stream), "\n");
}

TEST(XStreamWriteLine, RoundTripsThroughReadLineInEveryCharset) {
  struct Case {
    int charset;
    std::vector<std::u16string> lines;
  };
  // Each charset gets lines it can encode, an empty line among them; the first line is also the
  // piece repeated below to build the long line.
  std::vector<Case> const cases = {
      {0, {u"A\u00E9\U0001F600", u"", u"zz"}},
      {1, {u"A\u00E9\u20AC\U0001F600", u"", u"zz"}},
      {2, {u"Gr\u00FC\u00DFe", u"", u"\u00E9"}},
      {3, {u"Gr\u00FC\u00DFe", u"", u"\u00E9\u2020"}},
      {4, {u"\u0141\u00F3d\u017A", u"", u"\u0159"}},
      {5, {u"\u0141\u00F3d\u017A", u"", u"\u0159"}},
  };
  for (auto const& c : cases) {
    for (enumLineEndingType ending : {leCR, leLF, leCRLF}) {
      SCOPED_TRACE("charset " + std::to_string(c.charset) + ", ending " + std::to_string(ending));
      XMemoryStream stream;
      // A short line first, then a long one, so the write buffer has to grow.
      std::vector<std::u16string> lines = c.lines;
      std::u16string longLine;
      while (longLine.size() < 500) longLine += c.lines[0];
      lines.push_back(longLine);
      for (auto const& text : lines) {
        UniString line = FromUnits(text);
        stream.WriteLine(&line, ending, c.charset);
        ASSERT_TRUE(stream.ErrorString().IsEmpty());
      }
      stream.SetPos(0, kStreamFromStart);
      // UTF-16 is written in memory order, so it is read back in the machine's own byte order.
      EXPECT_EQ(ReadAll(stream, ending, c.charset, MachineIsLittleEndian(), true).lines, lines);
    }
  }
}

TEST(XStreamWriteLine, WriteFailureIsTheStreamsError) {
  // A bare XStream has no WriteBytes of its own, so WriteLine answers 0 and passes on the error
  // text of that call.
  XStream base;
  UniString line("abc");
  EXPECT_EQ(base.WriteLine(&line, leLF, 1), 0);
  EXPECT_EQ(base.ErrorString(), UniString("WriteBytes() Base Function is not overridden!"));
}

TEST(XStreamWriteLine, TextThatCannotBeWrittenInTheCharsetIsAnError) {
  // 101 is a reading charset only; 77 is no charset at all.
  for (int charset : {101, 77}) {
    XMemoryStream stream;
    UniString line("abc");
    // Encoding is checked before any byte goes out: the answer is 0, the stream stays empty, and
    // the error names the charset number.
    EXPECT_EQ(stream.WriteLine(&line, leLF, charset), 0) << charset;
    EXPECT_EQ(stream.GetSize(), 0) << charset;
    EXPECT_EQ(stream.ErrorString(),
              UniString("Could not convert Line to Charset ") + UniString(static_cast<long>(charset)) +
                  UniString("."));
  }
}

TEST(XStreamBase, OperationsNotOverriddenReportThemselves) {
  XStream stream;
  unsigned char bytes[4] = {1, 2, 3, 4};
  struct Case {
    char const* text;
    std::function<std::int64_t()> call;
    std::int64_t answer;
  };
  // Each base operation answers 0, Find -1, and sets an error text naming itself with no warning;
  // Replace answers nothing, so its lambda supplies 0.
  std::vector<Case> const cases = {
      {"ReadBytes() Base Function is not overridden!", [&] { return stream.ReadBytes(bytes, 1); }, 0},
      {"PeekBytes() Base Function is not overridden!", [&] { return stream.PeekBytes(bytes, 1); }, 0},
      {"WriteBytes() Base Function is not overridden!", [&] { return stream.WriteBytes(bytes, 1); }, 0},
      {"Find() Base Function is not overridden!", [&] { return stream.Find(bytes, 1, false, 0, 1); }, -1},
      {"Insert() Base Function is not overridden!", [&] { return stream.Insert(bytes, 1, 0, 0); }, 0},
      {"Match() Base Function is not overridden!", [&] { return std::int64_t{stream.Match(bytes, 1)}; }, 0},
      {"Remove() Base Function is not overridden!", [&] { return stream.Remove(0, 1); }, 0},
      {"Replace() Base Function is not overridden!",
       [&] { stream.Replace(bytes, 1, bytes, 1); return 0L; }, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    // SetPos also clears the previous call's error text, as the end of the test checks, so each
    // text compared comes from its own call.
    stream.SetPos(0, kStreamFromStart);
    EXPECT_EQ(c.call(), c.answer);
    EXPECT_EQ(stream.ErrorString(), UniString(c.text));
    EXPECT_TRUE(stream.WarningString().IsEmpty());
  }
  // Positions are handled by the base stream itself: SetPos succeeds and leaves the error text
  // empty.
  EXPECT_TRUE(stream.SetPos(0, kStreamFromStart));
  EXPECT_TRUE(stream.ErrorString().IsEmpty());
}

TEST(XStreamBase, PositionRules) {
  struct Case {
    std::int64_t start;
    std::int64_t offset;
    int origin;
    std::int64_t expected;
  };
  // The size is 3 in every case. Origin 0 counts from the start and clamps to 0..3 (10 gives 3, -1
  // gives 0); origin 2 moves from the start position and clamps (1 + 9 gives 3, 1 - 4 gives 0,
  // LONG_MAX from 2 gives 3); origin 1 counts back from the end by the size of the offset, so 2
  // and -2 both give 1, 0 gives 3, and 3, -5 or LONG_MIN give 0. Origin 7 leaves the position at
  // 2, and every call answers true.
  std::vector<Case> const cases = {
      {0, -5, 1, 0},       {0, 2, 1, 1},          {0, -2, 1, 1},          {0, 3, 1, 0},
      {0, 0, 1, 3},        {0, LONG_MIN, 1, 0},   {0, 10, 0, 3},          {2, -1, 0, 0},
      {0, 2, 0, 2},        {1, 1, 2, 2},          {1, -4, 2, 0},          {1, 9, 2, 3},
      {2, LONG_MAX, 2, 3}, {2, LONG_MIN, 2, 0},   {2, 1, 7, 2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + " origin " + std::to_string(c.origin));
    XStream stream;
    // SetSize and SetPos work on a bare XStream, giving each case its size of 3 and its start
    // position.
    stream.SetSize(3, kStreamFromStart);
    stream.SetPos(c.start, kStreamFromStart);
    EXPECT_TRUE(stream.SetPos(c.offset, c.origin));
    EXPECT_EQ(stream.GetPos(), c.expected);
  }
}

TEST(XStreamBase, SetSizeIgnoresTheOriginAndPullsThePositionBack) {
  XStream stream;
  stream.SetSize(10, kStreamFromStart);
  stream.SetPos(8, kStreamFromStart);
  EXPECT_TRUE(stream.SetSize(4, kStreamFromCurrent));  // 4, not 8 + 4
  EXPECT_EQ(stream.GetSize(), 4);
  // Shrinking to 4 pulls the position from 8 back to the new end.
  EXPECT_EQ(stream.GetPos(), 4);
  EXPECT_TRUE(stream.AtEnd());
  // Growing leaves the position at 4, so the stream is no longer at its end.
  EXPECT_TRUE(stream.SetSize(6, kStreamFromEnd));
  EXPECT_EQ(stream.GetSize(), 6);
  EXPECT_EQ(stream.GetPos(), 4);
  EXPECT_FALSE(stream.AtEnd());
}
