#include "udp/host_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "endpoint_fixture.h"

namespace pavorik::testing {
namespace {

AdapterInfo Adapter(std::string ip, std::string gateway, std::vector<std::uint8_t> mac) {
  AdapterInfo a;
  a.Name = "eth";
  a.Description = "Test adapter";
  a.IpAddress = std::move(ip);
  a.IpMask = "255.255.255.0";
  a.Gateway = std::move(gateway);
  a.HardwareAddress = std::move(mac);
  return a;
}

class HostIdentity : public EndpointTest {};

// Addresses of all adapters; main address and MAC of the first with a gateway; an
// adapter without an address is in no list.
TEST_F(HostIdentity, MainAddressIsTheFirstWithAGateway) {
  adapters->Set(
      {0,
       {Adapter("0.0.0.0", "192.168.1.1", {1, 1, 1, 1, 1, 1}), Adapter("10.0.0.5", "0.0.0.0", {2, 2, 2, 2, 2, 2}),
        Adapter("192.168.1.20", "192.168.1.1", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xEF})}});
  TZelUDPS& endpoint = NewEndpoint();
  EXPECT_EQ(endpoint.pcIPs(), (std::vector<std::string>{"10.0.0.5", "192.168.1.20"}));
  EXPECT_EQ(endpoint.pcIP(), "192.168.1.20");
  endpoint.SetpcMAC("anything");
  EXPECT_EQ(endpoint.pcMAC(), "001A2B3C4DEF");
  endpoint.SetpcName("anything");
  EXPECT_EQ(endpoint.pcName(), LocalName());
  // At construction the MAC comes from the first adapter whose address is not zeros.
  EXPECT_EQ(FirstHardwareAddress(*adapters), "010101010101");
}

// Reading pcIPs gives the same list object, filled anew each time.
TEST_F(HostIdentity, PcIPsIsRefilledInPlace) {
  TZelUDPS& endpoint = NewEndpoint();
  const auto* first = &endpoint.pcIPs();
  adapters->Set({0, {Adapter("10.1.1.1", "0.0.0.0", {})}});
  EXPECT_EQ(&endpoint.pcIPs(), first);
  EXPECT_EQ(*first, (std::vector<std::string>{"10.1.1.1"}));
  // No adapter with a gateway: the main address keeps its value.
  endpoint.RefreshPcIP();
  EXPECT_EQ(endpoint.pcIP(), "127.0.0.1");
}

// A failing or empty adapter list leaves one error entry, which also becomes the
// main address.
TEST_F(HostIdentity, AdapterListErrorsBecomeEntries) {
  struct Case {
    int error;
    std::string text;
  } cases[] = {
      {0, "No network adapter on the local computer."},
      {232, "No network adapter on the local computer."},
      {50, "GetAdaptersInfo is not supported by the operating system running on the local computer."},
      {87, "GetAdaptersInfo failed with error #87"},
  };
  for (const Case& c : cases) {
    adapters->Set({c.error, {}});
    TZelUDPS& endpoint = NewEndpoint();
    EXPECT_EQ(endpoint.pcIPs(), (std::vector<std::string>{c.text}));
    EXPECT_EQ(endpoint.pcIP(), c.text);
  }
}

// The descriptive form lists eight entries per adapter.
TEST(ListAdapters, DescriptiveForm) {
  AdapterInfo a = Adapter("192.168.1.20", "192.168.1.1", {0xAB, 0, 0, 0, 0, 1});
  a.DhcpEnabled = 1;
  a.DhcpServer = "192.168.1.1";
  FixedAdapterSource source({0, {a}});
  std::vector<std::string> list{"stale"};
  ListAdapters(source, list, false, false, false);
  EXPECT_EQ(list, (std::vector<std::string>{"Desc: Test adapter", "Name: eth", "MAC: AB-00-00-00-00-01",
                                            "IP: 192.168.1.20", "Mask: 255.255.255.0", "Gateway: 192.168.1.1",
                                            "DHCP enabled: 1", "DHCP: 192.168.1.1"}));
}

bool IsDottedAddress(const std::string& text) {
  unsigned parts[4];
  char rest = 0;
  return std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &rest) == 4 &&
         std::all_of(parts, parts + 4, [](unsigned p) { return p <= 255; });
}

// The real system source answers without failing, leaves loopback out, and gives every
// adapter in the form the lists are built from, whatever the system reports.
TEST(SystemAdapterSource, ListsWithoutLoopback) {
  AdapterList list = SystemAdapterSource()->Adapters();
  EXPECT_EQ(list.error, 0);
  for (const AdapterInfo& a : list.adapters) {
    SCOPED_TRACE(a.Name + " / " + a.Description + " / " + a.IpAddress);
    EXPECT_NE(a.IpAddress.rfind("127.", 0), 0u);
    EXPECT_FALSE(a.Name.empty());
    for (const std::string* address : {&a.IpAddress, &a.IpMask, &a.Gateway, &a.DhcpServer})
      EXPECT_TRUE(IsDottedAddress(*address)) << *address;
    EXPECT_TRUE(a.DhcpEnabled == 0 || a.DhcpEnabled == 1);
    EXPECT_LE(a.HardwareAddress.size(), 8u);  // the longest a link layer gives
  }
}

// The host name is the system's own, never empty.
TEST(LocalName, IsTheSystemsHostName) { EXPECT_FALSE(LocalName().empty()); }

}  // namespace
}  // namespace pavorik::testing
