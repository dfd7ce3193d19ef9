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
  // One buffer, sent at once: a header sent on its own could wake the client, which would then
  // find the pixels not there yet and have to wait for them again.
  std::vector<std::uint8_t> frame(kReplyHeaderLength);
  if (thumbnail) {
    put_u32(frame.data(), thumbnail->width);
    put_u32(frame.data() + 4, thumbnail->height);
    put_u32(frame.data() + 8, static_cast<std::uint32_t>(thumbnail->pixels.size()));
    frame.insert(frame.end(), thumbnail->pixels.begin(), thumbnail->pixels.end());
  }
  const std::span<const std::uint8_t> parts[] = {frame};
  return send_all(fd, parts);
}

}  // namespace orvane::decoder_service
