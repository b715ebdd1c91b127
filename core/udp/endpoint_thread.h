#pragma once
// Base of the endpoint's threads: a thread that owns itself and frees itself once
// its work has ended, as the receive and client send threads do. Every such thread
// is counted, so that owners and tests can tell when all have gone.
#include <chrono>
#include <memory>

namespace pavorik {

class EndpointThread : public std::enable_shared_from_this<EndpointThread> {
 public:
  virtual ~EndpointThread() = default;

  // Owner thread. Runs Run() on a new thread that keeps this object alive until
  // Run() has returned; an exception that leaves Run() ends the thread quietly.
  void Start();

  // Endpoint threads of the whole program that have not ended yet.
  static int LiveCount();
  // Waits until no endpoint thread is left or the timeout passed; true when none is left.
  static bool WaitForAll(std::chrono::milliseconds timeout);

 protected:
  virtual void Run() = 0;
};

}  // namespace pavorik
