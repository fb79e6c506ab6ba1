// Text files of lines over streams: UniStringList::SaveToStream and
// LoadFromStream with byte-order marks, charsets and line ends.
#include <cstdint>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StreamTestUtil.h"
#include "core/UniStringList.h"

using streamtest::Contents;
using streamtest::Fill;
using streamtest::FromUnits;
using streamtest::Units;

namespace {

UniStringList ListOf(std::vector<std::u16string> const& items) {
  UniStringList list;
  for (auto const& item : items) list.Add(FromUnits(item));
  return list;
}

std::vector<std::u16string> ItemsOf(UniStringList const& list) {
  std::vector<std::u16string> items;
  for (UniString const& item : list) items.push_back(Units(item));
  return items;
}

// A memory stream that fails once a number of bytes has been written, or
// (with failRead) once a number of bytes has been read, as a full disk or a
// broken medium would.
class XFailingStream : public XMemoryStream {
 public:
  XFailingStream(std::int64_t budget, bool failRead) : m_budget(budget), m_failRead(failRead) {}
  std::int64_t WriteBytes(unsigned char const* src, std::int64_t count) override {
    if (!m_failRead && count > m_budget) {
      ClearTexts();
      SetError("Disk full.");
      return 0;
    }
    m_budget -= count;
    return XMemoryStream::WriteBytes(src, count);
  }
  std::int64_t ReadBytes(unsigned char* dest, std::int64_t count) override {
    if (m_failRead && count > m_budget) {
      ClearTexts();
      SetError("Read failed.");
      return 0;
    }
    m_budget -= count;
    return XMemoryStream::ReadBytes(dest, count);
  }
  void Arm(std::int64_t budget) { m_budget = budget; }

 private:
  std::int64_t m_budget;
  bool m_failRead;
};

// A stream that claims bytes but never delivers them and reports nothing.
class XStuckStream : public XStream {
 public:
  XStuckStream() { m_lngSize = 10; }
  std::int64_t ReadBytes(unsigned char*, std::int64_t) override { return 0; }
  std::int64_t PeekBytes(unsigned char*, std::int64_t) override { return 0; }
};

}  // namespace

TEST(TextFileLines, SaveToStreamWritesTheLayout) {
  struct {
    std::vector<std::u16string> items;
    int charset;
    bool mark;
    enumLineEndingType ending;
    std::string bytes;
  } const cases[] = {
      {{u"a", u"b"}, 1, true, leCR, "\xEF\xBB\xBF" "a\rb"},  // no line end after the last line
      {{u"a", u"b"}, 1, false, leCRLF, "a\r\nb"},
      {{u"a", u""}, 1, false, leLF, "a\n"},
      {{u"a", u"b"}, 0, true, leCR, std::string("\xFF\xFE" "a\0\r\0b\0", 8)},  // memory order
      {{u"\u00E9"}, 2, true, leCR, "\xE9"},   // no mark outside charsets 0 and 1
      {{u"\u00E9"}, 3, false, leCR, "\x8E"},  // Mac Roman
      {{u"x", u"y", u"z"}, 1, false, leNone, "xyz"},
      {{u""}, 1, true, leCR, "\xEF\xBB\xBF"},  // one empty line
      {{}, 1, true, leCR, "\xEF\xBB\xBF"},     // no items: the mark alone
      {{}, 1, false, leCR, ""},
  };
  for (auto const& c : cases) {
    XMemoryStream stream;
    UniStringList const list = ListOf(c.items);
    EXPECT_EQ(list.SaveToStream(&stream, c.charset, c.mark, c.ending), UniString());
    EXPECT_EQ(Contents(stream), c.bytes) << "charset " << c.charset << ", " << c.items.size() << " items";
  }
  EXPECT_EQ(UniStringList().SaveToStream(nullptr, 1, true, leCR), UniString("Output Stream is NULL!"));
  EXPECT_EQ(ListOf({u"a"}).SaveToStream(nullptr, 1, true, leCR), UniString("Output Stream is NULL!"));
}

