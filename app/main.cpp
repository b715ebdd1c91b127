// pavorik: the camera viewer. It reads no command line but --version and --help.
#include <QApplication>
#include <cstdio>

#include "viewer/command_line.h"
#include "app/program.h"
#include "app/user_locale.h"
#include "update/install_recovery.h"

int main(int argc, char** argv) {
  if (const auto code = pavorik::AnswerCommandLine(
          argc, argv, "pavorik", "Shows the live pictures of ESP32 camera boards that stream JPEG frames over UDP.",
          stdout))
    return *code;
  // An update that a previous run left half-installed is rolled back or completed first.
  const pavorik::InstallRecovery recovery = pavorik::RecoverInterruptedInstall(pavorik::ProgramFolder());
  if (!recovery.error.empty()) std::fprintf(stderr, "pavorik: %s\n", recovery.error.c_str());
  const std::string noDisplay = pavorik::MissingDisplayReason();
  if (!noDisplay.empty()) {
    std::fprintf(stderr, "pavorik: %s\n", noDisplay.c_str());
    return 2;
  }
  QApplication app(argc, argv);
  pavorik::SetUpApplication(app);
  // After the application object, which sets the C library's locale on its own.
  if (const std::string problem = pavorik::TakeUserLocale(); !problem.empty())
    std::fprintf(stderr, "pavorik: %s\n", problem.c_str());
  pavorik::ProgramConfig config;
  config.update = pavorik::UpdateSettings();  // the build's update server
  pavorik::Program program(config);
  program.Show();
  return program.Exec();
}
