#include "app/qt_dispatcher.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

namespace pavorik {

// One QTimer for each timer.
class QtDispatcher::QtTimer : public Timer {
 public:
  explicit QtTimer(QtDispatcher& owner) : owner_(owner) {
    timer_.setInterval(1000);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!OnTimer) return;
      try {
        OnTimer();
      } catch (const std::exception& e) {
        owner_.Report(e);
      }
    });
  }

  // Switching on a timer that is on changes nothing; off and on again starts a new period.
  void SetEnabled(bool value) override {
    if (value && !timer_.isActive())
      timer_.start();
    else if (!value)
      timer_.stop();
  }
  bool Enabled() const override { return timer_.isActive(); }
  void SetInterval(std::chrono::milliseconds interval) override {
    timer_.setInterval(static_cast<int>(interval.count()));
  }

 private:
  QtDispatcher& owner_;
  QTimer timer_;
};

QtDispatcher::QtDispatcher() : receiver_(std::make_unique<QObject>()) {}

QtDispatcher::~QtDispatcher() { Shutdown(); }

void QtDispatcher::SetExceptionHandler(std::function<void(const std::exception&)> handler) {
  on_exception_ = std::move(handler);
}

void QtDispatcher::Wake() {
  if (shut_down_) return;
  // One queued call at a time is enough: it runs everything queued until then.
  if (wake_posted_.exchange(true)) return;
  QMetaObject::invokeMethod(
      receiver_.get(), [this] { RunQueued(); }, Qt::QueuedConnection);
}

void QtDispatcher::RunQueued() {
  wake_posted_ = false;
  try {
    QueueDispatcher::ProcessPending();
  } catch (const std::exception& e) {
    Report(e);
    // What the exception left queued runs on the next turn of the loop.
    if (PendingCount() > 0) Wake();
  }
}

void QtDispatcher::Report(const std::exception& error) {
  if (on_exception_) on_exception_(error);
}

void QtDispatcher::ProcessPending() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QueueDispatcher::ProcessPending();
}

void QtDispatcher::WaitForWork(std::chrono::milliseconds timeout) {
  if (PendingCount() > 0 || shut_down_) return;
  if (timeout.count() <= 0) return;
  // Qt blocks until an event arrives: queued work (the wake call), a timer, input, or
  // this single shot at the time-out.
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  deadline.start(static_cast<int>(timeout.count()));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::unique_ptr<Timer> QtDispatcher::CreateTimer() { return std::make_unique<QtTimer>(*this); }

void QtDispatcher::Shutdown() {
  shut_down_ = true;
  QueueDispatcher::Shutdown();
}

}  // namespace pavorik
