#pragma once
// The running program's four-part version (major.minor.release.build), from the build's
// project version or the program file's version resource, and the version text shown in
// the status bar.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pavorik {

struct FileVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t release = 0;
  std::uint16_t build = 0;

  auto operator<=>(const FileVersion&) const = default;
};

// The version this program was built as (the build's project version).
FileVersion BuiltVersion();
// The version of the running program: on Windows its program file's version resource
// (BuiltVersion for a program file without one), elsewhere BuiltVersion.
FileVersion RunningVersion();

// "ver: " + major.minor.build; the release field is not shown (1.0.0.3 gives "ver: 1.0.3").
std::string VersionText(unsigned major, unsigned minor, unsigned release, unsigned build);
std::string VersionText(const FileVersion& version);
// The running program's version text.
std::string VersionText();

// "a", "a.b", "a.b.c" or "a.b.c.d", decimal, each field 0..65535; missing fields are 0.
// Anything else gives nothing.
std::optional<FileVersion> ParseVersion(std::string_view text);

}  // namespace pavorik
