#include "camsim/camera.h"

#include <gtest/gtest.h>

#include <regex>

#include "manual_clock.h"
#include "test_util.h"

namespace pavorik::camsim {
namespace {

using namespace std::chrono_literals;
using testing::RecordingTransport;
using testing::Sent;

class CameraTest : public ::testing::Test {
 protected:
  CameraTest() { Make({}); }

  void Make(std::function<void(CameraConfig&)> change) {
    CameraConfig config;
    config.address = "127.0.0.10";
    config.video_port = 3344;
    config.time_text = [] { return std::string("00:00:00.000"); };
    if (change) change(config);
    camera_ = std::make_unique<Camera>(std::move(config), clock_, transport_, log_);
  }

  void From(std::string_view bytes, const std::string& ip = "127.0.0.1", int port = 50000) {
    camera_->Receive(bytes, ip, port);
  }
  // Polls once and gives what went out.
  std::vector<Sent> Poll() {
    camera_->Poll();
    return transport_.Take();
  }
  std::string LastOutcome() {
    const auto lines = log_.Lines();
    if (lines.empty()) return {};
    const auto at = lines.back().find(" -> ");
    return at == std::string::npos ? lines.back() : lines.back().substr(at + 4);
  }

  ::pavorik::testing::ManualClock clock_;
  RecordingTransport transport_;
  CommandLog log_;
  std::unique_ptr<Camera> camera_;
};

// A probe is answered to its sender's address and port, with the chosen line end.
TEST_F(CameraTest, ProbeIsAnsweredToItsSender) {
  for (const std::string line_end : {"", "\r", "\r\n"}) {
    Make([&](CameraConfig& c) { c.answer_line_end = line_end; });
    From("GET_CAM_IP:", "127.0.0.1", 3346);
    const auto sent = transport_.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ip, "127.0.0.1");
    EXPECT_EQ(sent[0].port, 3346);
    EXPECT_EQ(sent[0].bytes, "esp32_IP:127.0.0.10" + line_end);
  }
}

// Attach starts frames at the named address's video port, paced by the clock; detach
// from that address stops them, a detach from anyone else does not.
TEST_F(CameraTest, AttachStreamsAtTheFrameRateUntilDetach) {
  EXPECT_TRUE(Poll().empty());
  From("ATTACH_TO_IP:127.0.0.2", "127.0.0.2", 40000);
  EXPECT_EQ(LastOutcome(), "attached: streaming to 127.0.0.2:3344");

  auto sent = Poll();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ip, "127.0.0.2");
  EXPECT_EQ(sent[0].port, 3344);
  EXPECT_EQ(testing::Decode(sent[0].bytes).width, 640);
  EXPECT_TRUE(Poll().empty());
  EXPECT_EQ(camera_->TimeUntilWork(), 50ms);
  clock_.Advance(49ms);
  EXPECT_TRUE(Poll().empty());
  clock_.Advance(1ms);
  EXPECT_EQ(Poll().size(), 1u);

  // 20 a second: one second more gives 20 frames, however finely the clock moves.
  int frames = 0;
  for (int i = 0; i < 100; ++i) {
    clock_.Advance(10ms);
    frames += static_cast<int>(Poll().size());
  }
  EXPECT_EQ(frames, 20);

  From("DETTACH_FROM_IP:", "127.0.0.3", 40000);
  EXPECT_EQ(LastOutcome(), "detach: was not streaming to 127.0.0.3");
  clock_.Advance(50ms);
  EXPECT_EQ(Poll().size(), 1u);
  From("DETTACH_FROM_IP:", "127.0.0.2", 40001);
  EXPECT_EQ(LastOutcome(), "detached: stopped streaming to 127.0.0.2");
  clock_.Advance(1s);
  EXPECT_TRUE(Poll().empty());
}

