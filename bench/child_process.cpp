/*
 * Starts other processes with fork and exec and, when asked to talk, exchanges newline-terminated
 * lines with them over a pipe to their stdin and one from their stdout. Child owns the pid and
 * both pipe ends from Start until Stop, and it keeps text read past a newline in pending_ for the
 * next ReadLine. The CPU helpers read the first schedstat number of each thread under
 * /proc/<pid>/task. ProcessCpu keeps the first reading and the latest reading of each thread. A
 * thread that ends therefore still counts with the last value that was sampled for it.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace pavorik::bench {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool Child::Start(const std::vector<std::string>& argv, bool talk) {
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  // in carries the driver's lines to the child's stdin, and out carries the child's stdout back to
  // the driver.
  if (talk && (::pipe(in) != 0 || ::pipe(out) != 0)) return false;
  pid_ = ::fork();
  if (pid_ < 0) return false;
  // This is the forked child. The signal mask and the parent-death signal are set here because
  // exec keeps both.
  if (pid_ == 0) {
    PrepareChild();
    if (talk) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
    } else {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    std::vector<char*> args;
    // execvp needs a null-terminated array of mutable char pointers. _exit(127) ends a failed exec
    // without running the parent's atexit handlers in the copy.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  // The parent closes the child's ends. The child then holds the only write end of out, so a read
  // sees end of file once the child exits.
  if (talk) {
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  return true;
}

bool Child::Send(const std::string& line) {
  // A short write counts as failure, with no retry.
  const std::string text = line + "\n";
  return ::write(to_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// A line already in pending_ is returned before any poll. Input of "LISTED\nREADY\n" yields
// LISTED, and the next call yields READY without reading. A poll timeout or an interrupted poll
// rechecks the deadline. End of file returns nullopt and keeps any unterminated text.
std::optional<std::string> Child::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto at = pending_.find('\n');
    if (at != std::string::npos) {
      std::string line = pending_.substr(0, at);
      pending_.erase(0, at + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{from_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[65536];
    const ssize_t got = ::read(from_, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<std::string> Child::Ask(const std::string& line, std::chrono::milliseconds timeout) {
  if (!Send(line)) return std::nullopt;
  return ReadLine(timeout);
}

void Child::Stop() {
  // Does nothing without a started child, so the destructor after a failed Start or a second Stop
  // is harmless.
  if (pid_ <= 0) return;
  if (to_ >= 0)
    Send("QUIT");
  else
    ::kill(pid_, SIGINT);
  const auto deadline = Clock::now() + 5s;
  int status = 0;
  // Polls every 10 ms. After 5 s the child is killed and then reaped with a blocking wait.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (to_ >= 0) ::close(to_);
  if (from_ >= 0) ::close(from_);
  to_ = from_ = -1;
  pid_ = -1;
}

void PrepareChild() {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

namespace {

// Each thread's CPU time, nanoseconds, by thread id.
std::map<std::string, std::int64_t> ThreadCpu(pid_t pid) {
  std::map<std::string, std::int64_t> threads;
  std::error_code ec;
  // A missing process sets ec and ends the loop, so the map is empty. A thread that ends before
  // its file is read is skipped.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    std::int64_t ns = 0;
    if (in >> ns) threads[task.path().filename().string()] = ns;
  }
  return threads;
}

}  // namespace

std::int64_t CpuNs(pid_t pid) {
  std::int64_t total = 0;
  // Only live threads count, so the time of threads that have ended is lost.
  for (const auto& [tid, ns] : ThreadCpu(pid)) total += ns;
  return total;
}

// last_ is initialised from start_, which the header declares first, so Ns() starts near zero.
ProcessCpu::ProcessCpu(pid_t pid) : pid_(pid), start_(ThreadCpu(pid)), last_(start_) {}

void ProcessCpu::Sample() {
  // Overwrites the entries of live threads only. Entries of threads that have ended keep their
  // last value.
  for (const auto& [tid, ns] : ThreadCpu(pid_)) last_[tid] = ns;
}

std::int64_t ProcessCpu::Ns() {
  Sample();
  std::int64_t total = 0;
  // A thread born after construction counts from zero. Start {a:100} and last {a:250, b:40} give
  // 150 + 40 = 190.
  for (const auto& [tid, ns] : last_) {
    const auto start = start_.find(tid);
    total += ns - (start == start_.end() ? 0 : start->second);
  }
  return total;
}

void ProcessCpu::Follow(std::chrono::duration<double> time) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(time);
  while (Clock::now() < end) {
    // Each sleep is at most 100 ms, and the last one is cut to reach end.
    std::this_thread::sleep_for(std::min<Clock::duration>(100ms, end - Clock::now()));
    Sample();
  }
}

std::int64_t RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // stoll skips the spaces after the colon and stops at " kB". Returns -1 when the process is
    // gone or the status has no VmRSS line.
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // Without PATH, the search falls back to /usr/bin:/bin. The first executable match in order
  // wins.
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace pavorik::bench
