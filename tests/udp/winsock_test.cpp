// Where the endpoint's sockets meet Winsock rather than BSD sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "endpoint_fixture.h"
#include "platform/wide_text.h"
#include "udp/host_identity.h"

namespace pavorik::testing {
namespace {

using namespace std::chrono_literals;

// The system's own text for an error number, as FormatMessageW gives it; empty when the
// system has none (Wine lacks some of Winsock's).
std::string SystemText(int error) {
  wchar_t text[512] = {};
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(error), 0, text, 512, nullptr);
  std::wstring message(text, length);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.pop_back();
  return Utf8FromWide(message);
}

class Winsock : public EndpointTest {};

// A port already taken: the status events carry Winsock's number and the system's text.
TEST_F(Winsock, BindErrorIsAStatusEventWithTheSystemsText) {
  UdpSocket holder;
  ASSERT_TRUE(holder.Bind("127.0.0.1", "0"));
  TZelUDPS& endpoint = NewEndpoint();
  endpoint.SetUDPRxPort(std::to_string(holder.GetLocalSinPort()));
  endpoint.SetUDPActive(true);
  ASSERT_TRUE(PumpUntil([&] { return statuses.size() == 2; }));
  EXPECT_EQ(statuses[0].error, WSAEADDRINUSE);
  const std::string system = SystemText(WSAEADDRINUSE);
  if (system.empty()) {
    EXPECT_EQ(statuses[0].desc, "Socket error 10048");
  } else {
    EXPECT_EQ(statuses[0].desc, system);
  }
  // A failure found before the system is asked (no destination) speaks the same way.
  EXPECT_EQ(holder.Connect("", "1"), false);
  EXPECT_EQ(holder.LastError(), WSAEDESTADDRREQ);
  EXPECT_EQ(holder.LastErrorDesc(),
            SystemText(WSAEDESTADDRREQ).empty() ? "Socket error 10039" : SystemText(WSAEDESTADDRREQ));
}

// A datagram sent to a closed port brings back a port-unreachable; Windows would end the
// next read with WSAECONNRESET, but reception goes on with the next datagram intact.
TEST_F(Winsock, PortUnreachableDoesNotEndReception) {
  const std::string closedPort = FreePort();
  TZelUDPS& endpoint = StartedEndpoint();
  endpoint.UDPServerSendTo("127.0.0.1", closedPort, "FLASH_ON");
  PumpFor(100ms);  // the send has left and its answer from the system has come back
  auto camera = PeerFor(endpoint);
  camera->SendString("frame");
  ASSERT_TRUE(PumpUntil([&] { return !packets.empty(); }));
  EXPECT_EQ(packets[0].text, "frame");
  EXPECT_TRUE(endpoint.UDPActive());

  UdpSocket plain;
  ASSERT_TRUE(plain.Bind("127.0.0.1", "0"));
  ASSERT_TRUE(plain.Connect("127.0.0.1", closedPort));
  ASSERT_TRUE(plain.SendString("x"));
  camera->Connect("127.0.0.1", std::to_string(plain.GetLocalSinPort()));
  camera->SendString("after");
  EXPECT_EQ(plain.RecvPacket(2000), "after");
  EXPECT_EQ(plain.LastError(), 0);
}

// The host name is the one Winsock's own host name call gives.
TEST(WinsockHost, LocalNameIsWinsocksHostName) {
  UdpSocket started;  // starts Winsock
  ASSERT_TRUE(started.CreateSocket());
  char name[256] = {};
  ASSERT_EQ(::gethostname(name, sizeof name), 0);
  EXPECT_EQ(LocalName(), name);
}

}  // namespace
}  // namespace pavorik::testing
