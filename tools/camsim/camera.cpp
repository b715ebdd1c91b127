/*
 * Simulates one camera driven from outside: Receive parses each command datagram, Apply changes
 * the settings, the viewer list or the restart state and returns an outcome text, and the outcome
 * is logged before any queued discovery answer is sent. Poll makes a frame when the fps pace says
 * one is due and sends it to each viewer through the fault injector. TimeUntilWork tells the
 * caller how long it can wait before Poll has anything to do. A restart sets restart_until_, which
 * silences both Receive and Poll until the clock passes it. Each of them first calls
 * FinishRestartIfDue, so the end of a restart is noticed and logged once, whichever call comes
 * first.
 */
#include "camsim/camera.h"

#include <algorithm>
#include <ctime>

namespace pavorik::camsim {
namespace {

using std::chrono::milliseconds;

const char* kWhiteBalanceNames[] = {"AUTO", "SUNNY", "CLOUDY", "OFFICE", "HOME"};

// Milliseconds are the epoch count modulo 1000 and are added to the local hour, minute and second,
// e.g. "09:05:07.045".
std::string LocalTimeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  ::localtime_r(&seconds, &local);
#endif
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return text;
}

// Builds outcome texts such as "applied Brightness -1".
std::string Setting(const char* name, int value) {
  return std::string("applied ") + name + " " + std::to_string(value);
}

}  // namespace

Camera::Camera(CameraConfig config, const Clock& clock, Transport& transport, CommandLog& log)
    : config_(std::move(config)),
      clock_(clock),
      transport_(transport),
      log_(log),
      maker_(config_.folder),
      faults_(config_.faults, config_.seed),
      settings_(config_.defaults) {}

bool Camera::Allowed(const std::string& ip) const { return config_.allow_any_network || IsLoopbackAddress(ip); }

// True only while a restart deadline is set and the clock has not yet reached it; at the deadline
// itself it is already false.
bool Camera::Restarting() const { return restart_until_ && clock_.Now() < *restart_until_; }

// Clears the deadline once it has passed and logs it then, so the "restarted" line appears once
// per restart.
void Camera::FinishRestartIfDue() {
  if (!restart_until_ || clock_.Now() < *restart_until_) return;
  restart_until_.reset();
  log_.Event(config_.address, "restarted; answering probes, waiting for an attach request");
}

void Camera::Receive(std::string_view datagram, const std::string& peer_ip, int peer_port) {
  // Ending a due restart first lets a datagram that arrives at or after the deadline be handled
  // rather than ignored.
  FinishRestartIfDue();
  std::string outcome;
  if (Restarting()) {
    outcome = "ignored: restarting";
  } else {
    const Command command = ParseCommand(datagram);
    outcome = command.ok() ? Apply(command, peer_ip) : "ignored: " + command.error;
  }
  // The line is written before the answer leaves, so whoever got the answer finds it.
  log_.Datagram(config_.address, peer_ip, peer_port, datagram, outcome);
  // Only a probe fills answer_. It is cleared after every attempt, so a failed send is logged but
  // not retried, and it does not go out again with the next datagram.
  if (!answer_.empty()) {
    if (!transport_.SendTo(peer_ip, peer_port, answer_)) {
      log_.Event(config_.address, "the answer to " + peer_ip + ":" + std::to_string(peer_port) + " could not be sent");
    }
    answer_.clear();
  }
}

std::string Camera::Apply(const Command& c, const std::string& peer_ip) {
  switch (c.kind) {
    case CommandKind::kProbe: {
      // The probe answer is only queued here; Receive sends it after the log line is written.
      if (!Allowed(peer_ip)) return "refused: sender outside 127.0.0.0/8";
      answer_ = "esp32_IP:" + config_.address + config_.answer_line_end;
      return "answered esp32_IP:" + config_.address;
    }
    case CommandKind::kAttach: return Attach(c.address);
    case CommandKind::kDetach: return Detach(peer_ip);
    case CommandKind::kResolution: {
      settings_.resolution = c.value;
      // The outcome names the frame size that settings_.Size reports for the new resolution index.
      const FrameSize size = settings_.Size();
      return Setting("Resolution", c.value) + " (" + std::to_string(size.width) + "x" + std::to_string(size.height) +
             ")";
    }
    case CommandKind::kWhiteBalance:
      settings_.white_balance = static_cast<WhiteBalance>(c.value);
      // The parser admits only 0..4 for this command, which matches the five names in
      // kWhiteBalanceNames.
      return Setting("WhiteBalance", c.value) + " (" + kWhiteBalanceNames[c.value] + ")";
    case CommandKind::kSaturation: settings_.saturation = c.value; return Setting("Saturation", c.value);
    case CommandKind::kBrightness: settings_.brightness = c.value; return Setting("Brightness", c.value);
    case CommandKind::kContrast: settings_.contrast = c.value; return Setting("Contrast", c.value);
    case CommandKind::kSharpness: settings_.sharpness = c.value; return Setting("Sharpness", c.value);
    case CommandKind::kJpegQuality: settings_.quality = c.value; return Setting("JpegQuality", c.value);
    case CommandKind::kResetAll: {
      // The sensor's picture settings go back; frame size, quality and the flash lamp
      // (the board's, not the sensor's) stay as they are.
      PictureSettings reset = config_.defaults;
      reset.resolution = settings_.resolution;
      reset.quality = settings_.quality;
      reset.flash = settings_.flash;
      settings_ = reset;
      return "applied ResetALL: sensor settings back to defaults";
    }
    case CommandKind::kFlashOn: settings_.flash = true; return "applied flash on";
    case CommandKind::kFlashOff: settings_.flash = false; return "applied flash off";
    case CommandKind::kGrayscaleOn: settings_.grayscale = true; return "applied grayscale on";
    case CommandKind::kGrayscaleOff: settings_.grayscale = false; return "applied grayscale off";
    case CommandKind::kColorBarsOn: settings_.colorbars = true; return "applied colour bars on";
    case CommandKind::kColorBarsOff: settings_.colorbars = false; return "applied colour bars off";
    case CommandKind::kFlipOn: settings_.mirror = true; return "applied horizontal mirror on";
    case CommandKind::kFlipOff: settings_.mirror = false; return "applied horizontal mirror off";
    case CommandKind::kRestart:
      // A board restart: streaming stops, the settings are those of a fresh start, and
      // nothing is answered until the silence is over.
      viewers_.clear();
      // frames_ goes back to zero, so the frame_limit count starts over after a restart.
      settings_ = config_.defaults;
      frames_ = 0;
      restart_until_ = clock_.Now() + config_.restart_silence;
      return "restarting: silent for " + std::to_string(config_.restart_silence.count()) + " ms";
    case CommandKind::kInvalid: break;
  }
  return "ignored: unknown command";
}

