#pragma once
// The highest version that a valid update manifest has offered on this computer, kept in a
// small file of the user's. A manifest that offers less is an old copy served again, and
// is refused.
#include <filesystem>
#include <optional>
#include <string>

#include "update/version.h"

namespace pavorik {

// <config>/pavorik/update-offered-version; empty when the user has no config folder.
std::filesystem::path DefaultOfferedVersionFile();

// "a.b.c.d", all four fields, as the record keeps it.
std::string VersionNumbers(const FileVersion& version);

// Nothing when no version is recorded or the file is unreadable.
std::optional<FileVersion> ReadOfferedVersion(const std::filesystem::path& file);

// Replaces the record as a whole (a new file renamed over the old one); false on failure.
bool WriteOfferedVersion(const std::filesystem::path& file, const FileVersion& version);

}  // namespace pavorik
