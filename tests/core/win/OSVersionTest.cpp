// The Windows version text: the builder over every row of its name and
// edition tables, and the text of the running system.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "core/OSVersion.h"
#include "core/win/WindowsVersion.h"

namespace {

// One version record as the builder receives it: each field is copied into the matching part of an
// OSVERSIONINFOEXA, and product is the NT product type (1 workstation, 2 domain controller, 3
// server in these cases).
struct stcVersion {
  DWORD platform, major, minor, build;
  const char* servicePack;
  WORD spMajor, spMinor, suite;
  BYTE product;
};

// The structure is zero-initialized, so the service-pack text stays terminated even when strncpy
// cuts it one byte short of the field's size.
std::string Build(const stcVersion& v) {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwPlatformId = v.platform;
  info.dwMajorVersion = v.major;
  info.dwMinorVersion = v.minor;
  info.dwBuildNumber = v.build;
  std::strncpy(info.szCSDVersion, v.servicePack, sizeof info.szCSDVersion - 1);
  info.wServicePackMajor = v.spMajor;
  info.wServicePackMinor = v.spMinor;
  info.wSuiteMask = v.suite;
  info.wProductType = v.product;
  return BuildWindowsVersionText(info).c_str();
}

}  // namespace

TEST(WindowsVersion, NamesEditionsBuildAndServicePack) {
  const BYTE kWorkstation = 1, kDomainController = 2, kServer = 3;
  // Each case pairs a version with its whole expected text. A 9x build of 0x04140BB8 is 1044 ×
  // 65536 + 3000 = 68422584, printed in full rather than as its low half 3000. Suite 0x0082 shows
  // the DataCenter bit 0x0080 winning over 0x0002, and a domain controller gets no edition word.
  struct Case {
    stcVersion version;
    const char* text;
  } const cases[] = {
      {{1, 4, 0, 950, "", 0, 0, 0, 0}, "Windows 95 (Build 950) Service Pack 0.0"},
      {{1, 4, 0, 1111, "B", 0, 0, 0, 0}, "Windows 95 OSR2 (Build 1111) Service Pack 0.0"},
      {{1, 4, 0, 1212, "C", 0, 0, 0, 0}, "Windows 95 OSR2 (Build 1212) Service Pack 0.0"},
      {{1, 4, 10, 1998, "", 0, 0, 0, 0}, "Windows 98 (Build 1998) Service Pack 0.0"},
      {{1, 4, 10, 2222, "A", 0, 0, 0, 0}, "Windows 98 SE (Build 2222) Service Pack 0.0"},
      // The service-pack text's first character decides, a blank included.
      {{1, 4, 10, 2222, " A", 0, 0, 0, 0}, "Windows 98 (Build 2222) Service Pack 0.0"},
      {{1, 4, 90, 3000, "", 0, 0, 0, 0}, "Windows ME (Build 3000) Service Pack 0.0"},
      // On Windows 9x the build field's high half holds the version: written whole.
      {{1, 4, 20, 0x04140BB8, "", 0, 0, 0, 0},
       "Unknown Windows 9x Version (Major: 4; Minor: 20) (Build 68422584) Service Pack 0.0"},
      {{2, 3, 51, 1057, "", 5, 0, 0, kWorkstation}, "Windows NT 3 Professional (Build 1057) Service Pack 5.0"},
      {{2, 4, 0, 1381, "", 6, 0, 0, kServer}, "Windows NT 4 Server (Build 1381) Service Pack 6.0"},
      {{2, 5, 0, 2195, "", 4, 0, 0x0080, kServer}, "Windows 2000 DataCenter Server (Build 2195) Service Pack 4.0"},
      {{2, 5, 0, 2195, "", 4, 0, 0x0002, kServer}, "Windows 2000 Advanced Server (Build 2195) Service Pack 4.0"},
      {{2, 5, 0, 2195, "", 4, 0, 0x0082, kServer}, "Windows 2000 DataCenter Server (Build 2195) Service Pack 4.0"},
      {{2, 5, 1, 2600, "", 3, 0, 0, kWorkstation}, "Windows XP Professional (Build 2600) Service Pack 3.0"},
      {{2, 5, 1, 2600, "", 2, 0, 0x0200, kWorkstation}, "Windows XP Personal (Build 2600) Service Pack 2.0"},
      {{2, 5, 0, 2195, "", 1, 0, 0, kDomainController}, "Windows 2000 (Build 2195) Service Pack 1.0"},
      {{2, 6, 1, 7601, "", 1, 0, 0, kWorkstation},
       "Unknown Windows NT Version (Major: 6; Minor: 1) Professional (Build 7601) Service Pack 1.0"},
      {{2, 10, 0, 19045, "", 0, 0, 0, kServer}, "Unknown Windows NT Version (Major: 10; Minor: 0) Server (Build 19045) Service Pack 0.0"},
      // No edition outside Windows NT, whatever the product type says.
      {{3, 1, 2, 3, "", 65535, 65535, 0, kWorkstation},
       "Unknown Windows Version (Major: 1; Minor: 2) (Build 3) Service Pack 65535.65535"},
  };
  // The whole string is compared, so any change of spacing or wording in the builder fails a case.
  for (const Case& c : cases) EXPECT_EQ(Build(c.version), c.text);
}

// Major and minor start at -1, so the checks prove the call wrote them. Only the build number is
// compared with the text, as the pattern's first capture.
TEST(WindowsVersion, LiveTextAndNumbers) {
  int major = -1, minor = -1, build = -1;
  const std::string text = GetOSVersionText(&major, &minor, &build).c_str();
  std::smatch parts;
  // Any name and edition may follow "Windows", but the build must stand in parentheses and the
  // text must end with a service pack of two dotted numbers.
  ASSERT_TRUE(std::regex_match(text, parts, std::regex("(?:Unknown )?Windows .+ \\(Build ([0-9]+)\\) Service Pack [0-9]+\\.[0-9]+")))
      << text;
  EXPECT_GT(major, 0);
  EXPECT_GE(minor, 0);
  EXPECT_EQ(std::to_string(build), parts[1].str());
}
