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
  const std::uint32_t width = get_u32(header);
  const std::uint32_t height = get_u32(header + 4);
  const std::uint32_t length = get_u32(header + 8);
  ReplyFrame reply{width, height, {}, width == 0 && height == 0 && length == 0};
  if (length > kMaxReplyPixelBytes) return reply;
  reply.pixels.resize(length);
  if (!source.read_exact(reply.pixels)) return std::nullopt;
  return reply;
}

void record_reply(ByteSource& source, OVCreativeDecodeCompletion& completion) {
  auto reply = read_reply(source);
  if (!reply) {
    completion.finish_aborted();
  } else if (reply->refusal) {
    completion.finish_refused();
  } else {
    completion.finish_reply_with_pixels(std::move(reply->pixels), reply->width, reply->height);
  }
}

}  // namespace orvane::decode_client
