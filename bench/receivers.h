#pragma once
// The receivers the frame path benchmark compares, each run as a child process of the
// driver so that its CPU time and memory are its own:
//  - ours: TZelUDPS with its receive thread, which decodes the shown camera's frames
//    ahead and hands each datagram to TForm1 on the window's thread, which swaps the
//    picture in (or decodes it there) and gives it to the view;
//  - reference: recvfrom and tjDecompress2 to BGRX on one thread, the same socket
//    receive buffer; its timer lateness comes from a plain sleeping thread.
// A child talks to the driver by lines: it prints "READY" once bound, then answers
// "MARK" (start counting anew) with "OK" and "STATS" with
//   frames <n> late_us <worst timer lateness> times <ready time of frame 1> ...
// (steady clock, nanoseconds), and ends on "QUIT".
#include <cstddef>
#include <string>

namespace pavorik::bench {

// The receive buffer every receiver asks for, as the endpoint does.
inline constexpr int kReceiveBuffer = 4 << 20;
// Ready times kept per counting period; later frames are counted but not timed.
inline constexpr std::size_t kMaxTimedFrames = 20000;

int RunOurs(const std::string& port, const std::string& view);
// Binds address:port, a loopback address.
int RunReference(const std::string& address, const std::string& port);

}  // namespace pavorik::bench
