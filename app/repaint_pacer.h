#pragma once
// Repaints a widget at most once per screen refresh. Frames can arrive faster than any
// screen shows them; each is still decoded and its texts set, but painting them all
// would only cost the window's thread time. The last state is always painted, at the
// latest one refresh interval after it was set.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <utility>

namespace pavorik {

class RepaintPacer {
 public:
  // show: how a region is brought to the screen; by default the widget's update.
  explicit RepaintPacer(QWidget* widget, std::function<void(const QRegion&)> show = {})
      : widget_(widget), show_(std::move(show)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, widget_, [this] { Flush(); });
  }

  // Instead of widget->update(rect).
  void Update(const QRect& rect) {
    pending_ += rect;
    if (timer_.isActive()) return;
    const qint64 interval = IntervalMs();
    const qint64 since = last_.isValid() ? last_.elapsed() : interval;
    if (since >= interval)
      Flush();
    else
      timer_.start(static_cast<int>(interval - since));
  }
  // From the widget's paintEvent, and after any other way of showing it.
  void Painted() { last_.restart(); }

 private:
  void Flush() {
    const QRegion region = std::exchange(pending_, QRegion());
    if (show_)
      show_(region);
    else
      widget_->update(region);
  }
  qint64 IntervalMs() const {
    const QScreen* screen = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
    const qreal hz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    return std::clamp<qint64>(static_cast<qint64>(1000 / hz), 4, 42);
  }

  QWidget* widget_;
  std::function<void(const QRegion&)> show_;
  QTimer timer_;
  QElapsedTimer last_;
  QRegion pending_;
};

}  // namespace pavorik
