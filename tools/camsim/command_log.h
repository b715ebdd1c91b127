#pragma once
// The command log: one line for every datagram a camera receives, with its exact
// bytes, its sender, the time and what the camera did with it, so that tests and
// people can see what a viewer sent. Cameras on several threads share one log.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pavorik::camsim {

// Printable ASCII stays as it is; quote, backslash and every other byte become \xNN,
// so a line shows the bytes exactly and stays one line.
std::string EscapeBytes(std::string_view bytes, std::size_t max_shown = 1024);

class CommandLog {
 public:
  using Sink = std::function<void(const std::string& line)>;

  // Lines go to the sink; the default keeps them in memory (Lines()).
  CommandLog();
  explicit CommandLog(Sink sink);
  // Lines go to a stdio stream, flushed after each line.
  static CommandLog ToStream(std::FILE* stream);

  // <time> camera=<address> from=<ip>:<port> len=<n> "<bytes>" -> <outcome>
  void Datagram(std::string_view camera, std::string_view peer_ip, int peer_port, std::string_view bytes,
                std::string_view outcome);
  // <time> camera=<address> event: <text>
  void Event(std::string_view camera, std::string_view text);

  std::vector<std::string> Lines() const;

 private:
  void Write(std::string line);

  mutable std::mutex mutex_;
  Sink sink_;
  std::vector<std::string> lines_;
};

}  // namespace pavorik::camsim
