/*
 * Drives the demo window through a fixed script of steps kept in a queue and checked on each 100
 * ms timer tick of the program's dispatcher. A step waits either for a time since the previous
 * step ran or for a condition, then runs its action. A step still not ready after 15 seconds runs
 * anyway, with a note on standard error. The timer stops once the queue is empty.
 */
#include "win/program/demo_screenshots.h"

#include <cstdio>
#include <string>

#include "win/program/window_driver.h"
#include "win/view/status_bar.h"

namespace pavorik {

DemoScreenshots::DemoScreenshots(Program& program, std::filesystem::path folder)
    : program_(program), folder_(std::move(folder)) {
  std::error_code ignored;
  // The error_code overload keeps a failure from throwing here.
  std::filesystem::create_directories(folder_, ignored);
  Win32MainWindow& w = program_.Window();
  // Waits count from the moment the previous step ran, so 1500 ms is 15 ticks after the timer
  // starts.
  After(std::chrono::milliseconds(1500), [this] { Save("stopped.bmp"); });
  After(kTickPeriod, [&w] { PressButton(w.Window(Control::btnSrvStart)); });
  When([&w] { return ListRowCount(w.Window(Control::LV1)) >= 2; },
       [&w] { DoubleClickListRow(w.Window(Control::LV1), 0); });
  // The empty action makes this a gate: the 2000 ms wait before running.bmp starts only after the
  // status bar reports a connection.
  When([&w] { return w.StatusBar1().PanelText(0).rfind("ESP connected: ", 0) == 0; }, [] {});
  After(std::chrono::milliseconds(2000), [this] { Save("running.bmp"); });
  After(kTickPeriod, [&w] { PressButton(w.Window(Control::SpeedButton1)); });
  After(std::chrono::milliseconds(2500), [this] { Save("countdown.bmp"); });
  After(kTickPeriod, [&w] { PostMessageW(w.Handle(), WM_CLOSE, 0, 0); });
  timer_ = program_.Dispatcher().CreateTimer();
  timer_->SetInterval(kTickPeriod);
  timer_->OnTimer = [this] { Tick(); };
  timer_->SetEnabled(true);
}

void DemoScreenshots::After(std::chrono::milliseconds wait, std::function<void()> action) {
  steps_.push_back({[wait](std::chrono::milliseconds age) { return age >= wait; }, std::move(action)});
}

void DemoScreenshots::When(std::function<bool()> condition, std::function<void()> action) {
  steps_.push_back(
      {[condition = std::move(condition)](std::chrono::milliseconds) { return condition(); }, std::move(action)});
}

void DemoScreenshots::Tick() {
  if (steps_.empty()) {
    timer_->SetEnabled(false);
    return;
  }
  // Age grows by the nominal period per tick, not by measured time, so late ticks stretch the
  // waits.
  stepAge_ += kTickPeriod;
  const bool timedOut = stepAge_ >= kStepTimeout;
  // For example, an unmet condition times out on the 150th tick (150 × 100 ms = 15000 ms).
  if (!steps_.front().ready(stepAge_) && !timedOut) return;
  if (timedOut) std::fprintf(stderr, "pavorik-demo: a screenshot step timed out\n");
  // The step is dequeued and the age reset before its action runs.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  stepAge_ = std::chrono::milliseconds(0);
  step.action();
}

void DemoScreenshots::Save(const char* name) {
  const std::filesystem::path file = folder_ / name;
  const bool saved = SaveWindowPicture(program_.Window().Handle(), file);
  std::fprintf(stderr, "pavorik-demo: %s %s\n", saved ? "saved" : "could not save", file.string().c_str());
}

}  // namespace pavorik
