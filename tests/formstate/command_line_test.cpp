/*
 * Tests SplitCommandLine, which turns one command string into arguments and returns false with an
 * error when a double quote is left open. Inside quotes a backslash escapes only a quote,
 * backslash, dollar or backtick, so in the fifth case \f keeps its backslash.
 */
#include "formstate/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pavorik::formstate {
namespace {

// Blanks part the arguments, double quotes keep them together; nothing else is special,
// so no shell syntax takes effect.
TEST(CommandLineTest, SplitsAtBlanksOutsideDoubleQuotes) {
  struct Case {
    const char* command;
    std::vector<std::string> arguments;
  } cases[] = {
      {"/opt/cam/Cam", {"/opt/cam/Cam"}},
      {"  /opt/cam/Cam  --camera\t127.0.0.10 \r\n", {"/opt/cam/Cam", "--camera", "127.0.0.10"}},
      {R"("/opt/My Apps/Cam" --title "My Cam")", {"/opt/My Apps/Cam", "--title", "My Cam"}},
      {R"(--name="a b"c "")", {"--name=a bc", ""}},
      {R"("a\"b\\c\$d\`e\f")", {R"(a"b\c$d`e\f)"}},
      {R"(C:\Apps\Viewer.exe /min)", {R"(C:\Apps\Viewer.exe)", "/min"}},
      {"cam 'a b' $HOME `id` ;rm ~ %f", {"cam", "'a", "b'", "$HOME", "`id`", ";rm", "~", "%f"}},
      {"   ", {}},
  };
  for (const auto& c : cases) {
    // The vector starts non-empty, so each case also checks that the call replaces earlier
    // contents instead of appending; a command of only blanks gives an empty list.
    std::vector<std::string> arguments{"left over"};
    std::string error;
    EXPECT_TRUE(SplitCommandLine(c.command, arguments, error)) << c.command;
    EXPECT_EQ(arguments, c.arguments) << c.command;
  }
}

TEST(CommandLineTest, RefusesAnUnterminatedQuote) {
  // In the last command the closing quote is escaped by the backslash, so the quote is still open
  // at the end.
  for (const char* command : {R"("/opt/cam)", R"(/opt/cam --title "My Cam)", R"("/opt/cam\")"}) {
    std::vector<std::string> arguments;
    std::string error;
    EXPECT_FALSE(SplitCommandLine(command, arguments, error)) << command;
    EXPECT_NE(error.find("quote"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace pavorik::formstate
