// The host's own texts and their letter case: names compared without regard to
// case, upper and lower case of letters, case-blind comparison, and the
// conversions between UTF-8 (how the host keeps its texts) and code points or
// UTF-16 (the calculation functions count characters, not bytes). Not to be
// confused with core/HostText.h, the plug-in's side of fmx::Text.
#pragma once

#include <string>

namespace zqvhost {

// ASCII letters in upper case, every other byte unchanged: how the host compares
// table, field and layout names.
std::string HostAsciiUpper(const std::string& text);
bool HostNamesEqual(const std::string& a, const std::string& b);

// UTF-8 to code points or UTF-16 and back: the one conversion of the host's
// texts, done by the SDK layer's text so that host and plug-in read the same
// characters. Each invalid or truncated UTF-8 sequence becomes one U+FFFD, an
// unpaired surrogate U+FFFD.
std::u32string HostUtf8ToUtf32(const std::string& text);
std::u16string HostUtf8ToUtf16(const std::string& text);
std::string HostUtf32ToUtf8(const std::u32string& text);
std::string HostUtf16ToUtf8(const std::u16string& text);

// Upper and lower case of letters (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic).
char32_t HostUpperChar(char32_t c);
char32_t HostLowerChar(char32_t c);
std::string HostUpper(const std::string& text);
std::string HostLower(const std::string& text);

// Text comparison of calculations: without regard to letter case.
int HostCompareText(const std::string& a, const std::string& b);

// The host's value separator (the pilcrow, U+00B6) in UTF-8, and the return
// that stands between the values of a list.
extern const char* const kHostPilcrow;
constexpr char kHostReturn = '\r';

}  // namespace zqvhost
