#pragma once
// What the viewer needs of a UDP endpoint. TZelUDPS is the real one; tests of the
// viewer use a recording fake.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"

namespace pavorik {

// Owner thread. PacketUDP holds the datagram's bytes (zero bytes included); Response
// is the endpoint's, by reference: in terminator mode it goes back to the sender.
using TOnGetPacketUDP =
    std::function<void(TObject* Sender, const std::string& PacketUDP, const std::string& PacketUDPHex,
                       const std::string& PeerIP, const std::string& PeerPort, std::string& Response)>;
// Owner thread. Raised after a bind (its outcome) and when the receive thread has ended.
using TOnUDPStatus = std::function<void(TObject* Sender, bool Active, int Error, const std::string& ErrorDesc)>;

// Work on each packet's bytes on the receive thread, just before its packet event, so
// that costly work (decoding a frame) stays off the owner's thread. The packet event
// still decides whether the result is used.
class PacketPreparer {
 public:
  virtual ~PacketPreparer() = default;
  // Receive thread. bytes are exactly those the next packet event gets; peerIP is
  // their sender.
  virtual void Prepare(const std::string& bytes, const std::string& peerIP) = 0;
};

class UdpEndpoint {
 public:
  virtual ~UdpEndpoint() = default;

  virtual bool UDPActive() const = 0;
  virtual void SetUDPActive(bool value) = 0;
  virtual void SetUDPLocalIP(std::string value) = 0;
  virtual void SetUDPRxPort(std::string value) = 0;
  virtual void SetUDPLineEndTx(std::string value) = 0;
  virtual void SetUDPLineEndRx(std::string value) = 0;
  virtual const std::string& pcIP() const = 0;
  virtual const std::vector<std::string>& pcIPs() = 0;
  virtual void UDPServerSendTo(const std::string& ip, const std::string& port, const std::string& data) = 0;
  virtual void UDPClientSendTo(const std::string& sIP, const std::string& sPort, const std::string& AData) = 0;
  // Owner thread; null for none. Takes effect from the next packet on.
  virtual void SetPacketPreparer(std::shared_ptr<PacketPreparer> preparer) = 0;

  TOnGetPacketUDP OnGetPacketUDP;
  TOnUDPStatus OnUDPStatus;
};

}  // namespace pavorik