TEST(TextFileLines, LoadFromStreamDetectsTheByteOrder) {
  struct {
    std::string bytes;
    bool ignoreMarks;
    bool littleEndian;
    int charset;
    std::vector<std::u16string> items;
  } const cases[] = {
      // The mark overrides the caller's charset; the last line needs no end.
      {"\xEF\xBB\xBF" "a\rb", false, false, 2, {u"a", u"b"}},
      {"\xEF\xBB\xBF" "\xC3\xA9", false, false, 2, {u"\u00E9"}},
      {std::string("\xFE\xFF\0A\0\r\0B", 8), false, true, 1, {u"A", u"B"}},
      {std::string("\xFF\xFE" "A\0\n\0B\0", 8), false, false, 1, {u"A", u"B"}},
      // UTF-16 without a mark, told by its zero bytes, read from the first byte.
      {std::string("\0A\0B", 4), false, true, 1, {u"AB"}},
      {std::string("A\0B\0", 4), false, false, 1, {u"AB"}},
      // Too short for any row: the caller's charset and byte order.
      {std::string("A\0", 2), false, true, 0, {u"A"}},
      {"ab", false, false, 1, {u"ab"}},
      // With ignoreMarks the mark bytes are text of the caller's charset.
      {"\xEF\xBB\xBF" "a", true, false, 2, {u"\u00EF\u00BB\u00BF" u"a"}},
      // Every line end; a final line end adds no empty item, an inner empty line stays.
      {"a\r\nb\rc\n\nd\n", false, false, 1, {u"a", u"b", u"c", u"", u"d"}},
      {"\x8E", false, false, 3, {u"\u00E9"}},
      {"", false, false, 1, {}},
  };
  for (auto const& c : cases) {
    XMemoryStream stream;
    Fill(stream, c.bytes);
    stream.SetPos(0, kStreamFromEnd);  // loading starts from the beginning anyway
    UniStringList list = ListOf({u"old"});
    EXPECT_EQ(list.LoadFromStream(&stream, c.ignoreMarks, c.littleEndian, c.charset), UniString());
    EXPECT_EQ(ItemsOf(list), c.items) << "bytes of " << c.bytes.size();
  }
  UniStringList list = ListOf({u"old"});
  EXPECT_EQ(list.LoadFromStream(nullptr, false, false, 1), UniString("Input Stream is NULL!"));
  EXPECT_EQ(list.Count(), 0u);
}

TEST(TextFileLines, RoundTripsInEveryMarkedCharset) {
  UniStringList const list = ListOf({u"first", u"", u"\u00E9t\u00E9 \u20AC \U0001F511", u"last"});
  for (int charset : {0, 1}) {
    XMemoryStream stream;
    ASSERT_EQ(list.SaveToStream(&stream, charset, true, leCRLF), UniString());
    UniStringList back;
    // The mark decides, whatever the caller says.
    ASSERT_EQ(back.LoadFromStream(&stream, false, false, 2), UniString());
    EXPECT_EQ(ItemsOf(back), ItemsOf(list)) << "charset " << charset;
  }
}

TEST(TextFileLines, StreamFailuresAreAnswered) {
  UniStringList const list = ListOf({u"one", u"two", u"three"});
  {
    XFailingStream stream(2, false);
    EXPECT_EQ(list.SaveToStream(&stream, 1, true, leLF),
              UniString("Error Writing out Byte Order Mark: Disk full."));
    EXPECT_EQ(Contents(stream), "");
  }
  {
    XFailingStream stream(3 + 4 + 2, false);
    EXPECT_EQ(list.SaveToStream(&stream, 1, true, leLF), UniString("Disk full."));
    EXPECT_EQ(Contents(stream), "\xEF\xBB\xBF" "one\n");
  }
  {
    XFailingStream stream(1000, true);
    ASSERT_EQ(list.SaveToStream(&stream, 1, false, leLF), UniString());
    stream.Arm(4 + 5);  // the mark check and the first line
    UniStringList back;
    EXPECT_EQ(back.LoadFromStream(&stream, false, false, 1), UniString("Read failed."));
    EXPECT_EQ(ItemsOf(back), (std::vector<std::u16string>{u"one"}));  // the lines before stay
  }
  {
    XStuckStream stream;
    UniStringList back;
    EXPECT_EQ(back.LoadFromStream(&stream, true, false, 1), UniString("Error Reading From Stream."));
  }
}
