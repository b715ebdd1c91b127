// The frame path on a real X display: a simulated camera in its own process streams
// JPEG frames over loopback UDP, one receiver at a time, into our program's window,
// into a bare decoding receiver and into a GStreamer pipeline that paints, all on an
// Xvfb of the benchmark's own. Prints, per frame set and rate, each receiver's CPU per
// frame sent and the pictures that reached the screen, counted from outside with the
// DAMAGE extension; and what our program costs while it waits with nothing to show.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/child_process.h"
#include "bench/display_ours.h"
#include "bench/display_table.h"
#include "bench/figures.h"
#include "bench/receivers.h"
#include "bench/x_display.h"

namespace pavorik::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Printed to stdout for --help, and to stderr with exit code 2 when the options do not parse.
constexpr const char* kUsage = R"(Usage: display_bench [options]
Streams JPEG frames from a simulated camera (camsim, in its own process) over loopback
UDP into our program's window, a bare decoding receiver and a GStreamer pipeline, one
receiver at a time, on an Xvfb of its own; prints per frame set and rate each one's CPU
per frame sent, the pictures painted (counted with X DAMAGE) and ratios, and our
program's CPU while it waits with nothing to show.

  --frames-dir DIR   the *.jpg files of DIR as the one frame set (default: the simulator's
                     moving scene at 640x480 and at 1280x720, 50 frames each)
  --rates LIST       frames a second the camera sends, comma separated (default 25,120)
  --seconds S        length of a run (default 10)
  --rounds N         rounds, the receivers' order reversed every other one (default 3)
  --idle-seconds S   length of each idle measurement (default 5)
  --quick            a smoke run: 2 rounds of 4 s
  --help             this text
)";

// The camera and the receivers' loopback addresses; every receiver binds the video
// port on its own address, and the camera streams to one attached address at a time.
constexpr const char* kCamera = "127.0.0.12";
// The camera takes ATTACH and DETACH datagrams on kCamera at this port. WaitBound on it shows that
// the camera is up.
constexpr int kCommandPort = 3355;
// Each receiver binds this port on its own loopback address, so all three can stay bound at once.
constexpr int kVideoPort = 3344;
constexpr const char* kOursAddress = "127.0.0.1";
constexpr const char* kBareAddress = "127.0.0.2";
constexpr const char* kGStreamerAddress = "127.0.0.3";

// The defaults apply when an option is absent. --quick changes seconds and rounds only if they
// were not given.
struct Options {
  std::string frames_dir;
  std::vector<int> rates{25, 120};
  double seconds = 10;
  int rounds = 3;
  double idle_seconds = 5;
};

// Progress goes to stderr with an indent, so stdout carries only results.
void Log(const std::string& text) { std::cerr << "  " << text << std::endl; }

// /proc/net/udp has a socket bound to address:port.
bool Bound(const std::string& address, int port) {
  in_addr a{};
  ::inet_pton(AF_INET, address.c_str(), &a);
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "%08X:%04X", a.s_addr, port);
  std::ifstream in("/proc/net/udp");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local;
    // The fields are the slot ("0:") and then the local address. The header line never matches.
    fields >> slot >> local;
    if (local == wanted) return true;
  }
  return false;
}

// Polls every 50 ms and gives up once the deadline has passed.
bool WaitBound(const std::string& address, int port, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Bound(address, port)) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// A camera command as a receiver at from sends it: the camera stops streaming to the
// address a detach comes from.
void TellCamera(const std::string& from, const std::string& command) {
  // Binding to from with port zero gives the datagram that source address. If the bind fails,
  // nothing is sent and no error is reported.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in camera{};
  camera.sin_family = AF_INET;
  camera.sin_port = htons(kCommandPort);
  ::inet_pton(AF_INET, kCamera, &camera.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0)
    ::sendto(fd, command.data(), command.size(), 0, reinterpret_cast<sockaddr*>(&camera), sizeof camera);
  ::close(fd);
}
// An attach names the address that is to receive frames.
void Attach(const std::string& address) { TellCamera(address, "ATTACH_TO_IP:" + address); }
// A detach carries no address, so the camera goes by the datagram's source.
void Detach(const std::string& address) { TellCamera(address, "DETTACH_FROM_IP:"); }

