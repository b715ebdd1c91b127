// A steady trickle of small datagrams, far denser than a camera's frames, into the video
// and the discovery port: what the endpoints queue to send still leaves while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "loopback_viewer.h"

namespace pavorik::testing {
namespace {

constexpr const char* kCamera = "127.0.0.10";
constexpr const char* kStranger = "127.0.0.99";

// About a thousand small datagrams a second from a host the viewer never listed, until
// stopped, for at most 30 s and 30,000 datagrams.
class Trickle {
 public:
  explicit Trickle(const std::string& toPort) {
    thread_ = std::thread([this, toPort] {
      UdpSocket socket;
      if (socket.Bind(kStranger, "0") && socket.Connect("127.0.0.1", toPort)) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        for (long i = 0; i < 30'000 && !stop_ && std::chrono::steady_clock::now() < end; ++i) {
          socket.SendString("noise");  // refused while the port is not bound yet: sent on regardless
          std::this_thread::sleep_for(1ms);
        }
      }
      running_ = false;
    });
  }
  ~Trickle() { Stop(); }

  bool Running() const { return running_; }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{true};
  std::thread thread_;
};

bool CameraGot(const camsim::CommandLog& log, const std::string& command) {
  const auto lines = log.Lines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find('"' + command + '"') != std::string::npos; });
}

// A flash click while the trickle runs reaches the camera through the video endpoint's
// send queue, as every setting does.
TEST(Trickle, OnTheVideoPortACommandStillLeaves) {
  SKIP_UNDER_WINE();
  LoopbackViewer viewer;
  auto cameras = viewer.Cameras({kCamera});
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.Attach(kCamera));
  ASSERT_TRUE(viewer.FramesShowFrom(kCamera)) << viewer.Describe();

  Trickle trickle(viewer.videoPort);
  ASSERT_TRUE(viewer.PumpUntil([&] { return viewer.videoFrom[kStranger] >= 100; })) << "the trickle does not arrive";
  viewer.form->btnFlashClick();
  bool whileTrickling = false;
  const bool arrived = viewer.PumpUntil([&] {
    if (!CameraGot(viewer.cameraLog, "FLASH_ON")) return false;
    whileTrickling = trickle.Running();
    return true;
  });
  trickle.Stop();
  EXPECT_TRUE(arrived && whileTrickling) << "the command waited for the trickle to end";
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
  cameras->Stop();
}

// START's sweep, queued on the discovery endpoint while the trickle already runs into
// its port, reaches the camera, whose answer lists it.
TEST(Trickle, OnTheDiscoveryPortASweepStillLeaves) {
  LoopbackViewer viewer;
  auto cameras = viewer.Cameras({kCamera});
  Trickle trickle("3346");
  ASSERT_TRUE(viewer.Start());
  bool whileTrickling = false;
  const bool listed = viewer.PumpUntil([&] {
    if (viewer.view.IndexOf(kCamera) < 0) return false;
    whileTrickling = trickle.Running();
    return true;
  });
  const long trickled = viewer.discoveryPackets;
  trickle.Stop();
  EXPECT_GT(trickled, 1) << "the trickle did not arrive";  // the answer is one of them
  EXPECT_TRUE(CameraGot(viewer.cameraLog, "GET_CAM_IP:"));
  EXPECT_TRUE(listed && whileTrickling) << "the sweep waited for the trickle to end";
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
  cameras->Stop();
}

}  // namespace
}  // namespace pavorik::testing
