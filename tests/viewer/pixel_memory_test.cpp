#include "viewer/pixel_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <numeric>

namespace pavorik {
namespace {

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// A picture-sized buffer is a memory file whose bytes another process would read
// through the file: the display server sees exactly what the decoder wrote.
TEST(PixelMemory, PictureBuffersAreSharedFilesUntilFreed) {
  const std::uint8_t* base = nullptr;
  std::uint64_t id = 0;
  {
    PixelBuffer pixels(640 * 480 * 4);
    std::iota(pixels.begin(), pixels.end(), std::uint8_t{0});
    base = pixels.data();
    const auto block = FindSharedPixelBlock(pixels.data() + 1000);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->base, pixels.data());
    EXPECT_GE(block->size, pixels.size());
    std::uint8_t read[4] = {};
    ASSERT_EQ(::pread(block->fd, read, sizeof read, 1000), 4);
    EXPECT_EQ(read[0], pixels[1000]);
    EXPECT_EQ(read[3], pixels[1003]);
    EXPECT_TRUE(SharedPixelBlockAlive(block->id));
    id = block->id;

    // A swap moves the buffer with its file; a copy gets a file of its own.
    PixelBuffer other;
    other.swap(pixels);
    EXPECT_EQ(FindSharedPixelBlock(other.data())->id, id);
    const PixelBuffer copy = other;
    EXPECT_NE(FindSharedPixelBlock(copy.data())->id, id);
    EXPECT_TRUE(copy == other);
  }
  EXPECT_FALSE(SharedPixelBlockAlive(id));
  EXPECT_FALSE(FindSharedPixelBlock(base).has_value());
}
#endif

TEST(PixelMemory, SmallBuffersAndForeignAddressesAreNotShared) {
  PixelBuffer thumbnail(64 * 48 * 4);
  EXPECT_FALSE(FindSharedPixelBlock(thumbnail.data()).has_value());
  const int local = 0;
  EXPECT_FALSE(FindSharedPixelBlock(&local).has_value());
  EXPECT_FALSE(SharedPixelBlockAlive(0));
}

}  // namespace
}  // namespace pavorik
