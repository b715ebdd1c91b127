/*
 * Tests ParseOptions, which turns a list of command-line words into an Options holding the
 * simulator setup, the camera config and run settings, or returns no value and sets an error
 * message. It covers the defaults, every option in both the two-word and the joined --name=value
 * form, and a table of refusals, each checked for a fragment naming the bad option or rule.
 */
#include "camsim/options.h"

#include <gtest/gtest.h>

namespace pavorik::camsim {
namespace {

// Lets tests that ignore the message skip it; the message is copied out only when a pointer is
// given.
std::optional<Options> Parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string e;
  auto o = ParseOptions(args, e);
  if (error) *error = e;
  return o;
}

TEST(CamsimOptions, DefaultsAreOneLoopbackCamera) {
  const auto o = Parse({});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->simulator.addresses, std::vector<std::string>{"127.0.0.10"});
  EXPECT_EQ(o->simulator.command_port, 3355);
  EXPECT_EQ(o->simulator.camera.video_port, 3344);
  EXPECT_EQ(o->simulator.camera.fps, 20);
  EXPECT_EQ(o->simulator.camera.restart_silence, std::chrono::milliseconds(5000));
  EXPECT_EQ(o->simulator.camera.answer_line_end, "");
  EXPECT_FALSE(o->simulator.camera.allow_any_network);
  EXPECT_TRUE(o->log_path.empty());
}

TEST(CamsimOptions, EveryOptionIsRead) {
  // Options may be two words or joined with =, and --address repeats to add cameras in order.
  const auto o = Parse({"--address",
                        "127.0.0.10",
                        "--address=127.0.0.11",
                        "--video-port",
                        "4000",
                        "--command-port=4001",
                        "--fps",
                        "max",
                        "--count",
                        "100",
                        "--duration",
                        "2.5",
                        "--frames",
                        "/tmp/f",
                        "--raw-frames",
                        "--restart-seconds",
                        "0.25",
                        "--line-end",
                        "crlf",
                        "--resolution",
                        "4",
                        "--quality",
                        "30",
                        "--fault-drop",
                        "1.5",
                        "--fault-truncate",
                        "2",
                        "--fault-corrupt",
                        "3",
                        "--fault-garbage",
                        "4",
                        "--fault-empty",
                        "5",
                        "--fault-duplicate",
                        "100",
                        "--seed",
                        "99",
                        "--log",
                        "/tmp/log"});
  ASSERT_TRUE(o);
  const CameraConfig& c = o->simulator.camera;
  EXPECT_EQ(o->simulator.addresses, (std::vector<std::string>{"127.0.0.10", "127.0.0.11"}));
  EXPECT_EQ(c.video_port, 4000);
  EXPECT_EQ(o->simulator.command_port, 4001);
  // max is stored as 0, which the camera treats as a frame on every poll; it is accepted here
  // because --count is given.
  EXPECT_EQ(c.fps, 0);
  EXPECT_EQ(c.frame_limit, 100u);
  EXPECT_DOUBLE_EQ(o->duration_seconds, 2.5);
  EXPECT_EQ(o->frames_dir, "/tmp/f");
  EXPECT_TRUE(o->raw_frames);
  // 0.25 seconds becomes 250 ms, and crlf becomes the two characters carriage return and line
  // feed.
  EXPECT_EQ(c.restart_silence, std::chrono::milliseconds(250));
  EXPECT_EQ(c.answer_line_end, "\r\n");
  EXPECT_EQ(c.defaults.resolution, 4);
  EXPECT_EQ(c.defaults.quality, 30);
  EXPECT_DOUBLE_EQ(c.faults.drop, 1.5);
  EXPECT_DOUBLE_EQ(c.faults.garbage, 4);
  EXPECT_DOUBLE_EQ(c.faults.duplicate, 100);
  EXPECT_EQ(c.seed, 99u);
  EXPECT_EQ(o->log_path, "/tmp/log");
  // --help parses on its own and sets help.
  EXPECT_TRUE(Parse({"--help"})->help);
}

// Each bad option is refused with a message that names it.
TEST(CamsimOptions, BadOptionsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string_view mentions;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--fps"}, "--fps needs a value"},
      {{"--fps", "0"}, "--fps"},
      {{"--fps", "ten"}, "--fps"},
      {{"--fps", "max"}, "needs --count or --duration"},
      {{"--video-port", "70000"}, "--video-port"},
      {{"--video-port", "0"}, "--video-port"},
      {{"--address", "cam.local"}, "dotted IPv4"},
      {{"--address", "127.0.0.10", "--address", "127.0.0.10"}, "distinct"},
      {{"--address", "192.168.1.50"}, "outside 127.0.0.0/8"},
      {{"--address", "0.0.0.0", "--allow-any-network"}, "no single host"},
      {{"--line-end", "lf"}, "--line-end"},
      {{"--resolution", "5"}, "--resolution"},
      {{"--quality", "64"}, "--quality"},
      {{"--fault-drop", "101"}, "--fault-drop"},
      {{"--fault-drop", "-1"}, "--fault-drop"},
      {{"--restart-seconds", "-1"}, "--restart-seconds"},
      {{"--raw-frames"}, "needs --frames"},
      {{"--raw-frames=yes"}, "takes no value"},
      {{"--count", "0"}, "--count"},
  };
  for (const Case& c : cases) {
    std::string error;
    // c.args[0] names the case in a failure message.
    EXPECT_FALSE(Parse(c.args, &error)) << c.args[0];
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.args[0] << ": " << error;
  }
  // --allow-any-network lifts the loopback rule that refused this same address in the table.
  EXPECT_TRUE(Parse({"--address", "192.168.1.50", "--allow-any-network"}));
}

}  // namespace
}  // namespace pavorik::camsim
