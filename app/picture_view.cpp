#include "app/picture_view.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace pavorik {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  setObjectName("imgCam");
  // No picture yet: Qt clears behind the widget until one is shown.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureView::SetPicture(const Picture& picture) {
  // The buffer last put may be handed back to the decoder once this frame's event ends.
  if (presenter_) presenter_->WaitUntilRead();
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() < static_cast<std::size_t>(picture.Stride()) * static_cast<std::size_t>(picture.height)) {
    ClearPicture();
    return;
  }
  // BGRX in memory is Format_RGB32 on a little-endian machine: a view, not a copy.
  image_ = QImage(picture.pixels.data(), picture.width, picture.height, picture.Stride(), QImage::Format_RGB32);
  // Every pixel is painted when a picture is shown: Qt need not clear behind it.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  if (size() != image_.size()) resize(image_.size());
  pacer_.Update(rect());
  if (OnPictureChanged) OnPictureChanged();
}

void PictureView::ClearPicture() {
  if (presenter_) presenter_->WaitUntilRead();
  image_ = QImage();
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  update();
  if (OnPictureChanged) OnPictureChanged();
}

void PictureView::paintEvent(QPaintEvent* event) {
  pacer_.Painted();
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const QRect r = event->rect();
  painter.drawImage(r, image_, r);
}

void PictureView::Show(const QRegion& region) {
  if (shown_elsewhere_) return;
  if (!tried_presenter_) {
    tried_presenter_ = true;
    presenter_ = X11PicturePresenter::Create();
  }
  QRegion rest = region;
  const QWindow* handle = window()->windowHandle();
  if (presenter_ && !image_.isNull() && isVisible() && handle && handle->isExposed()) {
    WatchAncestors();
    const QRegion direct = region & Uncovered();
    if (!direct.isEmpty() && presenter_->Put(static_cast<std::uint32_t>(window()->internalWinId()),
                                             mapTo(window(), QPoint(0, 0)), image_, direct)) {
      rest -= direct;
      pacer_.Painted();
    }
  }
  if (!rest.isEmpty()) update(rest);
}

QRegion PictureView::Uncovered() const {
  if (internalWinId() != 0 || devicePixelRatioF() != 1.0 || window()->internalWinId() == 0) return {};
  QRegion visible(rect());
  QPoint offset(0, 0);  // from this widget's coordinates to w's parent's
  for (const QWidget* w = this; !w->isWindow(); w = w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    // A native ancestor is a window of its own, which the put does not aim at.
    if (!parent->isWindow() && parent->internalWinId() != 0) return {};
    offset += w->pos();
    QRegion clip(parent->rect());
    // Children later in the list lie over the earlier ones.
    bool over = false;
    for (const QObject* child : parent->children()) {
      if (child == w) {
        over = true;
        continue;
      }
      const auto* sibling = qobject_cast<const QWidget*>(child);
      if (over && sibling && !sibling->isWindow() && sibling->isVisible()) clip -= sibling->geometry();
    }
    visible &= clip.translated(-offset);
  }
  return visible;
}

void PictureView::WatchAncestors() {
  if (watching_) return;
  watching_ = true;
  for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) w->installEventFilter(this);
  if (QWindow* handle = window()->windowHandle()) handle->installEventFilter(this);
}

bool PictureView::eventFilter(QObject* watched, QEvent* event) {
  // Qt shows exposed and moved parts from its backing store without asking this
  // widget; where frames were put straight to the screen, the store holds an older
  // picture, so it is repainted first.
  const QEvent::Type type = event->type();
  if (!image_.isNull() && (type == QEvent::Expose || type == QEvent::Move || type == QEvent::Show)) update();
  return QWidget::eventFilter(watched, event);
}

}  // namespace pavorik
