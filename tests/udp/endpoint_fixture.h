#pragma once
// A loopback endpoint harness: a plain dispatcher standing in for the window thread,
// a fake application, a loopback adapter, recorded events and a pump with bounds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fake_application.h"
#include "loopback_endpoint.h"
#include "platform/queue_dispatcher.h"
#include "udp/endpoint_thread.h"
#include "udp/udp_socket.h"
#include "udp/zel_udps.h"

namespace pavorik::testing {

struct Packet {
  std::string text, hex, ip, port;
};
struct Status {
  bool active;
  int error;
  std::string desc;
  bool operator==(const Status&) const = default;
};

// A dispatcher whose calls from other threads fail, once armed, as an allocation can.
class FailingDispatcher : public QueueDispatcher {
 public:
  bool Invoke(std::function<void()> fn) override {
    if (failing && !IsOwnerThread()) throw std::bad_alloc();
    return QueueDispatcher::Invoke(std::move(fn));
  }
  std::atomic<bool> failing{false};
};

class EndpointTest : public ::testing::Test {
 protected:
  ~EndpointTest() override {
    endpoints_.clear();
    dispatcher->Shutdown();
    EXPECT_TRUE(EndpointThread::WaitForAll(std::chrono::seconds(5))) << "an endpoint thread was left running";
  }

  // A new endpoint whose events are recorded into packets and statuses.
  TZelUDPS& NewEndpoint(TComponent* owner = nullptr) {
    auto endpoint = std::make_unique<TZelUDPS>(owner, EndpointHost{dispatcher, application, adapters, clock});
    endpoint->OnGetPacketUDP = [this](TObject*, const std::string& text, const std::string& hex, const std::string& ip,
                                      const std::string& port, std::string& response) {
      packets.push_back({text, hex, ip, port});
      if (onPacket) onPacket(response);
    };
    endpoint->OnUDPStatus = [this](TObject*, bool active, int error, const std::string& desc) {
      statuses.push_back({active, error, desc});
    };
    endpoints_.push_back(std::move(endpoint));
    return *endpoints_.back();
  }

  // Starts an endpoint on a free loopback port and waits for its bind report.
  TZelUDPS& StartedEndpoint(const std::string& lineEndRx = "") {
    TZelUDPS& endpoint = NewEndpoint();
    endpoint.SetUDPLocalIP("127.0.0.1");
    endpoint.SetUDPRxPort(FreePort());
    endpoint.SetUDPLineEndRx(lineEndRx);
    endpoint.SetUDPActive(true);
    EXPECT_TRUE(PumpUntil([&] { return !statuses.empty(); }));
    EXPECT_TRUE(endpoint.UDPActive());
    statuses.clear();
    return endpoint;
  }

  // Handles owner-thread work until done() holds; false after the time bound.
  template <class Done>
  bool PumpUntil(Done done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      dispatcher->WaitForWork(std::chrono::milliseconds(5));
      dispatcher->ProcessPending();
    }
    return true;
  }
  // Handles owner-thread work for a while, for checks that something does not happen.
  void PumpFor(std::chrono::milliseconds span) {
    PumpUntil([] { return false; }, span);
  }

  // A peer socket on loopback aimed at the endpoint's port.
  std::unique_ptr<UdpSocket> PeerFor(const TZelUDPS& endpoint) {
    auto peer = std::make_unique<UdpSocket>();
    EXPECT_TRUE(peer->Bind("127.0.0.1", "0"));
    EXPECT_TRUE(peer->Connect("127.0.0.1", endpoint.UDPRxPort()));
    return peer;
  }

  std::shared_ptr<QueueDispatcher> dispatcher = std::make_shared<QueueDispatcher>();
  std::shared_ptr<FakeApplication> application = std::make_shared<FakeApplication>();
  std::shared_ptr<FixedAdapterSource> adapters = std::make_shared<FixedAdapterSource>(LoopbackAdapters());
  std::shared_ptr<Clock> clock;  // the endpoints' clock; null for the steady one
  std::vector<Packet> packets;
  std::vector<Status> statuses;
  std::function<void(std::string& response)> onPacket;

 private:
  std::vector<std::unique_ptr<TZelUDPS>> endpoints_;
};

}  // namespace pavorik::testing