// Several viewers can attach; the same one twice gets one stream.
TEST_F(CameraTest, EveryAttachedAddressGetsEachFrame) {
  From("ATTACH_TO_IP:127.0.0.2");
  From("ATTACH_TO_IP:127.0.0.3");
  From("ATTACH_TO_IP:127.0.0.2");
  EXPECT_EQ(LastOutcome(), "already streaming to 127.0.0.2:3344");
  const auto sent = Poll();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].ip, "127.0.0.2");
  EXPECT_EQ(sent[1].ip, "127.0.0.3");
  EXPECT_EQ(sent[0].bytes, sent[1].bytes);
}

// Nothing is ever sent outside loopback unless that was allowed.
TEST_F(CameraTest, OnlyLoopbackPeersUnlessAllowed) {
  From("GET_CAM_IP:", "10.0.0.5", 3346);
  EXPECT_EQ(LastOutcome(), "refused: sender outside 127.0.0.0/8");
  From("ATTACH_TO_IP:192.168.1.20");
  EXPECT_EQ(LastOutcome(), "refused: attach address 192.168.1.20 outside 127.0.0.0/8");
  clock_.Advance(1s);
  EXPECT_TRUE(Poll().empty());
  EXPECT_TRUE(camera_->Viewers().empty());

  Make([](CameraConfig& c) { c.allow_any_network = true; });
  From("GET_CAM_IP:", "10.0.0.5", 3346);
  From("ATTACH_TO_IP:10.0.0.5");
  const auto sent = Poll();  // a recording transport: nothing reaches a network
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].ip, "10.0.0.5");
  EXPECT_EQ(sent[1].ip, "10.0.0.5");
}

