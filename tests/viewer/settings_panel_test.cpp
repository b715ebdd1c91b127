// The settings panel: exact messages to the attached camera, the track bar's ranges
// and the four switches.
#include <gtest/gtest.h>

#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

class Settings : public ViewerTest {
 protected:
  Settings() {
    StartServers();
    Attach("192.168.1.30");
  }
  void ChooseResolution(int item) {
    view.SetItemIndex(Control::cbResolution, item);
    form->cbResolutionChange();
  }
  void ChooseOption(Control radio) {
    view.Check(radio);
    if (radio == Control::rbJpegQuality) {
      form->rbJpegQualityClick();
    } else {
      form->rbSaturationClick();
    }
  }
};

// Every command goes to the attached camera's port 3355 with its exact text.
TEST_F(Settings, CommandsCarryTheirExactText) {
  view.SetItemIndex(Control::cbResolution, 4);
  form->Button1Click();
  view.SetItemIndex(Control::cbWhiteBalance, 2);
  form->Button2Click();
  view.DragTrackBar(-2);
  form->btnPictureOptionsSETClick();
  ChooseOption(Control::rbSharpness);
  form->btnPictureOptionsSETClick();
  ChooseOption(Control::rbBrightness);
  view.DragTrackBar(1);
  form->btnPictureOptionsSETClick();
  ChooseOption(Control::rbContrast);
  form->btnPictureOptionsSETClick();
  form->Button4Click();
  EXPECT_EQ(ServerMessages(), (std::vector<std::string>{"Resolution:4", "WhiteBalance:2", "Saturation:-2",
                                                        "Sharpness:0", "Brightness:1", "Contrast:0", "ResetALL:"}));
  for (const auto& send : video.serverSends) {
    EXPECT_EQ(send.ip, "192.168.1.30");
    EXPECT_EQ(send.port, "3355");
  }
  EXPECT_EQ(application->questions,
            (std::vector<std::string>{"Question: Warning! sensor reset takes a while, are you sure?   "}));
  application->answerYes = false;
  form->Button4Click();
  EXPECT_EQ(video.serverSends.size(), 7u);
}

// JPG Quality's range starts at a bound set by the frame size; 1280x720 gives 1 when
// the option is chosen but 9 when the size changes while it is chosen.
TEST_F(Settings, JpegQualityRange) {
  view.SetItemIndex(Control::cbResolution, 2);
  ChooseOption(Control::rbJpegQuality);
  EXPECT_EQ(view.Min(), 5);
  EXPECT_EQ(view.Max(), 20);
  EXPECT_EQ(view.Position(), 12);
  EXPECT_EQ(view.caption[Control::lbValue], "12");
  EXPECT_EQ(view.focused, Control::btnPictureOptionsSET);
  form->btnPictureOptionsSETClick();
  EXPECT_EQ(ServerMessages().back(), "JpegQuality:12");

  view.SetItemIndex(Control::cbResolution, 4);
  ChooseOption(Control::rbJpegQuality);
  EXPECT_EQ(view.Min(), 1);
  ChooseResolution(3);
  EXPECT_EQ(view.Min(), 9);
  ChooseResolution(4);
  EXPECT_EQ(view.Min(), 9);

  ChooseResolution(1);
  view.DragTrackBar(4);
  ChooseResolution(3);
  EXPECT_EQ(view.Position(), 9);
  EXPECT_EQ(view.caption[Control::lbValue], "9");

  ChooseOption(Control::rbContrast);
  EXPECT_EQ(view.Min(), -2);
  EXPECT_EQ(view.Max(), 2);
  EXPECT_EQ(view.Position(), 0);
  EXPECT_EQ(view.caption[Control::lbValue], "0");

  view.DragTrackBar(2);
  ChooseResolution(0);  // not JPG Quality: the bar is left alone
  EXPECT_EQ(view.Position(), 2);
  EXPECT_EQ(view.Min(), -2);
}

// The switches keep their state in Tag; flash and grayscale change their glyph; the
// mirror sends OFF first.
TEST_F(Settings, SwitchesToggle) {
  form->btnFlashClick();
  EXPECT_EQ(view.tags[Control::btnFlash], 1);
  EXPECT_EQ(view.glyphs[Control::btnFlash], StoredBytes("FlashOFF"));
  form->btnFlashClick();
  EXPECT_EQ(view.tags[Control::btnFlash], 0);
  EXPECT_EQ(view.glyphs[Control::btnFlash], StoredBytes("FlashON"));
  form->btnGrayscaleClick();
  EXPECT_EQ(view.glyphs[Control::btnGrayscale], StoredBytes("GRAYSCALE_OFF"));
  form->btnColorBarsClick();
  form->btnColorBarsClick();
  form->btnFlipHorizontalClick();
  form->btnFlipHorizontalClick();
  EXPECT_EQ(ServerMessages(), (std::vector<std::string>{"FLASH_ON", "FLASH_OFF", "GRAYSCALE_ON", "COLORBARS_ON",
                                                        "COLORBARS_OFF", "FLIP_HORIZONTAL_OFF", "FLIP_HORIZONTAL_ON"}));
  EXPECT_FALSE(view.glyphs.count(Control::btnColorBars));
  EXPECT_TRUE(application->exceptions.empty());
}

// Without an attached camera, commands go to an empty address (the endpoint drops them).
TEST_F(Settings, CommandsWithoutCameraGoToEmptyAddress) {
  dispatcher->RunFor(std::chrono::milliseconds(1000));  // the watchdog forgets the camera
  form->btnColorBarsClick();
  EXPECT_EQ(video.serverSends.back().ip, "");
}

}  // namespace
}  // namespace pavorik::testing
