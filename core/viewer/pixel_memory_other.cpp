#include <new>

#include "viewer/pixel_memory.h"

namespace pavorik {

// No display server reads our memory here: pictures live on the heap.
void* AllocatePixelMemory(std::size_t bytes) { return ::operator new(bytes); }
void FreePixelMemory(void* memory, std::size_t) noexcept { ::operator delete(memory); }
std::optional<SharedPixelBlock> FindSharedPixelBlock(const void*) { return std::nullopt; }
bool SharedPixelBlockAlive(std::uint64_t) { return false; }

}  // namespace pavorik
