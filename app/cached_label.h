#pragma once
// A label that lies over the live picture: Qt repaints it with every frame beneath it,
// while its text changes about once a second. It draws itself once per text and size
// into a pixmap, and then only that pixmap over each new frame.
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

namespace pavorik {

class CachedLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (drawing_cache_) {
      QLabel::paintEvent(event);
      return;
    }
    if (cache_.isNull() || cached_text_ != text() || cache_.deviceIndependentSize() != QSizeF(size())) {
      cache_ = QPixmap(size() * devicePixelRatioF());
      cache_.setDevicePixelRatio(devicePixelRatioF());
      cache_.fill(Qt::transparent);
      drawing_cache_ = true;
      render(&cache_, QPoint(), QRegion(), RenderFlags(DrawChildren));
      drawing_cache_ = false;
      cached_text_ = text();
    }
    QPainter painter(this);
    painter.drawPixmap(event->rect(), cache_, QRectF(event->rect().topLeft() * devicePixelRatioF(),
                                                      QSizeF(event->rect().size()) * devicePixelRatioF()));
  }
  void changeEvent(QEvent* event) override {
    // A new style, font or palette looks different with the same text.
    cache_ = QPixmap();
    QLabel::changeEvent(event);
  }

 private:
  QPixmap cache_;
  QString cached_text_;
  bool drawing_cache_ = false;
};

}  // namespace pavorik
