// The POSIX platform's own text: its 8-bit encoding is UTF-8, a wide
// character holds a whole code point, and the OS version text names the
// kernel's release.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/OSVersion.h"
#include "core/RegEx.h"
#include "core/UniString.h"
#include "tests/core/TextTestUtil.h"

TEST(PlatformText, AnsiTextIsUtf8) {
  EXPECT_EQ(Units(UniString(AnsiString("\xE2\x82\xAC"))), u"€");
  EXPECT_STREQ(UniString("h\xC3\xA9").GetAnsiString(-1).c_str(), "h\xC3\xA9");
  EXPECT_STREQ(UniString(u8"\u2260").GetAnsiString(-1).c_str(), "\xE2\x89\xA0");
  EXPECT_EQ(UniString().GetAnsiString(-1).Length(), 0);
}

TEST(PlatformText, WideCharactersAreCutToTheirLow16Bits) {
  UniString text;
  text.Assign(L"\U0001F600x", 2);
  EXPECT_EQ(Units(text), u"\uF600x");
}

TEST(PlatformText, RegExReadsAPairAsOneCharacter) {
  clsRegEx regex;
  ASSERT_TRUE(regex.SetExpression(UniString("^.$"), rxPerl, false));
  EXPECT_TRUE(regex.Match(UniString("\xF0\x9F\x98\x80")));  // one character outside the BMP
}

TEST(PlatformText, OSVersionNamesTheSystemAndItsRelease) {
  int major = -1, minor = -1, patch = -1;
  const std::string text = GetOSVersionText(&major, &minor, &patch).c_str();
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(text, parts, std::regex("\\S+ ([0-9]+)\\.([0-9]+)\\.([0-9]+) \\(.+\\)"))) << text;
  EXPECT_EQ(std::to_string(major), parts[1].str());
  EXPECT_EQ(std::to_string(minor), parts[2].str());
  EXPECT_EQ(std::to_string(patch), parts[3].str());
}
