// The client's side of the frames: writing a request and reading its reply.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decoder-service/wire.h"

namespace orvane::decode_client {

struct ReplyFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

bool write_request(int fd, std::span<const std::uint8_t> png);

// The next reply. A pixel length above the largest valid thumbnail comes back without its
// pixels (so it is judged invalid) and nothing is allocated for it; nothing at all when the
// stream ended first.
std::optional<ReplyFrame> read_reply(decoder_service::ByteSource& source);

}  // namespace orvane::decode_client
