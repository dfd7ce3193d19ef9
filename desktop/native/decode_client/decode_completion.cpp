/*
 * Holds one decode's outcome under a mutex: the connection side calls a finish method, and the
 * first to run closes the box. The caller waits on the condition variable until the box closes or
 * the deadline passes, then takes the result once through snapshot.
 */
#include "desktop/native/decode_client/decode_completion.h"

#include "decoder-service/wire.h"

namespace orvane::decode_client {
namespace {

bool valid_reply(std::size_t length, std::uint32_t width, std::uint32_t height) {
  using decoder_service::kMaxPixelSize;
  return width >= 1 && width <= kMaxPixelSize && height >= 1 && height <= kMaxPixelSize &&
         length == std::size_t{width} * height * 4;
}

}  // namespace

void OVCreativeDecodeCompletion::close_locked(Outcome outcome) {
  closed_ = true;
  outcome_ = outcome;
}

bool OVCreativeDecodeCompletion::finish_reply_with_pixels(std::vector<std::uint8_t> pixels,
                                                          std::uint32_t width,
                                                          std::uint32_t height) {
  const bool valid = width == expected_width_ && height == expected_height_ &&
                     valid_reply(pixels.size(), width, height);
  {
    std::lock_guard guard(lock_);
    // A finish that arrives after the box closed, including after a time-out, is dropped and
    // returns false even for valid pixels.
    if (closed_) return false;
    if (valid) {
      replied_ = true;
      pixels_ = std::move(pixels);
      width_ = width;
      height_ = height;
    }
    close_locked(valid ? Outcome::replied : Outcome::invalid);
  }
  done_.notify_all();
  return valid;
}

void OVCreativeDecodeCompletion::finish_without_reply(Outcome outcome) {
  {
    std::lock_guard guard(lock_);
    if (closed_) return;
    close_locked(outcome);
  }
  done_.notify_all();
}

void OVCreativeDecodeCompletion::finish_aborted() { finish_without_reply(Outcome::aborted); }

void OVCreativeDecodeCompletion::finish_refused() { finish_without_reply(Outcome::refused); }

void OVCreativeDecodeCompletion::wait_for_terminal_state(
    std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  // If the box closed before the deadline, its outcome stands; otherwise it closes as timed out,
  // so any reply that comes later is refused.
  if (done_.wait_until(guard, deadline, [this] { return closed_; })) return;
  replied_ = false;
  pixels_.clear();
  width_ = 0;
  height_ = 0;
  close_locked(Outcome::timed_out);
}

OVCreativeDecodeCompletion::Snapshot OVCreativeDecodeCompletion::snapshot() {
  std::lock_guard guard(lock_);
  // The pixels are moved out, so a second snapshot would carry none.
  return {replied_, std::move(pixels_), width_, height_, outcome_};
}

}  // namespace orvane::decode_client
