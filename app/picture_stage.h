#pragma once
// The picture area as the viewer turns or fits it: laid over ScrollBox1 while the
// picture is turned, mirrored or fitted to the window, and hidden otherwise, so that
// the window's own picture area stays exactly as designed. It draws imgCam's picture
// turned and scaled in one pass per painted frame (1:1 with scroll bars, or fitted to
// the area with its aspect kept), and pnlBackground's other children (the banners, the
// countdown) upright at their places from the picture's bottom-left corner.
#include <QScrollArea>

#include "app/picture_view.h"
#include "app/repaint_pacer.h"
#include "viewing/orientation.h"

namespace pavorik {

class OrientedPicture : public QWidget {
 public:
  // panel: pnlBackground, holding picture (imgCam).
  OrientedPicture(QWidget* panel, PictureView* picture, QWidget* parent);
  void SetLook(Orientation orientation, bool fit);
  // The source changed: repaint at the screen's pace.
  void Refresh();
  // The size it takes at 1:1.
  QSize OrientedSourceSize() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* panel_;
  PictureView* picture_;
  Orientation orientation_;
  bool fit_ = false;
  RepaintPacer pacer_{this};
};

class PictureStage : public QScrollArea {
 public:
  // Starts hidden.
  PictureStage(QWidget* panel, PictureView* picture, QWidget* parent);
  void SetLook(Orientation orientation, bool fit);
  void Refresh();

 private:
  void FollowSourceSize();

  OrientedPicture* picture_;
  bool fit_ = false;
};

}  // namespace pavorik
