#pragma once
// The persisted description of a resource store: the component's and each item's
// properties in our binary property stream, each item's content as its "StoredItem" block.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "storage/mxstorage.h"

namespace pavorik {

// Writes the store: OriginalSize, Ratio, Size, StoredItems, Version; per item Compression
// (unless clDefault), Tag, Name, FileName, FileSize, Size, Ratio, StoredItem (when it
// holds data). Blocks are copied as held, never recompressed.
void WriteStorageDescription(TmxStorage& Storage, TStream& Out);
std::vector<std::uint8_t> StorageDescriptionBytes(TmxStorage& Storage);

// Reads a description into Storage, replacing its items and taking over the component's
// name, in a loading phase (so FileName, FileSize and Compression are taken as they
// stand). Nothing is decompressed. On failure returns false with the reason in *Error and
// leaves Storage as it was.
bool ReadStorageDescription(std::span<const std::uint8_t> Data, TmxStorage& Storage, std::string* Error);

// The identifiers of the levels as persisted; false for an unknown identifier.
const char* CompressionIdent(TCompressionLevel level);
bool CompressionFromIdent(const std::string& ident, TCompressionLevel* level);

}  // namespace pavorik
