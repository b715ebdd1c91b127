#pragma once
// The stored description of the main window's resource store mxStorage1, packed from
// resources/stored at build time and compiled into the program.
#include <cstdint>
#include <span>
#include <string>

namespace pavorik {

class TmxStorage;

// The description's bytes; valid for the whole run.
std::span<const std::uint8_t> EmbeddedStorageDescription();

// The start-up step: reads the embedded description into Storage (its six items, still
// compressed). Returns false with the reason in *Error when the description is unreadable.
bool LoadEmbeddedStorage(TmxStorage& Storage, std::string* Error);

}  // namespace pavorik
