#include "desktop/native/decode_client/reply_frame.h"

namespace orvane::decode_client {

using namespace decoder_service;

bool write_request(int fd, std::span<const std::uint8_t> png) {
  if (png.size() > kMaxPngLength) return false;
  std::uint8_t header[kRequestHeaderLength];
  put_u32(header, kMaxPixelSize);
  put_u32(header + 4, static_cast<std::uint32_t>(png.size()));
  const std::span<const std::uint8_t> parts[] = {header, png};
  return send_all(fd, parts);
}

std::optional<ReplyFrame> read_reply(ByteSource& source) {
  std::uint8_t header[kReplyHeaderLength];
  if (!source.read_exact(header)) return std::nullopt;
  ReplyFrame reply{get_u32(header), get_u32(header + 4), {}};
  const std::uint32_t length = get_u32(header + 8);
  if (length > kMaxReplyPixelBytes) return reply;
  reply.pixels.resize(length);
  if (!source.read_exact(reply.pixels)) return std::nullopt;
  return reply;
}

}  // namespace orvane::decode_client
