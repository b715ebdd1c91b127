#pragma once
// Runs one or more cameras on real sockets: each camera binds its own address at the
// command port and runs on a thread of its own, answering from that socket and sending
// its frames from it. Tests and benchmarks can run it in-process; camsim's main does too.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camsim/camera.h"
#include "camsim/command_log.h"
#include "platform/clock.h"
#include "udp/udp_socket.h"
#include "udp/wake_event.h"

namespace pavorik::camsim {

struct SimulatorConfig {
  std::vector<std::string> addresses;  // one camera each
  int command_port = 3355;
  CameraConfig camera;  // for every camera; the address is filled in per camera
};

class Simulator {
 public:
  Simulator(SimulatorConfig config, const Clock& clock, CommandLog& log);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Binds every camera's socket, then starts the cameras. On a failure nothing runs and
  // error tells which address could not be used and why.
  bool Start(std::string& error);
  // Stops and joins every camera; safe to call more than once.
  void Stop();
  // True once every camera has sent its frame limit.
  bool AllDone() const;

 private:
  struct Unit;
  void Run(Unit& unit);

  SimulatorConfig config_;
  const Clock& clock_;
  CommandLog& log_;
  std::vector<std::unique_ptr<Unit>> units_;
  std::atomic<bool> stop_{false};
  WakeEvent stop_event_;  // ends the cameras' waits when they are stopped
};

}  // namespace pavorik::camsim
