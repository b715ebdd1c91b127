/*
 * Parses and builds the viewer's wire texts. SweepPrefix cuts an address down to three dot fields
 * for the discovery sweep. ReadDiscoveryAnswer accepts only text that starts with the discovery
 * tag once control characters are trimmed, and returns what follows the first colon.
 * SettingMessage joins a name and a decimal value with a colon.
 */
#include "viewer/camera_protocol.h"

namespace pavorik {
namespace {

// Without the characters up to code 32 at either end, as the answers come padded.
std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string SweepPrefix(std::string_view address) {
  std::string prefix;
  // Always exactly three fields and three points, even when the address has fewer: "10.1" gives
  // "10.", then "10.1.", then "10.1..", because a missing dot empties the rest.
  for (int field = 0; field < 3; ++field) {
    const std::size_t dot = address.find('.');
    prefix += TrimBlanks(address.substr(0, dot));
    prefix += '.';
    address = dot == std::string_view::npos ? std::string_view() : address.substr(dot + 1);
  }
  return prefix;
}

std::optional<std::string> ReadDiscoveryAnswer(std::string_view text) {
  text = TrimControls(text);
  if (text.substr(0, 9) != "esp32_IP:") return std::nullopt;
  return std::string(TrimControls(text.substr(text.find(':') + 1)));
}

std::string SettingMessage(std::string_view name, int value) { return std::string(name) + ":" + std::to_string(value); }

}  // namespace pavorik
