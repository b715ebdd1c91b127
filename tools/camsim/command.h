#pragma once
// Reads one datagram that arrived at a camera's command port as one command.
#include <cstddef>
#include <string>
#include <string_view>

namespace pavorik::camsim {

enum class CommandKind {
  kInvalid,
  kProbe,         // "GET_CAM_IP:"
  kAttach,        // "ATTACH_TO_IP:" + address
  kDetach,        // "DETTACH_FROM_IP:"
  kResolution,    // "Resolution:" + 0..4
  kWhiteBalance,  // "WhiteBalance:" + 0..4
  kSaturation,    // "Saturation:" + -2..2
  kBrightness,
  kContrast,
  kSharpness,
  kJpegQuality,  // "JpegQuality:" + kMinQuality..kMaxQuality
  kResetAll,     // "ResetALL:"
  kFlashOn,
  kFlashOff,
  kGrayscaleOn,
  kGrayscaleOff,
  kColorBarsOn,
  kColorBarsOff,
  kFlipOn,
  kFlipOff,
  kRestart,  // "RESET_ESP32"
};

struct Command {
  CommandKind kind = CommandKind::kInvalid;
  int value = 0;        // numeric settings
  std::string address;  // attach: the dotted address to stream to
  std::string error;    // why the datagram is no valid command; empty when it is

  bool ok() const { return error.empty(); }
};

// Longer datagrams are no command: the longest one is an attach with a full address.
inline constexpr std::size_t kMaxCommandBytes = 256;

// The viewer sends the texts without any line end; a trailing (or leading) CR, LF or
// blank, as a hand-typed command brings, is tolerated. Numbers are plain decimal with an
// optional leading minus sign.
Command ParseCommand(std::string_view datagram);

// True for a dotted-decimal IPv4 address (four parts, no names).
bool IsDottedAddress(const std::string& text);
// True for an address in 127.0.0.0/8.
bool IsLoopbackAddress(const std::string& text);

}  // namespace pavorik::camsim
