// The simulator on real loopback sockets, driven by a clock the test advances, and
// seen only through plain sockets as a viewer would see it.
#include "camsim/simulator.h"

#include <gtest/gtest.h>

#include "manual_clock.h"
#include "test_util.h"
#include "under_wine.h"

namespace pavorik::camsim {
namespace {

using namespace std::chrono_literals;
using pavorik::testing::UnderWine;
using testing::AllGray;
using testing::Decode;
using testing::ShowsColorBars;

// Every test uses addresses of its own in 127.0.55.0/24, so tests can run side by side.
class SimulatorTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> cameras, const std::string& viewer,
             std::function<void(CameraConfig&)> change = nullptr) {
    viewer_ = viewer;
    ASSERT_TRUE(video_.Bind(viewer, "0")) << video_.LastErrorDesc();
    ASSERT_TRUE(control_.Bind(viewer, "0")) << control_.LastErrorDesc();
    SimulatorConfig config;
    config.addresses = std::move(cameras);
    config.camera.video_port = video_.GetLocalSinPort();
    config.camera.restart_silence = 5s;
    if (change) change(config.camera);
    simulator_ = std::make_unique<Simulator>(config, clock_, log_);
    std::string error;
    ASSERT_TRUE(simulator_->Start(error)) << error;
  }
  void TearDown() override {
    if (simulator_) simulator_->Stop();
  }

  void Send(const std::string& camera, std::string_view bytes) {
    ASSERT_TRUE(control_.Connect(camera, "3355"));
    ASSERT_TRUE(control_.SendString(bytes)) << control_.LastErrorDesc();
  }
  // The answer to a probe, or empty when none comes within the wait.
  std::string Probe(const std::string& camera, int wait_ms = 2000) {
    Send(camera, "GET_CAM_IP:");
    return control_.RecvPacket(wait_ms);
  }
  // A camera handles its datagrams in order: once a probe is answered, everything sent
  // before it has been applied, and the frames made before are already here.
  void Sync(const std::string& camera) {
    ASSERT_EQ(Probe(camera), "esp32_IP:" + camera);
    while (video_.CanRead(0)) video_.RecvPacket(0);
  }
  // Moves the clock one frame on and reads the frame it brings.
  std::string NextFrame() {
    clock_.Advance(50ms);
    std::string frame = video_.RecvPacket(2000);
    EXPECT_EQ(video_.LastError(), 0) << "no frame";
    return frame;
  }
  bool FrameArrives(int wait_ms = 150) {
    clock_.Advance(100ms);
    return video_.CanRead(wait_ms);
  }

  ::pavorik::testing::ManualClock clock_;
  CommandLog log_;
  std::unique_ptr<Simulator> simulator_;
  std::string viewer_;
  UdpSocket video_;    // the viewer's video port
  UdpSocket control_;  // where the viewer's commands leave from
};

// Each camera answers a probe from its own address and port, to the probe's source port.
TEST_F(SimulatorTest, DiscoveryAnswersFromEachCamera) {
  if (UnderWine()) GTEST_SKIP() << "Wine binds a loopback address other than 127.0.0.1 as any address";
  Start({"127.0.55.10", "127.0.55.11"}, "127.0.55.1");
  for (const std::string camera : {"127.0.55.10", "127.0.55.11"}) {
    EXPECT_EQ(Probe(camera), "esp32_IP:" + camera);
    EXPECT_EQ(control_.GetRemoteSinIP(), camera);
    EXPECT_EQ(control_.GetRemoteSinPort(), 3355);
  }
}

// Frames go to the attached address at the video port, from the camera's address, and
// stop after a detach.
TEST_F(SimulatorTest, AttachStreamsFramesUntilDetach) {
  if (UnderWine()) GTEST_SKIP() << "Wine binds a loopback address other than 127.0.0.1 as any address";
  Start({"127.0.55.20"}, "127.0.55.21");
  Send("127.0.55.20", "ATTACH_TO_IP:127.0.55.21");
  const std::string first = video_.RecvPacket(2000);
  EXPECT_EQ(video_.GetRemoteSinIP(), "127.0.55.20");
  EXPECT_EQ(Decode(first).width, 640);
  EXPECT_NE(NextFrame(), first);
  EXPECT_EQ(Decode(NextFrame()).height, 480);

  Send("127.0.55.20", "DETTACH_FROM_IP:");
  Sync("127.0.55.20");
  EXPECT_FALSE(FrameArrives());
}

