// --version and --help are answered without a window; every other argument is ignored.
#include "viewer/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "captured_output.h"
#include "update/version.h"

namespace pavorik {
namespace {

// Holds what AnswerCommandLine returned and everything it wrote; code stays empty when the
// arguments ask for nothing.
struct Answer {
  std::optional<int> code;
  std::string text;
};

// Puts the program name in as argument zero and captures what is written to the given stream.
Answer Ask(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "pavorik");
  Answer answer;
  answer.text = testing::CapturedOutput([&](std::FILE* out) {
    answer.code = AnswerCommandLine(static_cast<int>(arguments.size()), arguments.data(), "pavorik", "Purpose.", out);
  });
  return answer;
}

TEST(CommandLine, VersionAndHelpAreAnsweredOthersIgnored) {
  const Answer version = Ask({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.text, "Pavorik " + VersionText() + "\n");
  // The version text leaves out the third field and shows major, minor and build.
  EXPECT_EQ(VersionText(), "ver: " + std::to_string(RunningVersion().major) + "." +
                               std::to_string(RunningVersion().minor) + "." + std::to_string(RunningVersion().build));

  for (const char* help : {"--help", "-h"}) {
    // An unknown argument placed before the question does not stop the answer; only the start of
    // the usage text is checked.
    const Answer answer = Ask({"--ignored", help});
    EXPECT_EQ(answer.code, 0) << help;
    EXPECT_EQ(answer.text.rfind("Usage: pavorik [--help | --version]\nPurpose.\n", 0), 0u) << answer.text;
  }
  // The first question asked is the one answered.
  EXPECT_EQ(Ask({"--version", "--help"}).text, version.text);

  // Only the exact forms count: a single dash or a longer word is not --version, so nothing is
  // written or returned.
  for (const std::vector<const char*>& others :
       {std::vector<const char*>{}, {"camera.jpg"}, {"-version"}, {"--versions"}, {"-platform", "xcb"}}) {
    const Answer answer = Ask(others);
    EXPECT_FALSE(answer.code.has_value());
    EXPECT_EQ(answer.text, "");
  }
}

}  // namespace
}  // namespace pavorik