// Ctrl+C or a kill: the temporary folder goes, then the driver ends and its children
// with it (they are told when their parent ends). Signals wait for a thread of their
// own, so none interrupts the driver's work half done.
void RemoveOnInterrupt(const fs::path& folder) {
  // These signals are blocked before any thread starts, so every later thread and every forked
  // child inherits the mask. Only sigwait then takes them, which is why PrepareChild clears the
  // mask in children.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  std::thread([stop, folder] {
    int number = 0;
    ::sigwait(&stop, &number);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // _Exit skips destructors. The status is 128 plus the signal, so SIGINT gives 130.
    std::_Exit(128 + number);
  }).detach();
}

// A folder under /tmp removed with everything in it when done.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "display-bench-XXXXXX").string();
    // mkdtemp rewrites the X's in place. On failure path_ stays empty, which Drive treats as
    // fatal.
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct FrameSet {
  std::string name;
  fs::path dir;
  int width = 0, height = 0;
  std::size_t count = 0;
  double average_kb = 0;
};

// Width and height come from the first frame's header only, so frames must not be empty. Average
// size example: 50 frames of 2,560,000 bytes in total give 51,200 bytes, shown as 50.0 kB.
bool Describe(FrameSet& set, const std::vector<std::string>& frames, std::string& error) {
  tjhandle decoder = tjInitDecompress();
  int subsampling = 0, colorspace = 0;
  const auto& first = frames.front();
  const int failed =
      tjDecompressHeader3(decoder, reinterpret_cast<const unsigned char*>(first.data()),
                          static_cast<unsigned long>(first.size()), &set.width, &set.height, &subsampling, &colorspace);
  tjDestroy(decoder);
  if (failed) {
    error = set.dir.string() + ": the first frame is not a JPEG picture";
    return false;
  }
  std::size_t bytes = 0;
  for (const auto& f : frames) bytes += f.size();
  set.count = frames.size();
  set.average_kb = static_cast<double>(bytes) / static_cast<double>(frames.size()) / 1024;
  return true;
}

std::optional<FrameSet> SceneFrames(const fs::path& root, int resolution, const std::string& name, std::string& error) {
  FrameSet set;
  set.name = name;
  set.dir = root / ("frames-" + name);
  fs::create_directories(set.dir);
  const auto frames = MakeFrames(resolution, 50);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char file[32];
    // Zero-padded names (000.jpg to 049.jpg) sort in frame order.
    std::snprintf(file, sizeof file, "%03zu.jpg", i);
    std::ofstream(set.dir / file, std::ios::binary) << frames[i];
  }
  if (!Describe(set, frames, error)) return std::nullopt;
  return set;
}

// ---- receivers ------------------------------------------------------------------------

enum class Kind { kOurs, kBare, kGStreamer };

struct Row {
  std::string label;
  Kind kind;
  // Sent to ours as "MODE <mode>". It is empty for the other kinds.
  std::string mode;  // ours: the view's addition switched on
};

struct Sample {
  // NaN marks values not measured. sent stays NaN when a run failed to start, and Drive skips such
  // samples. painted stays NaN for the bare receiver.
  double cpu_ms_per_frame = NAN;
  double painted = NAN;
  double sent = NAN;
};

class Receivers {
 public:
  // Holds the two receivers that live across all runs. The GStreamer pipeline is started per run
  // instead.
  Receivers(std::string self, std::string gst, fs::path work)
      : self_(std::move(self)), gst_(std::move(gst)), work_(std::move(work)) {}

