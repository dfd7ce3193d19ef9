// The client's end of one decoder connection, used on the decoding thread itself: every wait
// for the decoder, for room to send or for bytes to read, ends at the decode's deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "decoder-service/wire.h"

namespace orvane::decode_client {

class DeadlineSocket final : public decoder_service::ByteSource {
 public:
  DeadlineSocket(int fd, std::chrono::steady_clock::time_point deadline)
      : fd_(fd), deadline_(deadline) {}

  int fd() const { return fd_; }

  // False when the stream ended, failed or the deadline passed first.
  bool read_exact(std::span<std::uint8_t> into) override;

  // Waits until the socket takes more bytes (or has a failure for the next send to report);
  // false once the deadline passed or the wait itself failed.
  bool wait_writable();

  bool timed_out() const { return timed_out_; }

 private:
  bool wait(short events);

  int fd_;
  std::chrono::steady_clock::time_point deadline_;
  bool timed_out_ = false;
};

}  // namespace orvane::decode_client
