// The camsim program itself: its command line, its errors, its log file and its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "camsim/jpeg.h"
#include "udp/udp_socket.h"

extern char** environ;

namespace pavorik::camsim {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One run of camsim with its standard output and error in files.
class Camsim {
 public:
  explicit Camsim(std::vector<std::string> args) {
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++runs_);
    out_ = std::filesystem::temp_directory_path() / ("camsim-out-" + tag);
    err_ = std::filesystem::temp_directory_path() / ("camsim-err-" + tag);
    args.insert(args.begin(), CAMSIM_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, CAMSIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Camsim() {
    if (pid_ > 0 && exit_code_ == kRunning) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(out_);
    std::filesystem::remove(err_);
  }

  // The exit code, or kRunning when the process has not ended within the wait.
  int Wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (exit_code_ == kRunning && pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exit_code_;
  }
  void Signal(int number) { ::kill(pid_, number); }
  std::string Out() const { return ReadAll(out_); }
  std::string Err() const { return ReadAll(err_); }
  bool Started() const { return pid_ > 0; }

  static constexpr int kRunning = -1;

 private:
  static inline int runs_ = 0;
  pid_t pid_ = -1;
  int exit_code_ = kRunning;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

// Probes until the camera answers, a bounded number of times while it starts.
std::string ProbeUntilAnswered(UdpSocket& socket, const std::string& camera) {
  if (!socket.Connect(camera, "3355")) return {};
  for (int attempt = 0; attempt < 50; ++attempt) {
    socket.SendString("GET_CAM_IP:");
    std::string answer = socket.RecvPacket(100);
    if (!answer.empty()) return answer;
  }
  return {};
}

// A run as a demo would use it: discovery, a stream, the log file, SIGTERM.
TEST(CamsimProcess, ServesLogsAndEndsOnSigterm) {
  const std::string cam = "127.0.55.80";
  UdpSocket video, control;
  ASSERT_TRUE(video.Bind("127.0.55.81", "0"));
  ASSERT_TRUE(control.Bind("127.0.55.81", "0"));
  const auto log = std::filesystem::temp_directory_path() / ("camsim-log-" + std::to_string(::getpid()));
  std::filesystem::remove(log);

  Camsim run({"--address", cam, "--video-port", std::to_string(video.GetLocalSinPort()), "--fps", "50", "--line-end",
              "crlf", "--log", log.string()});
  ASSERT_TRUE(run.Started());
  EXPECT_EQ(ProbeUntilAnswered(control, cam), "esp32_IP:" + cam + "\r\n");
  ASSERT_TRUE(control.SendString("ATTACH_TO_IP:127.0.55.81"));
  int w = 0, h = 0;
  EXPECT_TRUE(JpegSize(video.RecvPacket(2000), w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(video.GetRemoteSinIP(), cam);

  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_NE(run.Err().find("camera 127.0.55.80 on port 3355"), std::string::npos) << run.Err();
  const std::string text = ReadAll(log);
  EXPECT_NE(text.find("\"GET_CAM_IP:\" -> answered esp32_IP:127.0.55.80"), std::string::npos) << text;
  EXPECT_NE(text.find("\"ATTACH_TO_IP:127.0.55.81\" -> attached: streaming to 127.0.55.81:"), std::string::npos)
      << text;
  EXPECT_TRUE(run.Out().empty());
  std::filesystem::remove(log);
}

// Without --log the command log goes to standard output; SIGINT ends the run cleanly.
TEST(CamsimProcess, LogsToStandardOutputAndEndsOnSigint) {
  UdpSocket control;
  ASSERT_TRUE(control.Bind("127.0.55.83", "0"));
  Camsim run({"--address", "127.0.55.82"});
  ASSERT_TRUE(run.Started());
  EXPECT_EQ(ProbeUntilAnswered(control, "127.0.55.82"), "esp32_IP:127.0.55.82");
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_NE(run.Out().find("camera=127.0.55.82 from=127.0.55.83:"), std::string::npos) << run.Out();
}

// At full speed with a frame count, camsim sends that many frames and ends by itself.
TEST(CamsimProcess, FullSpeedRunEndsAfterItsCount) {
  UdpSocket video;
  ASSERT_TRUE(video.Bind("127.0.55.85", "0"));
  video.SetReceiveBufferSize(4 << 20);
  Camsim run({"--address", "127.0.55.84", "--video-port", std::to_string(video.GetLocalSinPort()), "--fps", "max",
              "--count", "40", "--resolution", "0", "--log", "/dev/null"});
  ASSERT_TRUE(run.Started());
  ASSERT_EQ(ProbeUntilAnswered(video, "127.0.55.84"), "esp32_IP:127.0.55.84");
  ASSERT_TRUE(video.SendString("ATTACH_TO_IP:127.0.55.85"));
  // Read while it runs; at full speed a busy machine may still drop some on loopback.
  int frames = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const bool ended = run.Wait(std::chrono::milliseconds(0)) != Camsim::kRunning;
    while (video.CanRead(ended ? 0 : 10)) {
      int w = 0, h = 0;
      if (JpegSize(video.RecvPacket(0), w, h)) ++frames;
    }
    if (ended) break;
  }
  EXPECT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_GT(frames, 0);
  EXPECT_LE(frames, 40);
}

// Bad options and unusable addresses end the program at once with a clear message.
TEST(CamsimProcess, BadStartsExplainThemselves) {
  UdpSocket taken;
  ASSERT_TRUE(taken.Bind("127.0.55.86", "3355"));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string_view mentions;
  };
  const Case cases[] = {
      {{"--bogus"}, 2, "unknown option \"--bogus\""},
      {{"--fps", "fast"}, 2, "bad value \"fast\" for --fps"},
      {{"--address", "192.168.1.10"}, 2, "outside 127.0.0.0/8"},
      {{"--address", "127.0.55.87", "--frames", "/nonexistent/camsim"}, 2, "not a readable folder"},
      {{"--address", "127.0.55.86"}, 1, "cannot bind 127.0.55.86:3355"},
  };
  for (const Case& c : cases) {
    Camsim run(c.args);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(), c.exit_code) << c.args[0];
    EXPECT_NE(run.Err().find(c.mentions), std::string::npos) << run.Err();
  }
  Camsim help({"--help"});
  EXPECT_EQ(help.Wait(), 0);
  EXPECT_NE(help.Out().find("--video-port P"), std::string::npos);
}

}  // namespace
}  // namespace pavorik::camsim
