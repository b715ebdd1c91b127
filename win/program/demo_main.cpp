// pavorik-demo.exe: the viewer's window on a loopback network with two simulated cameras
// (127.0.0.10 and 127.0.0.11) in this process, so that START finds them and a double
// click shows live frames. Nothing leaves the machine: the window sees only the loopback
// adapter, and no update server is asked.
//
// PAVORIK_DEMO_SCREENSHOTS=<folder> makes the demo drive itself and save three pictures
// of its window there (stopped, running with live frames, restart countdown), then close.
// PAVORIK_DEMO_LOG=1 prints every datagram the cameras get to standard error.
#include <cstdlib>
#include <memory>

#include "demo/demo_cameras.h"
#include "platform/wide_text.h"
#include "win/program/command_line_answer.h"
#include "win/program/demo_screenshots.h"
#include "win/program/program.h"

namespace {

// An environment variable as UTF-8; empty when unset.
std::string Environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? pavorik::Utf8FromWide(value) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pavorik;
  if (const auto code = AnswerCommandLineWithoutConsole(
          argc, argv, "pavorik-demo",
          "The viewer on a loopback network with two simulated cameras; nothing leaves the machine."))
    return *code;

  DemoCameraConfig cameraConfig;
  cameraConfig.logCommands = !Environment(L"PAVORIK_DEMO_LOG").empty();
  DemoCameras cameras(cameraConfig);
  StartDemoCamerasAndTell(cameras);

  ProgramConfig config;
  config.adapters = std::make_shared<FixedAdapterSource>(DemoAdapters());
  int code = 0;
  {
    Program program(config);
    program.Show();
    std::unique_ptr<DemoScreenshots> screenshots;
    if (const std::wstring folder = WideFromUtf8(Environment(L"PAVORIK_DEMO_SCREENSHOTS")); !folder.empty())
      screenshots = std::make_unique<DemoScreenshots>(program, std::filesystem::path(folder));
    code = program.Exec();
  }
  cameras.Stop();
  return code;
}
