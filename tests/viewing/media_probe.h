#pragma once
// Asks Debian's ffprobe and ffmpeg, players that know nothing of ours, what they make of
// a recording: its frames, their timestamps, its duration, and whether each decodes.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pavorik::testing {

inline bool HaveFfmpeg() {
  return std::system("command -v ffprobe >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1") == 0;
}

#define SKIP_WITHOUT_FFMPEG() \
  if (!::pavorik::testing::HaveFfmpeg()) GTEST_SKIP() << "ffprobe/ffmpeg not installed (apt-get install ffmpeg)"

// Runs a shell command; its standard output (and error, with 2>&1 in the command).
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status) *status = rc;
  }
  return out;
}

struct Probe {
  int frames = -1;  // frames that ffprobe decoded and counted
  int width = 0;
  int height = 0;
  double duration_s = -1;  // the container's duration
  std::vector<double> packet_times_s;
};

inline Probe ProbeFile(const std::string& path) {
  Probe probe;
  std::istringstream streams(
      RunCommand("ffprobe -v error -count_frames -select_streams v:0 "
                 "-show_entries stream=nb_read_frames,width,height:format=duration "
                 "-of default=nw=1 '" +
                 path + "' 2>/dev/null"));
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(streams, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  const auto number = [&](const char* key, double fallback) {
    const auto it = values.find(key);
    if (it == values.end() || it->second == "N/A") return fallback;
    return std::atof(it->second.c_str());
  };
  probe.frames = static_cast<int>(number("nb_read_frames", -1));
  probe.width = static_cast<int>(number("width", 0));
  probe.height = static_cast<int>(number("height", 0));
  probe.duration_s = number("duration", -1);
  std::istringstream packets(
      RunCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time "
                 "-of csv=p=0 '" +
                 path + "' 2>/dev/null"));
  for (std::string line; std::getline(packets, line);)
    if (!line.empty()) probe.packet_times_s.push_back(std::atof(line.c_str()));
  return probe;
}

// ffmpeg's complaints while decoding every frame; empty when each one decoded cleanly.
inline std::string DecodeErrors(const std::string& path) {
  int status = 0;
  std::string out =
      RunCommand("ffmpeg -nostdin -v error -xerror -i '" + path + "' -fps_mode passthrough -f null - 2>&1", &status);
  if (status != 0 && out.empty()) out = "ffmpeg exit status " + std::to_string(status);
  return out;
}

}  // namespace pavorik::testing
