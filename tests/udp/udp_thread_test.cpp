#include "udp/udp_thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "endpoint_fixture.h"
#include "manual_clock.h"

namespace pavorik::testing {
namespace {

using namespace std::chrono_literals;

class UDPThread : public EndpointTest {};

// Packet mode keeps every byte of every datagram, each with its own sender.
TEST_F(UDPThread, PacketModeDeliversDatagramsWhole) {
  TZelUDPS& endpoint = StartedEndpoint();
  auto first = PeerFor(endpoint);
  auto second = PeerFor(endpoint);
  const std::string jpeg = "\xFF\xD8" + std::string(59996, '\x00') + "\xFF\xD9";
  first->SendString(std::string("\x00\xFF\x0D", 3));
  second->SendString(jpeg);
  first->SendString("");
  ASSERT_TRUE(PumpUntil([&] { return packets.size() == 3; }));
  EXPECT_EQ(packets[0].text, std::string("\x00\xFF\x0D", 3));
  EXPECT_EQ(packets[0].port, std::to_string(first->GetLocalSinPort()));
  EXPECT_EQ(packets[1].text, jpeg);
  EXPECT_EQ(packets[1].port, std::to_string(second->GetLocalSinPort()));
  EXPECT_EQ(packets[2].text, "");  // an empty datagram is an empty packet
  for (const Packet& p : packets) {
    EXPECT_EQ(p.ip, "127.0.0.1");
    EXPECT_EQ(p.hex, "");
  }
}

// Suffix mode appends the line end; an empty datagram gives no event.
TEST_F(UDPThread, SuffixModeAppendsTheLineEnd) {
  struct Case {
    const char* name;
    std::string suffix;
  } cases[] = {{"CR", "\r"}, {"crlf", "\r\n"}, {"LF", "\n"}, {"\r", "\r"}};
  for (const Case& c : cases) {
    packets.clear();
    TZelUDPS& endpoint = StartedEndpoint(c.name);
    auto peer = PeerFor(endpoint);
    peer->SendString("");
    peer->SendString("abc");
    ASSERT_TRUE(PumpUntil([&] { return !packets.empty(); })) << c.name;
    PumpFor(30ms);
    ASSERT_EQ(packets.size(), 1u) << c.name;
    EXPECT_EQ(packets[0].text, "abc" + c.suffix) << c.name;
  }
}

// Terminator mode joins the pieces of a burst without their terminators and sends a
// Response back from the bound port; pieces further apart are separate events.
TEST_F(UDPThread, TerminatorModeJoinsPiecesAndAnswers) {
  TZelUDPS& endpoint = StartedEndpoint(";");
  int events = 0;
  onPacket = [&](std::string& response) {
    EXPECT_EQ(response, "");  // cleared after the previous answer
    response = "ok";
    ++events;
  };
  auto peer = PeerFor(endpoint);
  peer->SendString("a;b;");
  ASSERT_TRUE(PumpUntil([&] { return events == 1; }));
  EXPECT_EQ(packets.back().text, "ab");
  EXPECT_EQ(peer->RecvPacket(2000), "ok;");
  EXPECT_EQ(peer->GetRemoteSinPort(), std::stoi(endpoint.UDPRxPort()));

  peer->SendString("c;");
  peer->SendString("d;");
  ASSERT_TRUE(PumpUntil([&] { return events == 2; }));
  EXPECT_EQ(packets.back().text, "cd");
  EXPECT_EQ(peer->RecvPacket(2000), "ok;");

  peer->SendString("e;");
  ASSERT_TRUE(PumpUntil([&] { return events == 3; }));
  PumpFor(50ms);
  peer->SendString("f;");
  ASSERT_TRUE(PumpUntil([&] { return events == 4; }));
  EXPECT_EQ(packets[2].text, "e");
  EXPECT_EQ(packets[3].text, "f");
}

// Bytes whose terminator never comes neither block the endpoint nor pile up.
TEST_F(UDPThread, TerminatorModeSurvivesAnUnterminatedStream) {
  TZelUDPS& endpoint = StartedEndpoint(";");
  auto peer = PeerFor(endpoint);
  const std::string chunk(60000, 'x');
  for (int i = 0; i < 40; ++i) peer->SendString(chunk);  // more than the buffer keeps
  PumpFor(300ms);
  peer->SendString("tail;");
  PumpFor(300ms);
  endpoint.SetUDPActive(false);
  EXPECT_FALSE(endpoint.UDPActive());
  for (const Packet& p : packets) EXPECT_LE(p.text.size(), UdpSocket::kMaxBuffered + chunk.size() + 5);
}

// In packet and suffix mode a Response goes nowhere and does not linger.
TEST_F(UDPThread, ResponseIsNotSentOutsideTerminatorMode) {
  for (const char* lineEnd : {"", "CR"}) {
    TZelUDPS& endpoint = StartedEndpoint(lineEnd);
    std::vector<std::string> seen;
    onPacket = [&](std::string& response) {
      seen.push_back(response);
      response = "ok";
    };
    auto peer = PeerFor(endpoint);
    peer->SendString("x");
    peer->SendString("y");
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(peer->CanRead(50));
  }
}

// The hex form is built from the received bytes (line end included), before the
// UTF-8 conversion; UTF8 turns C5 82 into the code page 1250 letter 0xB3.
TEST_F(UDPThread, HexFormAndUtf8Conversion) {
  TZelUDPS& endpoint = StartedEndpoint();
  endpoint.SetGetDataAsHex(true);
  auto peer = PeerFor(endpoint);
  peer->SendString("A\n");
  ASSERT_TRUE(PumpUntil([&] { return packets.size() == 1; }));
  EXPECT_EQ(packets[0].hex, "HEX(2) 410A\r\n");

  endpoint.SetUDPLineEndRx("CRLF");
  PumpFor(30ms);  // the mode is chosen anew at the next burst
  peer->SendString("A\n");
  ASSERT_TRUE(PumpUntil([&] { return packets.size() == 2; }));
  EXPECT_EQ(packets[1].hex, "HEX(4) 410A0D0A\r\n");

  endpoint.SetUDPLineEndRx("");
  endpoint.SetUTF8(true);
  PumpFor(30ms);
  peer->SendString("\xC5\x82");
  ASSERT_TRUE(PumpUntil([&] { return packets.size() == 3; }));
  EXPECT_EQ(packets[2].text, "\xB3");
  EXPECT_EQ(packets[2].hex, "HEX(2) C582\r\n");
}

// A receive time-out below 1 ms is raised to 1 at the next datagram.
TEST_F(UDPThread, RxTimeoutBelowOneBecomesOne) {
  TZelUDPS& endpoint = StartedEndpoint();
  endpoint.SetUDPRxTimeout(-5);
  auto peer = PeerFor(endpoint);
  peer->SendString("x");
  ASSERT_TRUE(PumpUntil([&] { return !packets.empty(); }));
  EXPECT_EQ(endpoint.UDPRxTimeout(), 1);
}

// Queued sends leave in order from the bound port, each with the line end of the
// moment; an empty destination is dropped; an inactive endpoint queues nothing.
TEST_F(UDPThread, SendQueueLeavesInOrderFromTheBoundPort) {
  UdpSocket peer;
  ASSERT_TRUE(peer.Bind("127.0.0.1", "0"));
  const std::string peerPort = std::to_string(peer.GetLocalSinPort());

  TZelUDPS& idle = NewEndpoint();
  idle.UDPServerSendTo("127.0.0.1", peerPort, "never");

  TZelUDPS& endpoint = StartedEndpoint();
  endpoint.SetUDPLineEndTx("CRLF");
  endpoint.UDPServerSendTo("", peerPort, "dropped");
  for (int i = 0; i < 253; ++i) endpoint.UDPServerSendTo("127.0.0.1", peerPort, "GET_CAM_IP:" + std::to_string(i));
  for (int i = 0; i < 253; ++i) {
    ASSERT_EQ(peer.RecvPacket(3000), "GET_CAM_IP:" + std::to_string(i) + "\r\n");
    ASSERT_EQ(peer.GetRemoteSinPort(), std::stoi(endpoint.UDPRxPort()));
  }
  EXPECT_FALSE(peer.CanRead(50));
}

// With UTF8 on, a queued payload is converted from code page 1250 before it leaves.
TEST_F(UDPThread, QueuedPayloadIsConvertedToUtf8) {
  UdpSocket peer;
  ASSERT_TRUE(peer.Bind("127.0.0.1", "0"));
  TZelUDPS& endpoint = StartedEndpoint();
  endpoint.SetUTF8(true);
  endpoint.UDPServerSendTo("127.0.0.1", std::to_string(peer.GetLocalSinPort()), "\xB3");
  EXPECT_EQ(peer.RecvPacket(3000), "\xC5\x82");
}

// Broadcast leaves the bound port only while UDPBroadcast allows it.
TEST_F(UDPThread, BroadcastNeedsPermission) {
  UdpSocket listener;  // loopback's broadcast reaches sockets bound to every interface
  ASSERT_TRUE(listener.Bind("0.0.0.0", "0"));
  const std::string port = std::to_string(listener.GetLocalSinPort());
  TZelUDPS& endpoint = StartedEndpoint();
  endpoint.UDPServerSendTo("127.255.255.255", port, "refused");
  EXPECT_FALSE(listener.CanRead(200));
  endpoint.SetUDPBroadcast(true);
  endpoint.UDPServerSendTo("127.255.255.255", port, "allowed");
  EXPECT_EQ(listener.RecvPacket(3000), "allowed");
}

// Datagrams that keep arriving do not hold back the send queue: in every receive mode a
// burst yields after a bounded number of them, even with the clock standing still, and
// queued sends still leave no closer than 10 ms apart.
TEST_F(UDPThread, LongBurstYieldsToQueuedSendsAtTheirPace) {
  auto manual = std::make_shared<ManualClock>();
  clock = manual;
  constexpr std::size_t kBacklog = 200;
  struct Case {
    const char* lineEndRx;
    std::string datagram;
    std::size_t deliveredPerDatagram;  // characters of the packet text each one becomes
  } cases[] = {{"", "junk", 4}, {"CR", "junk", 5}, {";", "junk;", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineEndRx);
    packets.clear();
    auto delivered = [&] {
      std::size_t characters = 0;
      for (const Packet& p : packets) characters += p.text.size();
      return characters / c.deliveredPerDatagram;
    };
    UdpSocket camera;
    ASSERT_TRUE(camera.Bind("127.0.0.1", "0"));
    const std::string cameraPort = std::to_string(camera.GetLocalSinPort());
    TZelUDPS& endpoint = StartedEndpoint(c.lineEndRx);
    auto sender = PeerFor(endpoint);
    // The first datagram's hand-over waits for this thread, so the rest pile up.
    for (std::size_t i = 0; i < kBacklog; ++i) sender->SendString(c.datagram);
    endpoint.UDPServerSendTo("127.0.0.1", cameraPort, "FLASH_ON");
    endpoint.UDPServerSendTo("127.0.0.1", cameraPort, "FLASH_OFF");

    ASSERT_TRUE(PumpUntil([&] { return camera.CanRead(0); }));
    const std::size_t deliveredBeforeSend = delivered();
    EXPECT_EQ(camera.RecvPacket(0), "FLASH_ON");
    // The system may drop part of the backlog: go on until all or nothing more arrived.
    for (int round = 0; round < 40; ++round) {
      const std::size_t seen = delivered();
      if (PumpUntil([&] { return delivered() == kBacklog; }, 300ms) || delivered() == seen) break;
    }
    EXPECT_GT(delivered(), deliveredBeforeSend) << "the send waited for the whole backlog";

    PumpFor(50ms);
    EXPECT_FALSE(camera.CanRead(0)) << "the next send did not wait for its 10 ms";
    manual->Advance(10ms);
    EXPECT_EQ(camera.RecvPacket(3000), "FLASH_OFF");
  }
}

// A burst also yields once its time is up, however few datagrams it has handed over:
// slow handlers and large datagrams cannot hold back the send queue either.
TEST_F(UDPThread, SlowBurstYieldsToQueuedSendsByTime) {
  auto manual = std::make_shared<ManualClock>();
  clock = manual;
  UdpSocket camera;
  ASSERT_TRUE(camera.Bind("127.0.0.1", "0"));
  TZelUDPS& endpoint = StartedEndpoint();
  auto sender = PeerFor(endpoint);
  for (int i = 0; i < 200; ++i) sender->SendString("junk");
  endpoint.UDPServerSendTo("127.0.0.1", std::to_string(camera.GetLocalSinPort()), "FLASH_ON");
  onPacket = [&](std::string&) {
    if (packets.size() == 3) manual->Advance(1s);  // a handler that took its time
  };
  ASSERT_TRUE(PumpUntil([&] { return camera.CanRead(0); }));
  EXPECT_LE(packets.size(), 6u);
  EXPECT_EQ(camera.RecvPacket(0), "FLASH_ON");
}

// An idle receive thread waits up to a second for a datagram; a stop wakes it at once,
// so the owner's short wait sees it end without asking the user to wait.
TEST_F(UDPThread, StopWakesAnIdleThreadAtOnce) {
  TZelUDPS& endpoint = StartedEndpoint();
  PumpFor(50ms);  // well inside the idle wait
  const auto started = std::chrono::steady_clock::now();
  endpoint.SetUDPActive(false);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
  EXPECT_EQ(statuses, (std::vector<Status>{{false, 0, ""}}));
  EXPECT_TRUE(application->messages.empty());
}

// Stopping with sends still queued frees them unsent; no thread is left behind.
TEST_F(UDPThread, StopFreesQueuedSends) {
  UdpSocket peer;
  ASSERT_TRUE(peer.Bind("127.0.0.1", "0"));
  TZelUDPS& endpoint = StartedEndpoint();
  for (int i = 0; i < 253; ++i) endpoint.UDPServerSendTo("127.0.0.1", std::to_string(peer.GetLocalSinPort()), "x");
  endpoint.SetUDPActive(false);
  int arrived = 0;
  while (peer.CanRead(50)) {
    peer.RecvPacket(50);
    ++arrived;
  }
  EXPECT_LT(arrived, 253);
  EXPECT_TRUE(PumpUntil([] { return EndpointThread::LiveCount() == 0; }));
}

// Whatever the receive thread's work throws, of any type, ends the thread the
// documented way: the message, then the endpoint reads inactive after its status event.
TEST_F(UDPThread, ThrowInTheWorkStopsTheEndpoint) {
  class ThrowingPreparer : public PacketPreparer {
   public:
    explicit ThrowingPreparer(std::function<void()> doThrow) : doThrow_(std::move(doThrow)) {}
    void Prepare(const std::string&, const std::string&) override { doThrow_(); }

   private:
    std::function<void()> doThrow_;
  };
  struct Case {
    std::function<void()> doThrow;
    std::string message;
  } cases[] = {
      {[] { throw std::runtime_error("broken frame"); }, "!!! UDP Server END Thread !!! ERROR broken frame"},
      {[] { throw 7; }, "!!! UDP Server END Thread !!! ERROR unknown exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    application->messages.clear();
    statuses.clear();
    TZelUDPS& endpoint = StartedEndpoint();
    endpoint.SetPacketPreparer(std::make_shared<ThrowingPreparer>(c.doThrow));
    PeerFor(endpoint)->SendString("frame");
    ASSERT_TRUE(PumpUntil([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses, (std::vector<Status>{{false, 0, ""}}));
    EXPECT_FALSE(endpoint.UDPActive());
    EXPECT_EQ(application->messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(packets.empty());
  }
}

// When not even the owner's thread can be reached (the bind report and the error
// message both fail to allocate), the receive thread still ends quietly.
TEST_F(UDPThread, UnreachableOwnerEndsTheThreadQuietly) {
  auto failing = std::make_shared<FailingDispatcher>();
  dispatcher = failing;
  TZelUDPS& endpoint = NewEndpoint();
  endpoint.SetUDPRxPort(FreePort());
  failing->failing = true;
  endpoint.SetUDPActive(true);
  EXPECT_TRUE(PumpUntil([] { return EndpointThread::LiveCount() == 0; }));
  failing->failing = false;
  EXPECT_TRUE(statuses.empty());
  // No notice could come: the stop gives up waiting and the endpoint is free again.
  endpoint.SetUDPActive(false);
  EXPECT_FALSE(endpoint.UDPActive());
}

// Records what the receive thread shows it, and where.
class RecordingPreparer : public PacketPreparer {
 public:
  struct Seen {
    std::string bytes;
    const char* buffer;
    std::string peerIP;
    std::thread::id thread;
  };
  void Prepare(const std::string& bytes, const std::string& peerIP) override {
    std::lock_guard lock(mutex_);
    seen_.push_back({bytes, bytes.data(), peerIP, std::this_thread::get_id()});
  }
  std::vector<Seen> Recorded() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

// A preparer sees each packet on the receive thread just before its event, in the very
// buffer the event then gets, so that its work can be matched to the packet without a
// copy; once removed, it sees nothing more.
TEST_F(UDPThread, PreparerSeesEachPacketJustBeforeItsEvent) {
  TZelUDPS& endpoint = StartedEndpoint();
  auto preparer = std::make_shared<RecordingPreparer>();
  endpoint.SetPacketPreparer(preparer);
  struct AtEvent {
    const char* buffer;
    std::string peerIP;
    std::size_t prepared;
  };
  std::vector<AtEvent> events;
  const TOnGetPacketUDP record = endpoint.OnGetPacketUDP;
  endpoint.OnGetPacketUDP = [&, record](TObject* sender, const std::string& text, const std::string& hex,
                                        const std::string& ip, const std::string& port, std::string& response) {
    events.push_back({text.data(), ip, preparer->Recorded().size()});
    record(sender, text, hex, ip, port, response);
  };
  auto peer = PeerFor(endpoint);
  const std::vector<std::string> frames{std::string(3000, 'a'), std::string(40000, 'b'), std::string(500, 'c')};
  for (const std::string& frame : frames) {
    peer->SendString(frame);
    ASSERT_TRUE(
        PumpUntil([&] { return packets.size() == events.size() && !events.empty() && packets.back().text == frame; }));
  }
  const auto seen = preparer->Recorded();
  ASSERT_EQ(seen.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].bytes, frames[i]);
    EXPECT_EQ(seen[i].buffer, events[i].buffer);
    EXPECT_EQ(seen[i].peerIP, events[i].peerIP);
    EXPECT_EQ(events[i].prepared, i + 1);
    EXPECT_NE(seen[i].thread, std::this_thread::get_id());
  }

  endpoint.SetPacketPreparer(nullptr);
  peer->SendString("after");
  ASSERT_TRUE(PumpUntil([&] { return packets.size() == frames.size() + 1; }));
  EXPECT_EQ(preparer->Recorded().size(), frames.size());
}

// Random datagrams of every size, sent faster than the owner drains them: no packet
// is altered or reordered, and the owner keeps up.
TEST_F(UDPThread, FloodOfRandomDatagramsStaysIntact) {
  TZelUDPS& endpoint = StartedEndpoint();
  auto peer = PeerFor(endpoint);
  std::mt19937 random(7);
  std::vector<std::string> sent;
  for (int i = 0; i < 300; ++i) {
    std::size_t size = i == 0 ? 0 : i == 1 ? 65507 : random() % 65508;
    std::string payload(size, '\0');
    for (char& c : payload) c = static_cast<char>(random());
    if (size >= 4) payload.replace(0, 4, reinterpret_cast<const char*>(&i), 4);
    sent.push_back(payload);
    peer->SendString(payload);
    if (i % 20 == 0) dispatcher->ProcessPending();
  }
  // Datagrams beyond the socket's buffer may be dropped by the system: wait until
  // all arrived or nothing more comes.
  for (int round = 0; round < 40; ++round) {
    const std::size_t seen = packets.size();
    if (PumpUntil([&] { return packets.size() == sent.size(); }, 300ms) || packets.size() == seen) break;
  }
  ASSERT_FALSE(packets.empty());
  std::size_t next = 0;  // each event matches a later sent datagram, in order
  for (const Packet& p : packets) {
    while (next < sent.size() && sent[next] != p.text) ++next;
    ASSERT_LT(next, sent.size()) << "a packet was altered or reordered";
    ++next;
  }
}

}  // namespace
}  // namespace pavorik::testing
