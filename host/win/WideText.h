// UTF-8 (the host's texts and paths) to and from the UTF-16 of Win32.
#pragma once

#include <string>

namespace zqvhost {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace zqvhost
