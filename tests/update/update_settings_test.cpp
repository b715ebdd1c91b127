#include <gtest/gtest.h>

#include "update/web_update.h"

namespace pavorik {
namespace {

// The build's update settings: the two manifest addresses differ only in the slash, and
// the check cannot take longer than 15 s.
TEST(UpdateSettings, DefaultsFromTheBuild) {
  const UpdateSettings s;
  EXPECT_EQ(s.checkPath, "/download/korvane_updates/pavorik//PAVORIK_UPD.INF");
  EXPECT_EQ(s.wizardPath, "/download/korvane_updates/pavorik/PAVORIK_UPD.INF");
  EXPECT_EQ(s.CheckURL(), "https://" + s.host + s.checkPath);
  EXPECT_EQ(s.WizardURL(), "https://" + s.host + s.wizardPath);
  EXPECT_EQ(s.publicKeyHex.size(), 130u);
  EXPECT_EQ(s.publicKeyHex.substr(0, 2), "04");
  EXPECT_GT(s.fetch.totalTimeoutMs, 0);
  EXPECT_LE(s.fetch.totalTimeoutMs, 15'000);
  EXPECT_LE(s.fetch.connectTimeoutMs, s.fetch.totalTimeoutMs);
  EXPECT_EQ(s.fetch.maxBytes, 64u * 1024u);
  EXPECT_EQ(s.runningVersion, RunningVersion());
}

}  // namespace
}  // namespace pavorik
