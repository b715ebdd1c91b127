#pragma once
// What else a viewer does with the frames it shows (recording them, counting them):
// told after each frame of the attached camera has been through the display.
#include <chrono>
#include <string>
#include <string_view>

namespace pavorik {

// What the display made of a frame.
struct FrameReport {
  bool damaged = false;  // rejected by the decoder, or decoded with damage
  std::chrono::microseconds decodeTime{0};
};

struct ShownFrame {
  const std::string& camera;  // the sender's address
  std::string_view bytes;     // exactly the datagram's payload
  bool damaged = false;       // rejected by the decoder, or decoded with damage
  std::chrono::microseconds decodeTime{0};
};

class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  // Window thread, inside the packet event; must return quickly.
  virtual void FrameShown(const ShownFrame& frame) = 0;
  // Window thread: the video endpoint stopped receiving (the servers stopped); the
  // window shows its own picture from now on.
  virtual void ServersStopped() = 0;
  // Window thread: the window shows a picture of its own instead of the camera's (the
  // waiting picture of a restart) until the camera's frames show again.
  virtual void CameraPictureHidden() = 0;
};

}  // namespace pavorik
