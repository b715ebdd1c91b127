#include "udp/udp_client_thread.h"

#include "udp/codepage.h"
#include "udp/packet_text.h"
#include "udp/udp_socket.h"
#include "udp/zel_udps.h"

namespace pavorik {
namespace {

constexpr int kAnswerWindowMs = 1000;
constexpr int kAnswerSliceMs = 50;  // how soon a destroyed endpoint stops the listening
constexpr int kAnswerReadMs = 5000;
constexpr int kMoreBytesMs = 10;

}  // namespace

TUDPClientThread::TUDPClientThread(std::shared_ptr<EndpointShared> parent, std::string remoteIP, std::string remotePort,
                                   std::string data)
    : FZelUDPS(std::move(parent)),
      FRemoteIP(std::move(remoteIP)),
      FRemotePort(std::move(remotePort)),
      FData(std::move(data)) {}

void TUDPClientThread::Run() {
  EndpointShared& endpoint = *FZelUDPS;
  const std::string payload = endpoint.UTF8 ? ConvertWin1250toUTF8(FData) : FData;

  UdpSocket socket;
  socket.SetTimeout(20000);
  socket.Bind("0.0.0.0", "0");
  socket.SetMulticastTTL(64);
  socket.EnableBroadcast(FRemoteIP.find("255") != std::string::npos);
  // An empty or unresolvable destination, or nothing to send: the thread ends quietly.
  if (socket.LastError() != 0 || !socket.Connect(FRemoteIP, FRemotePort) || payload.empty()) return;
  socket.SendString(payload + SendLineEnd(endpoint.UDPLineEndTx()));

  auto answerReady = [&] {
    for (int waited = 0; waited < kAnswerWindowMs && !endpoint.Closed(); waited += kAnswerSliceMs) {
      if (socket.CanReadEx(kAnswerSliceMs)) return true;
    }
    return false;
  };
  while (answerReady()) {
    const std::string lineEnd = SendLineEnd(endpoint.UDPLineEndRx());
    const bool lines = lineEnd == "\r" || lineEnd == "\r\n";
    socket.SetConvertLineEnd(lines);
    auto readPiece = [&] {
      if (lines) return socket.RecvString(kAnswerReadMs);
      if (!lineEnd.empty()) return socket.RecvTerminated(kAnswerReadMs, lineEnd);
      return socket.RecvPacket(kAnswerReadMs);
    };
    std::string answer = readPiece();
    if (socket.LastError() != 0 || answer.empty()) {
      // A skipped answer must not leave bytes behind that would be read again and again.
      socket.DiscardBuffered();
      continue;
    }
    while (!lineEnd.empty() && socket.CanReadEx(kMoreBytesMs)) {
      std::string piece = readPiece();
      if (socket.LastError() != 0) {
        socket.DiscardBuffered();
        break;
      }
      answer += lineEnd;
      answer += piece;
    }
    if (endpoint.UTF8) answer = ConvertUTF8toWin1250(answer);
    TUdpPacket packet{std::move(answer), {}, socket.GetRemoteSinIP(), std::to_string(socket.GetRemoteSinPort())};
    // The event's Response is not sent back from here: answers are never answered.
    endpoint.CallOwner([&](TZelUDPS& owner) { owner.WndProc(packet); });
  }
}

}  // namespace pavorik
