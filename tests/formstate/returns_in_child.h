#pragma once
// Runs an action in a child process and tells whether it came back within a limit. A test
// of something that could hang runs it here first, so that a hang fails the test instead
// of stalling the whole run.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace pavorik::testing {

inline bool ReturnsInChild(const std::function<void()>& action, std::chrono::milliseconds limit) {
  int done[2];
  if (::pipe(done) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(done[0]);
    action();
    const char byte = 'R';
    (void)!::write(done[1], &byte, 1);
    ::_exit(0);
  }
  ::close(done[1]);
  pollfd wait{done[0], POLLIN, 0};
  char byte = 0;
  const bool returned = ::poll(&wait, 1, static_cast<int>(limit.count())) == 1 && ::read(done[0], &byte, 1) == 1;
  ::close(done[0]);
  if (!returned) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  return returned;
}

}  // namespace pavorik::testing
