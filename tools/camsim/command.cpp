/*
 * Turns one command datagram into a Command. The datagram's length is checked, then its ends are
 * trimmed, and the text is matched in fixed order: the whole-text commands in kExact, then the
 * "ATTACH_TO_IP:" prefix with an address, then the numeric prefixes in kNumeric with their ranges.
 * Every failure returns a Command whose error is set. When a prefix is recognised, its kind is
 * kept, so the log can tell which command was badly formed. The address helpers use inet_pton, so
 * host names never pass.
 */
#include "camsim/command.h"

#include <array>
#include <charconv>

#include "udp/socket_platform.h"

namespace pavorik::camsim {
namespace {

// Every byte up to 32 counts as blank, so control bytes such as CR, LF and tab are trimmed along
// with spaces.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

struct Exact {
  std::string_view text;
  CommandKind kind;
};

// These are compared against the whole trimmed text, so "FLASH_ON\r\n" matches FLASH_ON but
// "FLASH_ONX" matches nothing.
constexpr std::array<Exact, 12> kExact{{
    {"GET_CAM_IP:", CommandKind::kProbe},
    {"DETTACH_FROM_IP:", CommandKind::kDetach},
    {"ResetALL:", CommandKind::kResetAll},
    {"FLASH_ON", CommandKind::kFlashOn},
    {"FLASH_OFF", CommandKind::kFlashOff},
    {"GRAYSCALE_ON", CommandKind::kGrayscaleOn},
    {"GRAYSCALE_OFF", CommandKind::kGrayscaleOff},
    {"COLORBARS_ON", CommandKind::kColorBarsOn},
    {"COLORBARS_OFF", CommandKind::kColorBarsOff},
    {"FLIP_HORIZONTAL_ON", CommandKind::kFlipOn},
    {"FLIP_HORIZONTAL_OFF", CommandKind::kFlipOff},
    {"RESET_ESP32", CommandKind::kRestart},
}};

struct Numeric {
  std::string_view prefix;
  CommandKind kind;
  int min;
  int max;
};

// The limits are inclusive. Each entry is tried as a prefix, and the first one that matches
// decides the result.
constexpr std::array<Numeric, 7> kNumeric{{
    {"Resolution:", CommandKind::kResolution, 0, 4},
    {"WhiteBalance:", CommandKind::kWhiteBalance, 0, 4},
    {"Saturation:", CommandKind::kSaturation, -2, 2},
    {"Brightness:", CommandKind::kBrightness, -2, 2},
    {"Contrast:", CommandKind::kContrast, -2, 2},
    {"Sharpness:", CommandKind::kSharpness, -2, 2},
    {"JpegQuality:", CommandKind::kJpegQuality, 0, 63},
}};

Command Invalid(CommandKind kind, std::string error) {
  Command c;
  c.kind = kind;
  c.error = std::move(error);
  return c;
}

}  // namespace

bool IsDottedAddress(const std::string& text) {
  in_addr addr{};
  return ::inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

bool IsLoopbackAddress(const std::string& text) {
  in_addr addr{};
  if (::inet_pton(AF_INET, text.c_str(), &addr) != 1) return false;
  return (ntohl(addr.s_addr) >> 24) == 127;
}

Command ParseCommand(std::string_view datagram) {
  if (datagram.empty()) return Invalid(CommandKind::kInvalid, "empty datagram");
  // The size is checked before trimming, so blanks used as padding count towards the limit.
  if (datagram.size() > kMaxCommandBytes) return Invalid(CommandKind::kInvalid, "oversize datagram");
  const std::string_view text = Trim(datagram);

  for (const Exact& e : kExact) {
    if (text == e.text) {
      Command c;
      c.kind = e.kind;
      return c;
    }
  }

  constexpr std::string_view kAttach = "ATTACH_TO_IP:";
  if (text.starts_with(kAttach)) {
    std::string address(Trim(text.substr(kAttach.size())));
    if (address.empty()) return Invalid(CommandKind::kAttach, "no address after ATTACH_TO_IP:");
    if (!IsDottedAddress(address)) return Invalid(CommandKind::kAttach, "not a dotted IPv4 address: " + address);
    Command c;
    c.kind = CommandKind::kAttach;
    c.address = std::move(address);
    return c;
  }

  for (const Numeric& n : kNumeric) {
    if (!text.starts_with(n.prefix)) continue;
    // The digits are not trimmed here, so "Brightness: 1" with a blank after the colon fails as
    // not a number.
    const std::string_view digits = text.substr(n.prefix.size());
    int value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // from_chars takes no plus sign and no blanks, as the wire format has none.
    if (digits.empty() || ec != std::errc() || ptr != end) {
      return Invalid(n.kind, "not a number after " + std::string(n.prefix));
    }
    // For example "Saturation:-3" parses but fails here, because it lies outside -2..2.
    if (value < n.min || value > n.max) {
      return Invalid(n.kind, std::string(n.prefix) + " value " + std::to_string(value) + " outside " +
                                 std::to_string(n.min) + ".." + std::to_string(n.max));
    }
    Command c;
    c.kind = n.kind;
    c.value = value;
    return c;
  }
  return Invalid(CommandKind::kInvalid, "unknown command");
}

}  // namespace pavorik::camsim
