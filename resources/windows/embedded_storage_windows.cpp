#include <windows.h>

#include "resources/embedded_storage.h"

namespace pavorik {

// The RCDATA resource MXSTORAGE1 of the program file. Resources stay mapped for the
// process's life, so the bytes are never copied. Empty when the program carries none, which
// the description reader then refuses.
std::span<const std::uint8_t> EmbeddedStorageDescription() {
  const HRSRC found = FindResourceW(nullptr, L"MXSTORAGE1", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {};
  const HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return {static_cast<const std::uint8_t*>(bytes), SizeofResource(nullptr, found)};
}

}  // namespace pavorik
