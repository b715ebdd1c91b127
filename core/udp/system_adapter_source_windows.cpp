// Windows adapter list from GetAdaptersAddresses: IPv4 adapters in the system's order,
// with their first address, its mask, default gateway, DHCP state and server, and
// hardware address; loopback left out.
#include <winsock2.h>
#include <ws2tcpip.h>
// After the socket headers, which it needs.
#include <iphlpapi.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/wide_text.h"
#include "udp/adapter_source.h"

namespace pavorik {
namespace {

std::string Dotted(std::uint32_t networkOrder) {
  const auto* b = reinterpret_cast<const unsigned char*>(&networkOrder);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

// The IPv4 address of a socket address, or "0.0.0.0" for none or another family.
std::string Dotted(const SOCKET_ADDRESS& address) {
  if (!address.lpSockaddr || address.lpSockaddr->sa_family != AF_INET) return "0.0.0.0";
  return Dotted(reinterpret_cast<const sockaddr_in*>(address.lpSockaddr)->sin_addr.s_addr);
}

std::string MaskOfPrefix(unsigned prefixLength) {
  const std::uint32_t hostOrder = prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(prefixLength, 32u));
  return Dotted(htonl(hostOrder));
}

AdapterInfo Describe(const IP_ADAPTER_ADDRESSES& entry) {
  AdapterInfo adapter;
  adapter.Name = entry.AdapterName ? entry.AdapterName : "";
  adapter.Description = Utf8FromWide(entry.Description ? entry.Description : L"");
  adapter.HardwareAddress.assign(entry.PhysicalAddress, entry.PhysicalAddress + entry.PhysicalAddressLength);
  adapter.DhcpEnabled = (entry.Flags & IP_ADAPTER_DHCP_ENABLED) ? 1 : 0;
  // An adapter that is not connected has no address in the system's older adapter
  // list; the endpoint relies on that to pass it by.
  if (entry.OperStatus == IfOperStatusUp) {
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = entry.FirstUnicastAddress; unicast; unicast = unicast->Next) {
      if (unicast->Address.lpSockaddr->sa_family != AF_INET) continue;
      adapter.IpAddress = Dotted(unicast->Address);
      adapter.IpMask = MaskOfPrefix(unicast->OnLinkPrefixLength);
      break;
    }
  }
  for (const IP_ADAPTER_GATEWAY_ADDRESS_LH* gateway = entry.FirstGatewayAddress; gateway; gateway = gateway->Next) {
    if (gateway->Address.lpSockaddr->sa_family != AF_INET) continue;
    adapter.Gateway = Dotted(gateway->Address);
    break;
  }
  if (adapter.DhcpEnabled) adapter.DhcpServer = Dotted(entry.Dhcpv4Server);
  return adapter;
}

class WindowsAdapterSource : public AdapterSource {
 public:
  AdapterList Adapters() override {
    constexpr ULONG kFlags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                             GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
    AdapterList result;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG error = ERROR_BUFFER_OVERFLOW;
    // The list may grow between the calls: ask again with the size the system reports.
    for (int attempt = 0; attempt < 4 && error == ERROR_BUFFER_OVERFLOW; ++attempt) {
      buffer.resize(size);
      error = ::GetAdaptersAddresses(AF_INET, kFlags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                     &size);
    }
    if (error != ERROR_SUCCESS) {
      result.error = static_cast<int>(error);
      return result;
    }
    for (auto* entry = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); entry; entry = entry->Next) {
      if (entry->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
      result.adapters.push_back(Describe(*entry));
    }
    return result;
  }
};

}  // namespace

std::shared_ptr<AdapterSource> SystemAdapterSource() { return std::make_shared<WindowsAdapterSource>(); }

}  // namespace pavorik
