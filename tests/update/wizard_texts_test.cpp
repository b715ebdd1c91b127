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

TEST(WizardTexts, OfferNamesBothVersionsAndTheDownload) {
  EXPECT_EQ(OfferedText("1.0.0.4", "ver: 1.0.3", 2, 20480),
            "Version 1.0.0.4 of Pavorik is available (you have ver: 1.0.3).\n\n2 file(s), 20 KiB in all, will be "
            "downloaded and checked before they replace the program's files. Pavorik restarts afterwards.");
}

}  // namespace
}  // namespace pavorik
