// The front a window drives: the start pictures, and each control event reaching its
// handler (and nothing for events a control does not have).
#include "viewer/viewer_logic.h"

#include <gtest/gtest.h>

#include "fake_application.h"
#include "fake_endpoint.h"
#include "fake_view.h"
#include "manual_dispatcher.h"

namespace pavorik::testing {
namespace {

// Builds a ViewerLogic over fake view, endpoints and application; the dispatcher runs on the
// manual clock, so nothing delayed happens unless a test lets time pass.
class ViewerLogicTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>(clock);
  std::shared_ptr<FakeApplication> application = std::make_shared<FakeApplication>();
  FakeView view;
  FakeEndpoint video, discovery;
  int wizardsOpened = 0;
  // Members are initialised in declaration order, so logic is built after everything it takes;
  // moving it above them would hand it objects not yet constructed.
  ViewerLogic logic{dispatcher,
                    application,
                    view,
                    video,
                    discovery,
                    nullptr,
                    UpdateSettingsWithoutServer(),
                    [this] { ++wizardsOpened; }};
};

// ShowStartPictures works without FormCreate: one round of pictures gives a 640x480 camera image
// and non-empty glyphs for the flash and grayscale buttons.
TEST_F(ViewerLogicTest, StartPicturesComeFromTheStore) {
  logic.ShowStartPictures();
  EXPECT_EQ(view.picturesShown, 1);
  EXPECT_EQ(view.width[Control::imgCam], 640);
  EXPECT_EQ(view.height[Control::imgCam], 480);
  EXPECT_FALSE(view.glyphs[Control::btnFlash].empty());
  EXPECT_FALSE(view.glyphs[Control::btnGrayscale].empty());
}

TEST_F(ViewerLogicTest, ControlEventsReachTheirHandlers) {
  logic.FormCreate();
  logic.Handle(Control::btnSrvStart, ViewEvent::Click);
  EXPECT_TRUE(video.active);
  EXPECT_TRUE(discovery.active);
  // Later counts are taken relative to the sends START already made.
  const std::size_t probes = discovery.serverSends.size();
  logic.Handle(Control::Button3, ViewEvent::DblClick);  // a push button has no double click
  EXPECT_EQ(discovery.serverSends.size(), probes);
  // A single Button3 click adds exactly 253 sends on the discovery endpoint.
  logic.Handle(Control::Button3, ViewEvent::Click);
  EXPECT_EQ(discovery.serverSends.size(), probes + 253);

  // Only the latest video send is checked, so each click must end with its own command text.
  const struct {
    Control control;
    ViewEvent event;
    const char* sent;
  } kCommands[] = {
      {Control::btnFlash, ViewEvent::Click, "FLASH_ON"},
      {Control::btnGrayscale, ViewEvent::Click, "GRAYSCALE_ON"},
      {Control::btnColorBars, ViewEvent::Click, "COLORBARS_ON"},
      {Control::Button1, ViewEvent::Click, "Resolution:1"},
      {Control::Button4, ViewEvent::Click, "ResetALL:"},
  };
  for (const auto& command : kCommands) {
    logic.Handle(command.control, command.event);
    ASSERT_FALSE(video.serverSends.empty());
    EXPECT_EQ(video.serverSends.back().data, command.sent);
  }
  // A second START click stops the servers again.
  logic.Handle(Control::btnSrvStart, ViewEvent::Click);
  EXPECT_FALSE(video.active);
}

}  // namespace
}  // namespace pavorik::testing
