// The picture area: imgCam shows its owner's buffer without a copy, at the screen's
// pace, with scroll bars when the picture is larger than the area.
#include "win/view/picture_area.h"

#include "manual_clock.h"
#include "win/view/paint_pacer.h"
#include "window_fixture.h"

namespace pavorik::testing {
namespace {

using PictureAreaTest = WindowTest;

Picture Filled(int width, int height, std::uint32_t bgrx) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
    for (std::size_t b = 0; b < 4; ++b) picture.pixels[i + b] = static_cast<std::uint8_t>(bgrx >> (8 * b));
  return picture;
}

TEST_F(PictureAreaTest, PictureIsPaintedFromItsOwnersBufferAndTheAreaScrollsWhenLarger) {
  ShowAndPaint();
  PictureArea& area = w.PictureArea1();
  const Picture red = Filled(1600, 1200, 0x00FF0000);  // B G R X in memory: 00 00 FF 00
  w.SetPicture(red);
  w.SetWidth(Control::pnlBackground, 1600);
  w.SetHeight(Control::pnlBackground, 1200);
  UpdateWindow(area.Panel());
  EXPECT_EQ(area.Shown(), &red);
  EXPECT_EQ(std::pair(w.Width(Control::imgCam), w.Height(Control::imgCam)), std::pair(1600, 1200));
  EXPECT_EQ(ScreenPixel(area.Panel(), 10, 10), 0xFF0000u);
  // A banner lies over the picture where it is shown.
  EXPECT_EQ(area.Place(Control::imgHeader1), Rect(15, 1200 - 82, 365, 62));

  RECT client;
  GetClientRect(area.ScrollBox(), &client);
  const SCROLLINFO horizontal = area.Scroll(SB_HORZ), vertical = area.Scroll(SB_VERT);
  EXPECT_EQ(horizontal.nMax, 1599);
  EXPECT_EQ(horizontal.nPage, static_cast<UINT>(client.right));
  EXPECT_EQ(vertical.nMax, 1199);
  EXPECT_EQ(vertical.nPage, static_cast<UINT>(client.bottom));
  SendMessageW(area.ScrollBox(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(PlaceOf(area.Panel()).top, -static_cast<LONG>(vertical.nPage));

  // Smaller than the area: no scrolling, the panel back at the corner.
  w.SetWidth(Control::pnlBackground, 320);
  w.SetHeight(Control::pnlBackground, 240);
  EXPECT_EQ(PlaceOf(area.Panel()), Rect(0, 0, 320, 240));
  w.ClearPicture();
  EXPECT_EQ(area.Shown(), nullptr);
  EXPECT_EQ(w.Width(Control::imgCam), 1600);  // the size stays
  UpdateWindow(area.Panel());
  EXPECT_EQ(ScreenPixel(area.Panel(), 10, 10), 0xC0C0C0u);  // the panel's silver shows
}

TEST_F(PictureAreaTest, BrokenPictureShowsNothing) {
  Picture shortOfPixels = Filled(10, 10, 0);
  shortOfPixels.pixels.resize(10);
  w.SetPicture(shortOfPixels);
  EXPECT_EQ(w.PictureArea1().Shown(), nullptr);
}

TEST(PaintPacer, PaintsAtOnceThenAtMostOnceAnInterval) {
  ManualClock clock;
  PaintPacer pacer(clock, std::chrono::milliseconds(16));
  EXPECT_EQ(pacer.Delay().count(), 0);  // nothing painted yet
  pacer.Painted();
  EXPECT_EQ(pacer.Delay().count(), 16);
  clock.Advance(std::chrono::milliseconds(10));
  EXPECT_EQ(pacer.Delay().count(), 6);
  clock.Advance(std::chrono::milliseconds(6));
  EXPECT_EQ(pacer.Delay().count(), 0);
  const std::pair<int, int> rates[] = {{60, 16}, {0, 16}, {144, 6}, {1000, 4}, {10, 42}};
  for (auto [hertz, ms] : rates) EXPECT_EQ(PaintPacer::IntervalFor(hertz).count(), ms) << hertz;
}

}  // namespace
}  // namespace pavorik::testing
