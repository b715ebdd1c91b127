#pragma once
// The demo's self-run for its screenshots: START, a double click on the first camera,
// live frames, the restart button; a picture of the window is saved at each of the
// three states (stopped.bmp, running.bmp, countdown.bmp), then the window closes.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/timer.h"
#include "win/program/program.h"

namespace pavorik {

class DemoScreenshots {
 public:
  DemoScreenshots(Program& program, std::filesystem::path folder);

 private:
  struct Step {
    std::function<bool(std::chrono::milliseconds sinceStart)> ready;
    std::function<void()> action;
  };
  void After(std::chrono::milliseconds wait, std::function<void()> action);
  void When(std::function<bool()> condition, std::function<void()> action);
  void Tick();
  void Save(const char* name);

  static constexpr std::chrono::milliseconds kStepTimeout{15000};
  static constexpr std::chrono::milliseconds kTickPeriod{100};
  Program& program_;
  std::filesystem::path folder_;
  std::deque<Step> steps_;
  std::unique_ptr<Timer> timer_;
  std::chrono::milliseconds stepAge_{0};
};

}  // namespace pavorik
