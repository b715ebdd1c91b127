#pragma once
// EBML, the binary element format of Matroska: an element is its ID, its size as a
// variable-length integer, then its content. Builds elements into a byte buffer.
#include <cstdint>
#include <string_view>
#include <vector>

namespace pavorik::ebml {

using Bytes = std::vector<std::uint8_t>;

// The size field "unknown": the element runs until something that cannot be inside it.
// Eight bytes long, so that it can be replaced by the real size in place.
inline constexpr std::uint8_t kUnknownSize[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr int kPatchableSizeLength = 8;

// The ID as written: its leading bits already mark its own length (1 to 4 bytes).
void AppendId(Bytes& out, std::uint32_t id);
// A size in the shortest form, or in exactly length bytes when length is given.
void AppendSize(Bytes& out, std::uint64_t size, int length = 0);
// The eight-byte form of a size, for writing over a placeholder.
Bytes SizeField8(std::uint64_t size);

void AppendUint(Bytes& out, std::uint32_t id, std::uint64_t value);
// An unsigned integer always eight bytes long, so that it can be rewritten in place.
void AppendUint8Bytes(Bytes& out, std::uint32_t id, std::uint64_t value);
void AppendFloat(Bytes& out, std::uint32_t id, double value);
void AppendString(Bytes& out, std::uint32_t id, std::string_view value);
// A master element around already encoded children.
void AppendMaster(Bytes& out, std::uint32_t id, const Bytes& children);
// A Void element taking exactly total bytes (at least 2): room reserved for later.
void AppendVoid(Bytes& out, std::size_t total);

}  // namespace pavorik::ebml
