#pragma once
// The picture area: ScrollBox1 (no border, #2A2A2A, scroll bars when its content is
// larger than it) holding pnlBackground (#C0C0C0), on which imgCam's picture, the two
// banners and the restart countdown are painted. The picture is painted straight from
// its owner's BGRX buffer with SetDIBitsToDevice, without a copy; only where a banner or
// the countdown lies over it is it composed in a small buffer first, so nothing flickers.
// A new picture is painted at the screen's pace: invalidations coalesce, and the paint
// shows the last picture.
#include <windows.h>

#include <string>

#include "platform/clock.h"
#include "viewer/view.h"
#include "win/view/bitmap.h"
#include "win/view/paint_pacer.h"

namespace pavorik {

class PictureArea {
 public:
  static constexpr TColor kAreaColor = 0x2A2A2A;
  static constexpr TColor kPanelColor = 0xC0C0C0;

  PictureArea(HWND parent, int scrollBoxId, int panelId, HFONT countdownFont);
  ~PictureArea();
  PictureArea(const PictureArea&) = delete;
  PictureArea& operator=(const PictureArea&) = delete;

  HWND ScrollBox() const { return scrollBox_; }
  HWND Panel() const { return panel_; }

  // imgCam: takes the picture's size; the buffer stays alive until the next call.
  void SetPicture(const Picture& picture);
  // An empty picture: the panel's silver shows; the size stays.
  void ClearPicture();
  const Picture* Shown() const { return picture_; }
  int PictureWidth() const { return pictureWidth_; }
  int PictureHeight() const { return pictureHeight_; }

  // pnlBackground's size; the banners keep their distance from its bottom edge.
  void SetPanelSize(int width, int height);
  int PanelWidth() const { return panelWidth_; }
  int PanelHeight() const { return panelHeight_; }

  // imgCam, imgHeader1, imgHeader2 and lbRebootTimeout.
  void SetVisible(Control c, bool visible);
  bool Visible(Control c) const;
  void SetCountdownText(const std::string& text);
  const std::string& CountdownText() const { return countdownText_; }
  // The element's place on pnlBackground.
  RECT Place(Control c) const;

  // The scroll bars' ranges and positions (0 when a bar is not needed).
  SCROLLINFO Scroll(int bar) const;

 private:
  static LRESULT CALLBACK ScrollBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void PictureChanged();
  void MeasureCountdown();
  void UpdateScrollBars();
  void ScrollTo(int x, int y);
  void ScrollBy(int bar, int code);
  void Paint(HDC dc, const RECT& dirty);
  void PaintPicture(HDC dc, int dx, int dy) const;
  void PaintOverlay(HDC dc, const RECT& place, Control c) const;

  HWND scrollBox_ = nullptr;
  HWND panel_ = nullptr;
  HFONT countdownFont_ = nullptr;
  const Picture* picture_ = nullptr;
  int pictureWidth_ = 640;
  int pictureHeight_ = 480;
  int panelWidth_ = 640;
  int panelHeight_ = 480;
  bool pictureVisible_ = true;
  bool header1Visible_ = true;
  bool header2Visible_ = false;
  bool countdownVisible_ = false;
  std::string countdownText_ = "19 sec";
  std::wstring countdownWide_ = L"19 sec";
  int countdownWidth_ = 105;  // the designed box, wider where the font needs it
  Bitmap header1_;
  Bitmap header2_;
  int scrollX_ = 0;
  int scrollY_ = 0;
  SteadyClock clock_;
  PaintPacer pacer_;
  bool pacerTimer_ = false;
};

}  // namespace pavorik
