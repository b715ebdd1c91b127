#include "udp/udp_client_thread.h"

#include <gtest/gtest.h>

#include "endpoint_fixture.h"

namespace pavorik::testing {
namespace {

using namespace std::chrono_literals;

class UDPClientThread : public EndpointTest {
 protected:
  UDPClientThread() { EXPECT_TRUE(camera.Bind("127.0.0.1", "0")); }
  std::string CameraPort() const { return std::to_string(camera.GetLocalSinPort()); }
  // Answers the last datagram's sender.
  void Answer(const std::string& bytes) {
    ASSERT_TRUE(camera.Connect(camera.GetRemoteSinIP(), std::to_string(camera.GetRemoteSinPort())));
    camera.SendString(bytes);
  }
  UdpSocket camera;
};

// One datagram with exactly the payload leaves a fresh port, even from an inactive
// endpoint; each answer within the second is a packet event with its sender.
TEST_F(UDPClientThread, SendsOnceAndRaisesEveryAnswer) {
  TZelUDPS& endpoint = NewEndpoint();
  endpoint.UDPClientSendTo("127.0.0.1", CameraPort(), "ATTACH_TO_IP:127.0.0.1");
  EXPECT_EQ(camera.RecvPacket(3000), "ATTACH_TO_IP:127.0.0.1");
  EXPECT_NE(camera.GetRemoteSinPort(), 0);
  Answer("first");
  Answer("second");
  ASSERT_TRUE(PumpUntil([&] { return packets.size() == 2; }));
  for (const Packet& p : packets) {
    EXPECT_EQ(p.ip, "127.0.0.1");
    EXPECT_EQ(p.port, CameraPort());
    EXPECT_EQ(p.hex, "");
  }
  EXPECT_EQ(packets[0].text, "first");
  EXPECT_EQ(packets[1].text, "second");
  // No further answer: the thread ends about a second after the last one.
  EXPECT_TRUE(PumpUntil([] { return EndpointThread::LiveCount() == 0; }, 3s));
}

// An empty payload or an empty destination sends nothing and ends at once.
TEST_F(UDPClientThread, NothingToSendEndsQuietly) {
  TZelUDPS& endpoint = NewEndpoint();
  endpoint.UDPClientSendTo("127.0.0.1", CameraPort(), "");
  endpoint.UDPClientSendTo("", CameraPort(), "ATTACH_TO_IP:127.0.0.1");
  EXPECT_TRUE(PumpUntil([] { return EndpointThread::LiveCount() == 0; }, 500ms));
  EXPECT_FALSE(camera.CanRead(50));
}

// With UDPLineEndRx "CR", two lines in one answer are one event joined by one CR.
TEST_F(UDPClientThread, LineAnswersAreJoined) {
  TZelUDPS& endpoint = NewEndpoint();
  endpoint.SetUDPLineEndRx("CR");
  endpoint.SetUDPLineEndTx("CRLF");
  endpoint.UDPClientSendTo("127.0.0.1", CameraPort(), "GET_CAM_IP:");
  EXPECT_EQ(camera.RecvPacket(3000), "GET_CAM_IP:\r\n");
  Answer("a\rb\r");
  ASSERT_TRUE(PumpUntil([&] { return packets.size() == 1; }));
  EXPECT_EQ(packets[0].text, "a\rb");
}

// An answer without its line end is skipped and does not hold the thread.
TEST_F(UDPClientThread, UnterminatedAnswerIsSkipped) {
  TZelUDPS& endpoint = NewEndpoint();
  endpoint.SetUDPLineEndRx(";");
  endpoint.UDPClientSendTo("127.0.0.1", CameraPort(), "x");
  ASSERT_EQ(camera.RecvPacket(3000), "x");
  Answer("no end");
  EXPECT_TRUE(PumpUntil([] { return EndpointThread::LiveCount() == 0; }, 8s));
  EXPECT_TRUE(packets.empty());
}

// A destination whose text contains "255" may be a broadcast.
TEST_F(UDPClientThread, BroadcastWhenTheAddressContains255) {
  UdpSocket listener;
  ASSERT_TRUE(listener.Bind("0.0.0.0", "0"));
  TZelUDPS& endpoint = NewEndpoint();
  endpoint.UDPClientSendTo("127.255.255.255", std::to_string(listener.GetLocalSinPort()), "GET_CAM_IP:");
  EXPECT_EQ(listener.RecvPacket(3000), "GET_CAM_IP:");
}

// A client thread that outlives its endpoint stops listening and touches nothing.
TEST_F(UDPClientThread, OutlivesItsEndpointSafely) {
  {
    auto endpoint = std::make_unique<TZelUDPS>(nullptr, EndpointHost{dispatcher, application, adapters});
    endpoint->UDPClientSendTo("127.0.0.1", CameraPort(), "DETTACH_FROM_IP:127.0.0.1");
    ASSERT_EQ(camera.RecvPacket(3000), "DETTACH_FROM_IP:127.0.0.1");
  }
  Answer("late");
  EXPECT_TRUE(PumpUntil([] { return EndpointThread::LiveCount() == 0; }, 3s));
}

// A send thread whose hand-over of an answer throws (an allocation failure) ends
// quietly: nothing is shown, the thread is gone, the program goes on.
TEST_F(UDPClientThread, ThrowingHandOverEndsTheThreadQuietly) {
  auto failing = std::make_shared<FailingDispatcher>();
  dispatcher = failing;
  TZelUDPS& endpoint = NewEndpoint();
  failing->failing = true;
  endpoint.UDPClientSendTo("127.0.0.1", CameraPort(), "ATTACH_TO_IP:127.0.0.1");
  ASSERT_EQ(camera.RecvPacket(3000), "ATTACH_TO_IP:127.0.0.1");
  Answer("answer");
  EXPECT_TRUE(PumpUntil([] { return EndpointThread::LiveCount() == 0; }, 3s));
  EXPECT_TRUE(packets.empty());
  EXPECT_TRUE(application->messages.empty());
}

}  // namespace
}  // namespace pavorik::testing
