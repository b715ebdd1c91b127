#pragma once
// Small text rules shared by the form state store: integer text, trimming and the
// parts of a program path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_names.h"

namespace pavorik::formstate {

using pavorik::ExtractFileName;

// Decimal text of a 32-bit signed integer: optional blanks around, an optional sign and
// digits only. Anything else, or a number out of range, gives nothing.
std::optional<std::int32_t> TextToInt(std::string_view text);

// Removes leading and trailing blanks and control characters (every byte up to ' ').
std::string Trim(std::string_view text);

// The path with its extension (from the last dot of the file name on) replaced by ext;
// ext is appended when the file name has no dot.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// The text without its last count characters (UTF-8 code points, so a character is
// never cut in half); empty when it has count characters or fewer.
std::string DropLastChars(std::string_view text, std::size_t count);

}  // namespace pavorik::formstate
