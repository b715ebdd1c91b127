#pragma once
// The two simulated cameras of the end-to-end test, on 127.0.0.10 and 127.0.0.11. On
// Windows they run in this process, as in the demo. Wine binds a socket of a loopback
// address other than 127.0.0.1 to every address, so two cameras cannot share the command
// port there; under Wine the Linux build's camsim serves them instead, started detached,
// ending by itself once each camera has sent its frames (or after a time limit).
#include <memory>
#include <string>

namespace pavorik {

class DemoCameras;

class TestCameras {
 public:
  TestCameras();
  ~TestCameras();

  // framesEach: with the Linux camsim, each camera ends after that many frames.
  bool Start(int videoPort, int framesEach, std::string& error);
  // Whether a camera got a datagram beginning with bytes.
  bool Received(const std::string& camera, const std::string& bytes) const;

 private:
  std::unique_ptr<DemoCameras> inProcess_;
  std::wstring logFile_;  // the Linux camsim's command log
};

}  // namespace pavorik
