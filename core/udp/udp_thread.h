#pragma once
// The receive thread of an active endpoint: binds the endpoint's socket, reports the
// outcome, receives datagrams in bursts and hands each to the owner's thread, and
// between bursts sends one queued datagram from the bound port.
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "udp/endpoint_shared.h"
#include "udp/endpoint_thread.h"
#include "udp/udp_socket.h"
#include "udp/wake_event.h"

namespace pavorik {

// One queued datagram.
struct TmyData {
  TmyData(std::string ip, std::string str, std::string port)
      : Mstr(std::move(str)), Mip(std::move(ip)), mPort(std::move(port)) {}
  std::string Mstr;   // payload, without line end
  std::string Mip;    // destination address
  std::string mPort;  // destination port
};

class TUDPThread : public EndpointThread {
 public:
  TUDPThread(std::shared_ptr<EndpointShared> parent, std::string localIP, std::string localPort);

  // Owner thread. Asks the thread to end; a wait for readiness in progress ends at once.
  void Stop();
  // Owner thread. Queues one datagram under the endpoint's lock.
  void UdpSrvSendTo(const std::string& ip, const std::string& port, const std::string& data);

  // Owner thread. An abandoned thread's termination notice changes nothing.
  void Abandon() { abandoned_ = true; }
  bool Abandoned() const { return abandoned_; }

 protected:
  void Run() override;

 private:
  void Execute();
  // Waits for the next cycle's datagram; true when one is ready.
  bool WaitForDatagram();
  // Hands over the datagrams that keep arriving, up to the burst's bounds.
  void ReceiveBurst();
  // Hands one packet to the owner; returns the event's Response. bytes is given back
  // with its storage, to be reused for the next datagram.
  std::string Deliver(std::string& bytes, const std::string& peerIP, const std::string& peerPort);
  // Sends the oldest queued datagram, unless the previous one left too recently.
  void SendQueued();
  void FreeQueue();

  std::shared_ptr<EndpointShared> FZelUDPS;
  UdpSocket FUDPSrvSock;
  std::atomic<bool> F_STOP{false};
  std::atomic<bool> abandoned_{false};
  WakeEvent stop_event_;   // set once Stop was called
  WakeEvent queue_event_;  // set once a datagram was queued since the last wait
  std::chrono::milliseconds next_send_ = std::chrono::milliseconds::min();  // on the endpoint's clock
  const std::string FUDPLocalHostIP;
  const std::string FUDPLocalPort;
  std::string FUDPData;              // terminator mode gathers into it
  std::deque<TmyData> FUDPSendList;  // oldest first; guarded by the endpoint's lock
};

}  // namespace pavorik