// Each setting command lands in the settings the next frame is made with.
TEST_F(CameraTest, SettingCommandsApply) {
  From("Resolution:3");
  From("WhiteBalance:2");
  From("Saturation:-2");
  From("Brightness:1");
  From("Contrast:2");
  From("Sharpness:-1");
  From("JpegQuality:5");
  From("FLASH_ON");
  From("GRAYSCALE_ON");
  From("COLORBARS_ON");
  From("FLIP_HORIZONTAL_ON");
  PictureSettings want;
  want.resolution = 3;
  want.white_balance = WhiteBalance::kCloudy;
  want.saturation = -2;
  want.brightness = 1;
  want.contrast = 2;
  want.sharpness = -1;
  want.quality = 5;
  want.flash = want.grayscale = want.colorbars = want.mirror = true;
  EXPECT_EQ(camera_->Settings(), want);
  for (const auto* line : {"FLASH_OFF", "GRAYSCALE_OFF", "COLORBARS_OFF", "FLIP_HORIZONTAL_OFF"}) From(line);
  EXPECT_FALSE(camera_->Settings().flash || camera_->Settings().grayscale || camera_->Settings().colorbars ||
               camera_->Settings().mirror);

  From("ATTACH_TO_IP:127.0.0.2");
  const auto sent = Poll();
  ASSERT_EQ(sent.size(), 1u);
  int w = 0, h = 0;
  ASSERT_TRUE(JpegSize(sent[0].bytes, w, h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
}

// "ResetALL:" brings the sensor's picture settings back and keeps frame size, quality and flash.
TEST_F(CameraTest, ResetAllRestoresSensorDefaults) {
  for (const auto* line :
       {"Resolution:4", "JpegQuality:20", "WhiteBalance:1", "Saturation:2", "Brightness:-2", "Contrast:1",
        "Sharpness:2", "FLASH_ON", "GRAYSCALE_ON", "COLORBARS_ON", "FLIP_HORIZONTAL_ON"}) {
    From(line);
  }
  From("ResetALL:");
  PictureSettings want;
  want.resolution = 4;
  want.quality = 20;
  want.flash = true;
  EXPECT_EQ(camera_->Settings(), want);
}

// Bad input is logged with its reason and changes nothing.
TEST_F(CameraTest, BadInputIsLoggedAndIgnored) {
  From("ATTACH_TO_IP:127.0.0.2");
  const PictureSettings before = camera_->Settings();
  const std::string bad[] = {"",      std::string(3000, 'x'), "Resolution:9",         "Saturation:abc",
                             "HELLO", std::string("\0\0", 2), "ATTACH_TO_IP:nowhere", "JpegQuality:-1"};
  for (const std::string& datagram : bad) {
    From(datagram);
    EXPECT_EQ(LastOutcome().rfind("ignored: ", 0), 0u) << datagram << " -> " << LastOutcome();
  }
  EXPECT_EQ(camera_->Settings(), before);
  EXPECT_EQ(camera_->Viewers().size(), 1u);
  EXPECT_EQ(Poll().size(), 1u);
}

// A restart stops the stream, keeps the camera silent for the configured time, then it
// answers probes again with fresh settings and waits for a new attach.
TEST_F(CameraTest, RestartIsSilentThenAnswersAgain) {
  Make([](CameraConfig& c) { c.restart_silence = 5s; });
  From("ATTACH_TO_IP:127.0.0.2");
  From("GRAYSCALE_ON");
  EXPECT_EQ(Poll().size(), 1u);
  From("RESET_ESP32");
  EXPECT_EQ(LastOutcome(), "restarting: silent for 5000 ms");

  clock_.Advance(4999ms);
  From("GET_CAM_IP:");
  EXPECT_EQ(LastOutcome(), "ignored: restarting");
  From("ATTACH_TO_IP:127.0.0.2");
  EXPECT_TRUE(Poll().empty());
  EXPECT_EQ(camera_->TimeUntilWork(), 1ms);

  clock_.Advance(1ms);
  From("GET_CAM_IP:");
  EXPECT_EQ(transport_.Take().size(), 1u);
  clock_.Advance(1s);
  EXPECT_TRUE(Poll().empty()) << "streams only after a new attach";
  EXPECT_FALSE(camera_->Settings().grayscale);
  From("ATTACH_TO_IP:127.0.0.2");
  EXPECT_EQ(Poll().size(), 1u);
}

// The log line holds the exact bytes, the sender and the time.
TEST_F(CameraTest, LogShowsExactBytesSenderAndTime) {
  From("Saturation:-2", "127.0.0.1", 3344);
  From(std::string("GET_CAM_IP:\r\n\"\\\x7f", 16), "127.0.0.7", 3346);
  const auto lines = log_.Lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::regex line(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z camera=127\.0\.0\.10 from=127\.0\.0\.1:3344 )"
                        R"(len=13 "Saturation:-2" -> applied Saturation -2$)");
  EXPECT_TRUE(std::regex_match(lines[0], line)) << lines[0];
  EXPECT_NE(
      lines[1].find(R"(from=127.0.0.7:3346 len=16 "GET_CAM_IP:\x0d\x0a\x22\x5c\x7f" -> ignored: unknown command)"),
      std::string::npos)
      << lines[1];
}

// A frame limit ends the stream; without a frame rate every poll sends a frame.
TEST_F(CameraTest, FrameLimitAndFullSpeed) {
  Make([](CameraConfig& c) {
    c.fps = 0;
    c.frame_limit = 5;
  });
  From("ATTACH_TO_IP:127.0.0.2");
  int frames = 0;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(camera_->TimeUntilWork(), camera_->Done() ? 1000ms : 0ms);
    frames += static_cast<int>(Poll().size());
  }
  EXPECT_EQ(frames, 5);
  EXPECT_TRUE(camera_->Done());
}

// Faults act on the stream as configured.
TEST_F(CameraTest, FaultsApplyToFrames) {
  Make([](CameraConfig& c) { c.faults = {.empty = 100, .duplicate = 100}; });
  From("ATTACH_TO_IP:127.0.0.2");
  const auto sent = Poll();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(sent[0].bytes.empty());
  EXPECT_EQ(sent[1].bytes, sent[2].bytes);
  EXPECT_EQ(camera_->Faults().empty, 1u);
  EXPECT_EQ(camera_->Faults().duplicated, 1u);
}

}  // namespace
}  // namespace pavorik::camsim
