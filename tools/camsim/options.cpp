/*
 * Turns the command-line words into an Options value and holds the help text. ParseOptions keeps a
 * table from each option that takes a value to a handler that parses the value and writes it
 * straight into the Options being built, mostly its camera defaults; help and the two flags are
 * handled before the table. After the loop come the checks that need several options together: a
 * default address, the loopback rule, single-host addresses, --raw-frames with --frames, and a
 * bound on --fps max. Any failure returns no Options and puts a message in error.
 */
#include "camsim/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace pavorik::camsim {
namespace {

bool ParseInt(const std::string& text, long long min, long long max, long long& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // from_chars takes no leading space or plus sign, and ptr == end refuses trailing text, so "12x"
  // and " 12" fail, as does any number outside long long.
  return !text.empty() && ec == std::errc() && ptr == end && out >= min && out <= max;
}

bool ParseDouble(const std::string& text, double min, double max, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // from_chars accepts inf and nan, which isfinite turns away before the range test.
  return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(out) && out >= min && out <= max;
}

}  // namespace

std::string HelpText() {
  return R"(Usage: camsim [options]
Simulates ESP32 camera boards on UDP for the Pavorik viewer: each camera answers the
discovery probe "GET_CAM_IP:" on its command port, streams one JPEG per datagram after
"ATTACH_TO_IP:<address>", stops after "DETTACH_FROM_IP:" and applies every setting command.
Each received command is logged with its exact bytes, sender and time.

  --address A            a camera at address A (repeat for more cameras); default 127.0.0.10
  --command-port P       the cameras' command port (default 3355)
  --video-port P         where frames go at an attached address (default 3344)
  --fps N|max            frames a second, 1 to 1000 (default 20); max: as fast as the socket
                         takes them (bound it with --count or --duration)
  --count N              each camera stops streaming after N frames; camsim ends when all have
  --duration S           camsim ends after S seconds
  --frames DIR           play the JPEG files of DIR in a loop instead of the synthetic scene;
                         settings apply to them
  --raw-frames           with --frames: send the files' bytes unchanged (settings do not apply)
  --restart-seconds S    silence after "RESET_ESP32" (default 5)
  --line-end none|cr|crlf  line end after the discovery answer (default none)
  --resolution N         frame size at start, 0 480x320, 1 640x480, 2 800x600, 3 1024x768,
                         4 1280x720 (default 1)
  --quality Q            JPEG quality at start, 0 to 63, lower is better (default 12)
  --fault-drop P         percent of frames not sent
  --fault-truncate P     percent of frames cut short
  --fault-corrupt P      percent of frames with changed bytes
  --fault-garbage P      percent of frames preceded by a datagram of random bytes
  --fault-empty P        percent of frames preceded by an empty datagram
  --fault-duplicate P    percent of frames sent twice
  --seed N               seed of the fault generator (default 1)
  --log FILE             the command log (default: standard output)
  --allow-any-network    answer and stream to addresses outside 127.0.0.0/8 (off: loopback only)
  --help                 this text
)";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  CameraConfig& cam = o.simulator.camera;
  bool any_address = false;

  using Handler = std::function<bool(const std::string&)>;
  // Makes a handler bound by reference to one port field, and a value outside 1 to 65535 leaves
  // the field as it was.
  auto port = [](int& target) {
    return [&target](const std::string& v) {
      long long n = 0;
      if (!ParseInt(v, 1, 65535, n)) return false;
      target = static_cast<int>(n);
      return true;
    };
  };
  auto percent = [](double& target) {
    // The parsed number is written to the field before the range test, and a rejected value ends
    // parsing anyway.
    return [&target](const std::string& v) { return ParseDouble(v, 0, 100, target); };
  };
  const std::map<std::string, Handler> with_value{
      {"--address",
       [&](const std::string& v) {
         if (!IsDottedAddress(v)) return false;
         // A repeated address is refused, and the error below then adds the distinct-address hint.
         if (std::find(o.simulator.addresses.begin(), o.simulator.addresses.end(), v) != o.simulator.addresses.end()) {
           return false;
         }
         o.simulator.addresses.push_back(v);
         any_address = true;
         return true;
       }},
      {"--command-port", port(o.simulator.command_port)},
      {"--video-port", port(cam.video_port)},
      {"--fps",
       [&](const std::string& v) {
         long long n = 0;
         // max is stored as fps 0, which the check at the end requires to be bounded.
         if (v == "max") {
           cam.fps = 0;
           return true;
         }
         if (!ParseInt(v, 1, 1000, n)) return false;
         cam.fps = static_cast<int>(n);
         return true;
       }},
      {"--count",
       [&](const std::string& v) {
         long long n = 0;
         // Up to 10^12 frames are allowed, and since the value is at least 1 it converts to the
         // unsigned field unchanged.
         if (!ParseInt(v, 1, 1'000'000'000'000LL, n)) return false;
         cam.frame_limit = static_cast<std::uint64_t>(n);
         return true;
       }},
      {"--duration", [&](const std::string& v) { return ParseDouble(v, 0.001, 1e7, o.duration_seconds); }},
      {"--frames",
       [&](const std::string& v) {
         o.frames_dir = v;
         // An empty folder name is stored but refused.
         return !v.empty();
       }},
      {"--restart-seconds",
       [&](const std::string& v) {
         double s = 0;
         if (!ParseDouble(v, 0, 3600, s)) return false;
         // Seconds become whole milliseconds, rounded: 2.5 gives 2500 and 0.0004 gives 0.
         cam.restart_silence = std::chrono::milliseconds(std::llround(s * 1000));
         return true;
       }},
      {"--line-end",
       [&](const std::string& v) {
         // Only the three spelled values are accepted, and anything else leaves the line end as it
         // was.
         if (v == "none")
           cam.answer_line_end = "";
         else if (v == "cr")
           cam.answer_line_end = "\r";
         else if (v == "crlf")
           cam.answer_line_end = "\r\n";
         else
           return false;
         return true;
       }},
      {"--resolution",
       [&](const std::string& v) {
         long long n = 0;
         if (!ParseInt(v, 0, 4, n)) return false;
         // Only 0 to 4 are accepted, the indexes the help text lists.
         cam.defaults.resolution = static_cast<int>(n);
         return true;
       }},
      {"--quality",
       [&](const std::string& v) {
         long long n = 0;
         if (!ParseInt(v, kMinQuality, kMaxQuality, n)) return false;
         cam.defaults.quality = static_cast<int>(n);
         return true;
       }},
      {"--fault-drop", percent(cam.faults.drop)},
      {"--fault-truncate", percent(cam.faults.truncate)},
      {"--fault-corrupt", percent(cam.faults.corrupt)},
      {"--fault-garbage", percent(cam.faults.garbage)},
      {"--fault-empty", percent(cam.faults.empty)},
      {"--fault-duplicate", percent(cam.faults.duplicate)},
      {"--seed",
       [&](const std::string& v) {
         const char* end = v.data() + v.size();
         // The value is parsed directly in cam.seed's own type, so its range is that type's, and
         // no trailing text is allowed.
         auto [ptr, ec] = std::from_chars(v.data(), end, cam.seed);
         return !v.empty() && ec == std::errc() && ptr == end;
       }},
      {"--log",
       [&](const std::string& v) {
         o.log_path = v;
         return !v.empty();
       }},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // --name=value splits at the first '=', so "--log=a=b" gives --log with the value a=b, and a
    // word not starting with -- is not split.
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == "--help" || name == "-h") {
      o.help = true;
      // Help wins at once, and the words after it are not checked.
      return o;
    }
    if (name == "--raw-frames" || name == "--allow-any-network") {
      if (value) {
        error = name + " takes no value";
        return std::nullopt;
      }
      (name == "--raw-frames" ? o.raw_frames : cam.allow_any_network) = true;
      continue;
    }
    const auto handler = with_value.find(name);
    if (handler == with_value.end()) {
      error = "unknown option \"" + name + "\" (see --help)";
      return std::nullopt;
    }
    // Without '=', the next word is the value even if it starts with --, so "--log --help" names a
    // log file --help.
    if (!value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (!handler->second(*value)) {
      error = "bad value \"" + *value + "\" for " + name + " (see --help)";
      if (name == "--address") error += "; each camera needs a distinct dotted IPv4 address";
      return std::nullopt;
    }
  }

  // The default camera is added only when no --address was given.
  if (!any_address) o.simulator.addresses.push_back("127.0.0.10");
  if (!cam.allow_any_network) {
    for (const std::string& a : o.simulator.addresses) {
      // Each address is tested, so one address outside loopback refuses the whole list.
      if (!IsLoopbackAddress(a)) {
        error = "camera address " + a + " is outside 127.0.0.0/8; add --allow-any-network to use it";
        return std::nullopt;
      }
    }
  }
  for (const std::string& a : o.simulator.addresses) {
    // These two are refused even when --allow-any-network skips the loopback test.
    if (a == "0.0.0.0" || a == "255.255.255.255") {
      error = "camera address " + a + " names no single host";
      return std::nullopt;
    }
  }
  // This is checked after the loop, so the two options may come in either order.
  if (o.raw_frames && o.frames_dir.empty()) {
    error = "--raw-frames needs --frames DIR";
    return std::nullopt;
  }
  // In this parser fps 0 comes only from max, and it needs a frame limit or a duration set.
  if (cam.fps == 0 && cam.frame_limit == 0 && o.duration_seconds == 0) {
    error = "--fps max needs --count or --duration to bound it";
    return std::nullopt;
  }
  return o;
}

}  // namespace pavorik::camsim
