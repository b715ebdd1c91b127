#include "udp/endpoint_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pavorik {
namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
int g_live = 0;

}  // namespace

void EndpointThread::Start() {
  {
    std::lock_guard lock(g_mutex);
    ++g_live;
  }
  std::thread([self = shared_from_this()]() mutable {
    try {
      self->Run();
    } catch (...) {
      // Whatever escapes a thread's own handling (a report to the owner that cannot be
      // made, an allocation that fails) ends that thread quietly, not the program.
    }
    self.reset();  // the object goes on its own thread, before it counts as ended
    std::lock_guard lock(g_mutex);
    --g_live;
    g_changed.notify_all();
  }).detach();
}

int EndpointThread::LiveCount() {
  std::lock_guard lock(g_mutex);
  return g_live;
}

bool EndpointThread::WaitForAll(std::chrono::milliseconds timeout) {
  std::unique_lock lock(g_mutex);
  return g_changed.wait_for(lock, timeout, [] { return g_live == 0; });
}

}  // namespace pavorik
