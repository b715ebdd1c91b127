/*
 * Encodes EBML elements into a byte vector. IDs are written big-endian with their leading zero
 * bytes dropped. Sizes are variable-length integers with a marker bit at position 7×length. The
 * fixed eight-byte forms and the Void padding let a writer reserve bytes now and overwrite them in
 * place later.
 */
#include "viewing/ebml.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace pavorik::ebml {
namespace {

constexpr std::uint32_t kVoidId = 0xEC;

// For example, 126 fits in one byte. 127 needs two, because 0x7F would be the all-ones "unknown"
// value. Sizes of 2^56−1 or more throw.
int ShortestSizeLength(std::uint64_t size) {
  // Length n holds 7n bits; the all-ones value of each length means "unknown".
  for (int length = 1; length <= 8; ++length) {
    if (size < (std::uint64_t{1} << (7 * length)) - 1) return length;
  }
  throw std::length_error("EBML size too large");
}

}  // namespace

// 0xEC is written as one byte and 0x1A45DFA3 as four. An id of 0 still produces a single zero
// byte.
void AppendId(Bytes& out, std::uint32_t id) {
  int length = 4;
  while (length > 1 && (id >> (8 * (length - 1))) == 0) --length;
  for (int i = length - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
}

void AppendSize(Bytes& out, std::uint64_t size, int length) {
  if (length == 0) length = ShortestSizeLength(size);
  // The marker bit sits just above the 7×length value bits. Size 5 with length 1 gives 0x85. With
  // length 8, the first byte is 0x01 followed by seven value bytes.
  const std::uint64_t marked = size | (std::uint64_t{1} << (7 * length));
  for (int i = length - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(marked >> (8 * i)));
}

Bytes SizeField8(std::uint64_t size) {
  Bytes field;
  AppendSize(field, size, kPatchableSizeLength);
  return field;
}

// The value is at least one byte long, so 0 is written as a single 0x00 byte, and 300 as 0x01
// 0x2C.
void AppendUint(Bytes& out, std::uint32_t id, std::uint64_t value) {
  int length = 1;
  while (length < 8 && (value >> (8 * length)) != 0) ++length;
  AppendId(out, id);
  AppendSize(out, static_cast<std::uint64_t>(length));
  for (int i = length - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendUint8Bytes(Bytes& out, std::uint32_t id, std::uint64_t value) {
  AppendId(out, id);
  AppendSize(out, 8);
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendFloat(Bytes& out, std::uint32_t id, double value) {
  // The IEEE double's bits are written big-endian and always take 8 bytes.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  AppendId(out, id);
  AppendSize(out, 8);
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void AppendString(Bytes& out, std::uint32_t id, std::string_view value) {
  AppendId(out, id);
  AppendSize(out, value.size());
  out.insert(out.end(), value.begin(), value.end());
}

void AppendMaster(Bytes& out, std::uint32_t id, const Bytes& children) {
  AppendId(out, id);
  AppendSize(out, children.size());
  out.insert(out.end(), children.begin(), children.end());
}

// total is split into 1 ID byte, the size field and zero payload. For total 11: a 1-byte size with
// payload 9 (0xEC 0x89, then 9 zeros). For total 129: total−2 is 127, which a 1-byte field cannot
// hold, so an 8-byte size is used with payload 120.
void AppendVoid(Bytes& out, std::size_t total) {
  if (total < 2) throw std::invalid_argument("a Void element takes at least 2 bytes");
  // One ID byte; the size field grows to 8 bytes where a 1-byte field would not fit.
  const int sizeLength = total - 2 < 127 ? 1 : 8;
  AppendId(out, kVoidId);
  AppendSize(out, total - 1 - sizeLength, sizeLength);
  out.insert(out.end(), total - 1 - sizeLength, 0);
}

}  // namespace pavorik::ebml
