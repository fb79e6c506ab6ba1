// The charset tables of the Windows build: little-endian RCDATA resources of
// the program, found by name, for all four table charsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CharsetResource.h"
#include "core/UniConverter.h"
#include "core/UniString.h"
#include "tests/core/TextTestUtil.h"

namespace {

std::string Encode(UniString const& text, int charset) { return text.GetAnsiString(charset).c_str(); }

UniString Decode(std::string const& bytes, int charset) {
  return UniString(bytes.data(), charset, static_cast<int>(bytes.size()));
}

// A table source answering the little-endian bytes of m_bytTable as the table
// of charset 5.
std::vector<unsigned char> m_bytTable;

bool LittleEndianSource(int charset, stcCharsetResource* resource) {
  if (charset != 5) return false;
  resource->bytData = m_bytTable.data();
  resource->intSize = m_bytTable.size();
  resource->bolLittleEndian = true;
  return true;
}

}  // namespace

TEST(WinCharsetResources, EveryTableIsAResourceOfTheProgram) {
  const int sizes[] = {16, 1180, 0, 0};  // ISO 8859-1 and Mac Roman; 4 and 5 only need to be there
  for (int charset = 2; charset <= 5; ++charset) {
    stcCharsetResource resource;
    ASSERT_TRUE(GetCharsetResource(charset, &resource)) << charset;
    EXPECT_TRUE(resource.bolLittleEndian);
    if (sizes[charset - 2]) {
      EXPECT_EQ(resource.intSize, static_cast<size_t>(sizes[charset - 2])) << charset;
    }
    EXPECT_GT(resource.intSize, 5u);
  }
  stcCharsetResource none;
  EXPECT_FALSE(GetCharsetResource(1, &none));
  EXPECT_FALSE(GetCharsetResource(6, &none));
}

TEST(WinCharsetResources, KnownMappings) {
  FreeUniConverters();
  struct Case {
    int charset;
    std::string bytes;
    std::u16string text;
  } const cases[] = {
      {2, "\xFF", u"\u00FF"}, {3, "\x7F", u"\u007F"}, {3, "\xDB", u"\u20AC"}, {3, "\xF0", u"\uF8FF"},
      // Central European charsets read and write as on every platform.
      {4, "\xA1\xB1", u"\u0104\u0105"}, {5, "\x81\x82", u"\u0100\u0101"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Units(Decode(c.bytes, c.charset)), c.text) << c.charset;
    EXPECT_EQ(Encode(U(c.text), c.charset), c.bytes) << c.charset;
  }
  // A character that Mac Roman lacks does not convert.
  EXPECT_EQ(Encode(U(u"\u00A4"), 3), "?");
}

TEST(WinCharsetResources, LittleEndianTablesNeedSixBytes) {
  FreeUniConverters();
  const CharsetResourceSource previous = SetCharsetResourceSource(LittleEndianSource);
  // Six bytes, the first word an end record: loads, with no mapping.
  m_bytTable = {0, 0, 0, 0, 0, 0};
  UniConverter* table = GetUniConverter(5);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->FirstItem(), nullptr);
  EXPECT_EQ(Units(Decode("A", 5)), u"?");
  // Five bytes: no table.
  FreeUniConverters();
  m_bytTable = {0, 0, 0, 0, 0};
  EXPECT_EQ(GetUniConverter(5), nullptr);
  EXPECT_TRUE(Decode("A", 5).IsEmpty());
  // The words are read low byte first: 1, 1, 1, 'A', U+20AC.
  FreeUniConverters();
  m_bytTable = {1, 0, 1, 0, 1, 0, 'A', 0, 0xAC, 0x20, 0, 0};
  EXPECT_EQ(Units(Decode("A", 5)), u"\u20AC");
  EXPECT_EQ(Encode(U(u"\u20AC"), 5), "A");
  FreeUniConverters();
  SetCharsetResourceSource(previous);
}
