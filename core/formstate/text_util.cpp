/*
 * Parses and reshapes short strings. Each function returns a new value and leaves its input
 * unchanged. Bad integer text yields an empty optional rather than an error.
 */
#include "formstate/text_util.h"

#include <charconv>

namespace pavorik::formstate {

namespace {

// Only space and tab count as blanks here, unlike Trim, which strips every byte up to ' '.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::int32_t> TextToInt(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign, or blanks only, leave no digits to parse.
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Parse the magnitude wide so that -2147483648 stays representable.
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) {
    // The negative side reaches one further: "-2147483648" gives magnitude 2147483648, which is
    // negated in 64 bits and then narrowed.
    if (magnitude > 2147483648ULL) return std::nullopt;
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > 2147483647ULL) return std::nullopt;
  return static_cast<std::int32_t>(magnitude);
}

std::string Trim(std::string_view text) {
  auto low = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && low(text.front())) text.remove_prefix(1);
  while (!text.empty() && low(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  for (std::size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (IsPathDelimiter(c)) break;
    // Cuts at the last dot met before any delimiter: "app.tar.gz" with ".ini" gives "app.tar.ini".
    if (c == '.') return std::string(path.substr(0, i - 1)) + std::string(ext);
  }
  return std::string(path) + std::string(ext);
}

std::string DropLastChars(std::string_view text, std::size_t count) {
  std::size_t end = text.size();
  // Example: "abcé" (é is two bytes) with count 1 steps end from 5 to 4, then back to 3 over the
  // continuation byte, giving "abc".
  while (count > 0 && end > 0) {
    --end;
    // Step back over UTF-8 continuation bytes to the start of the character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    --count;
  }
  if (count > 0) return {};
  return std::string(text.substr(0, end));
}

}  // namespace pavorik::formstate
