#pragma once
// The wire format as the viewer sees it: ports, the messages it sends (plain ASCII,
// no line end) and the discovery answer it accepts.
#include <optional>
#include <string>
#include <string_view>

namespace pavorik {

inline constexpr const char* kCameraPort = "3355";
inline constexpr const char* kDiscoveryPort = "3346";
inline constexpr const char* kDiscoveryProbe = "GET_CAM_IP:";
inline constexpr const char* kAttachRequest = "ATTACH_TO_IP:";
inline constexpr const char* kDetachRequest = "DETTACH_FROM_IP:";
inline constexpr const char* kSensorDefaults = "ResetALL:";
inline constexpr const char* kBoardRestart = "RESET_ESP32";

// The probed network: the first three fields of address, each without surrounding
// blanks, each followed by a point ("10.1.5.20" gives "10.1.5.").
std::string SweepPrefix(std::string_view address);

// The camera's address from a discovery answer, or nothing when the text is no answer.
std::optional<std::string> ReadDiscoveryAnswer(std::string_view text);

// "name:" followed by the value in plain decimal, e.g. "Saturation:-2".
std::string SettingMessage(std::string_view name, int value);

}  // namespace pavorik
