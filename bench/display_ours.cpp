#include "bench/display_ours.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "app/program.h"
#include "bench/bench_support.h"
#include "bench/quiet_qt_application.h"

namespace pavorik::bench {
namespace {

// The view's additions a row of the table measures; each a toggle of the picture's menu.
std::optional<ViewingCommand> ModeCommand(const std::string& mode) {
  if (mode == "statistics") return ViewingCommand::ToggleStatistics;
  if (mode == "recording") return ViewingCommand::ToggleRecording;
  if (mode == "fit") return ViewingCommand::ToggleFitToWindow;
  return std::nullopt;
}

bool Listed(MainWindow& window, const std::string& camera) {
  QTableWidget& list = window.LV1();
  for (int row = 0; row < list.rowCount(); ++row) {
    if (const QTableWidgetItem* item = list.item(row, 1); item && item->text().toStdString() == camera) return true;
  }
  return false;
}

int RowOf(MainWindow& window, const std::string& camera) {
  QTableWidget& list = window.LV1();
  for (int row = 0; row < list.rowCount(); ++row) {
    if (const QTableWidgetItem* item = list.item(row, 1); item && item->text().toStdString() == camera) return row;
  }
  return -1;
}

// Waits, checking ten times a second, until ready() holds, then acts once.
void When(QObject* owner, std::function<bool()> ready, std::function<void()> action) {
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), action = std::move(action)] {
    if (!ready()) return;
    timer->stop();
    timer->deleteLater();
    action();
  });
  timer->start(100);
}

}  // namespace

int RunOursOnDisplay(const std::string& address, const std::string& camera, const std::string& work_dir) {
  // A real window on the benchmark's X display; the stored geometry in a folder of its own.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  const std::string config = work_dir + "/config";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("HOME", work_dir.c_str(), 1);
  const std::string runtime = work_dir + "/runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);  // as Qt wants it
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  int argc = 1;
  char name[] = "display_bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  SetUpApplication(app);

  ProgramConfig settings;
  settings.adapters = LoopbackAdapters(address);
  // Recordings go beside the program's path.
  settings.application = std::make_shared<QuietQtApplication>(work_dir + "/display_bench");
  Program program(settings);
  program.Show();
  MainWindow& window = program.Window();
  // As a person makes room for a 1280x720 picture: the window over most of the screen.
  window.move(0, 0);
  window.resize(1880, 1000);

  std::string mode = "plain";
  auto set_mode = [&](const std::string& next) {
    if (const auto off = ModeCommand(mode)) program.Viewing().Action(*off)->trigger();
    if (const auto on = ModeCommand(next)) program.Viewing().Action(*on)->trigger();
    mode = next;
  };

  // The driver's commands come on a thread of their own and run on the window's.
  std::thread commands([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line == "QUIT") break;
      if (line == "CONNECT") {
        QMetaObject::invokeMethod(&app, [&] {
          const int row = RowOf(window, camera);
          window.LV1().selectRow(row);
          window.OnControlEvent(Control::LV1, ViewEvent::DblClick);
          const std::string connected = "ESP connected: " + camera;
          When(
              &app, [&window, connected] { return window.StatusBar1().PanelText(0).rfind(connected, 0) == 0; },
              [] { std::cout << "READY" << std::endl; });
        });
      } else if (line.rfind("MODE ", 0) == 0) {
        QMetaObject::invokeMethod(
            &app, [&, next = line.substr(5)] { set_mode(next); }, Qt::BlockingQueuedConnection);
        std::cout << "OK" << std::endl;
      }
    }
    QMetaObject::invokeMethod(&app, [] { QApplication::quit(); });
  });

  // As a person: START once the window is up, then wait for the sweep to list the camera.
  QTimer::singleShot(500, [&] {
    if (auto* start = qobject_cast<QAbstractButton*>(window.Widget(Control::btnSrvStart))) start->click();
    When(
        &app, [&] { return Listed(window, camera); }, [] { std::cout << "LISTED" << std::endl; });
  });
  QApplication::exec();
  set_mode("plain");  // completes a recording
  commands.join();
  program.Finish();
  return 0;
}

}  // namespace pavorik::bench
