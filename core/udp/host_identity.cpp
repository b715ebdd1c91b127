/*
 * Formats the adapter list from an AdapterSource as text lines and picks a hardware address for
 * the host's identity. Both public functions read the same source, and both use HexBytes to print
 * byte vectors. ListAdapters reports the listing's error state as a single entry.
 * FirstHardwareAddress reads only the adapters themselves.
 */
#include "udp/host_identity.h"

#include <algorithm>
#include <cstdio>

namespace pavorik {
namespace {

// Each byte becomes two upper-case hex digits, with separator between pairs: {0x00, 0x1A, 0xFF}
// gives "00-1A-FF" with "-" and "001AFF" with "".
std::string HexBytes(const std::vector<std::uint8_t>& bytes, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char pair[3];
    // Three chars hold the two digits and the terminating NUL.
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    if (i > 0) text += separator;
    text += pair;
  }
  return text;
}

}  // namespace

void ListAdapters(AdapterSource& source, std::vector<std::string>& list, bool AllAdapters, bool IPsOnly,
                  bool MACsOnly) {
  list.clear();
  const AdapterList found = source.Adapters();
  // The error checks run in order: not supported first, then no data or a successful but empty
  // list (both give the same message), then any other nonzero error by number.
  if (found.error == kAdapterListNotSupported) {
    list.push_back("GetAdaptersInfo is not supported by the operating system running on the local computer.");
    return;
  }
  if (found.error == kAdapterListNoData || (found.error == 0 && found.adapters.empty())) {
    list.push_back("No network adapter on the local computer.");
    return;
  }
  if (found.error != 0) {
    list.push_back("GetAdaptersInfo failed with error #" + std::to_string(found.error));
    return;
  }
  for (const AdapterInfo& adapter : found.adapters) {
    // The gateway test comes before the address test, so AllAdapters only admits gateway-less
    // adapters that still have an address.
    if (adapter.Gateway == "0.0.0.0" && !AllAdapters) continue;
    if (adapter.IpAddress == "0.0.0.0") continue;
    const std::string mac = HexBytes(adapter.HardwareAddress, "-");
    // MACsOnly wins when both MACsOnly and IPsOnly are set.
    if (MACsOnly) {
      list.push_back(mac);
    } else if (IPsOnly) {
      list.push_back(adapter.IpAddress);
    } else {
      list.push_back("Desc: " + adapter.Description);
      list.push_back("Name: " + adapter.Name);
      list.push_back("MAC: " + mac);
      list.push_back("IP: " + adapter.IpAddress);
      list.push_back("Mask: " + adapter.IpMask);
      list.push_back("Gateway: " + adapter.Gateway);
      list.push_back("DHCP enabled: " + std::to_string(adapter.DhcpEnabled));
      list.push_back("DHCP: " + adapter.DhcpServer);
    }
  }
}

std::string FirstHardwareAddress(AdapterSource& source) {
  // Only the adapters vector is walked, so a listing that failed with no adapters gives an empty
  // result.
  for (const AdapterInfo& adapter : source.Adapters().adapters) {
    const auto& bytes = adapter.HardwareAddress;
    if (!bytes.empty() && std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }))
      return HexBytes(bytes, "");
  }
  return {};
}

}  // namespace pavorik
