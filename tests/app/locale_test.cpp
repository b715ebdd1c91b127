// The program takes the user's locale at start: decimal separator, time format and
// collation follow it, while the C library's number conversions keep the C form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "app/user_locale.h"
#include "fixed_time.h"
#include "scoped_env.h"
#include "storage/text.h"
#include "viewer/form1.h"
#include "viewer/frame_texts.h"

namespace pavorik {
namespace {

using testing::MarchFourteenth;
using testing::ScopedEnv;

class UserLocale : public ::testing::Test {
 protected:
  // Locales this computer lacks are made once into a folder of the suite's own, which
  // LOCPATH then names. The C library remembers a locale it did not find, so all are
  // made before the first one is looked up there.
  static void SetUpTestSuite() {
    std::vector<std::string> missing;
    for (const char* name : kLocales)
      if (!Available(name)) missing.push_back(name);
    if (missing.empty()) return;
    std::filesystem::create_directories(Folder());
    for (const std::string& name : missing) {
      const std::string target = (Folder() / (name + ".UTF-8")).string();
      const std::string command = "localedef -i " + name + " -f UTF-8 '" + target + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0 && !std::filesystem::exists(target)) {
        skipReason_ = "the locale " + name + ".UTF-8 is missing and localedef could not make it";
        return;
      }
    }
    locpath_.emplace("LOCPATH", Folder().string());
    for (const std::string& name : missing)
      if (!Available(name.c_str())) skipReason_ = "the locale " + name + ".UTF-8 made by localedef does not load";
  }
  static void TearDownTestSuite() {
    locpath_.reset();
    std::filesystem::remove_all(Folder());
  }
  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
  }
  void TearDown() override {
    std::locale::global(saved_);
    std::setlocale(LC_ALL, savedC_.c_str());
  }
  static bool Available(const char* name) {
    try {
      std::locale(std::string(name) + ".UTF-8");
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }
  static std::filesystem::path Folder() {
    return std::filesystem::temp_directory_path() / ("pavorik-locales-" + std::to_string(::getpid()));
  }

  static constexpr const char* kLocales[] = {"de_DE", "en_US"};
  static inline std::string skipReason_;
  static inline std::optional<ScopedEnv> locpath_;
  std::locale saved_;
  std::string savedC_ = std::setlocale(LC_ALL, nullptr);
  ScopedEnv lang_{"LANG", std::nullopt};
  ScopedEnv numeric_{"LC_NUMERIC", std::nullopt};
};

TEST_F(UserLocale, TextsFollowTheLocaleNumbersForFilesDoNot) {
  {
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    ASSERT_EQ(TakeUserLocale(), "");
    EXPECT_EQ(FrameSizeText(51200, LocaleDecimalSeparator()), "Frame: 50,000 KB");
    EXPECT_EQ(FrameSizeText(32223, LocaleDecimalSeparator()), "Frame: 31,468 KB");
    EXPECT_EQ(FormatRatio(1, 3), "33,33%");
    // German collation passes over the dots; byte order would put 10.x first.
    EXPECT_GT(TForm1::CompareCamItems("10.0.0.5", "100.0.0.1"), 0);
    // What the C library writes and reads back keeps its point.
    EXPECT_EQ(std::to_string(1.5), "1.500000");
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
  }
  {
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    ASSERT_EQ(TakeUserLocale(), "");
    EXPECT_EQ(LocaleTimeText(MarchFourteenth()), "09:30:05 AM");
    EXPECT_EQ(FrameSizeText(51200, LocaleDecimalSeparator()), "Frame: 50.000 KB");
  }
}

TEST_F(UserLocale, AMissingLocaleKeepsTheCLocale) {
  std::locale::global(std::locale::classic());
  ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");
  EXPECT_NE(TakeUserLocale(), "");
  EXPECT_EQ(std::locale().name(), "C");
  EXPECT_EQ(LocaleTimeText(MarchFourteenth()), "09:30:05");
}

}  // namespace
}  // namespace pavorik
