#include "udp/zel_udps.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "endpoint_fixture.h"
#include "fake_form.h"
#include "under_wine.h"

namespace pavorik::testing {
namespace {

using namespace std::chrono_literals;

class ZelUDPS : public EndpointTest {};

// A start reports (true, 0, "") once bound; a stop reports (false, 0, "") during the
// wait, and the endpoint reads inactive when the write returns.
TEST_F(ZelUDPS, StartAndStopReportOnceEach) {
  TZelUDPS& endpoint = NewEndpoint();
  endpoint.SetUDPRxPort(FreePort());
  endpoint.SetUDPActive(true);
  endpoint.SetUDPActive(true);  // a second write changes nothing
  EXPECT_TRUE(endpoint.UDPActive());
  ASSERT_TRUE(PumpUntil([&] { return !statuses.empty(); }));
  EXPECT_EQ(EndpointThread::LiveCount(), 1);
  EXPECT_EQ(statuses, (std::vector<Status>{{true, 0, ""}}));

  endpoint.SetUDPActive(false);
  EXPECT_FALSE(endpoint.UDPActive());
  EXPECT_EQ(statuses, (std::vector<Status>{{true, 0, ""}, {false, 0, ""}}));
  EXPECT_TRUE(application->messages.empty());

  endpoint.SetUDPActive(false);  // inactive: nothing happens
  EXPECT_EQ(statuses.size(), 2u);
}

// A bind that fails reads active at once, then inactive with two reports of the
// socket layer's error; a later start tries again.
TEST_F(ZelUDPS, BindFailuresReportTheSocketError) {
  UdpSocket holder;
  ASSERT_TRUE(holder.Bind("127.0.0.1", "0"));
  struct Case {
    std::string address, port;
    int error;
  } cases[] = {
      {"127.0.0.1", std::to_string(holder.GetLocalSinPort()), socket_error::kAddressInUse},
      {"192.0.2.77", "3344", socket_error::kAddressNotAvailable},  // not this computer's address
      {"127.0.0.1", "33a4", socket_error::kInvalidArgument},       // not a number
  };
  for (const Case& c : cases) {
    if (c.error == socket_error::kAddressNotAvailable && UnderWine()) continue;  // Wine binds any address
    statuses.clear();
    TZelUDPS& endpoint = NewEndpoint();
    endpoint.SetUDPLocalIP(c.address);
    endpoint.SetUDPRxPort(c.port);
    endpoint.SetUDPActive(true);
    EXPECT_TRUE(endpoint.UDPActive());
    ASSERT_TRUE(PumpUntil([&] { return statuses.size() == 2; })) << c.port;
    EXPECT_EQ(statuses[0], statuses[1]);
    EXPECT_EQ(statuses[0].active, false);
    EXPECT_EQ(statuses[0].error, c.error) << c.address << ":" << c.port;
    EXPECT_FALSE(statuses[0].desc.empty());
    EXPECT_FALSE(endpoint.UDPActive());

    endpoint.SetUDPLocalIP("127.0.0.1");
    endpoint.SetUDPRxPort(FreePort());
    endpoint.SetUDPActive(true);
    ASSERT_TRUE(PumpUntil([&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses[2], (Status{true, 0, ""}));
  }
  EXPECT_TRUE(application->messages.empty());
}

// A handler that throws shows the window procedure's error; reception goes on.
TEST_F(ZelUDPS, ThrowingHandlerIsReportedAndReceptionGoesOn) {
  TZelUDPS& endpoint = StartedEndpoint();
  bool thrown = false;
  onPacket = [&](std::string&) {
    if (!thrown) {
      thrown = true;
      throw std::runtime_error("bad frame");
    }
  };
  auto peer = PeerFor(endpoint);
  peer->SendString("one");
  peer->SendString("two");
  ASSERT_TRUE(PumpUntil([&] { return packets.size() == 2; }));
  EXPECT_EQ(packets[1].text, "two");
  EXPECT_EQ(application->messages,
            (std::vector<std::string>{"procedure TZelUDPS.WndProc(var msg: TMessage); ---> ERROR: bad frame"}));
}

// Stopping from inside a packet handler cannot wait for the thread (it is blocked in
// that very hand-over): the user is told, the thread is abandoned, the endpoint is
// inactive at once and can start again, and the abandoned thread's end changes nothing.
TEST_F(ZelUDPS, StopInsideHandlerAbandonsTheThread) {
  TZelUDPS& endpoint = StartedEndpoint();
  onPacket = [&](std::string&) {
    onPacket = nullptr;
    endpoint.SetUDPActive(false);
  };
  auto peer = PeerFor(endpoint);
  peer->SendString("frame");
  ASSERT_TRUE(PumpUntil([&] { return !packets.empty(); }));
  EXPECT_EQ(application->messages, (std::vector<std::string>{"Wait for thread end!"}));
  EXPECT_FALSE(endpoint.UDPActive());
  EXPECT_TRUE(statuses.empty());

  ASSERT_TRUE(PumpUntil([] { return EndpointThread::LiveCount() == 0; }));
  EXPECT_TRUE(statuses.empty());  // the abandoned thread's notice raised nothing

  endpoint.SetUDPRxPort(FreePort());
  endpoint.SetUDPActive(true);
  ASSERT_TRUE(PumpUntil([&] { return !statuses.empty(); }));
  EXPECT_EQ(statuses.back(), (Status{true, 0, ""}));
}

// Closing the owner form runs the form's own close handler first, then stops the
// endpoint; destroying the endpoint gives the form its own handler back.
TEST_F(ZelUDPS, OwnerFormCloseHookRunsFormHandlerThenStops) {
  FakeForm form;
  std::vector<std::string> order;
  form.OnClose = [&](TObject*, TCloseAction&) { order.push_back("form"); };
  auto endpoint = std::make_unique<TZelUDPS>(&form, EndpointHost{dispatcher, application, adapters});
  endpoint->OnUDPStatus = [&](TObject*, bool active, int, const std::string&) {
    order.push_back(active ? "up" : "down");
  };
  endpoint->BeginLoading();
  endpoint->Loaded();
  endpoint->SetUDPRxPort(FreePort());
  endpoint->SetUDPActive(true);
  ASSERT_TRUE(PumpUntil([&] { return !order.empty(); }));

  form.Close();
  EXPECT_EQ(order, (std::vector<std::string>{"up", "form", "down"}));
  EXPECT_FALSE(endpoint->UDPActive());

  endpoint.reset();
  order.clear();
  form.Close();
  EXPECT_EQ(order, (std::vector<std::string>{"form"}));
}

// Two endpoints hook the form's close in turn. Whichever is destroyed first, the other
// stays hooked (closing the form still stops it), and once both are gone closing runs
// the form's own handler alone, never a handler of a destroyed endpoint.
TEST_F(ZelUDPS, CloseHooksSurviveEitherDestructionOrder) {
  for (const bool firstHookedGoesFirst : {true, false}) {
    SCOPED_TRACE(firstHookedGoesFirst ? "destroyed in hooking order" : "destroyed in reverse order");
    FakeForm form;
    int formCloses = 0;
    form.OnClose = [&](TObject*, TCloseAction&) { ++formCloses; };
    int bound = 0;
    auto hooked = [&] {
      auto endpoint = std::make_unique<TZelUDPS>(&form, EndpointHost{dispatcher, application, adapters});
      endpoint->OnUDPStatus = [&](TObject*, bool active, int, const std::string&) { bound += active; };
      endpoint->BeginLoading();
      endpoint->Loaded();
      endpoint->SetUDPRxPort(FreePort());
      endpoint->SetUDPActive(true);
      return endpoint;
    };
    auto first = hooked();
    auto second = hooked();
    ASSERT_TRUE(PumpUntil([&] { return bound == 2; }));

    auto& goesFirst = firstHookedGoesFirst ? first : second;
    auto& survivor = firstHookedGoesFirst ? second : first;
    goesFirst.reset();
    form.Close();
    ASSERT_EQ(formCloses, 1);
    ASSERT_FALSE(survivor->UDPActive()) << "the survivor lost its close hook";

    survivor.reset();
    form.Close();
    EXPECT_EQ(formCloses, 2);
  }
}

// Destroying an active endpoint stops its thread; none is left running.
TEST_F(ZelUDPS, DestroyingAnActiveEndpointEndsItsThread) {
  {
    auto endpoint = std::make_unique<TZelUDPS>(nullptr, EndpointHost{dispatcher, application, adapters});
    endpoint->SetUDPRxPort(FreePort());
    endpoint->SetUDPActive(true);
    ASSERT_TRUE(PumpUntil([&] { return endpoint->UDPError() == 0 && EndpointThread::LiveCount() == 1; }));
  }
  EXPECT_TRUE(PumpUntil([] { return EndpointThread::LiveCount() == 0; }));
}

TEST_F(ZelUDPS, PropertiesAfterConstruction) {
  TZelUDPS& endpoint = NewEndpoint();
  EXPECT_FALSE(endpoint.UDPActive());
  EXPECT_EQ(endpoint.UDPRxPort(), "0");
  EXPECT_EQ(endpoint.UDPTxPort(), "0");
  EXPECT_EQ(endpoint.UDPLocalIP(), "127.0.0.1");
  EXPECT_EQ(endpoint.UDPRxTimeout(), 100);
  EXPECT_EQ(endpoint.Version(), "1.5");
  EXPECT_FALSE(endpoint.UDPBroadcast());
  EXPECT_FALSE(endpoint.UTF8());
  EXPECT_FALSE(endpoint.GetDataAsHex());
  EXPECT_EQ(endpoint.UDPLineEndTx(), "");
  EXPECT_EQ(endpoint.UDPLineEndRx(), "");
  EXPECT_EQ(endpoint.pcIP(), "127.0.0.1");
  EXPECT_EQ(endpoint.pcMAC(), "020000AABBCC");
}

}  // namespace
}  // namespace pavorik::testing
