// The Windows platform's own text: its 8-bit encoding is the ANSI code page,
// wide strings are UTF-16 as they are, and a regular expression sees the
// units of a surrogate pair without cutting it.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "core/RegEx.h"
#include "core/UniString.h"
#include "tests/core/TextTestUtil.h"

TEST(PlatformText, AnsiTextIsTheCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the cases are those of code page 1252, this system has " << GetACP();
  struct Case {
    const char* bytes;
    std::u16string text;
  } const cases[] = {{"caf\xE9", u"café"}, {"\x80", u"€"}, {"\xFF", u"ÿ"}, {"", u""}};
  for (const Case& c : cases) {
    EXPECT_EQ(Units(UniString(AnsiString(c.bytes))), c.text) << c.bytes;
    EXPECT_STREQ(U(c.text).GetAnsiString(-1).c_str(), c.bytes);
  }
  // A character the code page lacks becomes its default character.
  EXPECT_STREQ(U(u"a\u2260b").GetAnsiString(-1).c_str(), "a?b");
  // Stored texts keep UTF-8 whatever the code page.
  EXPECT_STREQ(U(u"\u2260").GetAnsiString(1).c_str(), "\xE2\x89\xA0");
}

TEST(PlatformText, WideStringsAreTheUnitsThemselves) {
  UniString text;
  text.Assign(L"\U0001F600x", 3);
  EXPECT_EQ(Units(text), u"\U0001F600x");
  std::unique_ptr<wchar_t[]> wide(text.GetWCStr());
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::wstring(wide.get()), L"\U0001F600x");
}

TEST(PlatformText, RegExKeepsSurrogatePairsWhole) {
  const UniString face("\xF0\x9F\x98\x80");  // U+1F600, two units
  struct Case {
    const char* expression;
    bool matches;
  } const cases[] = {{"^.$", false}, {"^..$", true}, {"^\\x{D83D}\\x{DE00}$", true}};
  for (const Case& c : cases) {
    clsRegEx regex;
    ASSERT_TRUE(regex.SetExpression(UniString(c.expression), rxPerl, false)) << c.expression;
    EXPECT_EQ(regex.Match(face), c.matches) << c.expression;
  }
  // A group that holds the pair hands it back unchanged, not U+F600.
  clsRegEx regex;
  ASSERT_TRUE(regex.SetExpression(UniString("(.*)x"), rxPerl, false));
  ASSERT_TRUE(regex.Match(face + UniString("x")));
  ASSERT_NE(regex.MatchParts(), nullptr);
  EXPECT_EQ(Units(regex.MatchParts()->At(1)), u"\U0001F600");
}
