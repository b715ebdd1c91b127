// What the viewer's additions cost the window's thread per frame: counting it for the
// statistics, and handing it to a running recording (the copy for the writer thread;
// the writing itself is that thread's, into a sink that keeps nothing, so that the
// disk's speed does not enter). Compare with BM_OwnerSideFrame of frame_micro_bench.
#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

#include "bench/bench_support.h"
#include "platform/queue_dispatcher.h"
#include "viewing/viewing_features.h"

namespace pavorik::bench {
namespace {

class NoDisplay : public ViewingDisplay {
 public:
  void ShowRecordingMark(bool) override {}
  void ShowStatistics(const std::vector<std::string>&) override {}
  void ShowNotice(const std::string&) override {}
  void SetFitToWindow(bool) override {}
  void SetFullScreen(bool) override {}
  void SetOrientation(Orientation) override {}
};

class DiscardingSink : public RecordingSink {
 public:
  bool Append(std::span<const std::uint8_t> bytes, SinkError&) override {
    size_ += bytes.size();
    return true;
  }
  bool Overwrite(std::uint64_t, std::span<const std::uint8_t>, SinkError&) override { return true; }
  std::uint64_t Size() const override { return size_; }
  bool Truncate(std::uint64_t size, SinkError&) override {
    size_ = size;
    return true;
  }
  bool Close(SinkError&) override { return true; }

 private:
  std::uint64_t size_ = 0;
};

// Counting a shown frame for the live statistics (no recording).
void BM_StatisticsPerFrame(benchmark::State& state) {
  const std::vector<std::string> frames = MakeFrames(1, 4);
  auto dispatcher = std::make_shared<QueueDispatcher>();
  NoDisplay display;
  ViewingSettings settings;
  ViewingFeatures features(dispatcher, std::make_shared<SteadyClock>(), display, settings);
  const std::string camera = "127.0.0.1";
  std::size_t i = 0;
  for (auto _ : state) {
    features.FrameShown({camera, frames[i++ % frames.size()], false, std::chrono::microseconds(900)});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatisticsPerFrame)->Unit(benchmark::kNanosecond);

// Handing a frame to a running recording: the window thread's copy. The writer thread
// catches up, untimed, every few frames, as it does between a camera's frames, so that
// no frame is dropped for a full queue.
void BM_RecordingHandOver(benchmark::State& state) {
  const std::vector<std::string> frames = MakeFrames(static_cast<int>(state.range(0)), 16);
  auto dispatcher = std::make_shared<QueueDispatcher>();
  Recorder::Settings settings{"/nowhere", [] { return std::tm{}; },
                              [](const std::string&, SinkError&) { return std::make_unique<DiscardingSink>(); }};
  Recorder recorder(dispatcher, settings, [](const std::string&) {});
  std::size_t i = 0;
  std::chrono::milliseconds arrival{0};
  for (auto _ : state) {
    const std::string& f = frames[i++ % frames.size()];
    recorder.AddFrame({reinterpret_cast<const std::uint8_t*>(f.data()), f.size()},
                      arrival += std::chrono::milliseconds(4));
    if (i % 8 == 0) {
      state.PauseTiming();
      while (static_cast<std::size_t>(recorder.FramesWritten() + recorder.FramesDropped()) < i)
        std::this_thread::yield();
      state.ResumeTiming();
    }
  }
  recorder.Stop();
  if (recorder.FramesDropped() > 0) state.SkipWithError("frames were dropped");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordingHandOver)->Arg(1)->Arg(4)->ArgName("resolution")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pavorik::bench

BENCHMARK_MAIN();
