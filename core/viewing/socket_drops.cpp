/*
 * Counts datagrams the kernel dropped on this process's UDP sockets of one local port. On Linux
 * the counter reads /proc/net/udp and /proc/net/udp6 and sums, through UdpDropsFromTable, the rows
 * whose port matches and whose inode is one of this process's sockets; elsewhere there is no
 * count.
 */
#include "viewing/socket_drops.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pavorik {
namespace {

#ifdef __linux__

// The inodes of this process's sockets, from the links in /proc/self/fd ("socket:[N]").
std::set<std::uint64_t> OwnSocketInodes() {
  std::set<std::uint64_t> inodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
    if (linkError || target.rfind("socket:[", 0) != 0) continue;
    // Skips the eight characters of "socket:[", and stoull stops at the closing bracket.
    inodes.insert(std::stoull(target.substr(8)));
  }
  return inodes;
}

class ProcNetUdpDrops final : public DropCounter {
 public:
  std::optional<std::uint64_t> Drops(int port) override {
    std::optional<std::uint64_t> total;
    const std::set<std::uint64_t> inodes = OwnSocketInodes();
    // Sums the IPv4 and IPv6 tables; total stays empty when neither has a matching row.
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
      std::ifstream in(table);
      std::stringstream text;
      text << in.rdbuf();
      if (const auto drops = UdpDropsFromTable(text.str(), port, inodes)) total = total.value_or(0) + *drops;
    }
    return total;
  }
};

using SystemCounter = ProcNetUdpDrops;
#else
class NoDropCount final : public DropCounter {
 public:
  std::optional<std::uint64_t> Drops(int) override { return std::nullopt; }
};
using SystemCounter = NoDropCount;
#endif

}  // namespace

std::unique_ptr<DropCounter> SystemDropCounter() { return std::make_unique<SystemCounter>(); }

std::optional<std::uint64_t> UdpDropsFromTable(std::string_view table, int port,
                                               const std::set<std::uint64_t>& inodes) {
  std::optional<std::uint64_t> total;
  std::istringstream lines{std::string(table)};
  std::string line;
  // The first line is the column heading, not a socket.
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    // sl local rem st queues timer retrnsmt uid timeout inode ref pointer drops
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    // The drops column is the thirteenth field, so shorter rows are skipped.
    if (f.size() < 13) continue;
    const auto colon = f[1].rfind(':');
    if (colon == std::string::npos) continue;
    try {
      // The local port is the hex digits after the last colon: "0100007F:1F90" gives 0x1F90 =
      // 8080.
      if (std::stoi(f[1].substr(colon + 1), nullptr, 16) != port) continue;
      // The inode check leaves out other processes' sockets on the same port.
      if (!inodes.contains(std::stoull(f[9]))) continue;
      total = total.value_or(0) + std::stoull(f[12]);
    } catch (const std::exception&) {
      continue;  // a row of another shape
    }
  }
  return total;
}

}  // namespace pavorik
