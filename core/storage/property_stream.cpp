/*
 * Encodes and decodes the binary property stream: a signature and format byte, then one-byte value
 * tags, each followed by its payload, with lengths and integers stored little-endian.
 * TPropertyWriter appends everything through WriteBytes. TPropertyReader walks a borrowed byte
 * span with the cursor FPos. Every malformed input raises EPropertyReadError through Fail, with
 * the offset reached. A reader that meets the wrong tag first steps FPos back one byte, so the
 * reported offset is that of the offending tag.
 */
#include "storage/property_stream.h"

#include <cstring>
#include <limits>

namespace pavorik {

namespace {

// Stores the low bytes, least significant first: 0x1234 written as 2 bytes gives 34 12.
void PutLE(std::uint8_t* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLE(std::span<const std::uint8_t> in) {
  std::uint64_t v = 0;
  // Callers pass at most 8 bytes, so every shift stays below 64.
  for (std::size_t i = 0; i < in.size(); ++i) v |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  return v;
}

}  // namespace

// ---------------------------------------------------------------- writer

void TPropertyWriter::WriteValue(TValueType type) {
  const auto byte = static_cast<std::uint8_t>(type);
  WriteBytes(&byte, 1);
}

void TPropertyWriter::WriteSignature() {
  WriteBytes(kDescriptionSignature, sizeof kDescriptionSignature);
  WriteBytes(&kDescriptionFormat, 1);
}

void TPropertyWriter::WriteShortString(std::string_view text) {
  // The length is a single byte, so text over 255 bytes is refused before anything is written.
  if (text.size() > 255) throw EWriteError("Name longer than 255 bytes: " + std::string(text.substr(0, 32)) + "...");
  const auto len = static_cast<std::uint8_t>(text.size());
  WriteBytes(&len, 1);
  WriteBytes(text.data(), text.size());
}

void TPropertyWriter::WriteInteger(std::int64_t value) {
  std::uint8_t buf[8];
  // Picks the narrowest signed width that holds the value. 100 becomes vaInt8 plus one byte, 200
  // becomes vaInt16 plus C8 00, and -1 becomes vaInt8 plus FF.
  if (value >= std::numeric_limits<std::int8_t>::min() && value <= std::numeric_limits<std::int8_t>::max()) {
    WriteValue(TValueType::vaInt8);
    PutLE(buf, static_cast<std::uint64_t>(value), 1);
    WriteBytes(buf, 1);
  } else if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max()) {
    WriteValue(TValueType::vaInt16);
    PutLE(buf, static_cast<std::uint64_t>(value), 2);
    WriteBytes(buf, 2);
  } else if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
    WriteValue(TValueType::vaInt32);
    PutLE(buf, static_cast<std::uint64_t>(value), 4);
    WriteBytes(buf, 4);
  } else {
    WriteValue(TValueType::vaInt64);
    PutLE(buf, static_cast<std::uint64_t>(value), 8);
    WriteBytes(buf, 8);
  }
}

void TPropertyWriter::WriteString(std::string_view text) {
  // The length goes out as 4 bytes with no terminator, so longer text is refused before any byte
  // is written.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw EWriteError("String too long");
  WriteValue(TValueType::vaString);
  std::uint8_t len[4];
  PutLE(len, text.size(), 4);
  WriteBytes(len, 4);
  WriteBytes(text.data(), text.size());
}

void TPropertyWriter::WriteIdent(std::string_view ident) {
  WriteValue(TValueType::vaIdent);
  WriteShortString(ident);
}

void TPropertyWriter::WriteBinary(const std::function<void(TStream&)>& body) {
  TMemoryStream block;
  // The body is built in a scratch stream because its size has to be written before it. The cap
  // matches the limit ReadBinary enforces.
  body(block);
  if (block.Size() > std::numeric_limits<std::int32_t>::max()) throw EWriteError("Binary value of 2 GiB or more");
  WriteValue(TValueType::vaBinary);
  std::uint8_t len[4];
  PutLE(len, static_cast<std::uint64_t>(block.Size()), 4);
  WriteBytes(len, 4);
  const auto bytes = block.Bytes();
  // Copies in chunks of kStreamCopyChunk; the last chunk may be shorter.
  for (std::size_t at = 0; at < bytes.size(); at += kStreamCopyChunk) {
    WriteBytes(bytes.data() + at, std::min(kStreamCopyChunk, bytes.size() - at));
  }
}

