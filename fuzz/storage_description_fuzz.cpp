// Fuzzes the resource store's description reader and the decompression of stored items.
//
// First byte even: the rest is a stored description. When it reads, writing it again and
// reading that back must give the same items, and every item's AsStream either gives its
// content or fails with EZlibError, leaving the item as it was.
// First byte odd: the second byte picks a level, the rest is an item's stored data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "storage/mxstorage.h"
#include "storage/mxstorage_description.h"

namespace {

using namespace pavorik;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<std::uint8_t> Bytes(const TMemoryStream& s) { return {s.Bytes().begin(), s.Bytes().end()}; }

// AsStream gives the raw content or fails and changes nothing.
void Open(TmxStoredItem& item) {
  const TCompressionLevel level = item.Compression();
  const std::vector<std::uint8_t> before = Bytes(item.Data());
  try {
    TMemoryStream& s = item.AsStream();
    Check(&s == &item.Data());
    Check(s.Position() == 0);
    Check(item.Compression() == TCompressionLevel::clNone);
    Check(&item.AsStream() == &s);
  } catch (const EZlibError&) {
    Check(item.Compression() == level);
    Check(Bytes(item.Data()) == before);
  }
}

void FuzzDescription(std::span<const std::uint8_t> data) {
  TmxStorage storage;
  std::string error;
  if (!ReadStorageDescription(data, storage, &error)) {
    Check(!error.empty());
    Check(storage.StoredItems().Count() == 0);
    return;
  }
  // An empty name is not written, so the item reads back with an automatic name, which
  // may then clash: compare only stores whose names all persist.
  bool named = true;
  for (int i = 0; i < storage.StoredItems().Count(); ++i)
    named = named && !storage.StoredItems().Items(i).Name().empty();
  if (!named) {
    for (int i = 0; i < storage.StoredItems().Count(); ++i) Open(storage.StoredItems().Items(i));
    return;
  }
  const std::vector<std::uint8_t> again = StorageDescriptionBytes(storage);
  TmxStorage back;
  Check(ReadStorageDescription(again, back, &error));
  Check(back.StoredItems().Count() == storage.StoredItems().Count());
  for (int i = 0; i < storage.StoredItems().Count(); ++i) {
    TmxStoredItem& a = storage.StoredItems().Items(i);
    TmxStoredItem& b = back.StoredItems().Items(i);
    Check(a.Name() == b.Name() && a.FileName() == b.FileName() && a.FileSize() == b.FileSize());
    Check(a.Compression() == b.Compression() && a.Tag() == b.Tag());
    Check(Bytes(a.Data()) == Bytes(b.Data()));
    Open(a);
  }
  (void)storage.Ratio();
}

void FuzzItem(std::uint8_t levelByte, std::span<const std::uint8_t> stored) {
  TmxStorage storage;
  TmxStoredItem& item = storage.StoredItems().Add();
  storage.BeginLoading();
  item.SetCompression(static_cast<TCompressionLevel>(levelByte % 4));
  TMemoryStream block;
  const auto n = static_cast<std::uint32_t>(stored.size());
  const std::uint8_t head[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
  block.WriteBuffer(head, sizeof head);
  block.WriteBuffer(stored.data(), stored.size());
  block.SetPosition(0);
  item.ReadStoredItem(block);
  storage.Loaded();
  Open(item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data, size);
  if (data[0] % 2 == 0) {
    FuzzDescription(input.subspan(1));
  } else if (size >= 2) {
    FuzzItem(data[1], input.subspan(2));
  }
  return 0;
}
