// pavorik: the camera viewer. It reads no command line.
#include <QApplication>
#include <cstdio>

#include "app/program.h"
#include "update/install_recovery.h"

int main(int argc, char** argv) {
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
  pavorik::ProgramConfig config;
  config.update = pavorik::UpdateSettings();  // the build's update server
  pavorik::Program program(config);
  program.Show();
  return program.Exec();
}
