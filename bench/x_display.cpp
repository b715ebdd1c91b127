/*
 * Starts a private Xvfb server and counts how often pictures reach its screen. Xvfb::Start forks
 * the server, has it report its display number through a pipe and turns that into a display name;
 * Stop ends it with SIGTERM and falls back to SIGKILL. PaintCounter::Open connects to a display,
 * asks for DAMAGE reports on the root window and starts a listener thread that groups damaged
 * rectangles into bursts and counts the large ones. The destructor sets quit_ and joins that
 * thread before it disconnects.
 */
#include "bench/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "bench/child_process.h"

namespace pavorik::bench {

using namespace std::chrono_literals;

bool Xvfb::Start(std::string& error) {
  // The pipe carries Xvfb's display number: the child passes its write end as -displayfd and the
  // parent reads the other end.
  int number[2];
  if (::pipe(number) != 0) {
    error = "no pipe for Xvfb";
    return false;
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    error = "cannot fork Xvfb";
    return false;
  }
  if (pid_ == 0) {
    PrepareChild();
    ::close(number[0]);
    // The child's standard streams go to /dev/null, so Xvfb's own output stays out of this
    // process's streams.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string fd = std::to_string(number[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(number[1]);
  // Xvfb writes the number once it accepts connections.
  std::string text;
  pollfd p{number[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  // Reads until a newline arrives or 15 s pass. A read of zero bytes means the pipe closed without
  // a number, for example when Xvfb exited, and ends the loop early.
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (::poll(&p, 1, 500) <= 0) continue;
    char buffer[32];
    const ssize_t got = ::read(number[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(number[0]);
  if (text.find('\n') == std::string::npos) {
    error = "Xvfb did not start (is it installed?)";
    // Stop reaps the child even when it never wrote a number.
    Stop();
    return false;
  }
  // For example, "99\n" becomes ":99", the form a display name takes.
  text.erase(text.find('\n'));
  text.insert(text.begin(), ':');
  display_.swap(text);
  return true;
}

void Xvfb::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Checks up to 100 times, 50 ms apart (about five seconds), for the child to exit after SIGTERM
  // before killing it.
  for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(50000);
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  // With pid_ at -1, a second Stop returns at once.
  pid_ = -1;
}

PaintCounter::~PaintCounter() {
  quit_ = true;
  if (listener_.joinable()) listener_.join();
  if (connection_) xcb_disconnect(connection_);
}

bool PaintCounter::Open(const std::string& display, std::string& error) {
  connection_ = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection_)) {
    error = "cannot connect to " + display;
    return false;
  }
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_damage_id);
  if (!extension || !extension->present) {
    error = "the display has no DAMAGE extension";
    return false;
  }
  // The version query comes before any other DAMAGE request; its reply is not used and is freed.
  xcb_damage_query_version_reply_t* version = xcb_damage_query_version_reply(
      connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr);
  std::free(version);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  const xcb_damage_damage_t damage = xcb_generate_id(connection_);
  xcb_damage_create(connection_, damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  xcb_flush(connection_);
  // The extension's first event code is copied into the thread so that it can recognise
  // DamageNotify events.
  listener_ = std::thread([this, first = extension->first_event] { Listen(first); });
  return true;
}

void PaintCounter::Listen(int first_event) {
  pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
  // One picture may reach the screen as several rectangles drawn together (around a
  // widget lying over it): the rectangles of one moment are added up.
  std::int64_t burst_area = 0;
  std::uint32_t burst_time = 0;
  const auto close_burst = [&] {
    if (burst_area >= minimum_area_) ++count_;
    burst_area = 0;
  };
  while (!quit_) {
    // Blocks between events; the time-out ends a burst and lets the destructor end the thread.
    if (::poll(&p, 1, 50) <= 0) {
      close_burst();
      continue;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      // Masking with 0x7f drops the bit that marks events sent with SendEvent.
      if ((event->response_type & 0x7f) == first_event + XCB_DAMAGE_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
        // The subtraction of unsigned 32-bit millisecond timestamps stays correct across a wrap.
        if (notify->timestamp - burst_time > kBurstMs) close_burst();
        if (burst_area == 0) burst_time = notify->timestamp;
        // The product is computed in 64 bits; a 640x480 rectangle adds 307200.
        burst_area += std::int64_t{notify->area.width} * notify->area.height;
        ++all_;
      }
      std::free(event);
    }
    // A broken connection ends the thread.
    if (xcb_connection_has_error(connection_)) return;
  }
}

}  // namespace pavorik::bench
