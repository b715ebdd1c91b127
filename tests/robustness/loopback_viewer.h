#pragma once
// The window's logic with the real endpoints on loopback, a fake window, the program's
// own pictures, simulated cameras, and the measures the flood and fault tests read:
// resident memory, open descriptors, endpoint threads and the owner thread's delay.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "camsim/simulator.h"
#include "fake_application.h"
#include "fake_view.h"
#include "loopback_endpoint.h"
#include "platform/queue_dispatcher.h"
#include "resources/embedded_storage.h"
#include "udp/endpoint_thread.h"
#include "udp/udp_socket.h"
#include "udp/zel_udps.h"
#include "under_wine.h"
#include "viewer/form1.h"

// Under Wine a socket bound to a loopback address other than 127.0.0.1 is bound to any
// address, so every simulated camera's datagrams come from 127.0.0.1 and the viewer
// cannot tell the cameras apart: the tests run on Windows itself, not under Wine.
#define SKIP_UNDER_WINE() \
  if (::pavorik::testing::UnderWine()) GTEST_SKIP() << "Wine sends every loopback camera's datagrams from 127.0.0.1"

namespace pavorik::testing {

using namespace std::chrono_literals;

// AddressSanitizer keeps freed memory aside for a while, so resident memory tells
// nothing about growth there; LeakSanitizer looks for leaks at exit instead.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kResidentMemoryMeaningful = false;
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
inline constexpr bool kResidentMemoryMeaningful = true;
#endif

#ifdef _WIN32
// Resident memory of this process (its working set), in KiB.
inline long ResidentKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<long>(counters.WorkingSetSize / 1024);
}

// Open handles of this process: sockets, events, threads and files alike.
inline int OpenDescriptors() {
  DWORD handles = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
}
#else
// Resident memory of this process, in KiB.
inline long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Open file descriptors of this process; PAVORIK_LIST_FDS=1 lists them. Picture
// buffers are memory files, but they are memory, which the tests weigh on their own.
inline int OpenDescriptors() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (std::getenv("PAVORIK_LIST_FDS")) std::printf("  fd %s -> %s\n", entry.path().filename().c_str(), target.c_str());
    if (target.rfind("/memfd:pavorik-picture", 0) == 0) continue;
    ++n;
  }
  return n - 1;  // the iterator's own
}
#endif

// A whole number from the environment, or the default.
inline long EnvCount(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != nullptr && *end == '\0' && value > 0 ? value : fallback;
}

class LoopbackViewer {
 public:
  explicit LoopbackViewer(int clockFactor = 1)
      : clock(std::make_shared<ScaledClock>(clockFactor)), dispatcher(std::make_shared<QueueDispatcher>(clock)) {
    adapters = std::make_shared<FixedAdapterSource>(LoopbackAdapters());
    std::string error;
    EXPECT_TRUE(LoadEmbeddedStorage(storage, &error)) << error;
    video = MakeEndpoint("3344");
    discovery = MakeEndpoint("3346");
    ViewerHost host;
    host.dispatcher = dispatcher;
    host.application = application;
    host.clock = clock;
    host.localTime = [] { return std::tm{}; };
    form = std::make_unique<TForm1>(host, view, *video, *discovery, storage);
    form->FormCreate();
    // Count what reaches each packet event before the logic sees it.
    auto videoHandler = video->OnGetPacketUDP;
    video->OnGetPacketUDP = [this, videoHandler](TObject* s, const std::string& p, const std::string& h,
                                                 const std::string& ip, const std::string& port, std::string& r) {
      ++videoPackets;
      ++videoFrom[ip];
      videoHandler(s, p, h, ip, port, r);
    };
    auto discoveryHandler = discovery->OnGetPacketUDP;
    discovery->OnGetPacketUDP = [this, discoveryHandler](TObject* s, const std::string& p, const std::string& h,
                                                         const std::string& ip, const std::string& port,
                                                         std::string& r) {
      ++discoveryPackets;
      if (onDiscoveryPacket) onDiscoveryPacket(p);
      discoveryHandler(s, p, h, ip, port, r);
    };
    view.Type(Control::edLocalRxPort, videoPort);
  }

  ~LoopbackViewer() {
    if (video->UDPActive()) form->btnSrvStartClick();
    form.reset();
    video.reset();
    discovery.reset();
    dispatcher->Shutdown();
    EXPECT_TRUE(EndpointThread::WaitForAll(10s)) << "an endpoint thread was left running";
  }

