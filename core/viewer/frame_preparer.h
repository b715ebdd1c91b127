#pragma once
// Decodes the video endpoint's frames on its receive thread, just before their packet
// event, so that the window's thread only swaps the picture in. The event uses a
// prepared picture only for the very bytes it was decoded from, and only once. A frame
// the receive thread rejected is taken as rejected; one it did not decode whole, the
// event decodes itself, so what the window shows is the same either way.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "udp/udp_endpoint.h"
#include "viewer/jpeg_decoder.h"
#include "viewer/view.h"

namespace pavorik {

class FramePreparer : public PacketPreparer {
 public:
  enum class Outcome {
    kNone,      // nothing prepared for these bytes: decode them
    kPicture,   // decoded whole
    kRejected,  // the decoder refuses them
  };

  // Receive thread. Decodes only frames of the host whose frames are being shown.
  void Prepare(const std::string& bytes, const std::string& peerIP) override;

  // Window thread: the host whose coming frames are worth decoding ahead (the one
  // just shown), or none. Frames of other hosts or of a paused display would be
  // decoded for nothing, and a stranger's flood would hold up the camera's frames.
  void ExpectFramesFrom(const std::string& peerIP);

  // Window thread, first thing in each packet event: takes note of what was prepared
  // for exactly these bytes; anything prepared earlier is dropped.
  void Claim(const std::string& bytes);
  // Window thread, in the same packet event: the claimed outcome. With kPicture the
  // picture has been swapped into shown, whose old buffer is reused for a later frame;
  // the caller shows it at once. Each claim is taken once.
  Outcome TakeClaimed(Picture& shown);
  // Window thread: how long the claimed frame's decode took on the receive thread.
  std::chrono::microseconds ClaimedDecodeTime();

 private:
  std::mutex mutex_;
  JpegDecoder decoder_;
  Picture picture_;
  // What the last Prepare made of which bytes (compared by address and size: the
  // endpoint hands the very buffer it prepared to the packet event).
  Outcome outcome_ = Outcome::kNone;
  std::chrono::microseconds decode_time_{0};
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::uint64_t generation_ = 0;
  std::string expected_peer_;
  // The claim of the current packet event.
  Outcome claimed_ = Outcome::kNone;
  std::uint64_t claimed_generation_ = 0;
  std::chrono::microseconds claimed_decode_time_{0};
};

}  // namespace pavorik
