#pragma once
// The owner-thread dispatcher on Qt's event loop: work queued from any thread reaches
// the GUI thread as a queued call, timers are QTimers, and ProcessPending also hands
// Qt its pending events (ProcessMessages).
#include <atomic>
#include <functional>
#include <memory>

#include "platform/application.h"
#include "platform/queue_dispatcher.h"

class QObject;

namespace pavorik {

class QtDispatcher : public QueueDispatcher {
 public:
  // Construct on the GUI thread, after the QApplication.
  QtDispatcher();
  ~QtDispatcher() override;

  // Where an exception thrown by queued work or a timer tick goes when no caller takes
  // it (the application's central handler); unset, it is swallowed.
  void SetExceptionHandler(std::function<void(const std::exception&)> handler);

  void ProcessPending() override;
  void WaitForWork(std::chrono::milliseconds timeout) override;
  std::unique_ptr<Timer> CreateTimer() override;
  void Shutdown() override;

 protected:
  void Wake() override;

 private:
  class QtTimer;
  // Runs the queued work and reports what escapes; the queued call's target.
  void RunQueued();
  void Report(const std::exception& error);

  std::unique_ptr<QObject> receiver_;  // lives on the GUI thread; queued calls target it
  std::atomic<bool> wake_posted_{false};
  std::atomic<bool> shut_down_{false};
  std::function<void(const std::exception&)> on_exception_;
};

}  // namespace pavorik
