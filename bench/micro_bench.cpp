// The parts of the frame path one at a time: the decode at the two frame sizes, the
// window thread's work for one frame in TForm1, and the hand-over of a packet to the
// window's thread through the dispatcher.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <thread>

#include "bench/bench_support.h"
#include "platform/queue_dispatcher.h"
#include "storage/mxstorage.h"
#include "udp/udp_socket.h"
#include "viewer/form1.h"
#include "viewer/jpeg_decoder.h"

namespace pavorik::bench {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string>& Frames(int resolution) {
  static const std::vector<std::string> vga = MakeFrames(1, 16);
  static const std::vector<std::string> hd = MakeFrames(4, 16);
  return resolution == 1 ? vga : hd;
}

void SetFrameCounters(benchmark::State& state, const std::vector<std::string>& frames) {
  std::size_t bytes = 0;
  for (const auto& f : frames) bytes += f.size();
  state.counters["frame_kB"] = static_cast<double>(bytes) / static_cast<double>(frames.size()) / 1024;
  state.SetItemsProcessed(state.iterations());
}

// Our decoder into a reused picture.
void BM_Decode(benchmark::State& state) {
  const auto& frames = Frames(static_cast<int>(state.range(0)));
  JpegDecoder decoder;
  Picture picture;
  std::string error;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& f = frames[i++ % frames.size()];
    if (!decoder.Decode({reinterpret_cast<const std::uint8_t*>(f.data()), f.size()}, picture, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  SetFrameCounters(state, frames);
}
BENCHMARK(BM_Decode)->Arg(1)->Arg(4)->ArgName("resolution")->Unit(benchmark::kMillisecond);

// Bare TurboJPEG to BGRX with the same flags: the floor for the decode.
void BM_BareTurboJpeg(benchmark::State& state) {
  const auto& frames = Frames(static_cast<int>(state.range(0)));
  tjhandle handle = tjInitDecompress();
  std::vector<unsigned char> pixels;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& f = frames[i++ % frames.size()];
    const auto* bytes = reinterpret_cast<const unsigned char*>(f.data());
    int w = 0, h = 0, s = 0, c = 0;
    tjDecompressHeader3(handle, bytes, f.size(), &w, &h, &s, &c);
    pixels.resize(static_cast<std::size_t>(w) * h * 4);
    tjDecompress2(handle, bytes, f.size(), pixels.data(), w, w * 4, h, TJPF_BGRX, TJFLAG_FASTDCT);
    benchmark::DoNotOptimize(pixels.data());
  }
  tjDestroy(handle);
  SetFrameCounters(state, frames);
}
BENCHMARK(BM_BareTurboJpeg)->Arg(1)->Arg(4)->ArgName("resolution")->Unit(benchmark::kMillisecond);

// An endpoint that is never started: the handler is called directly.
class IdleEndpoint : public UdpEndpoint {
 public:
  bool UDPActive() const override { return false; }
  void SetUDPActive(bool) override {}
  void SetUDPLocalIP(std::string) override {}
  void SetUDPRxPort(std::string) override {}
  void SetUDPLineEndTx(std::string) override {}
  void SetUDPLineEndRx(std::string) override {}
  const std::string& pcIP() const override { return ip_; }
  const std::vector<std::string>& pcIPs() override { return ips_; }
  void UDPServerSendTo(const std::string&, const std::string&, const std::string&) override {}
  void UDPClientSendTo(const std::string&, const std::string&, const std::string&) override {}
  void SetPacketPreparer(std::shared_ptr<PacketPreparer> value) override { preparer = std::move(value); }

  std::shared_ptr<PacketPreparer> preparer;

 private:
  std::string ip_ = "127.0.0.1";
  std::vector<std::string> ips_{ip_};
};

// The window's logic on a view and endpoints that do nothing, as the benchmarks drive it.
struct BenchViewer {
  std::shared_ptr<QueueDispatcher> dispatcher = std::make_shared<QueueDispatcher>();
  std::shared_ptr<QuietApplication> application = std::make_shared<QuietApplication>();
  MinimalView view;
  IdleEndpoint video, discovery;
  TmxStorage storage;
  TForm1 form{ViewerHost{dispatcher, application, std::make_shared<SteadyClock>(), [] { return std::tm{}; }}, view,
              video, discovery, storage};
};

// Everything the window's thread does for one frame: marks, watchdog, texts, the
// picture to the view, and the decode unless the receive thread prepared it (second
// argument 1; the preparation itself is not timed).
void BM_OwnerSideFrame(benchmark::State& state) {
  const auto& frames = Frames(static_cast<int>(state.range(0)));
  const bool prepared = state.range(1) != 0;
  BenchViewer viewer;
  TForm1& form = viewer.form;
  std::string response;
  form.ZelUDPS2GetPacketUDP(nullptr, "esp32_IP:127.0.0.1", "", "127.0.0.1", "3355", response);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& f = frames[i++ % frames.size()];
    if (prepared) {
      state.PauseTiming();
      viewer.video.preparer->Prepare(f, "127.0.0.1");
      state.ResumeTiming();
    }
    form.ZelUDPS1GetPacketUDP(nullptr, f, std::string(), "127.0.0.1", "3344", response);
  }
  if (viewer.view.pictures != static_cast<std::uint64_t>(state.iterations()))
    state.SkipWithError("a frame was not shown");
  SetFrameCounters(state, frames);
}
BENCHMARK(BM_OwnerSideFrame)
    ->ArgsProduct({{1, 4}, {0}})
    ->ArgNames({"resolution", "prepared"})
    ->Unit(benchmark::kMillisecond);
// The untimed preparation dominates these: a fixed count keeps the run short.
BENCHMARK(BM_OwnerSideFrame)
    ->ArgsProduct({{1, 4}, {1}})
    ->ArgNames({"resolution", "prepared"})
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// The window thread's work for one discovery answer of 64 KB arriving while 300 others of
// that size are listed (and once more, to add no row): what keeps clicks waiting when
// someone floods the discovery port with huge answers.
void BM_HugeDiscoveryAnswer(benchmark::State& state) {
  BenchViewer viewer;
  TForm1& form = viewer.form;
  const auto answer = [](int n) {
    std::string text(64 * 1024, 'a');
    const std::string number = std::to_string(n);
    std::copy(number.begin(), number.end(), text.end() - static_cast<std::ptrdiff_t>(number.size()));
    return "esp32_IP:" + text;
  };
  std::string response;
  for (int n = 0; n < 300; ++n) form.ZelUDPS2GetPacketUDP(nullptr, answer(n), "", "127.0.0.1", "3355", response);
  int n = 300;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string text = answer(n++);
    state.ResumeTiming();
    form.ZelUDPS2GetPacketUDP(nullptr, text, "", "127.0.0.1", "3355", response);
    form.ZelUDPS2GetPacketUDP(nullptr, text, "", "127.0.0.1", "3355", response);
  }
}
BENCHMARK(BM_HugeDiscoveryAnswer)->Iterations(200)->Unit(benchmark::kMicrosecond);

