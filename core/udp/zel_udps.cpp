#include "udp/zel_udps.h"

#include <exception>
#include <utility>

#include "udp/codepage.h"
#include "udp/host_identity.h"
#include "udp/udp_client_thread.h"
#include "udp/udp_thread.h"

namespace pavorik {
namespace {

constexpr int kFirstWaitRounds = 31;
constexpr int kSecondWaitRounds = 301;

}  // namespace

struct TZelUDPS::CloseHook {
  TCloseEvent FSavedOnFormClose;  // the handler this one replaced
  TZelUDPS* endpoint = nullptr;   // null once the endpoint is gone
};

struct TZelUDPS::CloseHandler {
  std::shared_ptr<CloseHook> hook;
  void operator()(TObject* Sender, TCloseAction& Action) const {
    // The handlers may rewrite the form's slot, and with it this object, while they run.
    const std::shared_ptr<CloseHook> keep = hook;
    if (keep->endpoint) {
      keep->endpoint->OwnerFormClose(Sender, Action);
    } else if (keep->FSavedOnFormClose) {
      keep->FSavedOnFormClose(Sender, Action);
    }
  }
};

TZelUDPS::TZelUDPS(TComponent* AOwner, EndpointHost host)
    : TComponent(AOwner),
      FHost(std::move(host)),
      FShared(std::make_shared<EndpointShared>(FHost.dispatcher, FHost.application,
                                               FHost.clock ? FHost.clock : std::make_shared<SteadyClock>())) {
  FShared->Attach(this);
  FillPcIPs();
  RefreshPcIP();
  FpcName = LocalName();
  FpcMAC = FirstHardwareAddress(*FHost.adapters);
}

TZelUDPS::~TZelUDPS() {
  if (FUDPActive) {
    try {
      SetUDPActive(false);
    } catch (const std::exception& e) {
      FHost.application->HandleException(e);
    }
  }
  // A thread still ending (a failed bind, an abandoned stop) finds no endpoint to call.
  if (FUDPThread) FUDPThread->Stop();
  FShared->Detach();
  if (!Designing()) UnhookOwnerFormClose();
}

TForm* TZelUDPS::OwnerForm() const { return dynamic_cast<TForm*>(Owner()); }

void TZelUDPS::Loaded() {
  const bool wasLoading = Loading();
  TComponent::Loaded();
  if (!Designing() && wasLoading) {
    if (OwnerForm()) HookOwnerFormClose();
    FillPcIPs();
    RefreshPcIP();
  }
  RefreshPcIP();
}

void TZelUDPS::HookOwnerFormClose() {
  TForm* form = OwnerForm();
  if (Designing() || !form || FCloseHook) return;
  FCloseHook = std::make_shared<CloseHook>(CloseHook{form->OnClose, this});
  form->OnClose = CloseHandler{FCloseHook};
}

void TZelUDPS::UnhookOwnerFormClose() {
  TForm* form = OwnerForm();
  if (!form || !FCloseHook) return;
  // Any copy of our handler that is still called from now on only forwards.
  FCloseHook->endpoint = nullptr;
  const CloseHandler* installed = form->OnClose.target<CloseHandler>();
  // Hooked over since, writing back our kept handler would unhook the later component:
  // ours then stays in the chain.
  if (installed && installed->hook == FCloseHook) form->OnClose = FCloseHook->FSavedOnFormClose;
  FCloseHook.reset();
}

void TZelUDPS::OwnerFormClose(TObject* Sender, TCloseAction& Action) {
  if (FCloseHook && FCloseHook->FSavedOnFormClose) FCloseHook->FSavedOnFormClose(Sender, Action);
  if (OwnerForm() && FUDPActive) {
    try {
      SetUDPActive(false);
    } catch (const std::exception& e) {
      FHost.application->HandleException(e);
    }
  }
}

void TZelUDPS::SetUDPActive(bool value) {
  if (Designing() || value == FUDPActive) return;
  if (value) {
    if (FUDPThread) return;  // still ending (a failed bind): start again after its status report
    FUDPThread = std::make_shared<TUDPThread>(FShared, FUDPLocalIP, FUDPRxPort);
    FUDPActive = true;
    FUDPThread->Start();
    return;
  }
  if (FUDPThread) FUDPThread->Stop();
  // The thread's last steps (a hand-over in progress, the termination notice) run on
  // this thread, so the wait keeps handling pending work.
  auto waitRounds = [this](int rounds) {
    for (int i = 0; i < rounds && FUDPThread; ++i) {
      FHost.dispatcher->Sleep(std::chrono::milliseconds(1));
      FHost.dispatcher->ProcessPending();
    }
  };
  waitRounds(kFirstWaitRounds);
  if (FUDPThread) {
    FHost.application->ShowMessage("Wait for thread end!");
    waitRounds(kSecondWaitRounds);
  }
  if (FUDPThread) {
    // Stuck (for example inside a packet handler that is itself stopping us): the
    // thread ends on its own later and its notice will change nothing.
    FUDPThread->Abandon();
    FUDPThread.reset();
  }
  FUDPActive = false;
}

void TZelUDPS::ThreadBound(int error, const std::string& errorDesc) {
  FUDPError = error;
  FUDPErrorDesc = errorDesc;
  FUDPActive = error == 0;
  DoUDPStatus();
}

void TZelUDPS::UDPThreadTerminated(TUDPThread* thread) {
  if (thread->Abandoned() || FUDPThread.get() != thread) return;
  FUDPThread.reset();
  FUDPActive = false;
  DoUDPStatus();
}

void TZelUDPS::DoUDPStatus() {
  if (OnUDPStatus) OnUDPStatus(this, FUDPActive, FUDPError, FUDPErrorDesc);
}

void TZelUDPS::DoGetPacketUDP() {
  if (OnGetPacketUDP) OnGetPacketUDP(this, FPacketUDP, FPacketUDPHex, FPeerIP, FPeerPort, FUdpResponse);
}

void TZelUDPS::ShowWndProcError(const std::string& what) {
  FHost.application->ShowMessage("procedure TZelUDPS.WndProc(var msg: TMessage); ---> ERROR: " + what);
}

std::string TZelUDPS::WndProc(TUdpPacket& packet) {
  try {
    FPacketUDP.swap(packet.Data);
    FPacketUDPHex = std::move(packet.DataHEX);
    FPeerIP = std::move(packet.PeerIP);
    FPeerPort = std::move(packet.PeerPort);
    DoGetPacketUDP();
  } catch (const std::exception& e) {
    ShowWndProcError(e.what());
  } catch (...) {
    ShowWndProcError("unknown exception");
  }
  // packet.Data now holds the previous packet's storage: the thread reuses it for
  // its next datagram, so frames are never copied on their way to the handler.
  return std::exchange(FUdpResponse, std::string());
}

void TZelUDPS::UDPServerSendTo(const std::string& ip, const std::string& port, const std::string& data) {
  try {
    const std::string payload = FShared->UTF8 ? ConvertWin1250toUTF8(data) : data;
    if (FUDPThread) FUDPThread->UdpSrvSendTo(ip, port, payload);
  } catch (const std::exception& e) {
    FHost.application->ShowMessage(std::string("UDPServerSendTo - error: ") + e.what());
  }
}

void TZelUDPS::UDPClientSendTo(const std::string& sIP, const std::string& sPort, const std::string& AData) {
  std::make_shared<TUDPClientThread>(FShared, sIP, sPort, AData)->Start();
}

std::string TZelUDPS::ConvertWin1250toUTF8(const std::string& value) { return pavorik::ConvertWin1250toUTF8(value); }

std::string TZelUDPS::ConvertUTF8toWin1250(const std::string& value) { return pavorik::ConvertUTF8toWin1250(value); }

void TZelUDPS::FillPcIPs() { ListAdapters(*FHost.adapters, FpcIPs, true, true, false); }

const std::vector<std::string>& TZelUDPS::pcIPs() {
  FillPcIPs();
  return FpcIPs;
}

void TZelUDPS::SetpcIPs(const std::vector<std::string>&) { FillPcIPs(); }

void TZelUDPS::RefreshPcIP() {
  std::vector<std::string> list;
  ListAdapters(*FHost.adapters, list, false, true, false);
  if (!list.empty()) FpcIP = list.front();
}

void TZelUDPS::SetpcName(const std::string&) { FpcName = LocalName(); }

void TZelUDPS::SetpcMAC(const std::string&) {
  std::vector<std::string> list;
  ListAdapters(*FHost.adapters, list, false, false, true);
  if (!list.empty()) FpcMAC = list.front();
  std::erase(FpcMAC, '-');
}

}  // namespace pavorik
