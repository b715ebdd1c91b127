#pragma once
// Name comparisons and number texts of the resource store.
#include <cstdint>
#include <string>
#include <string_view>

namespace pavorik {

// Equal ignoring letter case of ASCII letters only.
bool SameTextAscii(std::string_view a, std::string_view b);

// Equal ignoring letter case of the letters of the user's languages: UTF-8 text is folded
// for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic; bytes that are no valid UTF-8
// are compared as they are.
bool SameTextLocale(std::string_view a, std::string_view b);

// part * 100 / whole with two digits after the decimal separator of the C++ global locale,
// followed by "%"; "100%" when whole is 0.
std::string FormatRatio(std::int64_t part, std::int64_t whole);

}  // namespace pavorik
