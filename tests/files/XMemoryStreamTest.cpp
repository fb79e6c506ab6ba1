// The memory stream: every operation with its answers, error and warning texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "files/XMemoryStream.h"
#include "tests/files/StreamTestUtil.h"

using streamtest::Contents;
using streamtest::Fill;
using zqvtest::Utf8;

namespace {

// Views the string's bytes as unsigned. The pointer stays valid only while the string lives, which
// at the Replace call is the case object itself.
unsigned char const* Bytes(std::string const& text) {
  return reinterpret_cast<unsigned char const*>(text.data());
}

// A literal has static storage, so the pointer outlives any stream that uses it.
unsigned char const* Bytes(char const* literal) {
  return reinterpret_cast<unsigned char const*>(literal);
}

long Len(std::string const& text) { return static_cast<long>(text.size()); }


}  // namespace

// ComputeFullSize rounds up to a multiple of 1024, gives 0 for sizes of zero or less, and gives -1
// when rounding would pass LONG_MAX. LONG_MAX - 1023 is already a multiple of 1024, so it is
// returned as is, while LONG_MAX - 1022 would round up to LONG_MAX + 1.
TEST(XMemoryStream, CapacityGrowsInBlocksOf1024) {
  struct Case {
    long n;
    long full;
  };
  for (auto const& c : std::vector<Case>{{-5, 0}, {0, 0}, {1, 1024}, {1024, 1024}, {1025, 2048},
                                         {LONG_MAX, -1}, {LONG_MAX - 1022, -1},
                                         {LONG_MAX - 1023, LONG_MAX - 1023}})
    EXPECT_EQ(XMemoryStream::ComputeFullSize(c.n), c.full) << c.n;

  XMemoryStream stream;
  EXPECT_EQ(stream.GetBuffer(), nullptr);
  EXPECT_EQ(stream.GetSize(), 0);
  // The first write allocates exactly one block of 1024 for ten bytes.
  EXPECT_EQ(stream.WriteBytes(Bytes("0123456789"), 10), 10);
  EXPECT_EQ(stream.Capacity(), 1024);
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_EQ(stream.GetPos(), 10);
  std::string const big(3000, 'b');
  stream.WriteBytes(Bytes(big), Len(big));
  EXPECT_EQ(stream.GetSize(), 3010);
  // After 3010 bytes the capacity is checked only for covering the size and being whole blocks.
  EXPECT_GE(stream.Capacity(), 3010);
  EXPECT_EQ(stream.Capacity() % 1024, 0);
  EXPECT_EQ(Contents(stream), "0123456789" + big);

  // 10000 rounds up to ten blocks, 10240, and the bytes already written survive the move.
  stream.Reserve(10000);
  EXPECT_EQ(stream.Capacity(), 10240);
  EXPECT_EQ(Contents(stream), "0123456789" + big);
  // LONG_MAX has no block size, so Reserve fails with an error text and keeps the old capacity.
  stream.Reserve(LONG_MAX);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Could not Reserve more memory for Memory Stream.");
  EXPECT_EQ(stream.Capacity(), 10240);
}

TEST(XMemoryStream, ConstructedAndExposedBytesAreZero) {
  XMemoryStream sized(5);
  EXPECT_EQ(sized.GetSize(), 5);
  EXPECT_EQ(sized.GetPos(), 0);
  EXPECT_EQ(sized.Capacity(), 1024);
  EXPECT_EQ(Contents(sized), std::string(5, '\0'));

  XMemoryStream stream;
  Fill(stream, "abcdef");
  // Shrinking to 2 and growing back to 6 must expose zero bytes, not the old "cdef".
  stream.SetSize(2, kStreamFromStart);
  stream.SetSize(6, kStreamFromStart);
  EXPECT_EQ(Contents(stream), std::string("ab\0\0\0\0", 6));
  stream.Remove(0, 6);
  stream.SetPos(0, kStreamFromStart);
  // Growing from the current position 0 by 3 gives size 3, again zero-filled.
  stream.SetSize(3, kStreamFromCurrent);
  EXPECT_EQ(Contents(stream), std::string(3, '\0'));
}

