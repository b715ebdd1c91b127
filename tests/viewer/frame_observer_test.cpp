// The front tells an observer (recording, statistics) of exactly the frames that went
// through the display, and of the video endpoint stopping.
#include <gtest/gtest.h>

#include "viewer/viewer_logic.h"
#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

class CountingObserver : public FrameObserver {
 public:
  struct Seen {
    std::string camera;
    std::size_t bytes;
    bool damaged;
  };
  void FrameShown(const ShownFrame& frame) override {
    seen.push_back({frame.camera, frame.bytes.size(), frame.damaged});
    if (!frame.damaged) {
      EXPECT_GT(frame.decodeTime.count(), 0);
    }
  }
  void ServersStopped() override { ++stops; }
  void CameraPictureHidden() override { ++hidden; }

  std::vector<Seen> seen;
  int stops = 0;
  int hidden = 0;
};

class FrameObserverTest : public ::testing::Test {
 protected:
  FrameObserverTest() {
    logic.FormCreate();
    logic.SetFrameObserver(&observer);
    logic.Handle(Control::btnSrvStart, ViewEvent::Click);
    video.RaiseStatus(true);
    discovery.RaiseStatus(true);
    discovery.RaisePacket("esp32_IP:127.0.0.10\r", "127.0.0.10");
    view.SelectRow("127.0.0.10");
    logic.Handle(Control::LV1, ViewEvent::DblClick);
  }
  ~FrameObserverTest() override { logic.SetFrameObserver(nullptr); }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>(clock);
  std::shared_ptr<FakeApplication> application = std::make_shared<FakeApplication>();
  FakeView view;
  FakeEndpoint video, discovery;
  ViewerLogic logic{dispatcher, application, view, video, discovery, nullptr, UpdateSettingsWithoutServer(), [] {}};
  CountingObserver observer;
};

TEST_F(FrameObserverTest, OnlyTheAttachedCamerasShownFramesAreTold) {
  const std::string good = MakeJpeg(64, 48);
  video.RaisePacket(good, "127.0.0.10");  // decoded by the event
  video.prepare = true;
  video.RaisePacket(good, "127.0.0.10");  // decoded ahead on the receive thread
  video.RaisePacket("no picture", "127.0.0.10");
  video.RaisePacket(good, "127.0.0.99");  // a stranger: not shown
  ASSERT_EQ(observer.seen.size(), 3u);
  EXPECT_EQ(observer.seen[0].camera, "127.0.0.10");
  EXPECT_EQ(observer.seen[0].bytes, good.size());
  EXPECT_FALSE(observer.seen[0].damaged);
  EXPECT_FALSE(observer.seen[1].damaged);
  EXPECT_TRUE(observer.seen[2].damaged);

  // A restart shows the waiting picture instead of the camera's.
  logic.Handle(Control::SpeedButton1, ViewEvent::Click);
  EXPECT_EQ(observer.hidden, 1);

  // Stopping the servers: the endpoint's report that it no longer runs.
  logic.Handle(Control::btnSrvStart, ViewEvent::Click);
  video.RaiseStatus(false);
  EXPECT_EQ(observer.stops, 1);
}

}  // namespace
}  // namespace pavorik::testing
