/*
 * Builds byte vectors and memory streams for the resource store's tests and puts them into a
 * TmxStorage's stored items. Pattern, ToBytes and ReadFileBytes produce the bytes, and MemoryOf
 * wraps them in a stream rewound to its start. AddItem loads raw content into a new item at a
 * compression level. SetStored feeds an existing item its stored form through ReadStoredItem,
 * between the storage's BeginLoading and Loaded calls.
 */
#pragma once
// Helpers shared by the resource store's tests.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/mxstorage.h"
#include "temp_folder.h"

namespace pavorik::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes StreamBytes(const TMemoryStream& s) { return Bytes(s.Bytes().begin(), s.Bytes().end()); }

inline TMemoryStream MemoryOf(const Bytes& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  // Rewinds after writing so a reader starts at the first byte, not where the write left the
  // position.
  s.SetPosition(0);
  return s;
}

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Content that compresses but is not trivial.
inline Bytes Pattern(std::size_t size, std::uint32_t seed = 1) {
  Bytes b(size);
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < size; ++i) {
    // A linear congruential step; the arithmetic wraps modulo 2^32 because x is a 32-bit unsigned
    // value.
    x = x * 1103515245u + 12345u;
    // Of each 64 bytes, the first 40 cycle through 'a' to 'g' by i % 7, which compresses well. The
    // last 24 take the generator's top byte; for example, i = 40 takes x >> 24.
    b[i] = static_cast<std::uint8_t>((i % 64 < 40) ? 'a' + (i % 7) : (x >> 24));
  }
  return b;
}

// Adds an item holding content at the given level.
inline TmxStoredItem& AddItem(TmxStorage& storage, const std::string& name, const Bytes& content,
                              TCompressionLevel level = TCompressionLevel::clDefault) {
  TmxStoredItem& item = storage.StoredItems().Add();
  item.SetName(name);
  item.SetCompression(level);
  TMemoryStream in = MemoryOf(content);
  item.LoadFromStream(&in);
  return item;
}

// Puts stored bytes into an item as a description would, at a level.
inline void SetStored(TmxStorage& storage, TmxStoredItem& item, const Bytes& stored, TCompressionLevel level) {
  // The item's level and stored block are set inside BeginLoading and Loaded, as a description
  // being read would set them.
  storage.BeginLoading();
  item.SetCompression(level);
  Bytes block(4);
  const auto n = static_cast<std::uint32_t>(stored.size());
  // Prefixes the stored bytes with their count as four little-endian bytes: 300 bytes gives 2C 01
  // 00 00.
  for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  block.insert(block.end(), stored.begin(), stored.end());
  TMemoryStream in = MemoryOf(block);
  item.ReadStoredItem(in);
  storage.Loaded();
}

using testing::TempFolder;

}  // namespace pavorik::test
