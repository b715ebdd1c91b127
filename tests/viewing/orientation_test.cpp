/*
 * Tests Orientation, a quarter-turn angle with a mirror flag: its turns, its text form, the size
 * it gives a picture, and FitInto's placement of a picture in an area. The last test saves
 * orientations by camera address through FormStateOrientationStore over TZelFormSR. It builds a
 * second store over the same registry branch on Windows, or the same SQLite file elsewhere, and
 * reads them back.
 */
#include "viewing/orientation.h"

#include <gtest/gtest.h>

#include "fake_application.h"
#include "fake_form.h"
#ifdef _WIN32
#include <random>
#include <string>

#include "formstate/registry_user_store.h"
#else
#include "formstate/sqlite_user_store.h"
#endif
#include "recording_fixtures.h"
#include "viewing/orientation_store.h"

namespace pavorik {
namespace {

#ifdef _WIN32
// A registry branch of the test's own under HKEY_CURRENT_USER, removed afterwards; the
// store's key paths start there.
class ScratchRegistryBranch {
 public:
  // A random number in the key name keeps runs running side by side from sharing a branch.
  ScratchRegistryBranch() {
    std::random_device seed;
    path_ = L"Software\\Pavorik test " + std::to_wstring(seed());
    ::RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  }
  // The open handle is closed before the whole tree is deleted.
  ~ScratchRegistryBranch() {
    ::RegCloseKey(key_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  // Copies are forbidden so that only one object closes and deletes the branch.
  ScratchRegistryBranch(const ScratchRegistryBranch&) = delete;
  ScratchRegistryBranch& operator=(const ScratchRegistryBranch&) = delete;

  HKEY Key() const { return key_; }

 private:
  std::wstring path_;
  HKEY key_ = nullptr;
};
#endif

TEST(OrientationTest, TurnsWrapAroundAndKeepTheMirror) {
  struct Case {
    Orientation from;
    int degrees;
    Orientation expected;
  };
  // Angles wrap modulo 360 (270 + 90 is 0, 0 - 90 is 270) and the mirror flag is never changed.
  const Case cases[] = {
      {{0, false}, 90, {90, false}},  {{270, false}, 90, {0, false}}, {{0, false}, -90, {270, false}},
      {{90, true}, 180, {270, true}}, {{180, true}, -90, {90, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.from.Rotated(c.degrees), c.expected) << c.from.ToText() << " " << c.degrees;
}

// Text that fails to parse, including 45, 360, negative angles or extra words, gives the default
// Orientation{}.
TEST(OrientationTest, TextRoundTripsAndUnreadableTextIsTheCamerasOwnView) {
  for (const Orientation o : {Orientation{0, false}, Orientation{90, true}, Orientation{270, false}})
    EXPECT_EQ(Orientation::FromText(o.ToText()), o);
  for (const char* bad : {"", "45", "360", "-90", "90 sideways", "ninety"})
    EXPECT_EQ(Orientation::FromText(bad), Orientation{}) << bad;
}

// Only sideways turns swap width and height; 180 mirrored leaves 1280x720 as it is.
TEST(OrientationTest, SidewaysTurnsSwapTheSides) {
  EXPECT_EQ(OrientedSize({1280, 720}, {90, false}), (SizeI{720, 1280}));
  EXPECT_EQ(OrientedSize({1280, 720}, {180, true}), (SizeI{1280, 720}));
}

TEST(FitIntoTest, FillsOneSideKeepsTheAspectAndCentres) {
  struct Case {
    SizeI area, picture;
    RectI expected;
  };
  // Wide case: 800/1280 scales it to 800x450, and (600 - 450) / 2 puts it at y 75; tall case:
  // 600/640 gives 450x600 at x 175; an empty area or picture gives an empty rectangle.
  const Case cases[] = {
      {{800, 600}, {1280, 720}, {0, 75, 800, 450}},  // a wide picture: bars above and below
      {{800, 600}, {480, 640}, {175, 0, 450, 600}},  // a tall one: bars left and right
      {{640, 480}, {320, 240}, {0, 0, 640, 480}},    // same aspect: grows to fill
      {{0, 480}, {320, 240}, {}},                    // nothing to fill
      {{640, 480}, {0, 0}, {}},                      // nothing to show
  };
  for (const Case& c : cases) EXPECT_EQ(FitInto(c.area, c.picture), c.expected) << c.picture.width;
}

// Each camera keeps its own orientation in the user's store, across program runs; a
// camera never turned is shown as it sends.
TEST(OrientationStoreTest, RemembersEachCameraByAddressAcrossRuns) {
  testing::FakeApplication app;
  app.exeName = "/opt/pavorik/pavorik";
#ifdef _WIN32
  ScratchRegistryBranch branch;
  // A factory, so each TZelFormSR gets a fresh store over the same branch or file, as a new
  // program run would.
  const auto services = [&] {
    return TFormStateServices{std::make_shared<RegistryUserStore>(branch.Key()), nullptr, nullptr};
  };
#else
  testing::TempFolder folder;
  const auto services = [&] {
    return TFormStateServices{std::make_shared<SqliteUserStore>(folder / "store.db"), nullptr, nullptr};
  };
#endif
  {
    testing::FakeForm form;
    TZelFormSR store(&form, app, services());
    FormStateOrientationStore orientations(store);
    EXPECT_TRUE(orientations.Save("127.0.0.10", {90, true}));
    EXPECT_TRUE(orientations.Save("127.0.0.11", {180, false}));
    EXPECT_TRUE(orientations.Save("127.0.0.11", {270, false}));
  }
  testing::FakeForm form;
  TZelFormSR store(&form, app, services());
  FormStateOrientationStore orientations(store);
  EXPECT_EQ(orientations.Load("127.0.0.10"), (Orientation{90, true}));
  // A second save for the same address replaces the first.
  EXPECT_EQ(orientations.Load("127.0.0.11"), (Orientation{270, false}));
  // An address never saved comes back as the default.
  EXPECT_EQ(orientations.Load("127.0.0.12"), Orientation{});
  // The entry is the text form under the key "Orientation " followed by the address.
  EXPECT_EQ(store.ReadRegINI("Orientation 127.0.0.10", std::string()), "90 mirrored");
}

}  // namespace
}  // namespace pavorik
