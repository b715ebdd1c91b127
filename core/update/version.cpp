/*
 * Turns the build's version macros into a FileVersion, formats versions for display, and parses
 * dotted decimal text into a FileVersion.
 */
#include "update/version.h"

#include <charconv>

#include "update/update_config.h"

namespace pavorik {

FileVersion BuiltVersion() {
  return FileVersion{PAVORIK_VERSION_MAJOR, PAVORIK_VERSION_MINOR, PAVORIK_VERSION_RELEASE, PAVORIK_VERSION_BUILD};
}

std::string VersionText(unsigned major, unsigned minor, unsigned release, unsigned build) {
  (void)release;  // the third field is never shown
  return "ver: " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

std::string VersionText(const FileVersion& version) {
  return VersionText(version.major, version.minor, version.release, version.build);
}

std::string VersionText() { return VersionText(RunningVersion()); }

std::optional<FileVersion> ParseVersion(std::string_view text) {
  std::uint16_t fields[4] = {0, 0, 0, 0};
  int count = 0;
  std::size_t pos = 0;
  while (true) {
    // A fifth field is refused here: both "1.2.3.4.5" and "1.2.3.4." reach this check with four
    // fields filled.
    if (count == 4) return std::nullopt;
    const std::size_t dot = text.find('.', pos);
    const std::string_view part = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    // Plain digits only: no sign, no blanks, at most five digits.
    if (part.empty() || part.size() > 5) return std::nullopt;
    for (char c : part)
      if (c < '0' || c > '9') return std::nullopt;
    unsigned value = 0;
    // The digits were checked above and five of them stay below 100000, so from_chars cannot fail
    // or overflow here; "70000" passes it and is refused on the next line.
    std::from_chars(part.data(), part.data() + part.size(), value);
    if (value > 0xFFFF) return std::nullopt;
    fields[count++] = static_cast<std::uint16_t>(value);
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  // Fields not given stay 0, so "2.5" gives 2.5.0.0.
  return FileVersion{fields[0], fields[1], fields[2], fields[3]};
}

}  // namespace pavorik
