// The frame path end to end: real JPEG frames sent over loopback UDP at a controlled
// pace into our receiver (the endpoint and the window's logic), into a bare reference
// receiver and, when installed, into a GStreamer pipeline, each in a process of its
// own. Prints, side by side and as ratios to the reference: the highest rate sustained
// with nothing lost, CPU per frame at 25 and 240 frames/s, arrival-to-picture latency,
// resident memory after 1,000 and 100,000 frames and again after a few hostile frames
// claiming 4096x4096 and 1,000 good ones, and the window thread's worst timer lateness
// beside that of a plain sleeping thread (the machine's own).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/child_process.h"
#include "bench/figures.h"
#include "bench/receivers.h"

namespace pavorik::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Send times are taken on this clock, and RunPhase subtracts them from the times the receiver
// reports.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// ---- how long each part runs ----------------------------------------------------

struct Durations {
  double probe_s = 2.0;       // a probe of the rate search
  double confirm_s = 10.0;    // the rate that must hold with nothing lost
  int rounds = 5;             // CPU and latency rounds, receivers taking turns
  double cpu_slow_s = 4.0;    // at 25 frames/s, each round
  double cpu_fast_s = 2.0;    // at 240 frames/s, each round
  int memory_first = 1000;    // frames before the first memory reading
  int memory_last = 100000;   // frames before the second
  int memory_hostile = 5;     // frames claiming 4096x4096, then memory_first good ones, before the third
  bool memory_large = false;  // also measure memory at the larger frame size
  double max_rate = 3000;     // the search stops here
};

// A shorter run for --quick: fewer rounds, shorter probes and the second memory reading after
// 5,000 frames instead of 100,000. memory_hostile and memory_large keep their defaults.
Durations Quick() {
  Durations d;
  d.probe_s = 0.5;
  d.confirm_s = 2.0;
  d.rounds = 3;
  d.cpu_slow_s = 2.0;
  d.cpu_fast_s = 1.0;
  d.memory_first = 1000;
  d.memory_last = 5000;
  return d;
}

// The receiving socket as the system sees it: bytes waiting and datagrams dropped.
struct SocketState {
  bool found = false;
  std::int64_t queued = 0;
  std::int64_t drops = 0;
};

// Skips the header line, then picks the sockets whose local port, written in hex after the colon
// of the local address, matches. For those it sums the receive queue (hex, after the colon of the
// tx:rx field) and the drop counter (the last field, decimal). found stays false while nothing has
// bound the port, which Start uses to see whether the pipeline is listening.
SocketState ReadSocket(int port) {
  SocketState state;
  std::ifstream in("/proc/net/udp");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string sl, local, remote, st, queues;
    fields >> sl >> local >> remote >> st >> queues;
    const auto colon = local.find(':');
    if (colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
    std::string word, last;
    while (fields >> word) last = word;
    state.found = true;
    state.queued += std::stoll(queues.substr(queues.find(':') + 1), nullptr, 16);
    state.drops += std::stoll(last);
  }
  return state;
}

// Binds port 0 on loopback and reads back the port the system chose. The socket is closed before
// returning, so the receiver child binds that port itself.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// ---- the sender -------------------------------------------------------------------

