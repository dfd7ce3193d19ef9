// The client's side of the frames: writing a request and reading its reply.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoder-service/wire.h"
#include "desktop/native/decode_client/deadline_socket.h"
#include "desktop/native/decode_client/decode_completion.h"

namespace orvane::decode_client {

struct ReplyFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  bool refusal = false;  // the header was 0, 0, 0
};

// One request on its way to the decoder. The PNG bytes must outlive it.
class RequestFrame {
 public:
  explicit RequestFrame(std::span<const std::uint8_t> png);
  // Sends the whole frame, waiting for room as the socket's deadline allows; false on any
  // failure, on the deadline, or for a PNG above the length limit (nothing of which is sent).
  bool send(DeadlineSocket& socket);

 private:
  // Sends what the socket takes now; false on failure.
  bool send_available(int fd);
  bool sent_all() const;

  std::uint8_t header_[decoder_service::kRequestHeaderLength];
  std::span<const std::uint8_t> png_;
  std::size_t sent_ = 0;  // of the header and the PNG together
  bool failed_ = false;
};

bool write_request(int fd, std::span<const std::uint8_t> png);

// The next reply. A pixel length above the largest valid thumbnail comes back without its
// pixels (so it is judged invalid) and nothing is allocated for it; nothing at all when the
// stream ended first.
std::optional<ReplyFrame> read_reply(decoder_service::ByteSource& source);

// Records a reply in the completion: aborted when the stream ended before it, refused, or the
// reply to judge.
void record_reply(std::optional<ReplyFrame> reply, OVCreativeDecodeCompletion& completion);

}  // namespace orvane::decode_client
