#pragma once
// Our binary property stream: a component's published properties as named, typed values.
//
//   description := signature "PVKD", format byte 1, class name, component name, properties, 0
//   property    := name (short string), value
//   value       := type byte, then by type:
//                  Int8/Int16/Int32/Int64  the number, little-endian two's complement
//                  String                  32-bit little-endian byte count, UTF-8 bytes
//                  Ident                   short string (an identifier such as clMax)
//                  False/True              nothing
//                  Binary (10)             32-bit little-endian byte count, the bytes
//                  Collection              items, each List, properties, 0; then 0
//   short string := one length byte, the bytes
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "storage/streams.h"

namespace pavorik {

enum class TValueType : std::uint8_t {
  vaNull = 0,  // end of a list of properties or of a collection
  vaList = 1,  // start of one collection item
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaInt64 = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaCollection = 14,
};

inline constexpr char kDescriptionSignature[4] = {'P', 'V', 'K', 'D'};
inline constexpr std::uint8_t kDescriptionFormat = 1;

// A description that cannot be read; the text says what and where.
class EPropertyReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TPropertyWriter {
 public:
  explicit TPropertyWriter(TStream& out) : FOut(out) {}

  void WriteSignature();
  void WriteShortString(std::string_view text);  // class, component and property names
  void WritePropName(std::string_view name) { WriteShortString(name); }
  void WriteInteger(std::int64_t value);  // the smallest integer type that holds value
  void WriteString(std::string_view text);
  void WriteIdent(std::string_view ident);
  // Collects what body writes, then writes the binary tag, the count and the bytes.
  void WriteBinary(const std::function<void(TStream&)>& body);
  void WriteCollectionStart() { WriteValue(TValueType::vaCollection); }
  void WriteListBegin() { WriteValue(TValueType::vaList); }
  void WriteListEnd() { WriteValue(TValueType::vaNull); }

 private:
  void WriteValue(TValueType type);
  void WriteBytes(const void* data, std::size_t count) { FOut.WriteBuffer(data, count); }
  TStream& FOut;
};

// Reads a description held in memory. Every read is checked against the bytes that are
// left, so no count can make it read past the end or allocate more than the input holds.
class TPropertyReader {
 public:
  explicit TPropertyReader(std::span<const std::uint8_t> data) : FData(data) {}

  void ReadSignature();
  std::string ReadShortString();
  std::string ReadPropName() { return ReadShortString(); }
  TValueType NextValue() const;
  TValueType ReadValue();
  bool EndOfList() const { return NextValue() == TValueType::vaNull; }
  void ReadListEnd();
  void ReadListBegin();
  std::int64_t ReadInteger();
  std::int32_t ReadInteger32();
  std::string ReadString();
  std::string ReadIdent();
  // The bytes of a binary value, which stay valid as long as the input does.
  std::span<const std::uint8_t> ReadBinary();
  void ReadCollectionStart();
  void ReadEnd();  // fails when bytes follow the description

  std::size_t Position() const { return FPos; }
  [[noreturn]] void Fail(const std::string& what) const;

 private:
  std::span<const std::uint8_t> Take(std::size_t count);
  std::uint32_t ReadU32();
  std::span<const std::uint8_t> FData;
  std::size_t FPos = 0;
};

}  // namespace pavorik
