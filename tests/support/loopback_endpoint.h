#pragma once
// Real endpoints on the loopback network for tests: the loopback adapter they bind to,
// a free port, an endpoint built and loaded as a window reads one in, and a clock that
// runs the viewer's timers faster than the sockets' real time.
#include <chrono>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "udp/adapter_source.h"
#include "udp/udp_socket.h"
#include "udp/zel_udps.h"

namespace pavorik::testing {

// 127.0.0.1/8 with a gateway, so that the sweep probes 127.0.0.2 to 127.0.0.254 only.
inline AdapterList LoopbackAdapters() {
  AdapterInfo lo;
  lo.Name = lo.Description = "lo-test";
  lo.HardwareAddress = {0x02, 0x00, 0x00, 0xAA, 0xBB, 0xCC};
  lo.IpAddress = "127.0.0.1";
  lo.IpMask = "255.0.0.0";
  lo.Gateway = "127.0.0.254";
  return {0, {lo}};
}

// A loopback port that was free a moment ago.
inline std::string FreePort() {
  UdpSocket probe;
  probe.Bind("127.0.0.1", "0");
  return std::to_string(probe.GetLocalSinPort());
}

// An endpoint with the window's stored properties for it: its receive port, broadcast on.
inline std::unique_ptr<TZelUDPS> LoadedEndpoint(EndpointHost host, const std::string& rxPort) {
  auto endpoint = std::make_unique<TZelUDPS>(nullptr, std::move(host));
  endpoint->BeginLoading();
  endpoint->SetUDPRxPort(rxPort);
  endpoint->SetUDPBroadcast(true);
  endpoint->Loaded();
  return endpoint;
}

// Real time at a multiple, so that a 20-second restart countdown takes a few seconds.
class ScaledClock : public Clock {
 public:
  explicit ScaledClock(int factor) : factor_(factor) {}
  std::chrono::milliseconds Now() const override { return real_.Now() * factor_; }

 private:
  SteadyClock real_;
  int factor_;
};

}  // namespace pavorik::testing