// Origin 0 counts from the start, origin 1 removes the size's magnitude from the end (10 - 3 = 7),
// and origin 2 adds to the position (8 + 5 = 13). Results below zero empty the stream, the
// position is clamped to the new size, and unknown origins leave everything alone. The "same size"
// warning compares the raw argument with the old size before any origin applies, so origin 2 with
// 10 keeps 10 rather than giving 14.
TEST(XMemoryStream, SetSize) {
  struct Case {
    char const* name;
    long position;
    long size;
    int origin;
    bool answer;
    long newSize;
    long newPosition;
    char const* error;
    char const* warning;
  };
  // Each case starts from the ten bytes 0123456789 at the given position.
  std::vector<Case> const cases = {
      {"from the end shrinks", 10, 3, 1, true, 7, 7, "", ""},
      {"from the end, sign ignored", 2, -3, 1, true, 7, 2, "", ""},
      {"from the end past the start", 5, 12, 1, true, 0, 0, "", ""},
      {"the same size", 4, 10, 0, true, 10, 4, "", "New Size equals Old Size"},
      {"the same size whatever the origin", 4, 10, 2, true, 10, 4, "", "New Size equals Old Size"},
      {"from the start shrinks", 9, 4, 0, true, 4, 4, "", ""},
      {"from the start grows", 3, 2000, 0, true, 2000, 3, "", ""},
      {"negative from the start empties", 3, -3, 0, true, 0, 0, "", ""},
      {"from the position grows", 8, 5, 2, true, 13, 8, "", ""},
      {"from the position shrinks", 4, 2, 2, true, 6, 4, "", ""},
      {"before the start empties", 4, -9, 2, true, 0, 0, "", ""},
      {"other origins change nothing", 4, 3, 9, true, 10, 4, "", ""},
      {"a size too large for memory", 4, LONG_MAX, 0, false, 10, 4, "Could not resize Memory Stream.", ""},
      {"a sum that would overflow", 4, LONG_MAX - 2, 2, false, 10, 4, "Could not resize Memory Stream.", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    XMemoryStream stream;
    Fill(stream, "0123456789");
    stream.SetPos(c.position, kStreamFromStart);
    // Failed resizes, including the overflowing sum 4 + (LONG_MAX - 2), answer false and leave
    // size and position unchanged.
    EXPECT_EQ(stream.SetSize(c.size, c.origin), c.answer);
    EXPECT_EQ(stream.GetSize(), c.newSize);
    EXPECT_EQ(stream.GetPos(), c.newPosition);
    EXPECT_EQ(Utf8(stream.ErrorString()), c.error);
    EXPECT_EQ(Utf8(stream.WarningString()), c.warning);
    // The leading bytes must survive every resize: a 2000-byte result still starts with "0123",
    // and an empty one gives "".
    EXPECT_EQ(Contents(stream).substr(0, 4), std::string("0123").substr(0, c.newSize));
  }
}

TEST(XMemoryStream, ReadAndPeek) {
  XMemoryStream empty;
  unsigned char out[8] = {};
  struct Case {
    char const* name;
    XMemoryStream* stream;
    unsigned char* dest;
    long count;
    char const* error;
    char const* warning;
  };
  XMemoryStream filled;
  Fill(filled, "abc");
  for (auto const& c : std::vector<Case>{
           {"null destination", &filled, nullptr, 2, "Output Buffer is NULL!", ""},
           {"nothing asked", &filled, out, 0, "", "Nothing to Read"},
           {"negative count", &filled, out, -1, "", "Nothing to Read"},
           {"no buffer", &empty, out, 2, "", "No Buffer to Read"},
       }) {
    // Read and Peek reject a null destination, a count of zero or less, and a missing buffer, each
    // with the same texts.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stream->ReadBytes(c.dest, c.count), 0);
    EXPECT_EQ(Utf8(c.stream->ErrorString()), c.error);
    EXPECT_EQ(Utf8(c.stream->WarningString()), c.warning);
    EXPECT_EQ(c.stream->PeekBytes(c.dest, c.count), 0);
    EXPECT_EQ(Utf8(c.stream->ErrorString()), c.error);
    EXPECT_EQ(Utf8(c.stream->WarningString()), c.warning);
  }

  filled.SetPos(1, kStreamFromStart);
  // Peeking at position 1 reports the two bytes left without moving the position; reading the same
  // amount moves it to 3.
  EXPECT_EQ(filled.PeekBytes(out, 8), 2);
  EXPECT_EQ(filled.GetPos(), 1);
  EXPECT_EQ(filled.ReadBytes(out, 8), 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "bc");
  EXPECT_EQ(filled.GetPos(), 3);
  // Reading at the end returns 0 but sets neither an error nor a warning, unlike a zero count.
  EXPECT_EQ(filled.ReadBytes(out, 8), 0);
  EXPECT_TRUE(filled.ErrorString().IsEmpty());
  EXPECT_TRUE(filled.WarningString().IsEmpty());
}

TEST(XMemoryStream, WriteBytes) {
  XMemoryStream stream;
  Fill(stream, "abcdef");
  stream.SetPos(2, kStreamFromStart);
  // Writing at position 2 overwrites in place; the next write overwrites "f" and then extends the
  // stream by one byte.
  EXPECT_EQ(stream.WriteBytes(Bytes("XYZ"), 3), 3);
  EXPECT_EQ(Contents(stream), "abXYZf");
  EXPECT_EQ(stream.GetPos(), 5);
  EXPECT_EQ(stream.WriteBytes(Bytes("12"), 2), 2);
  EXPECT_EQ(Contents(stream), "abXYZ12");

  EXPECT_EQ(stream.WriteBytes(nullptr, 2), 0);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Input Buffer is NULL!");
  EXPECT_EQ(stream.WriteBytes(Bytes("x"), 0), 0);
  // Each call resets the texts, so the warning for a zero count leaves the earlier null-buffer
  // error cleared.
  EXPECT_EQ(Utf8(stream.WarningString()), "Nothing to Write");
  EXPECT_TRUE(stream.ErrorString().IsEmpty());
  // A count of LONG_MAX cannot be resized for and leaves the contents untouched.
  EXPECT_EQ(stream.WriteBytes(Bytes("x"), LONG_MAX), 0);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Could not resize Memory Stream.");
  EXPECT_EQ(Contents(stream), "abXYZ12");

  // The stream's own bytes written onto its end, across a growth of the buffer.
  std::string const big(1500, 'q');
  Fill(stream, big);
  stream.SetPos(0, kStreamFromEnd);
  // The source points into the stream's own buffer, and the size goes from 1500 to 3000, so that
  // buffer has to grow during the call; the result must still be two copies of big.
  EXPECT_EQ(stream.WriteBytes(stream.GetBuffer(), 1500), 1500);
  EXPECT_EQ(Contents(stream), big + big);
}

TEST(XMemoryStream, Find) {
  struct Case {
    char const* data;
    char const* bytes;
    bool anyOfSet;
    long start;
    long occurrence;
    long answer;
    char const* warning;
  };
  // A positive occurrence counts matches forward from start, and a negative one counts backward.
  // Matches may overlap ("aa" occurs twice in "aaa"), a start below zero counts as 0, and a start
  // past the end counts as the last candidate. Backward from 3 in "abcabc", "bc" occurs only at 1,
  // so the second occurrence is -1. With anyOfSet, any single byte of the set matches.
  std::vector<Case> const cases = {
      {"abc", "c", false, 0, 1, 2, ""},
      {"abc", "c", false, 2, -1, 2, ""},
      {"abca", "a", false, 0, 2, 3, ""},
      {"aaa", "aa", false, 0, 2, 1, ""},
      {"aaa", "aa", false, 0, 3, -1, ""},
      {"abcabc", "bc", false, 5, -1, 4, ""},   // start moved back to the last candidate
      {"abcabc", "bc", false, 3, -2, -1, ""},
      {"abcabc", "ca", false, -7, 1, 2, ""},
      {"abcabc", "b", false, 99, -1, 4, ""},
      {"abcabc", "x", false, 0, 1, -1, ""},
      {"abc", "abcd", false, 0, 1, -1, "Length of Find was greater than Length of Bytes"},
      {"abc", "a", false, 0, 0, -1, "Occurrence 0 does not exist"},
      {"a,b;c", ";,", true, 0, 1, 1, ""},
      {"a,b;c", ";,", true, 0, 2, 3, ""},
      {"a,b;c", ";,", true, 4, -1, 3, ""},
      {"a,b;c", ";,", true, 4, -3, -1, ""},
      {"a,b;c", "xyz", true, 0, 1, -1, ""},
      {"aXbXcX", "X", false, 0, LONG_MIN, -1, ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " / " + c.bytes + " start " + std::to_string(c.start) +
                 " occurrence " + std::to_string(c.occurrence));
    XMemoryStream stream;
    Fill(stream, c.data);
    std::string const bytes = c.bytes;
    EXPECT_EQ(stream.Find(Bytes(bytes), Len(bytes), c.anyOfSet, c.start, c.occurrence), c.answer);
    EXPECT_EQ(Utf8(stream.WarningString()), c.warning);
    EXPECT_TRUE(stream.ErrorString().IsEmpty());
    // Find never moves the position or sets an error, whatever it finds.
    EXPECT_EQ(stream.GetPos(), 0);
  }

  XMemoryStream stream;
  EXPECT_EQ(stream.Find(Bytes("a"), 1, false, 0, 1), -1);
  EXPECT_EQ(Utf8(stream.WarningString()), "No Buffer to Search");
  Fill(stream, "abc");
  EXPECT_EQ(stream.Find(nullptr, 1, false, 0, 1), -1);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Find Buffer is NULL or has Zero Length!");
  // A zero length is refused even in set mode.
  EXPECT_EQ(stream.Find(Bytes("a"), 0, true, 0, 1), -1);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Find Buffer is NULL or has Zero Length!");
}

TEST(XMemoryStream, Insert) {
  struct Case {
    char const* data;
    char const* bytes;
    long position;
    long replaceLength;
    std::string result;
    long newPosition;
  };
  // A position below zero or past the size appends and ignores the replace length. A negative
  // replace length replaces nothing, and one running past the end replaces up to the end: "abcdef"
  // with "X" at 1 replacing 3 drops "bcd". The position ends just after the inserted bytes.
  std::vector<Case> const cases = {
      {"abc", "XY", 1, 1, "aXYc", 3},
      {"abc", "XY", -1, 0, "abcXY", 5},
      {"abc", "XY", 3, 0, "abcXY", 5},
      {"abc", "XY", 99, 2, "abcXY", 5},
      {"abc", "XY", -7, 0, "abcXY", 5},
      {"abc", "XY", 0, 0, "XYabc", 2},
      {"abc", "XY", 1, -4, "aXYbc", 3},
      {"abc", "XY", 1, 10, "aXY", 3},
      {"abcdef", "X", 1, 3, "aXef", 2},
      {"abc", "XYZ", 0, 3, "XYZ", 3},
      {"", "XY", 0, 0, "XY", 2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " at " + std::to_string(c.position) + " replacing " +
                 std::to_string(c.replaceLength));
    XMemoryStream stream;
    Fill(stream, c.data);
    std::string const bytes = c.bytes;
    // A successful Insert returns the count of bytes inserted.
    EXPECT_EQ(stream.Insert(Bytes(bytes), Len(bytes), c.position, c.replaceLength), Len(bytes));
    EXPECT_EQ(Contents(stream), c.result);
    EXPECT_EQ(stream.GetPos(), c.newPosition);
    EXPECT_TRUE(stream.ErrorString().IsEmpty());
  }

  XMemoryStream stream;
  Fill(stream, "abc");
  EXPECT_EQ(stream.Insert(nullptr, 2, 0, 0), 0);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Data Buffer is NULL or has Zero Length!");
  EXPECT_EQ(stream.Insert(Bytes("x"), 0, 0, 0), 0);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Data Buffer is NULL or has Zero Length!");
  // An impossible length fails the resize and leaves "abc" unchanged.
  EXPECT_EQ(stream.Insert(Bytes("x"), LONG_MAX, 0, 0), 0);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Could not resize Memory Stream.");
  EXPECT_EQ(Contents(stream), "abc");

  // Bytes of the stream itself inserted into it: they are taken before the tail moves.
  std::string const tail(2000, 't');
  Fill(stream, "abc" + tail);
  // "abc" taken from the buffer's start and inserted at 1 yields "a" + "abc" + "bc" + tail.
  EXPECT_EQ(stream.Insert(stream.GetBuffer(), 3, 1, 0), 3);
  EXPECT_EQ(Contents(stream), "aabcbc" + tail);
}

TEST(XMemoryStream, Match) {
  struct Case {
    char const* data;
    unsigned char const* bytes;
    long length;
    bool answer;
    char const* error;
  };
  // Match compares the whole stream. A zero length against an empty stream is true even with a
  // null pointer, and a length different from the size is an error.
  std::vector<Case> const cases = {
      {"", nullptr, 0, true, ""},
      {"", Bytes("x"), 0, true, ""},
      {"abc", Bytes("abc"), 3, true, ""},
      {"abc", Bytes("abd"), 3, false, ""},
      {"abc", Bytes("ab"), 2, false, "Match Buffer Length does not match."},
      {"abc", nullptr, 3, false, "Match Buffer is NULL or has Zero Length!"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(std::string(c.data) + " length " + std::to_string(c.length));
    XMemoryStream stream;
    Fill(stream, c.data);
    EXPECT_EQ(stream.Match(c.bytes, c.length), c.answer);
    EXPECT_EQ(Utf8(stream.ErrorString()), c.error);
  }
}

TEST(XMemoryStream, Remove) {
  struct Case {
    long position;
    long length;
    long answer;
    std::string result;
  };
  // The position starts at the end. A positive length removes bytes forward from the position; a
  // negative one removes the bytes ending at the position itself, so 3 with -1 drops "d" and 1
  // with -2 drops "ab". Positions are clamped to 0 and 3, lengths to the bytes available (LONG_MIN
  // and LONG_MAX included), and the answer is the count removed.
  std::vector<Case> const cases = {
      {1, -2, 2, "cd"},  {2, 5, 2, "ab"},   {1, 2, 2, "ad"},    {0, 4, 4, ""},
      {4, 1, 0, "abcd"}, {9, 3, 0, "abcd"}, {-3, 1, 1, "bcd"},  {3, -1, 1, "abc"},
      {9, -2, 2, "ab"},  {2, -9, 3, "d"},   {1, LONG_MAX, 3, "a"}, {2, LONG_MIN, 3, "d"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.position) + " length " + std::to_string(c.length));
    XMemoryStream stream;
    Fill(stream, "abcd");
    stream.SetPos(0, kStreamFromEnd);
    EXPECT_EQ(stream.Remove(c.position, c.length), c.answer);
    EXPECT_EQ(Contents(stream), c.result);
    // A position at the end follows the new size after removal.
    EXPECT_EQ(stream.GetPos(), stream.GetSize());  // the position was at the end
    EXPECT_TRUE(stream.ErrorString().IsEmpty());
  }

  XMemoryStream stream;
  EXPECT_EQ(stream.Remove(0, 1), 0);
  EXPECT_EQ(Utf8(stream.WarningString()), "Buffer is empty");
  Fill(stream, "abcd");
  stream.SetPos(1, kStreamFromStart);
  EXPECT_EQ(stream.Remove(2, 0), 0);
  EXPECT_EQ(Utf8(stream.WarningString()), "Remove Length was Zero");
  EXPECT_EQ(stream.Remove(2, 1), 1);
  // Removing the byte at 2 lies after position 1, so the position stays.
  EXPECT_EQ(stream.GetPos(), 1);  // a position inside the bytes stays
}

TEST(XMemoryStream, Replace) {
  struct Case {
    char const* name;
    std::string data;
    std::string find;
    std::string replacement;
    std::string result;
    char const* error;
  };
  std::string const many(700, 'a');
  // Matches are replaced left to right without overlap. A partial match does not skip the real
  // one: "aaab" finds "aab" at 1, and "abaabaaab" gives "ab" + "123" + "a" + "123". The
  // replacement must not be shorter than the find, or nothing changes and an error is set. 700
  // one-byte matches grow to 1400 bytes.
  std::vector<Case> const cases = {
      {"every match", "abab", "ab", "xy", "xyxy", ""},
      {"after a partial match", "aaab", "aab", "XYZ", "aXYZ", ""},
      {"after a partial match, repeated", "abaabaaab", "aab", "123", "ab123a123", ""},
      {"matches do not overlap", "aaaa", "aa", "bb", "bbbb", ""},
      {"a longer replacement", "a-a", "a", "<a>", "<a>-<a>", ""},
      {"growth past the capacity", many, "a", "bb", std::string(1400, 'b'), ""},
      {"no match", "abc", "x", "y", "abc", ""},
      {"find longer than the bytes", "ab", "abc", "xyz", "ab", ""},
      {"a shorter replacement is refused", "abab", "ab", "x", "abab",
       "Replace Buffer is shorter than Find Buffer!"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    XMemoryStream stream;
    Fill(stream, c.data);
    stream.SetPos(1, kStreamFromStart);
    stream.Replace(Bytes(c.find), Len(c.find), Bytes(c.replacement), Len(c.replacement));
    EXPECT_EQ(Contents(stream), c.result);
    EXPECT_EQ(Utf8(stream.ErrorString()), c.error);
    // Replace restores position 1 however much the bytes changed.
    EXPECT_EQ(stream.GetPos(), 1);
    EXPECT_EQ(stream.Capacity() % 1024, 0);
  }

  XMemoryStream stream;
  stream.Replace(Bytes("a"), 1, Bytes("b"), 1);
  // An empty stream answers with a warning before the buffers are checked.
  EXPECT_EQ(Utf8(stream.WarningString()), "No Buffer to Search");
  Fill(stream, "abc");
  stream.Replace(nullptr, 1, Bytes("b"), 1);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Find Buffer is NULL or has Zero Length!");
  stream.Replace(Bytes("a"), 1, nullptr, 1);
  EXPECT_EQ(Utf8(stream.ErrorString()), "Replace Buffer is NULL!");
  EXPECT_EQ(Contents(stream), "abc");

  // Find and replacement taken from the stream's own bytes.
  Fill(stream, "ab-ab");
  // Both buffers point into the stream, "ab" at 0 and "b-ab" at 1. The result "b-ab-b-ab" shows
  // that each "ab" is replaced with the replacement as it was before any rewriting.
  unsigned char const* own = stream.GetBuffer();
  stream.Replace(own, 2, own + 1, 4);
  EXPECT_EQ(Contents(stream), "b-ab-b-ab");
}
