/*
 * Converts a resource store to and from the binary property description. WriteStorageDescription
 * emits the component's properties through TPropertyWriter in a fixed order, then frames each item
 * as a list, with its content as a StoredItem block copied exactly as held. ReadStorageDescription
 * parses with TPropertyReader into a scratch store kept in a loading phase, then swaps the parsed
 * items into the target. While loading, the item setters take FileName, FileSize and Compression
 * as they stand. Computed values such as Size and Ratio are written for information and skipped on
 * reading.
 */
#include "storage/mxstorage_description.h"

#include <exception>
#include <string_view>

#include "storage/property_stream.h"

namespace pavorik {

namespace {

constexpr std::string_view kStorageClass = "TmxStorage";

// Item event names are accepted when reading and their handler identifier is skipped; WriteItem
// never emits them.
bool IsItemEvent(const std::string& name) {
  return name == "OnCreate" || name == "OnDestroy" || name == "OnBeforeLoad" || name == "OnBeforeSave" ||
         name == "OnAfterLoad" || name == "OnAfterSave";
}

bool IsStorageEvent(const std::string& name) {
  return name == "OnExtractError" || name == "OnBeforeExtract" || name == "OnAfterExtract";
}

void WriteItem(TPropertyWriter& w, TmxStoredItem& item) {
  // Event handlers are bound in code here, so no handler names are written.
  if (item.Compression() != TCompressionLevel::clDefault) {
    w.WritePropName("Compression");
    w.WriteIdent(CompressionIdent(item.Compression()));
  }
  w.WritePropName("Tag");
  w.WriteInteger(item.Tag());
  if (!item.Name().empty()) {
    w.WritePropName("Name");
    w.WriteString(item.Name());
  }
  if (!item.FileName().empty()) {
    w.WritePropName("FileName");
    w.WriteString(item.FileName());
  }
  w.WritePropName("FileSize");
  w.WriteInteger(item.FileSize());
  w.WritePropName("Size");
  w.WriteInteger(item.Size());
  const std::string ratio = item.Ratio();
  if (!ratio.empty()) {
    w.WritePropName("Ratio");
    w.WriteString(ratio);
  }
  // An empty item writes no block and so stays empty when read back. WriteStoredItem puts the
  // 32-bit count before the bytes, so 10 stored bytes become a 14-byte block.
  if (item.HasStoredItem()) {
    w.WritePropName("StoredItem");
    w.WriteBinary([&](TStream& block) { item.WriteStoredItem(block); });
  }
}

void ReadStoredItemBlock(TPropertyReader& r, TmxStoredItem& item) {
  const std::span<const std::uint8_t> block = r.ReadBinary();
  if (block.size() < 4) r.Fail("StoredItem block shorter than its count");
  // The count is little-endian and must match the block exactly: a 14-byte block must begin 0A 00
  // 00 00. The 64-bit sum keeps n + 4 from wrapping when n is near 4 GiB.
  const std::uint32_t n = static_cast<std::uint32_t>(block[0]) | (static_cast<std::uint32_t>(block[1]) << 8) |
                          (static_cast<std::uint32_t>(block[2]) << 16) | (static_cast<std::uint32_t>(block[3]) << 24);
  if (static_cast<std::uint64_t>(n) + 4 != block.size()) {
    r.Fail("StoredItem block of " + std::to_string(block.size()) + " bytes holds the wrong count " +
           std::to_string(static_cast<std::int32_t>(n)));
  }
  // The whole block, count included, goes into the stream because ReadStoredItem reads the count
  // itself before the bytes.
  TMemoryStream in;
  in.WriteBuffer(block.data(), block.size());
  in.SetPosition(0);
  item.ReadStoredItem(in);
}

void ReadItem(TPropertyReader& r, TmxStoredItem& item) {
  r.ReadListBegin();
  while (!r.EndOfList()) {
    const std::string prop = r.ReadPropName();
    if (prop == "Tag") {
      item.SetTag(r.ReadInteger32());
    } else if (prop == "Name") {
      // SetName throws EmxStorageError when another item of the collection already has this name,
      // ignoring case. ReadStorageDescription catches that and fails the whole read.
      item.SetName(r.ReadString());
    } else if (prop == "FileName") {
      item.SetFileName(r.ReadString());
    } else if (prop == "FileSize") {
      item.SetFileSize(r.ReadInteger32());
    } else if (prop == "Compression") {
      TCompressionLevel level{};
      const std::string ident = r.ReadIdent();
      // An identifier other than the four persisted levels fails the read; it does not fall back
      // to a default.
      if (!CompressionFromIdent(ident, &level)) r.Fail("Unknown compression level \"" + ident + "\"");
      item.SetCompression(level);
    } else if (prop == "Size") {
      r.ReadInteger();  // shown for information; the live value is computed
    } else if (prop == "Ratio") {
      r.ReadString();
    } else if (prop == "StoredItem") {
      ReadStoredItemBlock(r, item);
    } else if (IsItemEvent(prop)) {
      r.ReadIdent();  // handlers are bound in code
    } else {
      r.Fail("Unknown property \"" + prop + "\" of a stored item");
    }
  }
  r.ReadListEnd();
}

void ReadStorage(TPropertyReader& r, TmxStorage& storage) {
  // The signature and format byte come first, then the class name, which must be exactly
  // TmxStorage, then the component's name.
  r.ReadSignature();
  const std::string cls = r.ReadShortString();
  if (cls != kStorageClass) r.Fail("Description of a " + cls + ", not of a TmxStorage");
  storage.SetName(r.ReadShortString());
  while (!r.EndOfList()) {
    const std::string prop = r.ReadPropName();
    if (prop == "OriginalSize" || prop == "Size") {
      r.ReadInteger();
    } else if (prop == "Ratio" || prop == "Version") {
      r.ReadString();
    } else if (prop == "StoredItems") {
      r.ReadCollectionStart();
      // Each Add names the new item automatically; ReadItem then applies the persisted properties
      // over that name.
      storage.StoredItems().Clear();
      while (!r.EndOfList()) ReadItem(r, storage.StoredItems().Add());
      r.ReadListEnd();
    } else if (IsStorageEvent(prop)) {
      r.ReadIdent();
    } else {
      r.Fail("Unknown property \"" + prop + "\" of TmxStorage");
    }
  }
  // The component's property list closes here, and ReadEnd then rejects any trailing byte.
  r.ReadListEnd();
  r.ReadEnd();
}

}  // namespace

const char* CompressionIdent(TCompressionLevel level) {
  switch (level) {
    case TCompressionLevel::clNone: return "clNone";
    case TCompressionLevel::clFastest: return "clFastest";
    case TCompressionLevel::clDefault: return "clDefault";
    case TCompressionLevel::clMax: return "clMax";
  }
  // A value outside the four enumerators gets clDefault's identifier.
  return "clDefault";
}

bool CompressionFromIdent(const std::string& ident, TCompressionLevel* level) {
  for (auto l : {TCompressionLevel::clNone, TCompressionLevel::clFastest, TCompressionLevel::clDefault,
                 TCompressionLevel::clMax}) {
    // The match is exact and case-sensitive against CompressionIdent's text for each level, so
    // "cldefault" is unknown.
    if (ident == CompressionIdent(l)) {
      *level = l;
      return true;
    }
  }
  return false;
}

void WriteStorageDescription(TmxStorage& Storage, TStream& Out) {
  TPropertyWriter w(Out);
  w.WriteSignature();
  // The properties go out in this order, but ReadStorage accepts them in any order.
  w.WriteShortString(kStorageClass);
  w.WriteShortString(Storage.Name());
  w.WritePropName("OriginalSize");
  w.WriteInteger(Storage.OriginalSize());
  w.WritePropName("Ratio");
  w.WriteString(Storage.Ratio());
  w.WritePropName("Size");
  w.WriteInteger(Storage.Size());
  w.WritePropName("StoredItems");
  // Each item sits between its own list begin and end, and the collection is closed by the list
  // end after the loop. This matches ReadItem and the StoredItems branch of ReadStorage.
  w.WriteCollectionStart();
  for (int i = 0; i < Storage.StoredItems().Count(); ++i) {
    w.WriteListBegin();
    WriteItem(w, Storage.StoredItems().Items(i));
    w.WriteListEnd();
  }
  w.WriteListEnd();
  w.WritePropName("Version");
  w.WriteString(Storage.Version());
  // Closes the component's property list; nothing follows it, as ReadEnd requires.
  w.WriteListEnd();
}

std::vector<std::uint8_t> StorageDescriptionBytes(TmxStorage& Storage) {
  TMemoryStream out;
  WriteStorageDescription(Storage, out);
  return {out.Bytes().begin(), out.Bytes().end()};
}

bool ReadStorageDescription(std::span<const std::uint8_t> Data, TmxStorage& Storage, std::string* Error) {
  // Read into a scratch store first, so a bad description leaves the real one untouched.
  TmxStorage scratch;
  scratch.BeginLoading();
  try {
    TPropertyReader reader(Data);
    ReadStorage(reader, scratch);
  } catch (const std::exception& e) {
    // Both paths end the scratch loading phase before the scratch store goes out of scope.
    scratch.Loaded();
    if (Error != nullptr) *Error = std::string("Stored description: ") + e.what();
    return false;
  }
  scratch.Loaded();
  // Inside a loading phase of the owner, that phase's end calls Loaded.
  const bool ownPhase = !Storage.Loading();
  if (ownPhase) Storage.BeginLoading();
  // Swap moves the parsed items into Storage and Storage's previous items into scratch, which
  // destroys them on return.
  Storage.StoredItems().Swap(scratch.StoredItems());
  Storage.SetName(scratch.Name());
  if (ownPhase) Storage.Loaded();
  return true;
}

}  // namespace pavorik
