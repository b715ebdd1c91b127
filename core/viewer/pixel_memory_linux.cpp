/*
 * Buffers of at least 256 KiB become memfd-backed shared mappings, each recorded in a process-wide
 * registry keyed by base address. FindSharedPixelBlock maps any address inside such a buffer to
 * its file, and SharedPixelBlockAlive tells whether an id is still registered. Smaller buffers,
 * failed shared allocations and sanitizer builds use operator new. FreePixelMemory must get the
 * byte count the buffer was allocated with, because that size decides whether the registry is
 * searched and how much munmap releases.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "viewer/pixel_memory.h"

namespace pavorik {
namespace {

// Below this a picture is a thumbnail or a test's: not worth a file and a mapping.
constexpr std::size_t kSharedFrom = 256 * 1024;
// Under AddressSanitizer pictures stay on the heap, where it sees every overrun.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kShareMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kShareMemory = false;
#else
constexpr bool kShareMemory = true;
#endif
#else
constexpr bool kShareMemory = true;
#endif

// The mutex guards both the map and next_id; ids start at 1 and only grow.
struct Registry {
  std::mutex mutex;
  std::map<const std::uint8_t*, SharedPixelBlock> blocks;  // by base address
  std::uint64_t next_id = 1;
};

Registry& Blocks() {
  static Registry* registry = new Registry;  // outlives every static picture
  return *registry;
}

void* AllocateShared(std::size_t bytes) {
  // MFD_CLOEXEC keeps the file from being inherited by programs this process executes.
  const int fd = ::memfd_create("pavorik-picture", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  // A new memfd is empty, so it is sized before mmap; touching pages past its end would fault.
  if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    ::close(fd);
    return nullptr;
  }
  // MAP_SHARED makes the decoder's writes visible to anyone else who maps the same fd.
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  Registry& registry = Blocks();
  std::lock_guard lock(registry.mutex);
  auto* base = static_cast<std::uint8_t*>(memory);
  // The fd stays open in the registry until FreePixelMemory closes it, so it can still be handed
  // out while the buffer lives.
  registry.blocks[base] = SharedPixelBlock{registry.next_id++, fd, base, bytes};
  return memory;
}

}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
  if (kShareMemory && bytes >= kSharedFrom) {
    // Without shared memory (a sandbox, no memfd) the heap does as well.
    if (void* shared = AllocateShared(bytes)) return shared;
  }
  return ::operator new(bytes);
}

void FreePixelMemory(void* memory, std::size_t bytes) noexcept {
  // Heap buffers of this size are not in the map and fall through to operator delete.
  if (kShareMemory && bytes >= kSharedFrom) {
    Registry& registry = Blocks();
    std::unique_lock lock(registry.mutex);
    const auto found = registry.blocks.find(static_cast<const std::uint8_t*>(memory));
    if (found != registry.blocks.end()) {
      const int fd = found->second.fd;
      registry.blocks.erase(found);
      // Once erased, lookups no longer find the block, so unmapping and closing can happen outside
      // the lock.
      lock.unlock();
      ::munmap(memory, bytes);
      ::close(fd);
      return;
    }
  }
  ::operator delete(memory);
}

std::optional<SharedPixelBlock> FindSharedPixelBlock(const void* address) {
  const auto* at = static_cast<const std::uint8_t*>(address);
  Registry& registry = Blocks();
  std::lock_guard lock(registry.mutex);
  // upper_bound finds the first base above the address, so the previous block is the only
  // candidate. With blocks at 0x1000 (size 0x100) and 0x2000, the address 0x1080 finds 0x1000;
  // 0x1100 finds nothing.
  auto next = registry.blocks.upper_bound(at);
  if (next == registry.blocks.begin()) return std::nullopt;
  const SharedPixelBlock& block = std::prev(next)->second;
  if (at >= block.base + block.size) return std::nullopt;
  return block;
}

bool SharedPixelBlockAlive(std::uint64_t id) {
  Registry& registry = Blocks();
  std::lock_guard lock(registry.mutex);
  // The map is keyed by address, so finding an id takes a linear scan.
  for (const auto& [base, block] : registry.blocks) {
    if (block.id == id) return true;
  }
  return false;
}

}  // namespace pavorik
