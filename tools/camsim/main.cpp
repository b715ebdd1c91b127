// camsim: simulated ESP32 camera boards for the Pavorik viewer.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "camsim/options.h"
#include "camsim/simulator.h"

namespace {

// This is the only state the handler writes; a volatile sig_atomic_t may be written from a signal
// handler, and main polls it.
volatile std::sig_atomic_t g_stop_signal = 0;

// The handler only stores the signal number and returns, and stopping happens in main's loop.
extern "C" void OnStopSignal(int signal_number) { g_stop_signal = signal_number; }

void InstallSignals() {
#ifdef _WIN32
  // Windows has no sigaction; signal() catches Ctrl+C as SIGINT.
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
#else
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pavorik::camsim;
  std::string error;
  // argv[0], the program name, is left out.
  const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "camsim: %s\n", error.c_str());
    // Exit code 2 marks a usage or input error, and 1 a failure at run time.
    return 2;
  }
  if (options->help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }

  SimulatorConfig config = options->simulator;
  std::optional<FrameFolder> folder;
  if (!options->frames_dir.empty()) {
    folder = LoadFrameFolder(options->frames_dir, options->raw_frames, error);
    if (!folder) {
      std::fprintf(stderr, "camsim: %s\n", error.c_str());
      return 2;
    }
    // This points into main's own optional, which outlives the simulator stopped below.
    config.camera.folder = &*folder;
  }

  std::FILE* log_file = stdout;
  if (!options->log_path.empty()) {
    // Append mode keeps the lines of earlier runs.
    log_file = std::fopen(options->log_path.c_str(), "a");
    if (!log_file) {
      std::fprintf(stderr, "camsim: cannot open log file %s: %s\n", options->log_path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  CommandLog log = CommandLog::ToStream(log_file);

  InstallSignals();
  pavorik::SteadyClock clock;
  Simulator simulator(config, clock, log);
  if (!simulator.Start(error)) {
    std::fprintf(stderr, "camsim: %s\n", error.c_str());
    if (log_file != stdout) std::fclose(log_file);
    return 1;
  }
  for (const std::string& address : config.addresses) {
    std::fprintf(stderr, "camsim: camera %s on port %d, frames to port %d\n", address.c_str(), config.command_port,
                 config.camera.video_port);
  }

  const auto started = clock.Now();
  // A value of 0 gives 0 ms, which the loop below treats as no time limit, while 2.5 seconds gives
  // 2500 ms.
  const auto duration = std::chrono::milliseconds(static_cast<long long>(options->duration_seconds * 1000));
  while (g_stop_signal == 0) {
    if (simulator.AllDone()) break;
    if (duration.count() > 0 && clock.Now() - started >= duration) break;
    // Polling every 20 ms notices a signal, the end of all cameras or the time limit within about
    // that long.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The simulator was handed the log, so it is stopped before the file is closed.
  simulator.Stop();
  if (g_stop_signal != 0) std::fprintf(stderr, "camsim: stopped by signal %d\n", static_cast<int>(g_stop_signal));
  if (log_file != stdout) std::fclose(log_file);
  return 0;
}
