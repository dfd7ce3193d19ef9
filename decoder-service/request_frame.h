// ArtDecoder's side of the frames: reading a request and writing its reply.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "decoder-service/image.h"
#include "decoder-service/wire.h"

namespace orvane::decoder_service {

struct Request {
  std::uint32_t max_pixel_size = 0;
  std::vector<std::uint8_t> png;
};

enum class RequestError {
  closed,     // the stream ended or failed, at or inside a frame: nobody to answer
  oversized,  // the PNG length is above kMaxPngLength: refuse, then drop the connection
};

std::expected<Request, RequestError> read_request(ByteSource& source);

// The reply frame of a thumbnail, or the refusal (0, 0, 0) without one.
bool write_reply(int fd, const std::optional<Image>& thumbnail);

}  // namespace orvane::decoder_service
