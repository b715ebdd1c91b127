#pragma once
// imgCam: shows a decoded picture straight from its owner's buffer. The BGRX rows are
// wrapped in a QImage without copying; Qt's backing store does the double buffering.
#include <QImage>
#include <QWidget>
#include <functional>

#include "app/repaint_pacer.h"
#include "viewer/view.h"

namespace pavorik {

class PictureView : public QWidget {
 public:
  explicit PictureView(QWidget* parent = nullptr);

  // Takes the picture's size; the buffer must stay alive until the next call.
  void SetPicture(const Picture& picture);
  // An empty picture; the size stays.
  void ClearPicture();
  // What is shown now (a view of the owner's buffer; null when cleared).
  const QImage& Image() const { return image_; }
  // After each SetPicture and ClearPicture, for a view that shows the picture otherwise.
  std::function<void()> OnPictureChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  RepaintPacer pacer_{this};  // frames faster than the screen are painted at its pace
};

}  // namespace pavorik