// ---------------------------------------------------------------- reader

void TPropertyReader::Fail(const std::string& what) const {
  throw EPropertyReadError(what + " (at byte " + std::to_string(FPos) + ")");
}

std::span<const std::uint8_t> TPropertyReader::Take(std::size_t count) {
  // The check is written as a subtraction so it cannot overflow. It relies on FPos never passing
  // FData.size(), which every advance in this reader keeps.
  if (count > FData.size() - FPos) {
    Fail("Description cut short: " + std::to_string(count) + " bytes wanted, " + std::to_string(FData.size() - FPos) +
         " left");
  }
  // The span points into the caller's data, so it stays valid only while that data lives.
  auto part = FData.subspan(FPos, count);
  FPos += count;
  return part;
}

std::uint32_t TPropertyReader::ReadU32() { return static_cast<std::uint32_t>(GetLE(Take(4))); }

void TPropertyReader::ReadSignature() {
  const auto sig = Take(sizeof kDescriptionSignature);
  if (std::memcmp(sig.data(), kDescriptionSignature, sig.size()) != 0) Fail("Not a stored description");
  const auto format = Take(1)[0];
  if (format != kDescriptionFormat) Fail("Unknown description format " + std::to_string(format));
}

std::string TPropertyReader::ReadShortString() {
  const auto len = Take(1)[0];
  // A length byte of 0 yields an empty string.
  const auto bytes = Take(len);
  return std::string(bytes.begin(), bytes.end());
}

TValueType TPropertyReader::NextValue() const {
  // Peeks at the next tag without consuming it; ReadValue then advances.
  if (FPos >= FData.size()) Fail("Description cut short: a value is missing");
  return static_cast<TValueType>(FData[FPos]);
}

TValueType TPropertyReader::ReadValue() {
  const TValueType type = NextValue();
  ++FPos;
  return type;
}

void TPropertyReader::ReadListEnd() {
  if (ReadValue() != TValueType::vaNull) {
    // Steps back so the error reports the offset of the wrong tag.
    --FPos;
    Fail("End of list expected");
  }
}

void TPropertyReader::ReadListBegin() {
  if (ReadValue() != TValueType::vaList) {
    --FPos;
    Fail("Start of a collection item expected");
  }
}

std::int64_t TPropertyReader::ReadInteger() {
  switch (ReadValue()) {
    // The casts sign-extend each width, so vaInt8 followed by FF reads as -1.
    case TValueType::vaInt8: return static_cast<std::int8_t>(GetLE(Take(1)));
    case TValueType::vaInt16: return static_cast<std::int16_t>(GetLE(Take(2)));
    case TValueType::vaInt32: return static_cast<std::int32_t>(GetLE(Take(4)));
    case TValueType::vaInt64: return static_cast<std::int64_t>(GetLE(Take(8)));
    default: --FPos; Fail("Integer value expected");
  }
}

std::int32_t TPropertyReader::ReadInteger32() {
  const std::size_t at = FPos;
  const std::int64_t v = ReadInteger();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
    // Rewinds to the value's tag so the error reports where the value starts.
    FPos = at;
    Fail("Integer value out of range");
  }
  return static_cast<std::int32_t>(v);
}

std::string TPropertyReader::ReadString() {
  if (ReadValue() != TValueType::vaString) {
    --FPos;
    Fail("String value expected");
  }
  const std::uint32_t len = ReadU32();
  const auto bytes = Take(len);
  return std::string(bytes.begin(), bytes.end());
}

std::string TPropertyReader::ReadIdent() {
  if (ReadValue() != TValueType::vaIdent) {
    --FPos;
    Fail("Identifier expected");
  }
  return ReadShortString();
}

std::span<const std::uint8_t> TPropertyReader::ReadBinary() {
  if (ReadValue() != TValueType::vaBinary) {
    --FPos;
    Fail("Binary value expected");
  }
  const std::uint32_t len = ReadU32();
  // This is the same limit WriteBinary enforces.
  if (len > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) Fail("Binary value too large");
  return Take(len);
}

void TPropertyReader::ReadCollectionStart() {
  if (ReadValue() != TValueType::vaCollection) {
    --FPos;
    Fail("Collection expected");
  }
}

void TPropertyReader::ReadEnd() {
  // The whole input must be consumed.
  if (FPos != FData.size()) Fail("Unexpected bytes after the description");
}

}  // namespace pavorik
