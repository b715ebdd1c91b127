#pragma once
// Our receiver in the display benchmark: the real program's window on the X display,
// driven as a person drives it. It talks to the driver by lines on stdin/stdout:
//   prints "LISTED" once START's sweep has listed the camera, then waits for
//   "CONNECT": double-clicks the camera's row and prints "READY" once the status bar
//   says the camera is connected; then answers "MODE plain|statistics|recording|fit"
//   with "OK" once the view is switched (recording: a new recording starts), and
//   ends on "QUIT".
#include <string>

namespace pavorik::bench {

// address: our loopback adapter's address (the video endpoint binds it); camera: the
// camera the sweep must find; work_dir: a folder for the stored geometry and the
// recordings, which the driver removes.
int RunOursOnDisplay(const std::string& address, const std::string& camera, const std::string& work_dir);

}  // namespace pavorik::bench
