#pragma once
// A label that lies over the live picture: Qt repaints it with every frame beneath it,
// while its text changes about once a second. Each new text is drawn once into a
// pixmap, and then only that pixmap is blended over each new frame.
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

namespace pavorik {

class CachedLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // setText and adjustSize, then the drawing of the new text, outside any paint event
  // (a widget cannot render itself while it paints).
  void SetCachedText(const QString& text) {
    setText(text);
    adjustSize();
    cache_ = QPixmap(size() * devicePixelRatioF());
    cache_.setDevicePixelRatio(devicePixelRatioF());
    cache_.fill(Qt::transparent);
    drawing_cache_ = true;
    render(&cache_, QPoint(), QRegion(), RenderFlags(DrawChildren));
    drawing_cache_ = false;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (drawing_cache_ || cache_.isNull() || cache_.deviceIndependentSize() != QSizeF(size())) {
      QLabel::paintEvent(event);
      return;
    }
    QPainter painter(this);
    painter.drawPixmap(event->rect(), cache_,
                       QRectF(QPointF(event->rect().topLeft()) * devicePixelRatioF(),
                              QSizeF(event->rect().size()) * devicePixelRatioF()));
  }
  void changeEvent(QEvent* event) override {
    // A new style, font or palette looks different with the same text: drawn as a
    // plain label until the next text.
    cache_ = QPixmap();
    QLabel::changeEvent(event);
  }

 private:
  QPixmap cache_;
  bool drawing_cache_ = false;
};

}  // namespace pavorik
