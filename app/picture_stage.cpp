#include "app/picture_stage.h"

#include <QPaintEvent>
#include <QPainter>

namespace pavorik {
namespace {

const QColor kAreaColor(0x2A, 0x2A, 0x2A);   // ScrollBox1's background
const QColor kPanelColor(0xC0, 0xC0, 0xC0);  // pnlBackground's, where no picture is

}  // namespace

OrientedPicture::OrientedPicture(QWidget* panel, PictureView* picture, QWidget* parent)
    : QWidget(parent), panel_(panel), picture_(picture) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void OrientedPicture::SetLook(Orientation orientation, bool fit) {
  orientation_ = orientation;
  fit_ = fit;
  update();
}

void OrientedPicture::Refresh() { pacer_.Update(rect()); }

QSize OrientedPicture::OrientedSourceSize() const {
  const SizeI size = OrientedSize({panel_->width(), panel_->height()}, orientation_);
  return {size.width, size.height};
}

void OrientedPicture::paintEvent(QPaintEvent*) {
  pacer_.Painted();
  QPainter painter(this);
  const QSize panelSize = panel_->size();
  const SizeI oriented = OrientedSize({panelSize.width(), panelSize.height()}, orientation_);
  const RectI target = fit_ ? FitInto({width(), height()}, oriented) : RectI{0, 0, oriented.width, oriented.height};
  const QRect targetRect(target.x, target.y, target.width, target.height);
  // Each pixel is filled once: the area around the picture, then the picture's.
  for (const QRect& around : QRegion(rect()) - QRegion(targetRect)) painter.fillRect(around, kAreaColor);
  if (panelSize.isEmpty() || targetRect.isEmpty()) return;

  const QImage& image = picture_->Image();
  // A picture as large as the panel covers the whole target; otherwise the panel's
  // colour shows around it.
  if (image.size() != panelSize) painter.fillRect(targetRect, kPanelColor);
  if (!image.isNull()) {
    painter.save();
    // Mirror, turn, scale, place: the last transform named applies first.
    const double alongWidth = orientation_.SwapsSides() ? target.height : target.width;
    const double alongHeight = orientation_.SwapsSides() ? target.width : target.height;
    painter.translate(target.x + target.width / 2.0, target.y + target.height / 2.0);
    painter.rotate(orientation_.rotation_degrees);
    painter.scale((orientation_.mirrored ? -1 : 1) * alongWidth / panelSize.width(), alongHeight / panelSize.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, fit_);
    painter.setClipRect(
        QRectF(-panelSize.width() / 2.0, -panelSize.height() / 2.0, panelSize.width(), panelSize.height()));
    painter.drawImage(QPointF(-panelSize.width() / 2.0, -panelSize.height() / 2.0), image);
    painter.restore();
  }
  // The banners and the countdown keep their distance from the panel's bottom-left.
  painter.setClipRect(targetRect);
  for (QWidget* child : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child == picture_ || child->isHidden()) continue;
    const QPoint fromBottomLeft(child->x(), child->y() - panelSize.height());
    // Drawn through a pixmap: render() onto this painter would misplace it by this
    // widget's offset in the window's backing store.
    painter.drawPixmap(QPoint(target.x, target.y + target.height) + fromBottomLeft, child->grab());
  }
}

PictureStage::PictureStage(QWidget* panel, PictureView* picture, QWidget* parent)
    : QScrollArea(parent), picture_(new OrientedPicture(panel, picture, this)) {
  setObjectName("pictureStage");
  setFrameShape(QFrame::NoFrame);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette p = palette();
  p.setColor(QPalette::Window, kAreaColor);
  setPalette(p);
  viewport()->setPalette(p);
  viewport()->setAutoFillBackground(true);
  setWidget(picture_);
  hide();
}

void PictureStage::SetLook(Orientation orientation, bool fit) {
  fit_ = fit;
  picture_->SetLook(orientation, fit);
  // Fitted, the picture is as large as the area; at 1:1 it scrolls as ScrollBox1 does.
  setWidgetResizable(fit);
  FollowSourceSize();
}

void PictureStage::Refresh() {
  FollowSourceSize();
  picture_->Refresh();
}

void PictureStage::FollowSourceSize() {
  if (!fit_ && picture_->size() != picture_->OrientedSourceSize()) picture_->resize(picture_->OrientedSourceSize());
}

}  // namespace pavorik
