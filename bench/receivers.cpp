#include "bench/receivers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/queue_dispatcher.h"
#include "storage/mxstorage.h"
#include "udp/adapter_source.h"
#include "udp/zel_udps.h"
#include "viewer/form1.h"
#include "viewer/frame_texts.h"

#ifdef PAVORIK_BENCH_QT
#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "app/program.h"
#include "bench/quiet_qt_application.h"
#endif

namespace pavorik::bench {
namespace {

using namespace std::chrono_literals;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What a receiver counts, written by the thread that readies pictures and read by the
// command thread once the driver has stopped sending.
class Recorder {
 public:
  Recorder() : times_(kMaxTimedFrames) {}

  void PictureReady() {
    const std::uint64_t n = frames_.load(std::memory_order_relaxed);
    if (n < times_.size()) times_[n] = NowNs();
    frames_.store(n + 1, std::memory_order_release);
  }
  void Late(std::int64_t us) {
    std::int64_t worst = worst_late_us_.load(std::memory_order_relaxed);
    while (us > worst && !worst_late_us_.compare_exchange_weak(worst, us)) {
    }
  }
  void Mark() {
    frames_.store(0, std::memory_order_release);
    worst_late_us_.store(0);
  }
  std::string Stats() const {
    const std::uint64_t n = frames_.load(std::memory_order_acquire);
    std::string line = "frames " + std::to_string(n) + " late_us " + std::to_string(worst_late_us_.load()) + " times";
    for (std::uint64_t i = 0; i < n && i < times_.size(); ++i) line += " " + std::to_string(times_[i]);
    return line;
  }

 private:
  std::vector<std::int64_t> times_;
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::int64_t> worst_late_us_{0};
};

// Reads the driver's commands until QUIT or the end of input, then sets quit.
// "PROBE 1" / "PROBE 0" switch the window thread's timer on and off.
void ServeCommands(Recorder& recorder, std::atomic<bool>& quit, const std::function<void(bool)>& probe) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "PROBE 1" || line == "PROBE 0") {
      if (probe) probe(line == "PROBE 1");
      std::cout << "OK" << std::endl;
    } else if (line == "MARK") {
      recorder.Mark();
      std::cout << "OK" << std::endl;
    } else if (line == "STATS") {
      std::cout << recorder.Stats() << std::endl;
    } else if (line == "QUIT") {
      break;
    }
  }
  quit = true;
}

// A 50 ms timer on the window's thread; each tick reports how late it came. It runs
// only while the driver asks, so its own wake-ups stay out of the CPU figures.
class LatenessProbe {
 public:
  LatenessProbe(Dispatcher& dispatcher, Recorder& recorder)
      : dispatcher_(dispatcher), timer_(dispatcher.CreateTimer()) {
    timer_->SetInterval(50ms);
    timer_->OnTimer = [this, &recorder] {
      const auto now = std::chrono::steady_clock::now();
      recorder.Late(std::chrono::duration_cast<std::chrono::microseconds>(now - last_ - 50ms).count());
      last_ = now;
    };
  }
  // Any thread.
  void Switch(bool on) {
    dispatcher_.Invoke([this, on] {
      last_ = std::chrono::steady_clock::now();
      timer_->SetEnabled(on);
    });
  }

 private:
  Dispatcher& dispatcher_;
  std::unique_ptr<Timer> timer_;
  std::chrono::steady_clock::time_point last_;
};

// The reference's counterpart of the lateness probe: a plain thread that sleeps 50 ms
// at a time. What it reports is the machine's own lateness (a virtual machine's stalls
// included), against which the window thread's figure can be judged. Switched off, it
// waits without waking, so that it stays out of the CPU figures.
class SleepingProbe {
 public:
  explicit SleepingProbe(Recorder& recorder) : thread_([this, &recorder] { Run(recorder); }) {}
  ~SleepingProbe() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void Switch(bool on) {
    {
      std::lock_guard lock(mutex_);
      on_ = on;
    }
    changed_.notify_all();
  }

 private:
  void Run(Recorder& recorder) {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return on_ || quit_; });
      if (quit_) return;
      lock.unlock();
      const auto before = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(50ms);
      recorder.Late(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before - 50ms)
              .count());
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool on_ = false, quit_ = false;
  std::thread thread_;
};

// Wraps the video endpoint's packet handler: a frame's picture is ready for painting
// when the handler returns.
void TimePackets(UdpEndpoint& endpoint, Recorder& recorder) {
  TOnGetPacketUDP inner = endpoint.OnGetPacketUDP;
  endpoint.OnGetPacketUDP = [inner, &recorder](TObject* Sender, const std::string& PacketUDP,
                                               const std::string& PacketUDPHex, const std::string& PeerIP,
                                               const std::string& PeerPort, std::string& Response) {
    inner(Sender, PacketUDP, PacketUDPHex, PeerIP, PeerPort, Response);
    recorder.PictureReady();
  };
}

