#include "decoder-service/request_frame.h"

#include <algorithm>

namespace orvane::decoder_service {

std::expected<Request, RequestError> read_request(ByteSource& source) {
  std::uint8_t header[kRequestHeaderLength];
  if (!source.read_exact(header)) return std::unexpected(RequestError::closed);
  Request request{get_u32(header), {}};
  const std::uint32_t length = get_u32(header + 4);
  if (length > kMaxPngLength) return std::unexpected(RequestError::oversized);
  // Grown as the bytes arrive, so a peer that announces much and sends little costs little.
  constexpr std::size_t kStep = 64 * 1024;
  request.png.reserve(length);
  while (request.png.size() < length) {
    const std::size_t done = request.png.size();
    request.png.resize(done + std::min<std::size_t>(kStep, length - done));
    if (!source.read_exact(std::span(request.png).subspan(done))) {
      return std::unexpected(RequestError::closed);
    }
  }
  return request;
}

bool write_reply(int fd, const std::optional<Image>& thumbnail) {
  std::uint8_t header[kReplyHeaderLength] = {};
  std::span<const std::uint8_t> pixels;
  if (thumbnail) {
    put_u32(header, thumbnail->width);
    put_u32(header + 4, thumbnail->height);
    put_u32(header + 8, static_cast<std::uint32_t>(thumbnail->pixels.size()));
    pixels = thumbnail->pixels;
  }
  const std::span<const std::uint8_t> parts[] = {header, pixels};
  return send_all(fd, parts);
}

}  // namespace orvane::decoder_service
