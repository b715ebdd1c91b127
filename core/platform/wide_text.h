#pragma once
// Windows only: UTF-8 inside, UTF-16 at the Win32 API. Bytes that are no UTF-8 become
// U+FFFD, never an error.
#include <string>
#include <string_view>

namespace pavorik {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace pavorik
