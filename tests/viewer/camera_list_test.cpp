// The camera list's rows: the text as shown, and the order, also for answers far longer
// than any address.
#include "viewer/camera_list.h"

#include <gtest/gtest.h>

namespace pavorik {
namespace {

TEST(CameraList, ShownTextIsValidUtf8WithoutControls) {
  const struct {
    std::string bytes, shown;
  } cases[] = {
      {"192.168.1.9", "192.168.1.9"},
      {"Zdj\xC4\x99"
       "cia",
       "Zdj\xC4\x99"
       "cia"},  // valid UTF-8 stays
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                                     // a stray byte
      {"a\xC3", "a\xEF\xBF\xBD"},                                // a sequence cut short
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate, byte by byte
      {"a\x01"
       "b\x7F",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},  // control characters
      {std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.bytes), c.shown) << c.bytes;
}

TEST(CameraList, RowsStandInOrderAndLongTextsSortByTheirStartThenBytes) {
  const std::string start(300, 'x');
  const std::string longB = start + std::string(64 * 1024, 'b');
  const std::string longA = start + std::string(64 * 1024, 'a');
  CameraList list;
  for (const std::string& address :
       {std::string("192.168.1.9"), longB, std::string("192.168.1.10"), longA, std::string("ESP")}) {
    ASSERT_FALSE(list.Contains(address));
    list.Insert(list.InsertPosition(address), address);
  }
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Address(0), "192.168.1.10");  // by text: 1.10 before 1.9
  EXPECT_EQ(list.Address(1), "192.168.1.9");
  EXPECT_EQ(list.Address(2), "ESP");
  EXPECT_EQ(list.Address(3), longA);
  EXPECT_EQ(list.Address(4), longB);
  for (int row = 1; row < list.Count(); ++row) EXPECT_LT(CompareCamTexts(list.Address(row - 1), list.Address(row)), 0);
  EXPECT_NE(CompareCamTexts("esp", "ESP"), 0);  // equal keys, different bytes: still an order
  list.Clear();
  EXPECT_FALSE(list.Contains(longA));
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace pavorik
