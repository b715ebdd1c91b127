#pragma once
// camsim's command line.
#include <optional>
#include <string>
#include <vector>

#include "camsim/simulator.h"

namespace pavorik::camsim {

struct Options {
  SimulatorConfig simulator;
  std::string frames_dir;  // empty: the synthetic scene
  bool raw_frames = false;
  std::string log_path;         // empty: standard output
  double duration_seconds = 0;  // 0: until a signal or the frame count
  bool help = false;
};

// Reads the arguments after the program name. Both "--name value" and "--name=value"
// are taken. On a bad option: nullopt and a message naming it.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string HelpText();

}  // namespace pavorik::camsim
