// UTF-8 and UTF-16 conversion inside the SDK layer (not exported). A codec of
// its own, since the SDK layer depends on nothing of the plug-in; the emulated
// host converts its texts through it too.
#pragma once

#include <cstddef>
#include <string>

namespace fmx {
namespace utf {

// Decodes UTF-8; every invalid or truncated sequence becomes one U+FFFD per
// maximal invalid part, overlong forms and encoded surrogates included.
std::u16string Utf8ToUtf16(const char* bytes, std::size_t count);

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* units, std::size_t count);

}  // namespace utf
}  // namespace fmx
