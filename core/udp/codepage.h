#pragma once
// Conversions between Windows code page 1250 and UTF-8, for endpoints whose peers
// speak UTF-8. A character with no code in the target, or a malformed input sequence,
// becomes one '?'.
#include <string>
#include <string_view>

namespace pavorik {

std::string ConvertWin1250toUTF8(std::string_view value);
std::string ConvertUTF8toWin1250(std::string_view value);

}  // namespace pavorik
