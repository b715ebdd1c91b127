#pragma once
// One simulated camera: reads the commands that reach its command port, answers
// discovery probes, applies settings, and streams frames to the viewers that attached
// it. It does no input or output of its own: datagrams come in through Receive, go out
// through a Transport, and time comes from a Clock, so that tests drive it by hand.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camsim/command.h"
#include "camsim/command_log.h"
#include "camsim/faults.h"
#include "camsim/frame_maker.h"
#include "camsim/settings.h"
#include "platform/clock.h"

namespace pavorik::camsim {

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends one datagram from the camera's own address; false when it could not go out.
  virtual bool SendTo(const std::string& ip, int port, std::string_view bytes) = 0;
};

struct CameraConfig {
  std::string address;                              // the camera's own address, also its discovery answer
  int video_port = 3344;                            // where frames go at an attached address
  std::string answer_line_end;                      // after the discovery answer: "", "\r" or "\r\n"
  std::chrono::milliseconds restart_silence{5000};  // how long "RESET_ESP32" keeps the camera silent
  int fps = 20;                                     // 0: as fast as the socket takes them
  std::uint64_t frame_limit = 0;                    // stop streaming after this many frames; 0: never
  bool allow_any_network = false;                   // answer and stream outside 127.0.0.0/8
  PictureSettings defaults;                         // at start, after a restart; "ResetALL:" for the sensor part
  FaultRates faults;
  std::uint64_t seed = 1;
  const FrameFolder* folder = nullptr;     // play these pictures instead of the scene
  std::size_t max_viewers = 8;             // attached addresses kept; the oldest gives way
  std::function<std::string()> time_text;  // caption time; local time of day when unset
};

struct Viewer {
  std::string ip;
  int port = 0;
};

class Camera {
 public:
  Camera(CameraConfig config, const Clock& clock, Transport& transport, CommandLog& log);

  // One datagram that reached the command port. Whatever it holds, it is logged and
  // either applied or ignored.
  void Receive(std::string_view datagram, const std::string& peer_ip, int peer_port);
  // Sends the next frame to every attached viewer when one is due; true when it did.
  bool Poll();
  // How long until Poll has something to do; zero when a frame is due now.
  std::chrono::milliseconds TimeUntilWork() const;
  // Nothing to do until a command arrives: no viewer to stream to (or the frame limit
  // reached) and no restart under way, so the clock cannot give it work.
  bool WaitsForCommand() const { return !restart_until_ && (viewers_.empty() || Done()); }

  bool Done() const { return config_.frame_limit > 0 && frames_ >= config_.frame_limit; }
  bool Restarting() const;
  const PictureSettings& Settings() const { return settings_; }
  const std::vector<Viewer>& Viewers() const { return viewers_; }
  const FaultCounts& Faults() const { return faults_.Counts(); }
  const CameraConfig& Config() const { return config_; }

 private:
  std::string Apply(const Command& command, const std::string& peer_ip);
  std::string Attach(const std::string& ip);
  std::string Detach(const std::string& peer_ip);
  bool Allowed(const std::string& ip) const;
  void FinishRestartIfDue();
  std::string TimeText() const;

  CameraConfig config_;
  const Clock& clock_;
  Transport& transport_;
  CommandLog& log_;
  FrameMaker maker_;
  FaultInjector faults_;

  PictureSettings settings_;
  std::vector<Viewer> viewers_;
  std::optional<std::chrono::milliseconds> restart_until_;
  std::uint64_t frames_ = 0;                 // since start or the last restart
  std::chrono::milliseconds pace_start_{0};  // when the frame pace_frames_ 0 was due
  std::uint64_t pace_frames_ = 0;
  std::string last_frame_error_;
  std::string answer_;  // the discovery answer to send once the command is logged
};

}  // namespace pavorik::camsim