// Sends frames to 127.0.0.1 only, at an even pace.
class Sender {
 public:
  // Connecting fixes the destination, so Run can use send. The constructor also asks for a 4 MB
  // send buffer.
  explicit Sender(int port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    const int size = 4 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  ~Sender() { ::close(fd_); }

  // Sends count frames at rate per second; the send time of each timed frame goes
  // into times (steady clock, ns, taken just before the datagram is handed to the
  // system, which on loopback queues it at the receiver within the call).
  void Run(const std::vector<std::string>& frames, double rate, std::int64_t count, std::vector<std::int64_t>& times) {
    // Only the first kMaxTimedFrames sends are timed, so the reservation is capped at that number.
    times.clear();
    times.reserve(std::min<std::int64_t>(count, kMaxTimedFrames));
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    const std::int64_t start_ns = start.tv_sec * 1'000'000'000LL + start.tv_nsec;
    for (std::int64_t i = 0; i < count; ++i) {
      // Each send is due i/rate seconds after the start on an absolute timeline, so a late wake-up
      // does not push later frames back. At 240/s, frame 3 is due 12.5 ms after the start.
      const std::int64_t due = start_ns + static_cast<std::int64_t>(static_cast<double>(i) * 1e9 / rate);
      timespec at{static_cast<time_t>(due / 1'000'000'000LL), static_cast<long>(due % 1'000'000'000LL)};
      ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
      // next_ lives across Run calls, so a later Run on the same sender continues cycling through
      // the frames where the last one stopped.
      const std::string& frame = frames[static_cast<std::size_t>(next_++ % frames.size())];
      // The time is taken before the send. When the system reports no buffer space (ENOBUFS), the
      // send is retried every 50 µs, so the time of such a frame includes that wait.
      if (static_cast<std::size_t>(i) < kMaxTimedFrames) times.push_back(NowNs());
      while (::send(fd_, frame.data(), frame.size(), 0) < 0 && errno == ENOBUFS) std::this_thread::sleep_for(50us);
    }
  }

 private:
  int fd_;
  std::uint64_t next_ = 0;
};

// ---- receivers as the driver sees them ---------------------------------------------

enum class Kind { kOurs, kReference, kGStreamer };

// Owns one receiving child process on its own port. Start launches it and waits until it is ready;
// the driver then calls Mark, Probe and Read around paced runs, and Stop ends it. Our receiver and
// the reference answer text commands on the child's pipes. The GStreamer pipeline answers nothing,
// so its readiness and progress come only from the socket table.
class Receiver {
 public:
  Receiver(Kind kind, std::string self, std::string view, std::string gst)
      : kind_(kind), self_(std::move(self)), view_(std::move(view)), gst_(std::move(gst)) {}

