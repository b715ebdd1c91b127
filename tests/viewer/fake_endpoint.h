#pragma once
// An endpoint that records what the viewer sends and lets tests raise its events.
#include <string>
#include <vector>

#include "udp/udp_endpoint.h"

namespace pavorik::testing {

class FakeEndpoint : public UdpEndpoint {
 public:
  struct Send {
    std::string ip, port, data;
    bool operator==(const Send&) const = default;
  };

  bool UDPActive() const override { return active; }
  void SetUDPActive(bool value) override {
    activations.push_back(value);
    if (onSetActive) {
      onSetActive(value);
    } else {
      active = value;
    }
  }
  void SetUDPLocalIP(std::string value) override { localIP = std::move(value); }
  void SetUDPRxPort(std::string value) override { rxPort = std::move(value); }
  void SetUDPLineEndTx(std::string value) override { lineEndTx = std::move(value); }
  void SetUDPLineEndRx(std::string value) override { lineEndRx = std::move(value); }
  const std::string& pcIP() const override { return ip; }
  const std::vector<std::string>& pcIPs() override { return ips; }
  void UDPServerSendTo(const std::string& to, const std::string& port, const std::string& data) override {
    serverSends.push_back({to, port, data});
  }
  void UDPClientSendTo(const std::string& to, const std::string& port, const std::string& data) override {
    clientSends.push_back({to, port, data});
  }

  void RaiseStatus(bool isActive, int error = 0, const std::string& desc = "") {
    if (OnUDPStatus) OnUDPStatus(nullptr, isActive, error, desc);
  }
  void SetPacketPreparer(std::shared_ptr<PacketPreparer> value) override { preparer = std::move(value); }

  // As the receive thread does: the preparer sees the bytes first, then the event.
  void RaisePacket(const std::string& bytes, const std::string& peerIP) {
    if (preparer && prepare) preparer->Prepare(bytes, peerIP);
    std::string response;
    if (OnGetPacketUDP) OnGetPacketUDP(nullptr, bytes, "", peerIP, "3355", response);
  }

  bool active = false;
  std::string localIP, rxPort, lineEndTx = "unset", lineEndRx = "unset";
  std::string ip = "192.168.1.20";
  std::vector<std::string> ips{"10.0.0.5", "192.168.1.20"};
  std::vector<bool> activations;
  std::vector<Send> serverSends, clientSends;
  std::function<void(bool)> onSetActive;  // replaces the default of taking the value at once
  std::shared_ptr<PacketPreparer> preparer;
  bool prepare = true;  // false: packets reach the event unprepared
};

}  // namespace pavorik::testing
