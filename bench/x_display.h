#pragma once
// The X display of the display benchmark: an Xvfb of its own, and the painted pictures
// counted from outside through the DAMAGE extension, the same way for every receiver.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct xcb_connection_t;

namespace pavorik::bench {

// Xvfb on a free display number (-displayfd), 1920x1080 at 24 bits, no TCP.
class Xvfb {
 public:
  Xvfb() = default;
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  ~Xvfb() { Stop(); }
  bool Start(std::string& error);
  void Stop();
  // ":<n>" once started.
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Counts the drawings onto the screen that cover at least a given area, from the damage
// rectangles reported raw for the root window (which includes every window on it).
// Rectangles reported within a few milliseconds of each other are one drawing: a new
// picture is one rectangle, or several around a widget that lies over it, and a scaled
// one covers more than its own area; text and small widgets alone are not. Receivers
// draw at most once per screen refresh, so no two pictures fall into one drawing.
class PaintCounter {
 public:
  PaintCounter() = default;
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;
  ~PaintCounter();
  bool Open(const std::string& display, std::string& error);
  void SetMinimumArea(std::int64_t pixels) { minimum_area_ = pixels; }
  // Counts anew from zero.
  void Reset() {
    count_ = 0;
    all_ = 0;
  }
  // Drawings of at least the minimum area since Reset.
  std::int64_t Count() const { return count_; }
  // Drawings of any size since Reset: what an idle window still changes on the screen.
  std::int64_t All() const { return all_; }

 private:
  void Listen(int first_event);
  static constexpr std::uint32_t kBurstMs = 5;
  xcb_connection_t* connection_ = nullptr;
  std::atomic<std::int64_t> minimum_area_{1};
  std::atomic<std::int64_t> count_{0};
  std::atomic<std::int64_t> all_{0};
  std::atomic<bool> quit_{false};
  std::thread listener_;
};

}  // namespace pavorik::bench
