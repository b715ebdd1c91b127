#pragma once
// One send from a fresh port chosen by the system, then about a second of listening
// on that port: each answer is raised as a packet event of the endpoint.
#include <memory>
#include <string>

#include "udp/endpoint_shared.h"
#include "udp/endpoint_thread.h"

namespace pavorik {

class TUDPClientThread : public EndpointThread {
 public:
  TUDPClientThread(std::shared_ptr<EndpointShared> parent, std::string remoteIP, std::string remotePort,
                   std::string data);

 protected:
  void Run() override;

 private:
  std::shared_ptr<EndpointShared> FZelUDPS;
  const std::string FRemoteIP;
  const std::string FRemotePort;
  const std::string FData;
};

}  // namespace pavorik
