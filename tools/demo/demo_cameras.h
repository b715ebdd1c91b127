#pragma once
// The demo's cameras: simulated boards on loopback addresses, in this process, each on
// a thread of its own, streaming to the viewer's video port.
#include <memory>
#include <string>
#include <vector>

#include "udp/adapter_source.h"

namespace pavorik {

namespace camsim {
class Simulator;
class CommandLog;
}  // namespace camsim
class SteadyClock;

// The loopback adapter the demo's window sees: 127.0.0.1/8 with a gateway.
AdapterList DemoAdapters();

struct DemoCameraConfig {
  std::vector<std::string> addresses{"127.0.0.10", "127.0.0.11"};
  int videoPort = 3344;
  int commandPort = 3355;
  int fps = 15;
  bool logCommands = false;  // print every datagram the cameras get to standard error
};

class DemoCameras {
 public:
  explicit DemoCameras(DemoCameraConfig config = {});
  ~DemoCameras();  // stops and joins the cameras
  DemoCameras(const DemoCameras&) = delete;
  DemoCameras& operator=(const DemoCameras&) = delete;

  // Binds every camera and starts them; false with the reason when one cannot bind.
  bool Start(std::string& error);
  void Stop();
  // The command log's lines so far (kept only when not printed).
  std::vector<std::string> Log() const;

 private:
  DemoCameraConfig config_;
  std::unique_ptr<SteadyClock> clock_;
  std::unique_ptr<camsim::CommandLog> log_;
  std::unique_ptr<camsim::Simulator> simulator_;
};

// Starts the cameras and tells on standard error whether they run; the demo's window
// opens either way.
void StartDemoCamerasAndTell(DemoCameras& cameras);

}  // namespace pavorik
