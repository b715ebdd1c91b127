#pragma once
// What the benchmark drivers need of other processes: starting one and talking to it
// by lines, and reading its CPU time and memory from /proc.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pavorik::bench {

class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  // Starts argv[0] (searched in PATH) with the arguments; with talk, its stdin and
  // stdout are pipes, else both and its stderr go to /dev/null.
  bool Start(const std::vector<std::string>& argv, bool talk);
  bool Send(const std::string& line);
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  std::optional<std::string> Ask(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // QUIT for a child that talks, SIGINT for one that does not; SIGKILL after 5 s.
  void Stop();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string pending_;
};

// In a child just forked, before exec: it ends when the driver does (Ctrl+C, a crash)
// and takes signals as any fresh process does, whatever the driver blocks.
void PrepareChild();

// CPU time of every thread of a process, nanoseconds.
std::int64_t CpuNs(pid_t pid);

// The CPU time a process spends from now on, every thread's, also of threads that end
// meanwhile (whose time leaves /proc with them): each thread counts with its last
// reading. Sampled every tenth of a second, a thread that ends loses at most that
// much of its time.
class ProcessCpu {
 public:
  explicit ProcessCpu(pid_t pid);
  void Sample();
  // Nanoseconds since construction, as of a sample taken now.
  std::int64_t Ns();
  // Sleeps for the time given, sampling as said.
  void Follow(std::chrono::duration<double> time);

 private:
  pid_t pid_;
  std::map<std::string, std::int64_t> start_, last_;
};
std::int64_t RssKb(pid_t pid);
// The program's full path when PATH has it, else empty.
std::string FindProgram(const std::string& name);

}  // namespace pavorik::bench
