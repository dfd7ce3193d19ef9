// The client's side of the frames: writing a request and reading its reply.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoder-service/wire.h"
#include "desktop/native/decode_client/decode_completion.h"

namespace orvane::decode_client {

struct ReplyFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  bool refusal = false;  // the header was 0, 0, 0
};

bool write_request(int fd, std::span<const std::uint8_t> png);

// The next reply. A pixel length above the largest valid thumbnail comes back without its
// pixels (so it is judged invalid) and nothing is allocated for it; nothing at all when the
// stream ended first.
std::optional<ReplyFrame> read_reply(decoder_service::ByteSource& source);

// Records the next reply in the completion: aborted when the stream ended first, refused, or
// the reply to judge.
void record_reply(decoder_service::ByteSource& source, OVCreativeDecodeCompletion& completion);

}  // namespace orvane::decode_client
