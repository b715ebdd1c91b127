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

constexpr int kLinuxCamsimSeconds = 60;

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::wstring WinePath(const std::string& unixPath) {
  std::wstring path = L"Z:" + WideFromUtf8(unixPath);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

bool LineNames(const std::string& line, const std::string& camera, const std::string& bytes) {
  return line.find("camera=" + camera + " ") != std::string::npos && line.find('"' + bytes) != std::string::npos;
}

// Under Wine our bind of a camera's address takes the port on every address.
bool CommandPortTaken() {
  UdpSocket probe;
  return !probe.Bind("127.0.0.10", "3355");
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
  DeleteFileW(logFile_.c_str());
  std::wstring commandLine = WinePath(camsim) + L" --address 127.0.0.10 --address 127.0.0.11 --video-port " +
                             std::to_wstring(videoPort) + L" --count " + std::to_wstring(framesEach) + L" --duration " +
                             std::to_wstring(kLinuxCamsimSeconds) + L" --log " + WideFromUtf8(log);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    error = "cannot start " + camsim + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  // Ready once the command port is taken: a bind of ours then fails.
  for (int i = 0; i < 200; ++i) {
    if (CommandPortTaken()) return true;
    Sleep(25);
  }
  error = camsim + " started but its cameras never bound";
  return false;
}

bool TestCameras::Received(const std::string& camera, const std::string& bytes) const {
  std::vector<std::string> lines;
  if (inProcess_) {
    lines = inProcess_->Log();
  } else {
    std::ifstream in{std::filesystem::path(logFile_)};
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return LineNames(line, camera, bytes); });
}

}  // namespace pavorik
