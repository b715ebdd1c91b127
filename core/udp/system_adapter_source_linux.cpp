// Linux adapter list: addresses and hardware addresses from getifaddrs, default
// gateways from the kernel's routing table, DHCP leases from systemd-networkd.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/route.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

#include "udp/adapter_source.h"

namespace pavorik {
namespace {

// Reads the address as sockaddr_in, so it must only be given IPv4 entries and their masks.
std::string Dotted(const sockaddr* address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  return text;
}

// Default gateway of each interface, from /proc/net/route (hex, network byte order).
std::map<std::string, std::string> DefaultGateways() {
  std::map<std::string, std::string> gateways;
  std::ifstream routes("/proc/net/route");
  std::string line;
  // The first line of the file holds column titles.
  std::getline(routes, line);  // header
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway;
    unsigned flags = 0;
    // The gateway column is kept as text and parsed later. std::hex applies to the flags column,
    // which the kernel prints in hex.
    if (!(fields >> iface >> destination >> gateway >> std::hex >> flags)) continue;
    // Keeps only default routes (destination zero) that go through a gateway, and only the first
    // such route per interface.
    if (destination != "00000000" || !(flags & RTF_GATEWAY) || gateways.count(iface)) continue;
    in_addr address{};
    // The kernel prints the stored 32-bit value, so putting it back into s_addr restores its
    // bytes. On a little-endian host, "0101A8C0" becomes 192.168.1.1.
    address.s_addr = static_cast<in_addr_t>(std::stoul(gateway, nullptr, 16));
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    gateways[iface] = text;
  }
  return gateways;
}

// systemd-networkd keeps one lease file per interface index.
void ReadDhcpLease(unsigned index, AdapterInfo& adapter) {
  // A missing lease file reads as no lines and leaves the adapter's DHCP fields unchanged.
  std::ifstream lease("/run/systemd/netif/leases/" + std::to_string(index));
  std::string line;
  while (std::getline(lease, line)) {
    // rfind at position 0 tests for a prefix. The 15 skipped characters are the length of
    // "SERVER_ADDRESS=".
    if (line.rfind("SERVER_ADDRESS=", 0) == 0) {
      adapter.DhcpEnabled = 1;
      adapter.DhcpServer = line.substr(15);
    }
  }
}

// getifaddrs yields one entry per interface and address family; these are merged into one
// AdapterInfo per interface index.
class LinuxAdapterSource : public AdapterSource {
 public:
  AdapterList Adapters() override {
    AdapterList result;
    ifaddrs* all = nullptr;
    // On failure the result carries errno and no adapters.
    if (::getifaddrs(&all) != 0) {
      result.error = errno;
      return result;
    }
    // Keying by index merges an interface's entries and orders the output by ascending index.
    std::map<unsigned, AdapterInfo> byIndex;  // interface-index order
    for (ifaddrs* entry = all; entry; entry = entry->ifa_next) {
      if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK)) continue;
      unsigned index = ::if_nametoindex(entry->ifa_name);
      AdapterInfo& adapter = byIndex[index];
      adapter.Name = adapter.Description = entry->ifa_name;
      // Packet-family entries carry the link-layer address, which is sll_halen bytes long.
      if (entry->ifa_addr->sa_family == AF_PACKET) {
        auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        adapter.HardwareAddress.assign(link->sll_addr, link->sll_addr + link->sll_halen);
      } else if (entry->ifa_addr->sa_family == AF_INET && adapter.IpAddress == "0.0.0.0") {
        adapter.IpAddress = Dotted(entry->ifa_addr);
        if (entry->ifa_netmask) adapter.IpMask = Dotted(entry->ifa_netmask);
      }
    }
    ::freeifaddrs(all);
    // Gateways are matched by interface name and leases by index, after the interface list has
    // been freed.
    const auto gateways = DefaultGateways();
    for (auto& [index, adapter] : byIndex) {
      if (auto found = gateways.find(adapter.Name); found != gateways.end()) adapter.Gateway = found->second;
      ReadDhcpLease(index, adapter);
      result.adapters.push_back(std::move(adapter));
    }
    return result;
  }
};

}  // namespace

std::shared_ptr<AdapterSource> SystemAdapterSource() { return std::make_shared<LinuxAdapterSource>(); }

}  // namespace pavorik
