// pavorik.exe: the camera viewer. It reads no command line but --version and --help.
#include <cstdio>

#include "update/install_recovery.h"
#include "update/staging_files.h"
#include "win/program/command_line_answer.h"
#include "win/program/program.h"

int main(int argc, char** argv) {
  if (const auto code = pavorik::AnswerCommandLineWithoutConsole(
          argc, argv, "pavorik", "Shows the live pictures of ESP32 camera boards that stream JPEG frames over UDP."))
    return *code;
  // An update that a previous run left half-installed is rolled back or completed first.
  const pavorik::InstallRecovery recovery = pavorik::RecoverInterruptedInstall(pavorik::ProgramFolder());
  if (!recovery.error.empty()) std::fprintf(stderr, "pavorik: %s\n", recovery.error.c_str());
  pavorik::ProgramConfig config;
  config.update = pavorik::UpdateSettings();  // the build's update server
  pavorik::Program program(config);
  program.Show();
  return program.Exec();
}
