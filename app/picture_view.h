#pragma once
// imgCam: shows a decoded picture straight from its owner's buffer. The BGRX rows are
// wrapped in a QImage without copying. On X11 a new frame goes from the buffer to the
// screen through shared memory wherever no other widget lies over it; the rest, and
// anything Qt repaints itself (exposure, moves, what lies over it), is painted through
// Qt's backing store as any widget.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/repaint_pacer.h"
#include "app/x11_picture_presenter.h"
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
  // While another widget shows the picture over this one (turned or fitted), new frames
  // are not painted here: nothing of them would be seen. Qt repaints what the other
  // widget uncovers once it is hidden.
  void SetShownElsewhere(bool elsewhere) { shown_elsewhere_ = elsewhere; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Brings region of the picture to the screen: put straight where nothing covers it,
  // through Qt elsewhere.
  void Show(const QRegion& region);
  // The part of the widget that is on screen with no other widget over it, in its own
  // coordinates, or nothing when a native ancestor or a scaled screen is in the way.
  QRegion Uncovered() const;
  // Watches the window and the ancestors, whose moves and exposures Qt answers from
  // the backing store, which direct puts leave behind.
  void WatchAncestors();

  QImage image_;
  std::unique_ptr<X11PicturePresenter> presenter_;
  bool shown_elsewhere_ = false;
  bool tried_presenter_ = false;
  bool watching_ = false;
  // Frames faster than the screen are shown at its pace.
  RepaintPacer pacer_{this, [this](const QRegion& region) { Show(region); }};
};

}  // namespace pavorik
