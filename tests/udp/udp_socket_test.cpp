#include "udp/udp_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "under_wine.h"

namespace pavorik {
namespace {

// A bound socket on loopback and a peer that sends to it.
struct SocketPair {
  UdpSocket receiver;
  UdpSocket sender;
  SocketPair() {
    EXPECT_TRUE(receiver.Bind("127.0.0.1", "0"));
    EXPECT_TRUE(sender.Bind("127.0.0.1", "0"));
    EXPECT_TRUE(sender.Connect("127.0.0.1", std::to_string(receiver.GetLocalSinPort())));
  }
  void Send(const std::string& bytes) { ASSERT_TRUE(sender.SendString(bytes)) << sender.LastErrorDesc(); }
};

// Datagrams keep every byte: zero bytes inside, the largest IPv4 payload, and none.
TEST(UdpSocket, DatagramsArriveWhole) {
  SocketPair p;
  const std::string cases[] = {std::string("\x00\xff\x0d", 3), std::string(65507, '\x5a'), std::string()};
  for (const std::string& payload : cases) {
    p.Send(payload);
    std::string got = p.receiver.RecvPacket(1000);
    EXPECT_EQ(p.receiver.LastError(), 0);
    EXPECT_EQ(got, payload);
    EXPECT_EQ(p.receiver.GetRemoteSinIP(), "127.0.0.1");
    EXPECT_EQ(p.receiver.GetRemoteSinPort(), p.sender.GetLocalSinPort());
  }
}

// A read with nothing to read times out with an error, not with data.
TEST(UdpSocket, ReadTimesOutWithError) {
  SocketPair p;
  EXPECT_FALSE(p.receiver.CanRead(5));
  EXPECT_EQ(p.receiver.LastError(), 0);
  EXPECT_EQ(p.receiver.RecvPacket(5), "");
  EXPECT_EQ(p.receiver.LastError(), socket_error::kTimedOut);
}

// Terminator reads gather across datagrams and keep what follows for the next call.
TEST(UdpSocket, TerminatedReadsSpanDatagrams) {
  SocketPair p;
  p.Send("a;b");
  p.Send("c;");
  EXPECT_EQ(p.receiver.RecvTerminated(1000, ";"), "a");
  EXPECT_TRUE(p.receiver.CanReadEx(0));
  EXPECT_EQ(p.receiver.RecvTerminated(1000, ";"), "bc");
  EXPECT_EQ(p.receiver.RecvTerminated(20, ";"), "");
  EXPECT_EQ(p.receiver.LastError(), socket_error::kTimedOut);
}

// Line reads with line-end conversion accept CR, LF and CR LF, also split across datagrams.
TEST(UdpSocket, LineReadsAcceptEveryLineEnd) {
  SocketPair p;
  p.receiver.SetConvertLineEnd(true);
  p.Send("one\rtwo\nthree\r\nfour\r");
  p.Send("\nfive\r");
  for (const char* line : {"one", "two", "three", "four", "five"}) {
    EXPECT_EQ(p.receiver.RecvString(1000), line);
    EXPECT_EQ(p.receiver.LastError(), 0);
  }
}

// Bind failures come back as the system's error number and text.
TEST(UdpSocket, BindFailuresAreReportedAsData) {
  UdpSocket taken;
  ASSERT_TRUE(taken.Bind("127.0.0.1", "0"));
  struct Case {
    std::string address, port;
    int error;
  } cases[] = {
      {"127.0.0.1", std::to_string(taken.GetLocalSinPort()), socket_error::kAddressInUse},
      {"192.0.2.77", "0", socket_error::kAddressNotAvailable},  // documentation range: never this computer's
      {"127.0.0.1", "abc", socket_error::kInvalidArgument},
      {"127.0.0.1", "70000", socket_error::kInvalidArgument},
  };
  for (const Case& c : cases) {
    if (c.error == socket_error::kAddressNotAvailable && testing::UnderWine()) continue;  // Wine binds any address
    UdpSocket s;
    EXPECT_FALSE(s.Bind(c.address, c.port)) << c.address << ":" << c.port;
    EXPECT_EQ(s.LastError(), c.error) << c.address << ":" << c.port;
    EXPECT_FALSE(s.LastErrorDesc().empty());
  }
}

// A wait for a datagram ends at once, as a time-out, when its wake event is set from
// another thread, even with a datagram ready: a stop comes first.
TEST(UdpSocket, WakeEventEndsAWaitAtOnce) {
  using namespace std::chrono_literals;
  SocketPair p;
  WakeEvent stop, queued;
  p.receiver.SetWakeEvent(&stop);
  auto waitEnds = [&](auto&& wait, auto&& wake) {
    auto waiting = std::async(std::launch::async, wait);
    const bool blocked = waiting.wait_for(50ms) == std::future_status::timeout;
    wake();
    return blocked && waiting.wait_for(2s) == std::future_status::ready && !waiting.get();
  };
  EXPECT_TRUE(waitEnds([&] { return p.receiver.CanReadExOrEvent(10000, queued); }, [&] { queued.Set(); }));
  EXPECT_EQ(p.receiver.LastError(), 0);
  queued.Clear();
  EXPECT_TRUE(waitEnds([&] { return p.receiver.CanRead(10000); }, [&] { stop.Set(); }));
  p.Send("ready");
  EXPECT_FALSE(p.receiver.CanRead(1000));
  stop.Clear();
  EXPECT_TRUE(p.receiver.CanRead(1000));
  EXPECT_EQ(p.receiver.RecvPacket(0), "ready");
}

// Without a dotted address nothing can be sent; names are never looked up.
TEST(UdpSocket, DestinationMustBeDottedAddress) {
  for (const char* address : {"", "localhost", "192.168.4.7:80", "camera.example"}) {
    UdpSocket s;
    EXPECT_FALSE(s.Connect(address, "3355")) << address;
    EXPECT_NE(s.LastError(), 0);
    EXPECT_FALSE(s.SendString("x"));
  }
}

}  // namespace
}  // namespace pavorik
