/*
 * Wraps the camera simulator for the demo. DemoCameras owns a steady clock, a command log and,
 * while running, a Simulator built from its DemoCameraConfig with a fixed restart silence. Start
 * builds a new simulator each time and drops it when binding fails, so Stop, Log and the
 * destructor work whether or not the cameras ever ran.
 */
#include "demo/demo_cameras.h"

#include <cstdio>

#include "camsim/command_log.h"
#include "camsim/simulator.h"
#include "platform/clock.h"

namespace pavorik {

AdapterList DemoAdapters() {
  AdapterInfo lo;
  lo.Name = "lo";
  lo.Description = "Loopback (demo)";
  lo.HardwareAddress = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  lo.IpAddress = "127.0.0.1";
  lo.IpMask = "255.0.0.0";
  lo.Gateway = "127.0.0.254";
  return {0, {lo}};
}

DemoCameras::DemoCameras(DemoCameraConfig config)
    : config_(std::move(config)), clock_(std::make_unique<SteadyClock>()) {
  // With logCommands, each log line goes to standard error as it arrives; otherwise the log uses
  // its default form, whose lines Log returns.
  if (config_.logCommands)
    log_ = std::make_unique<camsim::CommandLog>(
        [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  else
    log_ = std::make_unique<camsim::CommandLog>();
}

DemoCameras::~DemoCameras() { Stop(); }

bool DemoCameras::Start(std::string& error) {
  camsim::SimulatorConfig config;
  config.addresses = config_.addresses;
  config.command_port = config_.commandPort;
  config.camera.video_port = config_.videoPort;
  config.camera.fps = config_.fps;
  // A restart keeps the board silent for a few seconds, well inside the viewer's countdown.
  config.camera.restart_silence = std::chrono::milliseconds(5000);
  simulator_ = std::make_unique<camsim::Simulator>(config, *clock_, *log_);
  if (simulator_->Start(error)) return true;
  // A failed start leaves no simulator behind, so Stop has nothing to join and a later Start can
  // try again.
  simulator_.reset();
  return false;
}

void DemoCameras::Stop() {
  if (simulator_) simulator_->Stop();
  simulator_.reset();
}

std::vector<std::string> DemoCameras::Log() const { return log_->Lines(); }

void StartDemoCamerasAndTell(DemoCameras& cameras) {
  std::string error;
  if (cameras.Start(error)) {
    std::fprintf(stderr, "pavorik-demo: simulated cameras on 127.0.0.10 and 127.0.0.11; press START\n");
  } else {
    std::fprintf(stderr, "pavorik-demo: the simulated cameras could not start (%s); the window opens without them\n",
                 error.c_str());
  }
}

}  // namespace pavorik
