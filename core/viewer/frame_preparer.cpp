#include "viewer/frame_preparer.h"

#include <exception>
#include <utility>

namespace pavorik {

void FramePreparer::Prepare(const std::string& bytes, const std::string& peerIP) {
  std::lock_guard lock(mutex_);
  ++generation_;
  outcome_ = Outcome::kNone;
  data_ = bytes.data();
  size_ = bytes.size();
  // Empty packets blank the picture; the packet event deals with them.
  if (bytes.empty() || peerIP != expected_peer_) return;
  std::string error;
  try {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto started = std::chrono::steady_clock::now();
    const bool decoded = decoder_.Decode({begin, bytes.size()}, picture_, error);
    decode_time_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    if (!decoded) outcome_ = Outcome::kRejected;
    // A damaged frame shows the previous frame where it lacks data; only the window's
    // own buffer holds that frame, so such a frame is decoded there again.
    else if (!decoder_.LastDecodeDamaged())
      outcome_ = Outcome::kPicture;
  } catch (const std::exception&) {
    // The packet event decodes it and reports what goes wrong there.
    outcome_ = Outcome::kNone;
  }
}

void FramePreparer::ExpectFramesFrom(const std::string& peerIP) {
  std::lock_guard lock(mutex_);
  expected_peer_ = peerIP;
}

void FramePreparer::Claim(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  const bool same = outcome_ != Outcome::kNone && data_ == bytes.data() && size_ == bytes.size();
  claimed_ = same ? outcome_ : Outcome::kNone;
  claimed_generation_ = generation_;
  claimed_decode_time_ = same ? decode_time_ : std::chrono::microseconds(0);
  outcome_ = Outcome::kNone;
}

FramePreparer::Outcome FramePreparer::TakeClaimed(Picture& shown) {
  std::lock_guard lock(mutex_);
  Outcome outcome = std::exchange(claimed_, Outcome::kNone);
  // Another receive thread (one left behind by a stop) may have decoded over it since.
  if (generation_ != claimed_generation_) return Outcome::kNone;
  if (outcome == Outcome::kPicture) std::swap(shown, picture_);
  return outcome;
}

std::chrono::microseconds FramePreparer::ClaimedDecodeTime() {
  std::lock_guard lock(mutex_);
  return claimed_decode_time_;
}

}  // namespace pavorik
