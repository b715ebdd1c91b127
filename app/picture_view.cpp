#include "app/picture_view.h"

#include <QPaintEvent>
#include <QPainter>

namespace pavorik {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  setObjectName("imgCam");
  // No picture yet: Qt clears behind the widget until one is shown.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureView::SetPicture(const Picture& picture) {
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

}  // namespace pavorik
