// The reply box of one decode. Events arrive from the connection (a reply, or the connection
// ending) and from the waiting caller (its deadline); the first terminal state wins
// and later events change nothing, except that reaching the deadline always means timed out.
// Only the thumbnail of the expected size is a valid reply: the size follows from the image's
// header, which the client validated before sending it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace orvane::decode_client {

class OVCreativeDecodeCompletion {
 public:
  enum class Outcome : std::int32_t {
    none = 0,
    replied = 1,
    aborted = 2,
    timed_out = 3,
    invalid = 4,  // a malformed reply: the decoder is not to be trusted further
    refused = 5   // the decoder's answer to an image it would not decode (0 x 0, no pixels)
  };

  struct Snapshot {
    bool replied = false;
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Outcome outcome = Outcome::none;
  };

  OVCreativeDecodeCompletion(std::uint32_t expected_width, std::uint32_t expected_height)
      : expected_width_(expected_width), expected_height_(expected_height) {}

  // Records the reply; true when it was valid (1 to 144 a side and the expected width and
  // height, exactly width x height x 4 bytes) and arrived first.
  bool finish_reply_with_pixels(std::vector<std::uint8_t> pixels, std::uint32_t width,
                                std::uint32_t height);
  // The connection ended before a reply.
  void finish_aborted();
  // The decoder refused the image.
  void finish_refused();
  // Waits for a terminal state; at the deadline forces timed out, whatever came before.
  void wait_for_terminal_state(std::chrono::steady_clock::time_point deadline);
  // The fields, with the pixels moved out (the image shares the reply's bytes).
  Snapshot snapshot();

 private:
  void close_locked(Outcome outcome);
  void finish_without_reply(Outcome outcome);

  const std::uint32_t expected_width_;
  const std::uint32_t expected_height_;
  std::mutex lock_;
  std::condition_variable done_;
  std::vector<std::uint8_t> pixels_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  bool replied_ = false;
  bool closed_ = false;
  Outcome outcome_ = Outcome::none;
};

}  // namespace orvane::decode_client
