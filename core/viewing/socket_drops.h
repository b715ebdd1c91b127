#pragma once
// Frames lost before the program saw them: datagrams that the kernel dropped because
// the receive socket's queue was full. Linux counts them per socket in /proc/net/udp;
// where the platform does not tell, there is no count.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace pavorik {

class DropCounter {
 public:
  virtual ~DropCounter() = default;
  // Drops so far on this process's UDP sockets bound to the local port.
  virtual std::optional<std::uint64_t> Drops(int port) = 0;
};

// The platform's counter (none where it has no such count).
std::unique_ptr<DropCounter> SystemDropCounter();

// From the text of /proc/net/udp: the drops of the rows whose local port is port and
// whose socket inode is one of inodes; nothing when no row matches.
std::optional<std::uint64_t> UdpDropsFromTable(std::string_view table, int port, const std::set<std::uint64_t>& inodes);

}  // namespace pavorik