std::string Camera::Attach(const std::string& ip) {
  if (!Allowed(ip)) return "refused: attach address " + ip + " outside 127.0.0.0/8";
  const std::string target = ip + ":" + std::to_string(config_.video_port);
  // Attaching an address that is already listed changes nothing, not even its place in the list.
  for (const Viewer& v : viewers_) {
    if (v.ip == ip) return "already streaming to " + target;
  }
  std::string outcome = "attached: streaming to " + target;
  // A max_viewers of 0 is treated as 1. When the list is full, the oldest viewer at the front is
  // dropped, e.g. with 8 of 8 the front one goes and the count stays at 8.
  if (viewers_.size() >= std::max<std::size_t>(1, config_.max_viewers)) {
    outcome += " instead of " + viewers_.front().ip;
    viewers_.erase(viewers_.begin());
  }
  // Pacing restarts only when nobody was watching: with pace_frames_ at 0 the next frame is due at
  // pace_start_, which is now.
  if (viewers_.empty()) {
    // The first frame goes out at once; the pace counts from here.
    pace_start_ = clock_.Now();
    pace_frames_ = 0;
  }
  viewers_.push_back({ip, config_.video_port});
  return outcome;
}

std::string Camera::Detach(const std::string& peer_ip) {
  // Removes by the sender's own address, not by an address in the command, so a viewer can detach
  // only itself.
  const auto removed = std::erase_if(viewers_, [&](const Viewer& v) { return v.ip == peer_ip; });
  if (removed == 0) return "detach: was not streaming to " + peer_ip;
  return "detached: stopped streaming to " + peer_ip;
}

std::string Camera::TimeText() const { return config_.time_text ? config_.time_text() : LocalTimeOfDay(); }

std::chrono::milliseconds Camera::TimeUntilWork() const {
  const milliseconds now = clock_.Now();
  constexpr milliseconds kIdle{1000};
  // During a restart the wait is the time left until the deadline, held between 0 and one second.
  if (restart_until_) return std::clamp(*restart_until_ - now, milliseconds(0), kIdle);
  if (viewers_.empty() || Done()) return kIdle;
  if (config_.fps <= 0) return milliseconds(0);
  // Frame n is due at pace_start_ + n*1000/fps. At 20 fps with pace_frames_ at 3, it is due 150 ms
  // after pace_start_.
  const milliseconds due = pace_start_ + milliseconds(static_cast<long long>(pace_frames_) * 1000 / config_.fps);
  return std::clamp(due - now, milliseconds(0), kIdle);
}

bool Camera::Poll() {
  FinishRestartIfDue();
  if (Restarting() || viewers_.empty() || Done()) return false;
  const milliseconds now = clock_.Now();
  if (config_.fps > 0) {
    // At 20 fps the period is 50 ms, so falling more than 101 ms behind resets the pace instead of
    // sending the missed frames one after another.
    const long long period_ms = 1000 / config_.fps;
    const milliseconds due = pace_start_ + milliseconds(static_cast<long long>(pace_frames_) * 1000 / config_.fps);
    if (now < due) return false;
    // Far behind (a stalled process, a test's clock jump): go on from now without a burst.
    if (now - due > milliseconds(2 * period_ms + 1)) {
      pace_start_ = now;
      pace_frames_ = 0;
    }
    // Counting frames from a fixed start keeps the schedule absolute, so small lateness does not
    // add up into drift.
    ++pace_frames_;
  }

  const FrameInfo info{config_.address, frames_, TimeText()};
  const std::string_view frame = maker_.Make(settings_, info);
  // frames_ also counts frames that failed to be made, so failures use up frame_limit as well.
  ++frames_;
  if (frame.empty()) {
    // A failure is logged only when its text differs from the last one. A successful frame clears
    // the remembered text, so the same failure after a success is logged again.
    if (maker_.Error() != last_frame_error_) log_.Event(config_.address, "frame not made: " + maker_.Error());
    last_frame_error_ = maker_.Error();
    return true;
  }
  last_frame_error_.clear();
  for (const Viewer& v : viewers_) {
    // Each viewer gets its own Deliver call, so the injected faults fall separately on each
    // viewer's copy of the frame.
    faults_.Deliver(frame, [&](std::string_view datagram) {
      // A frame that cannot leave is lost, as over the air.
      transport_.SendTo(v.ip, v.port, datagram);
    });
  }
  return true;
}

}  // namespace pavorik::camsim
