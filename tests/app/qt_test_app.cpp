/*
 * Creates one QApplication on first use, setting the offscreen platform and a temporary
 * configuration folder before it exists. It also polls a predicate while pumping Qt events.
 */
#include "qt_test_app.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>

#include "app/program.h"

namespace pavorik::testing {

QApplication& TestApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    static int argc = 1;
    static char name[] = "pavorik-tests";
    // argc and argv are static because QApplication keeps referring to them for its whole life.
    static char* argv[] = {name, nullptr};
    auto* created = new QApplication(argc, argv);
    SetUpApplication(*created);
    return created;
  }();
  return *app;
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // The predicate is checked before the deadline, so one already true returns true even with a
  // zero timeout. Each round pumps events for up to 20 ms, then sleeps 5 ms.
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace pavorik::testing
