#pragma once
// Where decoded pictures live. On Linux a buffer the size of a picture is a shared
// memory file of its own, so that the display server can read a shown picture straight
// from the decoder's buffer instead of the window copying every frame first. Small
// buffers, and every buffer on Windows, come from the ordinary heap.
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

namespace pavorik {

void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* memory, std::size_t bytes) noexcept;

// A shared buffer as the display server may map it.
struct SharedPixelBlock {
  std::uint64_t id = 0;  // unique for the process's lifetime; never reused
  int fd = -1;           // the memory file; valid while the buffer lives
  const std::uint8_t* base = nullptr;
  std::size_t size = 0;
};
// The shared buffer holding address, when there is one.
std::optional<SharedPixelBlock> FindSharedPixelBlock(const void* address);
// Whether the buffer with this id still lives.
bool SharedPixelBlockAlive(std::uint64_t id);

// Stateless, so buffers move and swap between pictures freely.
template <typename T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <typename U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocatePixelMemory(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }
};

using PixelBuffer = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

}  // namespace pavorik
