#include "udp/udp_thread.h"

#include <exception>

#include "udp/codepage.h"
#include "udp/packet_text.h"
#include "udp/zel_udps.h"

namespace pavorik {
namespace {

constexpr int kReadyWaitMs = 10;
// One burst reads at most this many datagrams and lasts at most this long: however
// densely datagrams keep arriving, the send queue gets its turn.
constexpr int kBurstMaxDatagrams = 64;
constexpr std::chrono::milliseconds kBurstMaxDuration{10};
// Queued datagrams leave at least this far apart, whatever arrives meanwhile.
constexpr std::chrono::milliseconds kSendPace{10};
// The longest idle wait. A datagram, a queued send and a stop each end it at once, so
// an idle program need not wake at all; the bound is only a backstop.
constexpr int kIdleWaitMs = 60 * 60 * 1000;
constexpr int kSuffixReadTimeoutMs = 100;
constexpr int kSocketTimeoutMs = 20000;

// Counts a burst's datagrams against its bounds.
class BurstLimit {
 public:
  explicit BurstLimit(const Clock& clock) : clock_(clock), end_(clock.Now() + kBurstMaxDuration) {}
  // True while the burst may read one more datagram, which it then counts.
  bool TakeOne() { return taken_++ < kBurstMaxDatagrams && clock_.Now() < end_; }

