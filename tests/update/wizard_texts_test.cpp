/*
 * Checks that SizeText keeps a unit until the value reaches ten of the next: 10239 bytes stays in
 * bytes, while 10240 becomes 10 KiB, and the same holds up to MiB.
 */
#include "update/wizard_texts.h"

#include <gtest/gtest.h>

namespace pavorik {
namespace {

TEST(WizardTexts, SizesChangeUnitAtTenOfTheNext) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {10 * 1024 - 1, "10239 bytes"},
      {10 * 1024, "10 KiB"},
      {10 * 1024 * 1024 - 1, "10239 KiB"},
      {10 * 1024 * 1024, "10 MiB"},
      {5ull * 1024 * 1024 * 1024, "5120 MiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace pavorik
