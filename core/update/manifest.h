#pragma once
// The update manifest: a small signed text file that names the offered version and each
// file of the update with its size and SHA-256 (format in README.md, "Update manifest").
// Nothing in it is trusted before its signature (ECDSA P-256, ecdsa_verify.h) has been checked.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/hex_text.h"
#include "update/sha256.h"
#include "update/version.h"

namespace pavorik {

inline constexpr std::size_t kMaxManifestBytes = 64 * 1024;
inline constexpr std::uint64_t kMaxUpdateFileBytes = std::uint64_t{1} << 30;
inline constexpr std::size_t kMaxUpdateFiles = 256;

struct ManifestFile {
  std::string path;      // relative to the program folder, '/' between folders
  unsigned mode = 0644;  // 0644 or 0755
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
};

struct Manifest {
  std::string versionText;  // as the manifest writes it
  FileVersion version;
  // The maker signs a manifest for a limited time, so that an old copy cannot be served
  // forever; expiresText as the manifest writes it.
  std::chrono::sys_seconds expires;
  std::string expiresText;
  std::vector<ManifestFile> files;
};

// Checks the signature against the public key (the uncompressed P-256 point, 130 hex
// digits), then reads the signed part. Nothing when the text is too long, unsigned, wrongly signed or malformed;
// error then says why.
std::optional<Manifest> ReadManifest(std::string_view text, std::string_view publicKeyHex, std::string& error);

// "YYYY-MM-DDTHH:MM:SSZ", a UTC time; nothing for anything else.
std::optional<std::chrono::sys_seconds> ParseUtcTime(std::string_view text);
std::string FormatUtcTime(std::chrono::sys_seconds time);

// A path the manifest may name: relative, folders split by '/', each part made of
// letters, digits, '.', '_', '-' and '+', never "." or "..", at most 200 characters.
bool IsSafeUpdatePath(std::string_view path);

}  // namespace pavorik
