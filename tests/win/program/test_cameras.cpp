/*
 * Runs the end-to-end test's two cameras and answers whether one of them got a given datagram. Off
 * Wine the demo cameras run in this process and keep their own log. Under Wine the Linux camsim is
 * started as a separate process that logs commands to a file. Received searches whichever log
 * applies, so it has meaning only after Start succeeds. The destructor deletes camsim's log file
 * if one was used.
 */
#include "test_cameras.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "demo/demo_cameras.h"
#include "platform/wide_text.h"
#include "udp/udp_socket.h"

namespace pavorik {
namespace {

// Passed as camsim's --duration: the limit after which it ends even if the frames were not all
// sent.
constexpr int kLinuxCamsimSeconds = 30;
// A word the cameras log but ignore; seeing it in the log shows they are listening.
constexpr const char* kKnock = "TEST_KNOCK";

// Wine's ntdll exports wine_get_version; Windows' does not.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Wine maps drive Z: to the Unix root, so /tmp/x becomes Z:\tmp\x.
std::wstring WinePath(const std::string& unixPath) {
  std::wstring path = L"Z:" + WideFromUtf8(unixPath);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

bool LineNames(const std::string& line, const std::string& camera, const std::string& bytes) {
  return line.find("camera=" + camera + " ") != std::string::npos && line.find('"' + bytes) != std::string::npos;
}

}  // namespace

TestCameras::TestCameras() = default;

TestCameras::~TestCameras() {
  if (!logFile_.empty()) DeleteFileW(logFile_.c_str());
}

bool TestCameras::Start(int videoPort, int framesEach, std::string& error) {
  if (!UnderWine()) {
    DemoCameraConfig config;
    config.videoPort = videoPort;
    inProcess_ = std::make_unique<DemoCameras>(config);
    return inProcess_->Start(error);
  }
  const std::string camsim = std::string(PAVORIK_LINUX_TEST_PROGRAMS) + "/camsim";
  if (GetFileAttributesW(WinePath(camsim).c_str()) == INVALID_FILE_ATTRIBUTES) {
    error = "the Linux build's " + camsim + " is missing: build the Linux side first (./test)";
    return false;
  }
  const std::string log = std::string(PAVORIK_TEST_SCRATCH) + "/win_program_cameras.log";
  logFile_ = WinePath(log);
  // Lines left by an earlier run must not count as received.
  DeleteFileW(logFile_.c_str());
  std::wstring commandLine = WinePath(camsim) + L" --address 127.0.0.10 --address 127.0.0.11 --video-port " +
                             std::to_wstring(videoPort) + L" --count " + std::to_wstring(framesEach) + L" --duration " +
                             std::to_wstring(kLinuxCamsimSeconds) + L" --log " + WideFromUtf8(log);
  // Its output goes nowhere: on the test's own pipes it would keep the test running
  // until it ends.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Opened inheritable, because the child inherits handles (TRUE below) and gets NUL as stdin,
  // stdout and stderr.
  const HANDLE nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere;
  PROCESS_INFORMATION process{};
  const bool started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // The child has its own copy by now.
  if (nowhere != INVALID_HANDLE_VALUE) CloseHandle(nowhere);
  if (!started) {
    error = "cannot start " + camsim + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // camsim runs detached: neither handle is waited on, and it ends by itself.
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  // Ready once both cameras log a datagram of ours (a word they ignore). Binding their
  // port to find out would take it on every address under Wine, in their way.
  for (int i = 0; i < 200; ++i) {
    bool ready = true;
    for (const char* camera : {"127.0.0.10", "127.0.0.11"}) {
      UdpSocket knock;
      // Knocked again each round, since an early datagram may arrive before a camera listens; 200
      // rounds of 25 ms give about five seconds.
      if (knock.Connect(camera, "3355")) knock.SendString(kKnock);
      ready = ready && Received(camera, kKnock);
    }
    if (ready) return true;
    Sleep(25);
  }
  error = camsim + " started but its cameras never answered";
  return false;
}

bool TestCameras::Received(const std::string& camera, const std::string& bytes) const {
  std::vector<std::string> lines;
  if (inProcess_) {
    lines = inProcess_->Log();
  } else {
    // The whole file is read again on each call; a missing file reads as no lines, so false.
    std::ifstream in{std::filesystem::path(logFile_)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return LineNames(line, camera, bytes); });
}

}  // namespace pavorik