  // Lets the owner thread handle its work until done() or the time is up.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      dispatcher->WaitForWork(5ms);
      dispatcher->ProcessPending();
    }
    return done();
  }
  void PumpFor(std::chrono::milliseconds span) {
    PumpUntil([] { return false; }, span);
  }

  bool Running() const { return view.color.count(Control::pnlLED) && view.color.at(Control::pnlLED) == clAqua; }

  // START and wait for both endpoints to report their bind.
  bool Start() {
    form->btnSrvStartClick();
    return PumpUntil([&] { return Running() && view.color[Control::pnlCamAttach] == clLime; });
  }
  bool Stop() {
    form->btnSrvStartClick();
    return PumpUntil([&] { return view.color[Control::pnlLED] == clBlue && !video->UDPActive(); });
  }
  // A double click on the camera's row, once it is listed.
  bool Attach(const std::string& address) {
    if (!PumpUntil([&] { return view.IndexOf(address) >= 0; })) return false;
    view.SelectRow(address);
    form->LV1DblClick();
    return true;
  }
  // Waits for more frames to show from the address.
  bool FramesShowFrom(const std::string& address, int frames = 3, std::chrono::milliseconds limit = 15s) {
    const int before = view.picturesShown;
    return PumpUntil(
        [&] { return view.picturesShown >= before + frames && view.panels[0] == "ESP connected: " + address; }, limit);
  }

  // What the window shows, for a failure's message.
  std::string Describe() {
    std::string text = "panels: [" + view.panels[0] + "] [" + view.panels[1] + "] [" + view.panels[2] +
                       "], pictures shown " + std::to_string(view.picturesShown) + ", CamIP " + form->CamIP +
                       ", video active " + std::to_string(video->UDPActive()) + ", rows";
    for (const auto& row : view.rows) text += " " + row.address + "/" + std::to_string(row.image);
    text += ", packets by sender";
    for (const auto& [ip, n] : videoFrom) text += " " + ip + ":" + std::to_string(n);
    return text;
  }

  std::unique_ptr<camsim::Simulator> Cameras(std::vector<std::string> addresses, int fps = 20) {
    camsim::SimulatorConfig config;
    config.addresses = std::move(addresses);
    config.camera.video_port = std::stoi(videoPort);
    config.camera.answer_line_end = "\r";
    config.camera.restart_silence = 300ms;
    config.camera.fps = fps;
    auto simulator = std::make_unique<camsim::Simulator>(config, cameraClock, cameraLog);
    std::string error;
    EXPECT_TRUE(simulator->Start(error)) << error;
    return simulator;
  }

  std::shared_ptr<Clock> clock;
  std::shared_ptr<QueueDispatcher> dispatcher;
  std::shared_ptr<FakeApplication> application = std::make_shared<FakeApplication>();
  std::shared_ptr<FixedAdapterSource> adapters;
  TmxStorage storage;
  FakeView view;
  std::unique_ptr<TZelUDPS> video, discovery;
  std::unique_ptr<TForm1> form;
  std::string videoPort = FreePort();
  long videoPackets = 0, discoveryPackets = 0;
  std::map<std::string, long> videoFrom;  // packet events by sender address
  std::function<void(const std::string&)> onDiscoveryPacket;
  SteadyClock cameraClock;
  camsim::CommandLog cameraLog;

 private:
  std::unique_ptr<TZelUDPS> MakeEndpoint(const char* port) {
    return LoadedEndpoint(EndpointHost{dispatcher, application, adapters}, port);
  }
};

// Messages the program showed, less the one a stop shows by design when the receive
// thread takes longer than about 31 ms to end, as it can on a busy machine.
inline std::vector<std::string> UnexpectedMessages(const FakeApplication& application) {
  std::vector<std::string> out;
  for (const auto& m : application.messages)
    if (m != "Wait for thread end!") out.push_back(m);
  return out;
}

// Largest delay of a 50 ms timer on the owner thread while it runs.
class TickWatch {
 public:
  explicit TickWatch(Dispatcher& dispatcher) : timer_(dispatcher.CreateTimer()) {
    timer_->SetInterval(50ms);
    timer_->OnTimer = [this] {
      const auto now = std::chrono::steady_clock::now();
      if (ticks_ > 0)
        worst_ = std::max(worst_, std::chrono::duration_cast<std::chrono::milliseconds>(now - last_) - 50ms);
      last_ = now;
      ++ticks_;
    };
    timer_->SetEnabled(true);
  }
  std::chrono::milliseconds WorstDelay() const { return worst_; }
  int Ticks() const { return ticks_; }

 private:
  std::unique_ptr<Timer> timer_;
  std::chrono::steady_clock::time_point last_;
  std::chrono::milliseconds worst_{0};
  int ticks_ = 0;
};

// Datagrams of random sizes from 0 to 65507 bytes and random content, sent as fast as
// the socket takes them, from a loopback address of choice.
struct FloodFigures {
  long sent = 0, refused = 0;
  double seconds = 0;
};

inline FloodFigures Flood(const std::string& fromIP, const std::string& toPort, long count, std::uint32_t seed,
                          const std::function<bool(std::mt19937&, std::string&)>& special = {}) {
  static const std::string pool = [] {
    std::mt19937 rng(20261213);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
  }();
  FloodFigures figures;
  UdpSocket socket;
  if (!socket.Bind(fromIP, "0") || !socket.Connect("127.0.0.1", toPort)) return figures;
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> size(0, 65507), offset(0, pool.size() - 65508);
  std::string crafted;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    bool ok;
    if (special && special(rng, crafted)) {
      ok = socket.SendString(crafted);
    } else {
      ok = socket.SendBuffer(pool.data() + offset(rng), size(rng));
    }
    ok ? ++figures.sent : ++figures.refused;
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return figures;
}

}  // namespace pavorik::testing