// A thread handing work to the owner's thread and waiting for it, as the receive
// thread hands over every packet: the round trip of QueueDispatcher::Invoke.
void BM_InvokeHandOver(benchmark::State& state) {
  std::atomic<QueueDispatcher*> published{nullptr};
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    QueueDispatcher dispatcher;
    published = &dispatcher;
    while (!stop) {
      dispatcher.WaitForWork(10ms);
      dispatcher.ProcessPending();
    }
    published = nullptr;
  });
  while (!published) std::this_thread::yield();
  QueueDispatcher& dispatcher = *published;
  std::string packet(22000, 'x'), slot;
  for (auto _ : state) {
    // The payload is swapped in and back, as the endpoint does.
    dispatcher.Invoke([&] { packet.swap(slot); });
    benchmark::DoNotOptimize(slot.data());
  }
  stop = true;
  owner.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvokeHandOver)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One frame's datagram through the loopback into the receive thread's buffer: the
// endpoint's read (UdpSocket::RecvPacketInto) with the sender's send in the same loop.
void BM_ReceiveDatagram(benchmark::State& state) {
  const std::string& frame = Frames(1).front();
  UdpSocket socket;
  socket.SetReceiveBufferSize(4 << 20);
  if (!socket.Bind("127.0.0.1", "0")) {
    state.SkipWithError("cannot bind");
    return;
  }
  const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(socket.GetLocalSinPort()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(sender, reinterpret_cast<sockaddr*>(&to), sizeof to);
  std::string bytes;
  for (auto _ : state) {
    ::send(sender, frame.data(), frame.size(), 0);
    if (!socket.RecvPacketInto(bytes, 100) || bytes.size() != frame.size()) state.SkipWithError("lost");
  }
  ::close(sender);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiveDatagram)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pavorik::bench

BENCHMARK_MAIN();
