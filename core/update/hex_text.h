#pragma once
// Bytes as hex digits and back, for hashes, keys and signatures in text files.
#include <optional>
#include <string>
#include <string_view>

namespace pavorik {

// Hex digits (either case) to bytes; nothing on odd length or a non-hex character.
std::optional<std::string> HexToBytes(std::string_view hex);

// Lower-case hex digits, two a byte.
std::string HexFromBytes(const void* data, std::size_t size);

}  // namespace pavorik
