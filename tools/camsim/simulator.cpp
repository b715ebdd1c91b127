#include "camsim/simulator.h"

#include <algorithm>

namespace pavorik::camsim {
namespace {

class SocketTransport final : public Transport {
 public:
  explicit SocketTransport(UdpSocket& socket) : socket_(socket) {}
  bool SendTo(const std::string& ip, int port, std::string_view bytes) override {
    // The camera passes dotted addresses only, so this never looks a name up.
    return socket_.Connect(ip, std::to_string(port)) && socket_.SendBuffer(bytes.data(), bytes.size());
  }

 private:
  UdpSocket& socket_;
};

// Longest wait while the clock decides the camera's next step, so that a moved test
// clock is seen soon.
constexpr int kMaxTimedWaitMs = 20;
// Longest wait while only a command can give the camera work. A command and a stop
// each end it at once; the bound is only a backstop.
constexpr int kCommandWaitMs = 60 * 60 * 1000;

}  // namespace

struct Simulator::Unit {
  UdpSocket socket;
  SocketTransport transport{socket};
  std::unique_ptr<Camera> camera;
  std::thread thread;
  std::atomic<bool> done{false};
};

Simulator::Simulator(SimulatorConfig config, const Clock& clock, CommandLog& log)
    : config_(std::move(config)), clock_(clock), log_(log) {}

Simulator::~Simulator() { Stop(); }

bool Simulator::Start(std::string& error) {
  if (!units_.empty()) {
    error = "already started";
    return false;
  }
  if (config_.addresses.empty()) {
    error = "no camera address given";
    return false;
  }
  std::vector<std::unique_ptr<Unit>> units;
  for (const std::string& address : config_.addresses) {
    if (!IsDottedAddress(address)) {
      error = "camera address \"" + address + "\" is not a dotted IPv4 address";
      return false;
    }
    if (!config_.camera.allow_any_network && !IsLoopbackAddress(address)) {
      error = "camera address " + address + " is outside 127.0.0.0/8 (see --allow-any-network)";
      return false;
    }
    auto unit = std::make_unique<Unit>();
    if (!unit->socket.Bind(address, std::to_string(config_.command_port))) {
      error =
          "cannot bind " + address + ":" + std::to_string(config_.command_port) + ": " + unit->socket.LastErrorDesc();
      return false;
    }
    CameraConfig camera = config_.camera;
    camera.address = address;
    unit->camera = std::make_unique<Camera>(std::move(camera), clock_, unit->transport, log_);
    units.push_back(std::move(unit));
  }
  units_ = std::move(units);
  stop_ = false;
  stop_event_.Clear();
  for (auto& unit : units_) {
    log_.Event(unit->camera->Config().address, "listening on port " + std::to_string(config_.command_port) +
                                                   ", frames to port " + std::to_string(config_.camera.video_port));
    unit->thread = std::thread([this, u = unit.get()] { Run(*u); });
  }
  return true;
}

void Simulator::Run(Unit& unit) {
  std::string datagram;
  datagram.reserve(UdpSocket::kMaxDatagram);
  Camera& camera = *unit.camera;
  unit.socket.SetWakeEvent(&stop_event_);
  while (!stop_.load(std::memory_order_relaxed)) {
    // An idle camera sleeps until a command or the stop: waking every few
    // milliseconds would cost the demo's idle window CPU for nothing.
    const auto wait = camera.WaitsForCommand()
                          ? kCommandWaitMs
                          : std::clamp<long long>(camera.TimeUntilWork().count(), 0, kMaxTimedWaitMs);
    if (unit.socket.CanRead(static_cast<int>(wait)) && unit.socket.RecvPacketInto(datagram, 0)) {
      camera.Receive(datagram, unit.socket.GetRemoteSinIP(), unit.socket.GetRemoteSinPort());
    }
    camera.Poll();
    if (camera.Done()) unit.done = true;
  }
}

void Simulator::Stop() {
  stop_ = true;
  stop_event_.Set();
  for (auto& unit : units_) {
    if (unit->thread.joinable()) unit->thread.join();
  }
}

bool Simulator::AllDone() const {
  if (units_.empty()) return false;
  return std::all_of(units_.begin(), units_.end(), [](const auto& u) { return u->done.load(); });
}

}  // namespace pavorik::camsim
