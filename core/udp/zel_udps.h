#pragma once
// TZelUDPS: one UDP endpoint for its owner. It binds a local address and port,
// receives on a thread of its own and raises every datagram as a packet event on the
// owner's thread, sends from its bound port (queued) or from a fresh port (a client
// send thread), reports its state through a status event, and tells the computer's
// own addresses, host name and adapter address.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/clock.h"
#include "platform/component.h"
#include "platform/dispatcher.h"
#include "platform/form.h"
#include "udp/adapter_source.h"
#include "udp/endpoint_shared.h"
#include "udp/udp_endpoint.h"

namespace pavorik {

class TUDPThread;
class TUDPClientThread;

// The platform services an endpoint works with.
struct EndpointHost {
  std::shared_ptr<Dispatcher> dispatcher;
  std::shared_ptr<Application> application;
  std::shared_ptr<AdapterSource> adapters;
  std::shared_ptr<Clock> clock = nullptr;  // paces the receive thread's work; null for the steady clock
};

class TZelUDPS : public TComponent, public UdpEndpoint {
 public:
  TZelUDPS(TComponent* AOwner, EndpointHost host);
  ~TZelUDPS() override;
  TZelUDPS(const TZelUDPS&) = delete;
  TZelUDPS& operator=(const TZelUDPS&) = delete;

  void Loaded() override;

  // Writing true starts the receive thread; false stops it, handling the owner's
  // pending work while it waits for the thread's end.
  bool UDPActive() const override { return FUDPActive; }
  void SetUDPActive(bool value) override;

  bool UTF8() const { return FShared->UTF8; }
  void SetUTF8(bool value) { FShared->UTF8 = value; }
  bool GetDataAsHex() const { return FShared->GetDataAsHex; }
  void SetGetDataAsHex(bool value) { FShared->GetDataAsHex = value; }
  const std::string& UDPRxPort() const { return FUDPRxPort; }
  void SetUDPRxPort(std::string value) override { FUDPRxPort = std::move(value); }
  const std::string& UDPTxPort() const { return FUDPTxPort; }
  void SetUDPTxPort(std::string value) { FUDPTxPort = std::move(value); }
  const std::string& UDPLocalIP() const { return FUDPLocalIP; }
  void SetUDPLocalIP(std::string value) override { FUDPLocalIP = std::move(value); }
  bool UDPBroadcast() const { return FShared->UDPBroadcast; }
  void SetUDPBroadcast(bool value) { FShared->UDPBroadcast = value; }
  std::string UDPLineEndTx() const { return FShared->UDPLineEndTx(); }
  void SetUDPLineEndTx(std::string value) override { FShared->SetUDPLineEndTx(std::move(value)); }
  std::string UDPLineEndRx() const { return FShared->UDPLineEndRx(); }
  void SetUDPLineEndRx(std::string value) override { FShared->SetUDPLineEndRx(std::move(value)); }
  int UDPRxTimeout() const { return FShared->UDPRxTimeout; }
  void SetUDPRxTimeout(int value) { FShared->UDPRxTimeout = value; }
  const std::string& Version() const { return FVersion; }

  // Host identity. Reading pcIPs enumerates the adapters anew into the same list.
  const std::vector<std::string>& pcIPs() override;
  void SetpcIPs(const std::vector<std::string>& ignored);
  const std::string& pcIP() const override { return FpcIP; }
  void SetpcIP(std::string value) { FpcIP = std::move(value); }
  const std::string& pcName() const { return FpcName; }
  void SetpcName(const std::string& ignored);  // re-reads the host name
  const std::string& pcMAC() const { return FpcMAC; }
  void SetpcMAC(const std::string& ignored);  // re-reads the main adapter's address
  void RefreshPcIP();

  // Outcome of the last bind attempt: the socket layer's error number (0 for none) and text.
  int UDPError() const { return FUDPError; }
  const std::string& UDPErrorDesc() const { return FUDPErrorDesc; }

  // Queues one payload for sending from the bound port; dropped while inactive.
  void UDPServerSendTo(const std::string& ip, const std::string& port, const std::string& data) override;
  // Sends one payload from a fresh port on a thread of its own; works while inactive.
  void UDPClientSendTo(const std::string& sIP, const std::string& sPort, const std::string& AData) override;
  void SetPacketPreparer(std::shared_ptr<PacketPreparer> preparer) override {
    FShared->SetPreparer(std::move(preparer));
  }

  static std::string ConvertWin1250toUTF8(const std::string& value);
  static std::string ConvertUTF8toWin1250(const std::string& value);

  // The packet hand-over (message 2525): raises the packet event for one packet and
  // returns the event's Response, which is cleared for the next event. Owner thread.
  std::string WndProc(TUdpPacket& packet);

 protected:
  virtual void DoUDPStatus();
  virtual void DoGetPacketUDP();

 private:
  friend class TUDPThread;

  // Owner thread, called by the receive thread.
  void ThreadBound(int error, const std::string& errorDesc);
  void UDPThreadTerminated(TUDPThread* thread);

  void HookOwnerFormClose();
  void UnhookOwnerFormClose();
  void OwnerFormClose(TObject* Sender, TCloseAction& Action);
  TForm* OwnerForm() const;
  void FillPcIPs();
  void ShowWndProcError(const std::string& what);

  EndpointHost FHost;
  std::shared_ptr<EndpointShared> FShared;
  bool FUDPActive = false;
  std::string FUDPRxPort = "0";
  std::string FUDPTxPort = "0";
  std::string FUDPLocalIP = "127.0.0.1";
  int FUDPError = 0;
  std::string FUDPErrorDesc;
  std::string FpcIP;
  std::vector<std::string> FpcIPs;
  std::string FpcName;
  std::string FpcMAC;
  // The packet being (or last) delivered; its bytes are swapped in, not copied.
  std::string FPacketUDP;
  std::string FPacketUDPHex;
  std::string FPeerIP;
  std::string FPeerPort;
  std::string FUdpResponse;
  std::shared_ptr<TUDPThread> FUDPThread;
  const std::string FVersion = "1.5";
  // The close handler installed on the owner form, while hooked. The form keeps it as
  // long as it likes (another component may have hooked over it), so it lives apart
  // from the endpoint and only forwards once the endpoint has let go.
  struct CloseHook;
  struct CloseHandler;
  std::shared_ptr<CloseHook> FCloseHook;
};

}  // namespace pavorik