  // Starts ours up to the listed camera; the camera must be running.
  bool StartOurs(std::string& error) {
    fs::create_directories(work_ / "ours");
    // Re-runs this binary in its child role. error must be empty on entry, since the result is
    // error.empty().
    if (!ours_.Start({self_, "--child", "ours", "--address", kOursAddress, "--work", (work_ / "ours").string()},
                     true)) {
      error = "cannot start our program";
      return false;
    }
    const auto listed = ours_.ReadLine(30s);
    // A timeout or end of file yields nullopt, which also differs from "LISTED".
    if (listed != "LISTED") error = "our program did not list the camera after START";
    return error.empty();
  }
  // Double-clicks the camera's row; the camera streams to ours until it is detached.
  bool ConnectOurs(std::string& error) {
    // Ours answers READY only after its status bar shows the camera connected.
    const auto ready = ours_.Ask("CONNECT", 20s);
    if (ready != "READY") error = "our program did not show the camera as connected";
    return error.empty();
  }
  bool StartBare(std::string& error) {
    // The bare receiver is this binary in its reference role. It must say READY within 10 s.
    if (!bare_.Start({self_, "--child", "reference", "--address", kBareAddress, "--port", std::to_string(kVideoPort)},
                     true) ||
        bare_.ReadLine(10s) != "READY")
      error = "the bare receiver did not start";
    return error.empty();
  }
  pid_t OursPid() const { return ours_.pid(); }
  bool HasGStreamer() const { return !gst_.empty(); }

  // One run: the camera streams to the row's receiver for the given time.
  Sample Run(const Row& row, double rate, double seconds, PaintCounter& painted) {
    // A sample left all NaN tells Drive that the run did not happen.
    Sample sample;
    Child gst;
    pid_t pid = -1;
    std::string address;
    switch (row.kind) {
      case Kind::kOurs:
        // Waits for ours' OK, which is printed after the menu toggle has run on the window's
        // thread.
        ours_.Ask("MODE " + row.mode);
        pid = ours_.pid();
        address = kOursAddress;
        break;
      case Kind::kBare:
        pid = bare_.pid();
        address = kBareAddress;
        break;
      case Kind::kGStreamer:
        address = kGStreamerAddress;
        // A pipeline of its own for each run, so that its window never covers ours.
        if (!gst.Start({gst_, "-q", "udpsrc", "address=" + address, "port=" + std::to_string(kVideoPort),
                        "caps=image/jpeg", "buffer-size=" + std::to_string(kReceiveBuffer), "!", "jpegdec", "!",
                        "videoconvert", "!", "ximagesink", "sync=false"},
                       false) ||
            !WaitBound(address, kVideoPort, 10s)) {
          Log("the GStreamer pipeline did not start");
          return sample;
        }
        pid = gst.pid();
        break;
    }
    std::this_thread::sleep_for(500ms);  // the switch's repaint, the pipeline reaching PLAYING
    // Created after the settle, so starting and switching do not count.
    ProcessCpu cpu(pid);
    painted.Reset();
    const auto start = Clock::now();
    Attach(address);
    cpu.Follow(std::chrono::duration<double>(seconds));
    Detach(address);
    // Streaming time runs from attach to detach only. The follow after it adds CPU but no frames
    // sent. At 25/s for 10.01 s, 250 frames are sent; 1.5e9 ns used gives 6 ms per frame.
    const double streamed = std::chrono::duration<double>(Clock::now() - start).count();
    cpu.Follow(500ms);  // the last frames are taken and painted
    const auto used = static_cast<double>(cpu.Ns());
    sample.sent = std::round(rate * streamed);
    sample.cpu_ms_per_frame = used / 1e6 / sample.sent;
    if (row.kind != Kind::kBare) sample.painted = static_cast<double>(painted.Count());
    // Each non-plain mode is undone right after its run, so the next row starts from plain.
    if (row.kind == Kind::kOurs && row.mode != "plain") ours_.Ask("MODE plain");  // ends a recording
    return sample;
  }

  void Stop() {
    ours_.Stop();
    bare_.Stop();
  }

 private:
  std::string self_, gst_;
  fs::path work_;
  Child ours_, bare_;
};