 private:
  const Clock& clock_;
  const std::chrono::milliseconds end_;
  int taken_ = 0;
};

}  // namespace

TUDPThread::TUDPThread(std::shared_ptr<EndpointShared> parent, std::string localIP, std::string localPort)
    : FZelUDPS(std::move(parent)), FUDPLocalHostIP(std::move(localIP)), FUDPLocalPort(std::move(localPort)) {
  FUDPSrvSock.SetTimeout(kSocketTimeoutMs);
  FUDPSrvSock.SetWakeEvent(&stop_event_);
}

void TUDPThread::Stop() {
  F_STOP = true;
  // An idle thread waits up to a second for a datagram: without the wake-up the
  // owner's short wait for its end would give up on it.
  // If setting it fails, the thread still ends at its next wait's end.
  stop_event_.Set();
}

void TUDPThread::UdpSrvSendTo(const std::string& ip, const std::string& port, const std::string& data) {
  {
    std::lock_guard lock(FZelUDPS->csCriticalSection);
    FUDPSendList.emplace_back(ip, data, port);
  }
  // Ends an idle wait, so the datagram leaves now rather than after it.
  queue_event_.Set();
}

void TUDPThread::Run() {
  Execute();
  // The termination notice, on the owner's thread while this thread waits.
  FZelUDPS->CallOwner([this](TZelUDPS& endpoint) { endpoint.UDPThreadTerminated(this); });
}

void TUDPThread::Execute() {
  try {
    FUDPSrvSock.Bind(FUDPLocalHostIP, FUDPLocalPort);
    const int error = FUDPSrvSock.LastError();
    const std::string text = FUDPSrvSock.LastErrorDesc();
    FUDPSrvSock.SetMulticastTTL(64);
    // Large enough for a few dozen frames, so a slow paint does not drop any.
    FUDPSrvSock.SetReceiveBufferSize(4 << 20);
    FZelUDPS->CallOwner([&](TZelUDPS& endpoint) { endpoint.ThreadBound(error, text); });
    if (error == 0) {
      while (!F_STOP) {
        if (WaitForDatagram()) ReceiveBurst();
        SendQueued();
      }
    }
  } catch (const std::exception& e) {
    FZelUDPS->ShowMessage(std::string("!!! UDP Server END Thread !!! ERROR ") + e.what());
  } catch (...) {
    FZelUDPS->ShowMessage("!!! UDP Server END Thread !!! ERROR unknown exception");
  }
  FUDPSrvSock.CloseSocket();
  FreeQueue();
}

bool TUDPThread::WaitForDatagram() {
  if (queue_event_.Native() == kNoEvent) return FUDPSrvSock.CanReadEx(kReadyWaitMs);
  queue_event_.Clear();
  bool queued = false;
  {
    std::lock_guard lock(FZelUDPS->csCriticalSection);
    queued = !FUDPSendList.empty();
  }
  // With sends queued the cycle keeps its 10 ms pace. With none, only a datagram, a
  // queued send or a stop needs this thread, and each ends the wait at once: polling
  // every 10 ms would wake an idle program a hundred times a second for nothing.
  if (queued) return FUDPSrvSock.CanReadEx(kReadyWaitMs);
  return FUDPSrvSock.CanReadExOrEvent(kIdleWaitMs, queue_event_);
}

std::string TUDPThread::Deliver(std::string& bytes, const std::string& peerIP, const std::string& peerPort) {
  TUdpPacket packet;
  if (FZelUDPS->GetDataAsHex) packet.DataHEX = HexForm(bytes);
  if (FZelUDPS->UTF8) bytes = ConvertUTF8toWin1250(bytes);
  if (const auto preparer = FZelUDPS->Preparer()) preparer->Prepare(bytes, peerIP);
  packet.Data.swap(bytes);
  packet.PeerIP = peerIP;
  packet.PeerPort = peerPort;
  std::string response;
  FZelUDPS->CallOwner([&](TZelUDPS& endpoint) { response = endpoint.WndProc(packet); });
  bytes.swap(packet.Data);
  return response;
}

void TUDPThread::ReceiveBurst() {
  const ReceiveLineEnd lineEnd = ReceiveLineEndFor(FZelUDPS->UDPLineEndRx());
  if (FZelUDPS->UDPRxTimeout < 1) FZelUDPS->UDPRxTimeout = 1;
  BurstLimit burst(FZelUDPS->clock());
  std::string bytes;
  bytes.reserve(UdpSocket::kMaxDatagram);

  switch (lineEnd.mode) {
    case ReceiveMode::Suffix:
      while (!F_STOP && burst.TakeOne() && FUDPSrvSock.CanRead(kReadyWaitMs)) {
        if (!FUDPSrvSock.RecvPacketInto(bytes, kSuffixReadTimeoutMs) || bytes.empty()) continue;
        bytes += lineEnd.bytes;
        Deliver(bytes, FUDPSrvSock.GetRemoteSinIP(), std::to_string(FUDPSrvSock.GetRemoteSinPort()));
      }
      return;
    case ReceiveMode::Packet:
      while (!F_STOP && burst.TakeOne() && FUDPSrvSock.CanReadEx(kReadyWaitMs)) {
        // A failed read is handed over as an empty packet, as is an empty datagram.
        FUDPSrvSock.RecvPacketInto(bytes, FZelUDPS->UDPRxTimeout);
        Deliver(bytes, FUDPSrvSock.GetRemoteSinIP(), std::to_string(FUDPSrvSock.GetRemoteSinPort()));
        if (FZelUDPS->application().Terminated()) break;
      }
      return;
    case ReceiveMode::Terminator: break;
  }

  // Terminator mode: gather the pieces that arrive close together into one packet.
  FUDPSrvSock.SetConvertLineEnd(false);
  FUDPData = FUDPSrvSock.RecvTerminated(FZelUDPS->UDPRxTimeout, lineEnd.bytes);
  bool timedOut = FUDPSrvSock.LastError() != 0;
  while (!timedOut && !F_STOP && burst.TakeOne() && FUDPSrvSock.CanReadEx(kReadyWaitMs)) {
    FUDPData += FUDPSrvSock.RecvTerminated(FZelUDPS->UDPRxTimeout, lineEnd.bytes);
    // Bytes whose terminator is late stay buffered for the next burst; what was
    // gathered so far is still delivered, and the send queue gets its turn.
    timedOut = FUDPSrvSock.LastError() != 0;
  }
  if (FUDPData.empty()) return;
  const std::string peerIP = FUDPSrvSock.GetRemoteSinIP();
  const std::string peerPort = std::to_string(FUDPSrvSock.GetRemoteSinPort());
  std::string response = Deliver(FUDPData, peerIP, peerPort);
  FUDPData.clear();
  if (response.empty()) return;
  if (FZelUDPS->UTF8) response = ConvertWin1250toUTF8(response);
  response += SendLineEnd(FZelUDPS->UDPLineEndRx());
  if (FUDPSrvSock.Connect(peerIP, peerPort)) FUDPSrvSock.SendString(response);
}

void TUDPThread::SendQueued() {
  const std::chrono::milliseconds now = FZelUDPS->clock().Now();
  if (now < next_send_) return;
  std::string ip, port, payload;
  {
    std::lock_guard lock(FZelUDPS->csCriticalSection);
    if (FUDPSendList.empty()) return;
    const TmyData& oldest = FUDPSendList.front();
    ip = oldest.Mip;
    port = oldest.mPort;
    payload = oldest.Mstr;
  }
  next_send_ = now + kSendPace;
  FUDPSrvSock.EnableBroadcast(FZelUDPS->UDPBroadcast);
  // An empty or unresolvable destination is dropped without a report.
  if (FUDPSrvSock.Connect(ip, port)) {
    payload += SendLineEnd(FZelUDPS->UDPLineEndTx());
    FUDPSrvSock.SendString(payload);
  }
  std::lock_guard lock(FZelUDPS->csCriticalSection);
  FUDPSendList.pop_front();
}

void TUDPThread::FreeQueue() {
  std::lock_guard lock(FZelUDPS->csCriticalSection);
  FUDPSendList.clear();
}

}  // namespace pavorik