// Starts the endpoint on 127.0.0.1:port and pumps the window's thread until the
// bind's outcome has been reported.
template <typename Pump>
bool Bind(TZelUDPS& endpoint, const std::string& port, Pump pump) {
  bool reported = false;
  TOnUDPStatus inner = endpoint.OnUDPStatus;
  endpoint.OnUDPStatus = [&](TObject* Sender, bool Active, int Error, const std::string& ErrorDesc) {
    if (inner) inner(Sender, Active, Error, ErrorDesc);
    reported = true;
  };
  endpoint.SetUDPLocalIP("127.0.0.1");
  endpoint.SetUDPRxPort(port);
  endpoint.SetUDPActive(true);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!reported && std::chrono::steady_clock::now() < deadline) pump();
  endpoint.OnUDPStatus = inner;
  if (reported && endpoint.UDPError() == 0 && endpoint.UDPActive()) return true;
  std::cerr << "bind failed: " << endpoint.UDPErrorDesc() << std::endl;
  return false;
}

int RunOursMinimal(const std::string& port) {
  Recorder recorder;
  std::atomic<bool> quit{false};
  auto dispatcher = std::make_shared<QueueDispatcher>();
  auto application = std::make_shared<QuietApplication>();
  const EndpointHost host{dispatcher, application, LoopbackAdapters("127.0.0.1")};
  TZelUDPS video(nullptr, host);
  TZelUDPS discovery(nullptr, host);
  for (TZelUDPS* endpoint : {&video, &discovery}) {
    endpoint->BeginLoading();
    endpoint->Loaded();
  }
  MinimalView view;
  TmxStorage storage;
  TForm1 form(ViewerHost{dispatcher, application, std::make_shared<SteadyClock>(), &LocalTimeNow}, view, video,
              discovery, storage);
  form.CamIP = "127.0.0.1";  // the attached camera
  TimePackets(video, recorder);
  if (!Bind(video, port, [&] {
        dispatcher->WaitForWork(5ms);
        dispatcher->ProcessPending();
      }))
    return 1;
  LatenessProbe probe(*dispatcher, recorder);
  std::cout << "READY" << std::endl;
  std::thread commands(ServeCommands, std::ref(recorder), std::ref(quit), [&probe](bool on) { probe.Switch(on); });
  while (!quit) {
    dispatcher->WaitForWork(50ms);
    dispatcher->ProcessPending();
  }
  video.SetUDPActive(false);
  commands.join();
  dispatcher->Shutdown();
  return 0;
}

#ifdef PAVORIK_BENCH_QT
int RunOursQt(const std::string& port) {
  // The window on the offscreen platform; its stored geometry goes to a folder of its own.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string config = "/tmp/pavorik-bench-" + std::to_string(::getpid());
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("HOME", config.c_str(), 1);
  int argc = 1;
  char name[] = "frame_path_bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  Recorder recorder;
  std::atomic<bool> quit{false};
  {
    ProgramConfig settings;
    settings.adapters = LoopbackAdapters("127.0.0.1");
    settings.application = std::make_shared<QuietQtApplication>();
    Program program(settings);
    program.Show();
    // The sender is a listed camera, so its frames are shown.
    std::string response;
    program.ZelUDPS2().OnGetPacketUDP(nullptr, "esp32_IP:127.0.0.1", "", "127.0.0.1", "3355", response);
    TZelUDPS& video = program.ZelUDPS1();
    TimePackets(video, recorder);
    if (!Bind(video, port, [] { QApplication::processEvents(QEventLoop::AllEvents, 5); })) return 1;
    LatenessProbe probe(program.Dispatcher(), recorder);
    std::cout << "READY" << std::endl;
    std::thread commands(ServeCommands, std::ref(recorder), std::ref(quit), [&probe](bool on) { probe.Switch(on); });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (quit) QApplication::quit();
    });
    watch.start(100);
    QApplication::exec();
    video.SetUDPActive(false);
    commands.join();
    program.Finish();
  }
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  return 0;
}
#endif

}  // namespace

int RunOurs(const std::string& port, const std::string& view) {
#ifdef PAVORIK_BENCH_QT
  if (view == "qt") return RunOursQt(port);
#endif
  if (view != "minimal") {
    std::cerr << "view " << view << " is not built in" << std::endl;
    return 2;
  }
  return RunOursMinimal(port);
}

int RunReference(const std::string& address_text, const std::string& port) {
  Recorder recorder;
  std::atomic<bool> quit{false};
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  const int size = kReceiveBuffer;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  timeval timeout{0, 100000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
  ::inet_pton(AF_INET, address_text.c_str(), &address.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("bind");
    return 1;
  }
  tjhandle decoder = tjInitDecompress();
  std::vector<unsigned char> datagram(65536);
  std::vector<unsigned char> pixels;
  SleepingProbe probe(recorder);
  std::cout << "READY" << std::endl;
  std::thread commands(ServeCommands, std::ref(recorder), std::ref(quit), [&probe](bool on) { probe.Switch(on); });
  while (!quit) {
    const ssize_t got = ::recv(fd, datagram.data(), datagram.size(), 0);
    if (got <= 0) continue;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decoder, datagram.data(), static_cast<unsigned long>(got), &width, &height, &subsampling,
                            &colorspace) != 0)
      continue;
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // The same decoder settings as the viewer's, so the two differ only in the path.
    tjDecompress2(decoder, datagram.data(), static_cast<unsigned long>(got), pixels.data(), width, width * 4, height,
                  TJPF_BGRX, TJFLAG_FASTDCT);
    recorder.PictureReady();
  }
  commands.join();
  tjDestroy(decoder);
  ::close(fd);
  return 0;
}

}  // namespace pavorik::bench