// A process's CPU per second of waiting, in milliseconds, and the screen's changes a
// second meanwhile.
struct Idle {
  double cpu_ms = NAN;
  double updates = NAN;
};
// Example: 25e6 ns over 5 s is 5 ms of CPU a second.
Idle MeasureIdle(pid_t pid, double seconds, PaintCounter& painted) {
  ProcessCpu cpu(pid);
  painted.Reset();
  cpu.Follow(std::chrono::duration<double>(seconds));
  return {static_cast<double>(cpu.Ns()) / 1e6 / seconds, static_cast<double>(painted.All()) / seconds};
}

class Camera {
 public:
  bool Start(const std::string& camsim, const FrameSet& set, int rate, const fs::path& log, std::string& error) {
    // Started without talking. Its command socket being bound shows that it is up. CheckOneAtATime
    // later reads the log.
    if (!child_.Start({camsim, "--address", kCamera, "--frames", set.dir.string(), "--raw-frames", "--fps",
                       std::to_string(rate), "--video-port", std::to_string(kVideoPort), "--log", log.string()},
                      false) ||
        !WaitBound(kCamera, kCommandPort, 10s))
      error = "the camera (" + camsim + ") did not start";
    return error.empty();
  }
  void Stop() { child_.Stop(); }

 private:
  Child child_;
};

// The camera's command log shows that it streamed to one receiver at a time: no
// attach while another receiver was attached. Empty when so.
std::string CheckOneAtATime(const fs::path& log) {
  std::ifstream in(log);
  std::string line;
  std::set<std::string> streaming;
  int overlaps = 0;
  const auto address_after = [&line](const std::string& marker) {
    const std::size_t at = line.find(marker) + marker.size();
    return line.substr(at, line.find_first_of(": \r", at) - at);
  };
  while (std::getline(in, line)) {
    if (line.find("-> attached: streaming to ") != std::string::npos) {
      streaming.insert(address_after("-> attached: streaming to "));
      // A repeated attach of the same address does not grow the set, so it is not counted. A
      // missing log reads as no lines and passes.
      if (streaming.size() > 1) ++overlaps;
    } else if (line.find("-> detached: stopped streaming to ") != std::string::npos) {
      streaming.erase(address_after("-> detached: stopped streaming to "));
    }
  }
  if (overlaps == 0) return {};
  return log.string() + ": " + std::to_string(overlaps) + " attaches while another receiver was attached";
}

// ---- the run ------------------------------------------------------------------------------

