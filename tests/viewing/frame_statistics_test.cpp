/*
 * Checks FrameStatistics, which counts frames between Sample calls and turns them into rates, and
 * the text lines made from a sample. It also checks UdpDropsFromTable, which picks rows of a
 * socket table by local port and inode and sums their last column.
 */
#include "viewing/frame_statistics.h"

#include <gtest/gtest.h>

#include "viewing/socket_drops.h"

namespace pavorik {
namespace {

using namespace std::chrono_literals;

// Rates cover the interval since the previous sample; the counts and the last frame's
// figures carry on.
TEST(FrameStatisticsTest, RatesCoverTheLastIntervalAndCountsCarryOn) {
  FrameStatistics statistics;
  // The first sample only opens the interval at 10 s, so its rate is 0.
  EXPECT_EQ(statistics.Sample(10'000ms, 0).frames_per_second, 0);  // starts the interval
  // Thirteen frames in all, two of them damaged: the fourth (i == 3) and the 2048-byte one.
  for (int i = 0; i < 12; ++i) statistics.FrameArrived(5000, i == 3, 1500us);
  statistics.FrameArrived(2048, true, 2250us);

  // 13 frames in 0.5 s give 26 fps; lost is the figure passed in, 7.
  const StatisticsSample first = statistics.Sample(10'500ms, 7);
  EXPECT_DOUBLE_EQ(first.frames_per_second, 26);
  EXPECT_DOUBLE_EQ(first.kilobits_per_second, (12 * 5000 + 2048) * 8 / 1000.0 / 0.5);
  EXPECT_EQ(first.damaged, 2u);
  EXPECT_EQ(first.lost, 7u);
  EXPECT_EQ(first.last_frame_bytes, 2048u);
  EXPECT_EQ(first.last_decode_time, 2250us);

  statistics.FrameArrived(1000, false, 1000us);
  // One frame in 1 s gives 1 fps, while damaged keeps its total of 2; a lost of nullopt is shown
  // as "n/a".
  const StatisticsSample second = statistics.Sample(11'500ms, std::nullopt);
  EXPECT_DOUBLE_EQ(second.frames_per_second, 1);
  EXPECT_EQ(second.damaged, 2u);
  EXPECT_FALSE(second.lost.has_value());
  EXPECT_EQ(StatisticsLines(second),
            (std::vector<std::string>{"1.0 fps   8 kbit/s", "damaged 2   lost n/a", "last 1.0 KB   decode 1.00 ms"}));
}

// Only this process's sockets on the video port count; other rows and rows of another
// shape are passed over.
TEST(SocketDropsTest, SumsTheDropsOfOwnSocketsOnThePort) {
  // Ports are hex: 0D10 is 3344 and 0D12 is 3346; the inode is the eleventh column and drops the
  // last.
  const std::string table =
      "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref "
      "pointer drops\n"
      " 1: 0A00007F:0D10 00000000:0000 07 00000000:00000000 00:00000000 00000000 0 0 1001 2 00000000 17\n"
      " 2: 0100007F:0D10 00000000:0000 07 00000000:00000000 00:00000000 00000000 0 0 2002 2 00000000 40\n"
      " 3: 0100007F:0D12 00000000:0000 07 00000000:00000000 00:00000000 00000000 0 0 1003 2 00000000 5\n"
      " 4: garbage\n"
      " 5: 0100007F:0D10 00000000:0000 07 00000000:00000000 00:00000000 00000000 0 0 1005 2 00000000 3\n";
  // Rows 1 and 5 match (17 + 3); row 3 is on another port and row 4 cannot be read.
  EXPECT_EQ(UdpDropsFromTable(table, 3344, {1001, 1003, 1005}), 20u);
  // With no own socket found the result is nullopt, not 0.
  EXPECT_EQ(UdpDropsFromTable(table, 3344, {2003}), std::nullopt);
  EXPECT_EQ(UdpDropsFromTable(table, 3346, {1003}), 5u);
  EXPECT_EQ(UdpDropsFromTable(table, 3345, {1001}), std::nullopt);
}

}  // namespace
}  // namespace pavorik