  bool Start(std::string& error) {
    // Each Start picks its port anew through FreePort.
    port_ = FreePort();
    const std::string port = std::to_string(port_);
    bool started = false;
    switch (kind_) {
      case Kind::kOurs:
        started = child_.Start({self_, "--child", "ours", "--port", port, "--view", view_}, true);
        break;
      case Kind::kReference: started = child_.Start({self_, "--child", "reference", "--port", port}, true); break;
      case Kind::kGStreamer:
        // The pipeline binds the loopback address with the same receive buffer size the others ask
        // for. It decodes each datagram as JPEG, converts it to BGRx and hands it to a fakesink
        // with sync off, so frames are not held back to a clock.
        started = child_.Start({gst_, "-q", "udpsrc", "address=127.0.0.1", "port=" + port,
                                "buffer-size=" + std::to_string(kReceiveBuffer), "caps=image/jpeg", "!", "jpegdec", "!",
                                "videoconvert", "!", "video/x-raw,format=BGRx", "!", "fakesink", "sync=false"},
                               false);
        break;
    }
    if (!started) {
      error = "cannot start the receiver";
      return false;
    }
    // The pipeline prints no READY, so readiness means its socket shows in /proc/net/udp within 10
    // s, followed by a fixed 300 ms pause.
    if (kind_ == Kind::kGStreamer) {
      const auto deadline = Clock::now() + 10s;
      while (!ReadSocket(port_).found && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
      std::this_thread::sleep_for(300ms);  // the pipeline reaches PLAYING after binding
      if (!ReadSocket(port_).found) error = "the pipeline did not bind";
    } else {
      // Our receiver and the reference must print exactly READY within 20 s; any other line, or
      // none, counts as failure.
      const auto ready = child_.ReadLine(20s);
      if (!ready || *ready != "READY") error = "the receiver did not start";
    }
    return error.empty();
  }
  void Stop() { child_.Stop(); }

  // Frames counted by the receiver itself, when it counts them.
  bool Counts() const { return kind_ != Kind::kGStreamer; }
  int port() const { return port_; }
  pid_t pid() const { return child_.pid(); }

  // Commands go only to receivers that count frames; for GStreamer, Mark, Probe and Read do
  // nothing.
  void Mark() {
    if (Counts()) child_.Ask("MARK");
  }
  // SearchRate turns this on only around its confirm run, and the late_us of that run becomes the
  // table's timer lateness.
  void Probe(bool on) {
    if (Counts()) child_.Ask(on ? "PROBE 1" : "PROBE 0");
  }

  struct Stats {
    std::int64_t frames = 0;
    std::int64_t late_us = 0;
    std::vector<std::int64_t> times;
  };
  // Parses the reply to STATS as a label, the frame count, a label, the worst lateness in
  // microseconds, a label, then one timestamp per timed frame. For GStreamer, or when there is no
  // reply, every field stays zero and times stays empty.
  Stats Read() {
    Stats stats;
    if (!Counts()) return stats;
    const auto line = child_.Ask("STATS");
    if (!line) return stats;
    std::istringstream in(*line);
    std::string word;
    in >> word >> stats.frames >> word >> stats.late_us >> word;
    std::int64_t t = 0;
    while (in >> t) stats.times.push_back(t);
    return stats;
  }

 private:
  Kind kind_;
  std::string self_, view_, gst_;
  Child child_;
  int port_ = 0;
};

// One paced run into a receiver.
struct Phase {
  std::int64_t sent = 0;
  std::int64_t received = 0;  // counted by the receiver, or sent less dropped
  std::int64_t dropped = 0;   // by the system at the receiving socket
  std::int64_t cpu_ns = 0;
  std::int64_t late_us = 0;
  std::vector<std::int64_t> latency_ns;  // per timed frame, when none was lost
  // A run is clean only when the receiver accounted for every frame sent and the socket dropped
  // none.
  bool Clean() const { return received == sent && dropped == 0; }
};

// Reads socket drops and the child's CPU time before and after the run, so both are differences
// over this run alone. After sending, it polls until the receiver has caught up, then pairs the
// i-th send time with the i-th reported time. That pairing holds only when nothing was lost, which
// is why it needs a clean run.
Phase RunPhase(Receiver& receiver, const std::vector<std::string>& frames, double rate, std::int64_t count) {
  Phase phase;
  receiver.Mark();
  const SocketState before = ReadSocket(receiver.port());
  const std::int64_t cpu_before = CpuNs(receiver.pid());
  // A new Sender per run starts next_ at zero, so every run begins with the first frame.
  Sender sender(receiver.port());
  std::vector<std::int64_t> send_times;
  sender.Run(frames, rate, count, send_times);
  phase.sent = count;
  // Wait until the receiver has taken everything that reached its socket.
  const auto deadline = Clock::now() + 60s;
  Receiver::Stats stats;
  std::int64_t last_cpu = -1;
  for (;;) {
    const SocketState now = ReadSocket(receiver.port());
    phase.dropped = now.drops - before.drops;
    if (receiver.Counts()) {
      stats = receiver.Read();
      // The run is done once every frame is either counted by the receiver or dropped by the
      // system; counting both ends the wait even when the socket overflowed.
      if (stats.frames + phase.dropped >= count) break;
    } else if (now.queued == 0) {
      // The pipeline has taken every datagram; wait until it is idle too.
      const std::int64_t cpu = CpuNs(receiver.pid());
      // The first idle check only records the CPU time (last_cpu starts at -1). The loop ends once
      // CPU time grew by less than 2 ms over one 50 ms poll.
      if (cpu - last_cpu < 2'000'000 && last_cpu >= 0) break;
      last_cpu = cpu;
    }
    // After 60 s the phase is taken as it stands, with whatever the receiver last reported.
    if (Clock::now() > deadline) break;
    std::this_thread::sleep_for(receiver.Counts() ? 5ms : 50ms);
  }
  phase.cpu_ns = CpuNs(receiver.pid()) - cpu_before;
  // For GStreamer, which counts nothing, received is sent minus socket drops, so its runs are
  // clean whenever the socket dropped nothing.
  phase.received = receiver.Counts() ? stats.frames : count - phase.dropped;
  phase.late_us = stats.late_us;
  if (phase.Clean()) {
    // Pairs by order, up to the shorter of the two lists.
    for (std::size_t i = 0; i < send_times.size() && i < stats.times.size(); ++i)
      phase.latency_ns.push_back(stats.times[i] - send_times[i]);
  }
  return phase;
}

// ---- measurements -------------------------------------------------------------------

struct Figures {
  double max_rate = NAN;
  // -1 means no lateness figure, which the table prints as "-".
  std::int64_t max_rate_late_us = -1;
  double cpu25_ms = NAN, cpu240_ms = NAN;
  std::int64_t lost25 = 0, lost240 = 0;
  double lat_median_ms = NAN, lat_p99_ms = NAN;
  double lat240_median_ms = NAN, lat240_p99_ms = NAN;
  double rss1_mb = NAN, rss2_mb = NAN, rss3_mb = NAN;
  std::string note;
};

void Log(const std::string& text) { std::cerr << "  " << text << std::endl; }

// The highest rate that holds for the confirm time with nothing lost: probes double
// the rate until one loses a frame, bisect, then the best is confirmed (or lowered
// by a tenth until it is).
double SearchRate(Receiver& receiver, const std::vector<std::string>& frames, const Durations& d,
                  std::int64_t& late_us) {
  // Each probe sends rate × seconds frames, but at least 20 (at 100/s for 0.5 s: 50). It pauses
  // 200 ms after each probe and logs the loss.
  auto probe = [&](double rate, double seconds) {
    const Phase phase = RunPhase(receiver, frames, rate, std::max<std::int64_t>(20, std::llround(rate * seconds)));
    std::this_thread::sleep_for(200ms);
    Log("rate " + std::to_string(std::lround(rate)) + "/s for " + std::to_string(seconds).substr(0, 4) +
        " s: " + std::to_string(phase.sent - phase.received) + " lost");
    return phase;
  };
  double good = 0, bad = 0;
  for (double rate = 100; rate <= d.max_rate; rate *= 2) {
    if (probe(rate, d.probe_s).Clean())
      good = rate;
    else {
      bad = rate;
      break;
    }
  }
  // Example with max_rate 3000: clean runs at 100, 200, 400 and 800 and a loss at 1600 give good
  // 800 and bad 1600. If 100 already loses, good falls back to 25. If no rate loses, doubling
  // stops after 1600 (3200 exceeds 3000) and bad becomes 3030.
  if (bad == 0) bad = d.max_rate * 1.01;
  if (good == 0) good = 25;
  // Bisects at most four times, stopping once bad is within 8% of good. From 800 and 1600: 1200 is
  // clean, 1400 loses and 1300 is clean, giving a ratio of 1.077, so the search stops at 1300.
  for (int i = 0; i < 4 && bad / good > 1.08; ++i) {
    const double mid = std::round((good + bad) / 2);
    if (probe(mid, d.probe_s).Clean())
      good = mid;
    else
      bad = mid;
  }
  // The confirm run is longer. Each failure lowers the rate by a tenth (1300, 1170, 1053, ...),
  // and after six failures the result is NaN, which makes MeasureMemory skip that receiver.
  for (int attempt = 0; attempt < 6; ++attempt) {
    receiver.Probe(true);
    const Phase phase = probe(good, d.confirm_s);
    receiver.Probe(false);
    if (phase.Clean()) {
      late_us = phase.late_us;
      return good;
    }
    good = std::round(good * 0.9);
  }
  return NAN;
}

// The highest rate and, at it, the window thread's timer lateness (the reference's
// sleeping thread's, for the machine's own).
void MeasureRate(Receiver& receiver, Kind kind, const std::vector<std::string>& frames, const Durations& d,
                 Figures& f) {
  f.max_rate = SearchRate(receiver, frames, d, f.max_rate_late_us);
  // GStreamer's Read always yields 0, which would look like a measurement, so -1 marks it as
  // absent.
  if (kind == Kind::kGStreamer) f.max_rate_late_us = -1;  // no hook there
}

// CPU per frame and latency at 25 and 240 frames/s. The machine's pace drifts over
// minutes (caches, clock, neighbours), so the receivers take turns in rounds and each
// CPU figure is the median of its rounds; latencies are pooled over the rounds.
void MeasurePaced(std::vector<Receiver*>& receivers, std::vector<Figures*>& figures,
                  const std::vector<std::string>& frames, const Durations& d) {
  struct Samples {
    std::vector<double> cpu25, cpu240;
    std::vector<std::int64_t> lat25, lat240;
  };
  std::vector<Samples> samples(receivers.size());
  for (int round = 0; round < d.rounds; ++round) {
    for (std::size_t r = 0; r < receivers.size(); ++r) {
      Figures& f = *figures[r];
      Samples& s = samples[r];
      // Each round runs 25/s for cpu_slow_s (100 frames at the full durations), then 240/s for
      // cpu_fast_s (480 frames). CPU per frame is the run's CPU time in ms divided by frames sent:
      // 50 ms over 100 frames gives 0.5.
      const Phase slow = RunPhase(*receivers[r], frames, 25, std::llround(25 * d.cpu_slow_s));
      s.cpu25.push_back(static_cast<double>(slow.cpu_ns) / 1e6 / static_cast<double>(slow.sent));
      // Losses add up over all rounds, while latencies come only from clean runs.
      f.lost25 += slow.sent - slow.received;
      s.lat25.insert(s.lat25.end(), slow.latency_ns.begin(), slow.latency_ns.end());
      std::this_thread::sleep_for(200ms);
      const Phase fast = RunPhase(*receivers[r], frames, 240, std::llround(240 * d.cpu_fast_s));
      s.cpu240.push_back(static_cast<double>(fast.cpu_ns) / 1e6 / static_cast<double>(fast.sent));
      f.lost240 += fast.sent - fast.received;
      s.lat240.insert(s.lat240.end(), fast.latency_ns.begin(), fast.latency_ns.end());
      std::this_thread::sleep_for(200ms);
    }
    Log("round " + std::to_string(round + 1) + " of " + std::to_string(d.rounds) + " done");
  }
  for (std::size_t r = 0; r < receivers.size(); ++r) {
    Figures& f = *figures[r];
    const Samples& s = samples[r];
    f.cpu25_ms = Median(s.cpu25);
    f.cpu240_ms = Median(s.cpu240);
    // Latency percentiles come from every round's samples pooled, not from a median of rounds.
    f.lat_median_ms = Percentile(s.lat25, 0.5);
    f.lat_p99_ms = Percentile(s.lat25, 0.99);
    f.lat240_median_ms = Percentile(s.lat240, 0.5);
    f.lat240_p99_ms = Percentile(s.lat240, 0.99);
  }
}

// A hostile sender's frame: the header of a good one claiming 4096x4096 pixels, with
// 3 KB of its data.
std::string ClaimingLargestSize(const std::string& frame) {
  // Keeps the first 3072 bytes and ends them with the JPEG end-of-image marker FF D9.
  std::string hostile = frame.substr(0, 3072) + "\xFF\xD9";
  // FF C0 is the baseline start-of-frame marker. After it come a two-byte length and a precision
  // byte, then height and width as big-endian 16-bit values at offsets 5-6 and 7-8, each set here
  // to 0x1000 = 4096. A frame whose first 3 KB lack the marker, or are too short to hold both
  // sizes, goes out truncated but otherwise unchanged.
  const std::size_t sof = hostile.find("\xFF\xC0");
  if (sof == std::string::npos || sof + 9 > hostile.size()) return hostile;
  hostile[sof + 5] = hostile[sof + 7] = '\x10';
  hostile[sof + 6] = hostile[sof + 8] = '\0';
  return hostile;
}

// Resident memory of a fresh receiver after the first and the last count of frames,
// and after a burst of hostile frames followed by the first count of good ones again:
// what such a burst leaves behind.
void MeasureMemory(Kind kind, const std::string& self, const std::string& view, const std::string& gst,
                   const std::vector<std::string>& frames, const Durations& d, Figures& f) {
  // A receiver whose rate search gave NaN gets no memory figures.
  if (std::isnan(f.max_rate)) return;
  std::string error;
  Receiver receiver(kind, self, view, gst);
  // A failed start leaves this receiver's memory figures NaN.
  if (!receiver.Start(error)) return;
  // Runs at 90% of the sustained rate, capped at 1000/s: a highest rate of 800 gives 720/s.
  const double rate = std::min(1000.0, 0.9 * f.max_rate);
  RunPhase(receiver, frames, rate, d.memory_first);
  f.rss1_mb = static_cast<double>(RssKb(receiver.pid())) / 1024;
  // Sends the difference, so the second reading comes after memory_last frames in all.
  RunPhase(receiver, frames, rate, d.memory_last - d.memory_first);
  f.rss2_mb = static_cast<double>(RssKb(receiver.pid())) / 1024;
  // The hostile frames are sent at 10/s.
  RunPhase(receiver, {ClaimingLargestSize(frames.front())}, 10, d.memory_hostile);
  RunPhase(receiver, frames, rate, d.memory_first);
  f.rss3_mb = static_cast<double>(RssKb(receiver.pid())) / 1024;
  Log("memory at " + std::to_string(std::lround(rate)) + "/s: " + std::to_string(f.rss1_mb) + " MB, then " +
      std::to_string(f.rss2_mb) + " MB, after hostile frames " + std::to_string(f.rss3_mb) + " MB");
  receiver.Stop();
}

// ---- the table -----------------------------------------------------------------------

std::string WithRatio(double value, double reference, int decimals) {
  std::string text = Number(value, decimals);
  // Appends the ratio, as in "12.50 (1.25)", only when both values exist and the reference is
  // positive.
  if (!std::isnan(value) && !std::isnan(reference) && reference > 0) text += " (" + Number(value / reference, 2) + ")";
  return text;
}

void PrintTable(const std::string& title, const std::vector<std::pair<std::string, Figures>>& columns,
                const Durations& d) {
  // columns[1] is the reference in both of Drive's layouts, second after ours or appended empty
  // with --ours-only, so the table needs at least two columns.
  const Figures& ref = columns[1].second;
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  // Every column except the reference gets its ratio in brackets unless ratio is false. The check
  // compares addresses, so only the reference's own cell is left without a ratio.
  auto row = [&](const std::string& name, auto get, int decimals, bool ratio = true) {
    std::vector<std::string> cells;
    for (const auto& [label, f] : columns) {
      cells.push_back(ratio && &f != &ref ? WithRatio(get(f), get(ref), decimals) : Number(get(f), decimals));
    }
    rows.emplace_back(name, cells);
  };
  row(
      "highest rate, none lost (frames/s)", [](const Figures& f) { return f.max_rate; }, 0);
  row(
      "CPU per frame at 25/s (ms)", [](const Figures& f) { return f.cpu25_ms; }, 2);
  row(
      "CPU per frame at 240/s (ms)", [](const Figures& f) { return f.cpu240_ms; }, 2);
  // Losses, growth and lateness carry no ratio.
  row(
      "frames lost at 25/s + 240/s", [](const Figures& f) { return static_cast<double>(f.lost25 + f.lost240); }, 0,
      false);
  row(
      "arrival to picture at 25/s, median (ms)", [](const Figures& f) { return f.lat_median_ms; }, 2);
  row(
      "arrival to picture at 25/s, p99 (ms)", [](const Figures& f) { return f.lat_p99_ms; }, 2);
  row(
      "arrival to picture at 240/s, median (ms)", [](const Figures& f) { return f.lat240_median_ms; }, 2);
  row(
      "arrival to picture at 240/s, p99 (ms)", [](const Figures& f) { return f.lat240_p99_ms; }, 2);
  row(
      "resident after " + std::to_string(d.memory_first) + " frames (MB)", [](const Figures& f) { return f.rss1_mb; },
      1);
  row(
      "resident after " + std::to_string(d.memory_last) + " frames (MB)", [](const Figures& f) { return f.rss2_mb; },
      1);
  row(
      "growth between the two (MB)", [](const Figures& f) { return f.rss2_mb - f.rss1_mb; }, 1, false);
  row(
      "resident after " + std::to_string(d.memory_hostile) + " frames claiming 4096x4096 and " +
          std::to_string(d.memory_first) + " more (MB)",
      [](const Figures& f) { return f.rss3_mb; }, 1);
  row(
      "worst 50 ms timer lateness at top rate (ms)",
      [](const Figures& f) { return f.max_rate_late_us < 0 ? NAN : static_cast<double>(f.max_rate_late_us) / 1000; }, 1,
      false);

  // The name column is as wide as the longest row name. Each value column is its widest cell or
  // label plus two, and cells are right-aligned in it.
  std::size_t first = 0;
  for (const auto& r : rows) first = std::max(first, r.first.size());
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::size_t w = columns[c].first.size();
    for (const auto& r : rows) w = std::max(w, r.second[c].size());
    widths.push_back(w + 2);
  }
  std::cout << "\n== " << title << " ==\n";
  std::cout << std::string(first, ' ');
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::cout << std::string(widths[c] - columns[c].first.size(), ' ') << columns[c].first;
  }
  std::cout << "\n";
  for (const auto& [name, cells] : rows) {
    std::cout << name << std::string(first - name.size(), ' ');
    for (std::size_t c = 0; c < cells.size(); ++c)
      std::cout << std::string(widths[c] - cells[c].size(), ' ') << cells[c];
    std::cout << "\n";
  }
  // Notes, such as start errors, are printed under the table.
  for (const auto& [label, f] : columns) {
    if (!f.note.empty()) std::cout << label << ": " << f.note << "\n";
  }
  std::cout.flush();
}