int Drive(const Options& o) {
  // camsim is looked up in the folder of the running executable, not in PATH.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string camsim = (self.parent_path() / "camsim").string();
  if (::access(camsim.c_str(), X_OK) != 0) {
    std::cerr << "display_bench: no camsim beside this program (" << camsim << ")" << std::endl;
    return 1;
  }
  std::string gst = FindProgram("gst-launch-1.0");
  std::string gst_note;
  if (gst.empty()) {
    gst_note = "gst-launch-1.0 is not installed: no GStreamer row.";
  } else if (std::system("gst-inspect-1.0 jpegdec >/dev/null 2>&1 && gst-inspect-1.0 ximagesink >/dev/null 2>&1") !=
             0) {
    gst_note = "GStreamer's jpegdec or ximagesink is missing: no GStreamer row.";
    gst.clear();
  }

  // When Drive returns, its destructor removes the generated frames, the camera logs and ours'
  // work folder.
  TempFolder work;
  if (work.path().empty()) {
    std::cerr << "display_bench: cannot make a temporary folder" << std::endl;
    return 1;
  }
  RemoveOnInterrupt(work.path());
  std::vector<FrameSet> sets;
  std::string error;
  if (!o.frames_dir.empty()) {
    const auto frames = ReadFrameFolder(o.frames_dir, error);
    FrameSet set;
    set.name = "folder " + o.frames_dir;
    set.dir = o.frames_dir;
    if (frames.empty() || !Describe(set, frames, error)) {
      std::cerr << "display_bench: " << error << std::endl;
      return 1;
    }
    sets.push_back(set);
  } else {
    for (const auto& [resolution, name] : {std::pair{1, "640x480"}, std::pair{4, "1280x720"}}) {
      auto set = SceneFrames(work.path(), resolution, name, error);
      if (!set) {
        std::cerr << "display_bench: " << error << std::endl;
        return 1;
      }
      sets.push_back(*set);
    }
  }

  Xvfb xvfb;
  if (!xvfb.Start(error)) {
    std::cerr << "display_bench: " << error << std::endl;
    return 1;
  }
  ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
  PaintCounter painted;
  if (!painted.Open(xvfb.Display(), error)) {
    std::cerr << "display_bench: " << error << std::endl;
    return 1;
  }

  std::cout << "display benchmark on Xvfb " << xvfb.Display() << " (1920x1080x24): " << o.rounds << " rounds of "
            << Number(o.seconds, 0) << " s at " <<
      [&] {
        std::string text;
        for (const int r : o.rates) text += (text.empty() ? "" : ", ") + std::to_string(r) + "/s";
        return text;
      }() << "\n";
  if (!gst_note.empty()) std::cout << gst_note << "\n";
  std::cout.flush();

  std::vector<Row> rows{{"ours", Kind::kOurs, "plain"},
                        {"ours, statistics shown", Kind::kOurs, "statistics"},
                        {"ours, recording", Kind::kOurs, "recording"},
                        {"ours, fit to window", Kind::kOurs, "fit"},
                        {"bare: recv + TurboJPEG", Kind::kBare, ""}};
  if (!gst.empty()) rows.push_back({"gstreamer: ximagesink", Kind::kGStreamer, ""});

  Receivers receivers(self.string(), gst, work.path());
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const FrameSet& set = sets[s];
    std::cerr << set.name << std::endl;
    // 90% of a frame's pixels; 640x480 gives 276,480.
    painted.SetMinimumArea(static_cast<std::int64_t>(0.9 * set.width * set.height));
    std::map<int, std::vector<RunSamples>> cells;
    for (const int rate : o.rates) {
      // A fresh camera runs for each set and rate, with its own log.
      Camera camera;
      const fs::path log = work.path() / ("camsim-" + std::to_string(s) + "-" + std::to_string(rate) + ".log");
      if (!camera.Start(camsim, set, rate, log, error)) {
        std::cerr << "display_bench: " << error << std::endl;
        return 1;
      }
      // Ours and the bare receiver start once, with the first camera, because StartOurs needs a
      // running camera. They stay up for every later run.
      if (s == 0 && rate == o.rates.front()) {
        // Our program as a person starts it; its idle cost before and after attaching.
        if (!receivers.StartOurs(error) || !receivers.StartBare(error)) {
          std::cerr << "display_bench: " << error << std::endl;
          return 1;
        }
        std::this_thread::sleep_for(2s);  // the sweep's answers and repaints are over
        const Idle listed = MeasureIdle(receivers.OursPid(), o.idle_seconds, painted);
        if (!receivers.ConnectOurs(error)) {
          std::cerr << "display_bench: " << error << std::endl;
          return 1;
        }
        // The camera stops streaming right after the connect, so the second measurement sees ours
        // attached but silent.
        Detach(kOursAddress);
        std::this_thread::sleep_for(2s);
        const Idle silent = MeasureIdle(receivers.OursPid(), o.idle_seconds, painted);
        std::cout << "ours idle for " << Number(o.idle_seconds, 0) << " s, CPU a second and screen changes a second:\n"
                  << "  servers running, camera listed, before attaching: " << Number(listed.cpu_ms, 3) << " ms, "
                  << Number(listed.updates, 1) << "\n"
                  << "  camera attached, then silent:                     " << Number(silent.cpu_ms, 3) << " ms, "
                  << Number(silent.updates, 1) << "\n";
        std::cout.flush();
      }
      auto& rate_cells = cells[rate];
      rate_cells.resize(rows.size());
      for (int round = 0; round < o.rounds; ++round) {
        std::vector<std::size_t> order(rows.size());
        // Odd rounds reverse the order. With 5 rows, round 1 runs 0..4 and round 2 runs 4..0.
        for (std::size_t r = 0; r < rows.size(); ++r) order[r] = round % 2 ? rows.size() - 1 - r : r;
        for (const std::size_t r : order) {
          const Sample sample = receivers.Run(rows[r], rate, o.seconds, painted);
          if (std::isnan(sample.sent)) continue;
          rate_cells[r].cpu.push_back(sample.cpu_ms_per_frame);
          if (!std::isnan(sample.painted)) rate_cells[r].painted.push_back(sample.painted);
          rate_cells[r].sent.push_back(sample.sent);
          Log(std::to_string(rate) + "/s round " + std::to_string(round + 1) + " " + rows[r].label + ": " +
              Number(sample.cpu_ms_per_frame, 3) + " ms/frame, " + Number(sample.painted, 0) + " painted of " +
              Number(sample.sent, 0));
        }
      }
      // The camera is stopped and reaped first, so its log is complete when checked.
      camera.Stop();
      if (const std::string wrong = CheckOneAtATime(log); !wrong.empty())
        std::cout << "warning: the camera did not stream to one receiver at a time: " << wrong << "\n";
    }
    std::vector<std::string> labels;
    // Stays -1 for a row that is absent, such as GStreamer when it is not installed.
    int bare_row = -1, gst_row = -1;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      labels.push_back(rows[r].label);
      if (rows[r].kind == Kind::kBare) bare_row = static_cast<int>(r);
      if (rows[r].kind == Kind::kGStreamer) gst_row = static_cast<int>(r);
    }
    PrintDisplayTable(set.name + ": " + std::to_string(set.count) + " frames of " + Number(set.average_kb, 1) +
                          " kB on average, " + std::to_string(o.rounds) + " rounds of " + Number(o.seconds, 0) + " s",
                      labels, bare_row, gst_row, o.rates, cells);
  }
  // Stopping Receivers sends QUIT to ours and to the bare receiver.
  receivers.Stop();
  return 0;
}

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  bool seconds = false, rounds = false, quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option whose value is missing falls through to the final else and fails.
    const bool has_value = i + 1 < argc;
    if (arg == "--quick") {
      quick = true;
    } else if (arg == "--frames-dir" && has_value) {
      o.frames_dir = argv[++i];
    } else if (arg == "--rates" && has_value) {
      o.rates.clear();
      std::istringstream list(argv[++i]);
      std::string rate;
      while (std::getline(list, rate, ',')) {
        // A non-number or an empty entry ("25,,120") gives 0 and fails the range check.
        const int value = std::atoi(rate.c_str());
        if (value < 1 || value > 1000) return std::nullopt;
        o.rates.push_back(value);
      }
      if (o.rates.empty()) return std::nullopt;
    } else if (arg == "--seconds" && has_value) {
      o.seconds = std::atof(argv[++i]);
      seconds = true;
      if (o.seconds <= 0) return std::nullopt;
    } else if (arg == "--rounds" && has_value) {
      o.rounds = std::atoi(argv[++i]);
      rounds = true;
      if (o.rounds < 1) return std::nullopt;
    } else if (arg == "--idle-seconds" && has_value) {
      o.idle_seconds = std::atof(argv[++i]);
      if (o.idle_seconds <= 0) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (quick) {
    // --quick --seconds 8 gives 8 s runs and 2 rounds.
    if (!seconds) o.seconds = 4;
    if (!rounds) o.rounds = 2;
  }
  return o;
}

}  // namespace
}  // namespace pavorik::bench

int main(int argc, char** argv) {
  using namespace pavorik::bench;
  std::map<std::string, std::string> child;
  if (argc > 2 && std::string(argv[1]) == "--child") {
    // The values after the role are read in pairs. A missing key reads as an empty string.
    for (int i = 3; i + 1 < argc; i += 2) child[argv[i]] = argv[i + 1];
    const std::string role = argv[2];
    if (role == "ours") return RunOursOnDisplay(child["--address"], kCamera, child["--work"]);
    if (role == "reference") return RunReference(child["--address"], child["--port"]);
    // An unknown child role exits with 2.
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help") {
      std::cout << kUsage;
      return 0;
    }
  }
  const auto options = Parse(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  return Drive(*options);
}
