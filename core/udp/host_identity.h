#pragma once
// The computer's own addresses, host name and adapter address, as the endpoint tells them.
#include <string>
#include <vector>

#include "udp/adapter_source.h"

namespace pavorik {

// Fills list from the adapter source: hardware addresses ("AA-BB-..."), own addresses,
// or eight descriptive entries per adapter. Adapters without a gateway are skipped
// unless AllAdapters; adapters without an address always. A failing or empty adapter
// list leaves one error entry.
void ListAdapters(AdapterSource& source, std::vector<std::string>& list, bool AllAdapters, bool IPsOnly, bool MACsOnly);

// The system's host name.
std::string LocalName();

// Stands in for the NetBIOS reading at construction: the hardware address of the first
// adapter whose address is not all zeros, as 12 upper-case hex digits; empty if none.
std::string FirstHardwareAddress(AdapterSource& source);

}  // namespace pavorik