// Settings show in the frames that follow them.
TEST_F(SimulatorTest, SettingsShowInTheFrames) {
  const std::string cam = "127.0.55.30";
  Start({cam}, "127.0.55.31");
  Send(cam, "ATTACH_TO_IP:127.0.55.31");
  const int sizes[][2] = {{480, 320}, {640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
  for (int index : {4, 0, 3, 2, 1}) {
    Send(cam, "Resolution:" + std::to_string(index));
    Sync(cam);
    int w = 0, h = 0;
    ASSERT_TRUE(JpegSize(NextFrame(), w, h));
    EXPECT_EQ(w, sizes[index][0]);
    EXPECT_EQ(h, sizes[index][1]);
  }

  Send(cam, "GRAYSCALE_ON");
  Sync(cam);
  EXPECT_TRUE(AllGray(Decode(NextFrame())));
  Send(cam, "GRAYSCALE_OFF");
  Send(cam, "COLORBARS_ON");
  Sync(cam);
  EXPECT_TRUE(ShowsColorBars(Decode(NextFrame()), false));
  Send(cam, "FLIP_HORIZONTAL_ON");
  Sync(cam);
  EXPECT_TRUE(ShowsColorBars(Decode(NextFrame()), true));

  // A better quality number makes larger frames of the same picture.
  if (UnderWine()) return;  // Wine's JPEG encoder ignores the quality
  Send(cam, "JpegQuality:40");
  Sync(cam);
  const std::size_t coarse = NextFrame().size();
  Send(cam, "JpegQuality:4");
  Sync(cam);
  EXPECT_GT(NextFrame().size(), coarse);
}

// A restarting camera answers nothing and sends nothing for the silence, then answers
// probes again and streams only after a new attach.
TEST_F(SimulatorTest, RestartSilenceThenDiscoveryAgain) {
  const std::string cam = "127.0.55.40";
  Start({cam}, "127.0.55.41");
  Send(cam, "ATTACH_TO_IP:127.0.55.41");
  Send(cam, "RESET_ESP32");
  EXPECT_EQ(Probe(cam, 300), "");
  while (video_.CanRead(0)) video_.RecvPacket(0);
  EXPECT_FALSE(FrameArrives());

  clock_.Advance(4899ms);  // 100 ms went by in FrameArrives
  EXPECT_EQ(Probe(cam, 300), "");
  clock_.Advance(1ms);
  Sync(cam);
  EXPECT_FALSE(FrameArrives());
  Send(cam, "ATTACH_TO_IP:127.0.55.41");
  EXPECT_EQ(Decode(video_.RecvPacket(2000)).width, 640);
}

// The log holds every datagram the camera received, with exact bytes and the sender.
TEST_F(SimulatorTest, CommandLogShowsWhatTheViewerSent) {
  if (UnderWine()) GTEST_SKIP() << "Wine binds a loopback address other than 127.0.0.1 as any address";
  const std::string cam = "127.0.55.50";
  Start({cam}, "127.0.55.51");
  Send(cam, "Saturation:-2");
  Send(cam, "Sharpness:0");
  Send(cam, std::string("JUNK\0\xff", 6));
  Send(cam, "");
  Sync(cam);
  const std::string sender = "from=127.0.55.51:" + std::to_string(control_.GetLocalSinPort());
  const auto lines = log_.Lines();
  const std::string want[] = {
      sender + R"( len=13 "Saturation:-2" -> applied Saturation -2)",
      sender + R"( len=11 "Sharpness:0" -> applied Sharpness 0)",
      sender + R"( len=6 "JUNK\x00\xff" -> ignored: unknown command)",
      sender + R"( len=0 "" -> ignored: empty datagram)",
      sender + R"( len=11 "GET_CAM_IP:" -> answered esp32_IP:127.0.55.50)",
  };
  ASSERT_EQ(lines.size(), 6u);  // the start line first
  EXPECT_NE(lines[0].find("camera=127.0.55.50 event: listening on port 3355"), std::string::npos) << lines[0];
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_NE(lines[i + 1].find("camera=127.0.55.50 " + want[i]), std::string::npos) << lines[i + 1];
  }
}

// Faults reach the viewer: here an empty datagram and one of garbage before each frame.
TEST_F(SimulatorTest, FaultsReachTheViewer) {
  const std::string cam = "127.0.55.60";
  Start({cam}, "127.0.55.61", [](CameraConfig& c) { c.faults = {.garbage = 100, .empty = 100}; });
  Send(cam, "ATTACH_TO_IP:127.0.55.61");
  EXPECT_EQ(video_.RecvPacket(2000), "");
  EXPECT_EQ(video_.LastError(), 0);
  const std::string garbage = video_.RecvPacket(2000);
  EXPECT_FALSE(garbage.empty());
  EXPECT_EQ(Decode(garbage).width, 0);
  EXPECT_EQ(Decode(video_.RecvPacket(2000)).width, 640);
}

TEST(SimulatorStart, AddressesItCannotUseAreRefused) {
  if (UnderWine()) GTEST_SKIP() << "Wine binds a loopback address other than 127.0.0.1 as any address";
  ::pavorik::testing::ManualClock clock;
  CommandLog log;
  UdpSocket taken;
  ASSERT_TRUE(taken.Bind("127.0.55.70", "3355"));
  struct Case {
    std::vector<std::string> addresses;
    std::string_view mentions;
  };
  const Case cases[] = {
      {{"127.0.55.71", "127.0.55.70"}, "cannot bind 127.0.55.70:3355: Address already in use"},
      {{"10.20.30.40"}, "outside 127.0.0.0/8"},
      {{"cam.local"}, "not a dotted IPv4 address"},
      {{}, "no camera address"},
  };
  for (const Case& c : cases) {
    SimulatorConfig config;
    config.addresses = c.addresses;
    Simulator simulator(config, clock, log);
    std::string error;
    EXPECT_FALSE(simulator.Start(error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  // The camera that did bind before the failure let go of its address.
  UdpSocket again;
  EXPECT_TRUE(again.Bind("127.0.55.71", "3355")) << again.LastErrorDesc();
}

}  // namespace
}  // namespace pavorik::camsim
