#pragma once
// Where the computer's network adapters come from. The system source reads them from
// the operating system; tests and the loopback demo inject a fixed set.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pavorik {

struct AdapterInfo {
  std::string Name;         // the system's adapter name
  std::string Description;  // human-readable text
  std::vector<std::uint8_t> HardwareAddress;
  int DhcpEnabled = 0;                // 0 or 1
  std::string IpAddress = "0.0.0.0";  // first IPv4 address; "0.0.0.0" when none
  std::string IpMask = "0.0.0.0";
  std::string Gateway = "0.0.0.0";  // default gateway; "0.0.0.0" when none
  std::string DhcpServer = "0.0.0.0";
};

// Error numbers of the adapter list, as the system's adapter call reports them.
inline constexpr int kAdapterListNotSupported = 50;
inline constexpr int kAdapterListNoData = 232;

struct AdapterList {
  int error = 0;                      // 0 for success
  std::vector<AdapterInfo> adapters;  // in the system's stable order
};

class AdapterSource {
 public:
  virtual ~AdapterSource() = default;
  // Owner thread. The IPv4 adapters, loopback excluded, in a stable order: the
  // interface index on Linux, the system's own adapter order on Windows.
  virtual AdapterList Adapters() = 0;
};

// A fixed list, for tests and the loopback demo.
class FixedAdapterSource : public AdapterSource {
 public:
  explicit FixedAdapterSource(AdapterList list) : list_(std::move(list)) {}
  AdapterList Adapters() override { return list_; }
  void Set(AdapterList list) { list_ = std::move(list); }

 private:
  AdapterList list_;
};

// The running system's adapters.
std::shared_ptr<AdapterSource> SystemAdapterSource();

}  // namespace pavorik