int Drive(const std::map<std::string, std::string>& options) {
  const bool quick = options.count("--quick") != 0;
  const Durations d = quick ? Quick() : Durations{};
  // The children are this same program started with --child, so the path of the running executable
  // is needed.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string view = options.count("--view") ? options.at("--view") :
#ifdef PAVORIK_BENCH_QT
                                                   "qt";
#else
                                                   "minimal";
#endif
  // An empty path means gst-launch-1.0 is not installed, and the GStreamer column is then skipped.
  const std::string gst = FindProgram("gst-launch-1.0");
  const bool only_ours = options.count("--ours-only") != 0;

  struct FrameSet {
    std::string title;
    std::vector<std::string> frames;
    bool memory;
  };
  std::vector<FrameSet> sets;
  const std::string which = options.count("--sizes") ? options.at("--sizes") : "640x480,1280x720";
  // The list is matched by substring, so "640x480,1280x720" selects both sizes. Memory is measured
  // for 640x480, and for 1280x720 only when memory_large is set.
  if (which.find("640x480") != std::string::npos) sets.push_back({"640x480", MakeFrames(1, 50), true});
  if (which.find("1280x720") != std::string::npos) sets.push_back({"1280x720", MakeFrames(4, 50), d.memory_large});
  if (options.count("--frames-dir")) {
    std::string error;
    auto frames = ReadFrameFolder(options.at("--frames-dir"), error);
    // A folder with no readable frames ends the program with status 1 and the reader's error.
    if (frames.empty()) {
      std::cerr << error << std::endl;
      return 1;
    }
    sets.push_back({"folder " + options.at("--frames-dir"), std::move(frames), false});
  }

  std::cout << "frame path benchmark (" << (quick ? "quick" : "full") << "), our view: " << view
            << ", socket buffer asked: " << kReceiveBuffer << " bytes, system cap (net.core.rmem_max): ";
  {
    std::ifstream cap("/proc/sys/net/core/rmem_max");
    std::string value;
    cap >> value;
    std::cout << (value.empty() ? "unknown" : value) << "\n";
  }
  if (gst.empty()) std::cout << "gst-launch-1.0 is not installed: the GStreamer column is skipped.\n";
  std::cout << "Ratios in brackets: to the reference receiver of the same run. CPU is every thread of the\n"
               "receiving process (/proc/<pid>/task/*/schedstat) over a run, divided by the frames sent;\n"
               "the receivers take turns in "
            << d.rounds
            << " rounds at each rate and the median round counts.\n"
               "Arrival to picture: the sender's clock just before each datagram is sent (on loopback the\n"
               "system queues it at the receiver within that call) to the moment the picture is ready (our\n"
               "handler returned / the reference's decode returned), same steady clock, frames paired by\n"
               "order in runs without loss, pooled over the rounds.\n"
               "Timer lateness: a 50 ms timer on our window's thread; in the reference's column a plain\n"
               "thread sleeping 50 ms at a time in the reference process, i.e. the machine's own lateness.\n";
  std::cout.flush();

  for (const FrameSet& set : sets) {
    std::size_t bytes = 0;
    for (const auto& f : set.frames) bytes += f.size();
    const std::string title = set.title + ", " + std::to_string(set.frames.size()) + " frames of " +
                              Number(static_cast<double>(bytes) / static_cast<double>(set.frames.size()) / 1024, 1) +
                              " kB on average";
    std::cerr << title << std::endl;
    std::vector<Kind> kinds{Kind::kOurs};
    std::vector<std::string> labels{"ours (" + view + ")"};
    if (!only_ours) {
      kinds.push_back(Kind::kReference);
      labels.push_back("reference");
      if (!gst.empty()) {
        kinds.push_back(Kind::kGStreamer);
        labels.push_back("gstreamer");
      }
    }
    std::vector<Figures> figures(kinds.size());
    std::vector<std::unique_ptr<Receiver>> receivers;
    // Every receiver is started before any measurement. A failed start keeps its column, with the
    // error as its note and a null entry that the loops below skip.
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      receivers.push_back(std::make_unique<Receiver>(kinds[k], self, view, gst));
      std::string error;
      if (!receivers.back()->Start(error)) {
        figures[k].note = error;
        receivers.back().reset();
      }
    }
    std::vector<Receiver*> running;
    std::vector<Figures*> running_figures;
    // Rate searches run one receiver at a time; only receivers that started join the paced rounds.
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (!receivers[k]) continue;
      std::cerr << " " << labels[k] << ": highest rate" << std::endl;
      MeasureRate(*receivers[k], kinds[k], set.frames, d, figures[k]);
      running.push_back(receivers[k].get());
      running_figures.push_back(&figures[k]);
    }
    std::cerr << " CPU and latency, in turns" << std::endl;
    MeasurePaced(running, running_figures, set.frames, d);
    // The paced receivers are released here; MeasureMemory starts a fresh one of each kind.
    receivers.clear();
    if (set.memory) {
      for (std::size_t k = 0; k < kinds.size(); ++k) {
        std::cerr << " " << labels[k] << ": memory" << std::endl;
        MeasureMemory(kinds[k], self, view, gst, set.frames, d, figures[k]);
      }
    }
    std::vector<std::pair<std::string, Figures>> columns;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      // The GStreamer column always notes that latency and timer lateness were not measured.
      if (kinds[k] == Kind::kGStreamer)
        figures[k].note +=
            (figures[k].note.empty() ? "" : "; ") + std::string("latency and timer lateness not measured (no hook)");
      columns.emplace_back(labels[k], figures[k]);
    }
    // Keeps the reference as the second column, which PrintTable takes as the reference for
    // ratios.
    if (only_ours) columns.emplace_back("reference", Figures{});
    PrintTable(title, columns, d);
  }
  return 0;
}

}  // namespace
}  // namespace pavorik::bench

