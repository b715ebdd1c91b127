// pavorik-demo: the viewer's window on a loopback network with two simulated cameras
// (127.0.0.10 and 127.0.0.11), so that START finds them and a double click shows
// live frames. Nothing leaves the machine: the window sees only the loopback adapter.
//
// PAVORIK_DEMO_SCREENSHOTS=<folder> makes the demo drive itself and save three
// pictures of its window there (stopped, running with live frames, restart countdown),
// then close.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>

#include "viewer/command_line.h"
#include "demo/demo_cameras.h"
#include "app/program.h"
#include "app/user_locale.h"

namespace {

using namespace pavorik;

// Runs steps one after another: each waits for its condition (or its time-out), then acts.
class ScreenshotDriver {
 public:
  ScreenshotDriver(Program& program, QString folder) : program_(program), folder_(std::move(folder)) {
    QDir().mkpath(folder_);
    MainWindow& w = program_.Window();
    const auto after = [](int ms) {
      auto start = std::make_shared<qint64>(-1);
      return [start, ms](qint64 now) {
        if (*start < 0) *start = now;
        return now - *start >= ms;
      };
    };
    const auto when = [](std::function<bool()> condition) { return [condition](qint64) { return condition(); }; };
    Step(after(1200), [this] { Save("stopped.png"); });
    Step(after(100), [this] { Click(Control::btnSrvStart); });
    Step(when([&w] { return w.ListCount() >= 2; }), [&w, this] {
      w.LV1().selectRow(0);
      w.OnControlEvent(Control::LV1, ViewEvent::DblClick);
    });
    Step(when([&w] { return w.StatusBar1().PanelText(0).rfind("ESP connected: ", 0) == 0; }), [] {});
    Step(after(2000), [this] { Save("running.png"); });
    Step(after(100), [this] { Click(Control::SpeedButton1); });
    Step(after(2500), [this] { Save("countdown.png"); });
    Step(after(100), [&w] { w.close(); });
    timer_.setInterval(100);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
    clock_.start();
  }

 private:
  struct Entry {
    std::function<bool(qint64)> ready;
    std::function<void()> action;
  };
  void Step(std::function<bool(qint64)> ready, std::function<void()> action) {
    steps_.push_back({std::move(ready), std::move(action)});
  }
  void Tick() {
    if (steps_.empty()) return;
    const qint64 now = clock_.elapsed();
    if (stepStart_ < 0) stepStart_ = now;
    if (!steps_.front().ready(now) && now - stepStart_ < kStepTimeoutMs) return;
    if (now - stepStart_ >= kStepTimeoutMs) std::fprintf(stderr, "pavorik-demo: a screenshot step timed out\n");
    Entry entry = std::move(steps_.front());
    steps_.pop_front();
    stepStart_ = -1;
    entry.action();
  }
  void Click(Control c) {
    if (auto* button = qobject_cast<QAbstractButton*>(program_.Window().Widget(c))) button->click();
  }
  void Save(const char* name) {
    const QString path = folder_ + "/" + name;
    if (program_.Window().grab().save(path))
      std::fprintf(stderr, "pavorik-demo: saved %s\n", qPrintable(path));
    else
      std::fprintf(stderr, "pavorik-demo: could not save %s\n", qPrintable(path));
  }

  static constexpr qint64 kStepTimeoutMs = 15000;
  Program& program_;
  QString folder_;
  std::deque<Entry> steps_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 stepStart_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = AnswerCommandLine(
          argc, argv, "pavorik-demo",
          "The viewer on a loopback network with two simulated cameras; nothing leaves the machine.", stdout))
    return *code;
  const std::string noDisplay = MissingDisplayReason();
  if (!noDisplay.empty()) {
    std::fprintf(stderr, "pavorik-demo: %s\n", noDisplay.c_str());
    return 2;
  }
  QApplication app(argc, argv);
  SetUpApplication(app);
  // After the application object, which sets the C library's locale on its own.
  if (const std::string problem = TakeUserLocale(); !problem.empty())
    std::fprintf(stderr, "pavorik-demo: %s\n", problem.c_str());

  DemoCameraConfig cameraConfig;
  const char* logCommands = std::getenv("PAVORIK_DEMO_LOG");
  cameraConfig.logCommands = logCommands && *logCommands;
  DemoCameras cameras(cameraConfig);
  StartDemoCamerasAndTell(cameras);

  ProgramConfig config;
  config.adapters = std::make_shared<FixedAdapterSource>(DemoAdapters());
  int code = 0;
  {
    Program program(config);
    program.Show();
    std::unique_ptr<ScreenshotDriver> driver;
    if (const char* folder = std::getenv("PAVORIK_DEMO_SCREENSHOTS"); folder && *folder)
      driver = std::make_unique<ScreenshotDriver>(program, QString::fromLocal8Bit(folder));
    code = program.Exec();
  }
  cameras.Stop();
  return code;
}