namespace {

constexpr const char* kUsage = R"(Usage: frame_path_bench [options]
Sends real JPEG frames over loopback UDP into our receiver, a bare reference receiver
and, when installed, a GStreamer pipeline, and prints one table per frame size.

  --quick              a smoke run of about a minute
  --sizes LIST         frame sizes of the simulator's scene, of 640x480,1280x720 (default both)
  --frames-dir DIR     also the *.jpg / *.jpeg files of DIR
  --view qt|minimal    our receiver's view (default qt when the window is built)
  --ours-only          no reference and no GStreamer column
  --send-to PORT       only send frames to 127.0.0.1:PORT (for profiling a receiver started
                       by hand), with --rate N (default 240), --seconds S (default 10) and
                       --sizes 640x480|1280x720
  --help               this text
)";

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Arguments not starting with "--" are skipped unless taken as a value. An option takes the
    // next argument as its value when that argument does not start with "--", so "--quick --sizes
    // 640x480" gives --quick an empty value.
    if (arg.rfind("--", 0) != 0) continue;
    if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0)
      options[arg] = argv[++i];
    else
      options[arg] = "";
  }
  if (options.count("--help")) {
    std::cout << kUsage;
    return 0;
  }
  ::signal(SIGPIPE, SIG_IGN);
  if (options.count("--send-to")) {
    // For profiling a receiver started by hand: frames at a rate for a while.
    const int resolution = options.count("--sizes") && options["--sizes"] == "1280x720" ? 4 : 1;
    const auto frames = pavorik::bench::MakeFrames(resolution, 50);
    const double rate = options.count("--rate") ? std::stod(options["--rate"]) : 240;
    const double seconds = options.count("--seconds") ? std::stod(options["--seconds"]) : 10;
    pavorik::bench::Sender sender(std::stoi(options["--send-to"]));
    std::vector<std::int64_t> times;
    // At the defaults, 240/s for 10 s sends 2,400 frames; the recorded times are not used.
    sender.Run(frames, rate, std::llround(rate * seconds), times);
    return 0;
  }
  // The driver starts this program with --child ours or reference and --port. Any other role exits
  // with status 2.
  if (options.count("--child")) {
    const std::string role = options["--child"];
    const std::string port = options["--port"];
    if (role == "ours") return pavorik::bench::RunOurs(port, options.count("--view") ? options["--view"] : "minimal");
    if (role == "reference") return pavorik::bench::RunReference("127.0.0.1", port);
    return 2;
  }
  return pavorik::bench::Drive(options);
}
