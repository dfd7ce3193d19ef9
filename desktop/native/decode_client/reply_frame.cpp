/*
 * Puts requests on the decoder socket and takes replies off it. A RequestFrame writes a header
 * (the pixel-size limit, then the PNG length) and then the PNG. It keeps one byte count across
 * partial non-blocking sends. read_reply parses width, height and pixel length, then the pixels.
 * record_reply turns the outcome into the completion's aborted, refused or judged state.
 */
#include "desktop/native/decode_client/reply_frame.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

namespace orvane::decode_client {

using namespace decoder_service;

RequestFrame::RequestFrame(std::span<const std::uint8_t> png)
    : png_(png), failed_(png.size() > kMaxPngLength) {
  put_u32(header_, kMaxPixelSize);
  put_u32(header_ + 4, static_cast<std::uint32_t>(png.size()));
}

bool RequestFrame::sent_all() const { return sent_ == sizeof header_ + png_.size(); }

bool RequestFrame::send_available(int fd) {
  while (!failed_ && !sent_all()) {
    iovec parts[2];
    int count = 0;
    if (sent_ < sizeof header_) parts[count++] = {header_ + sent_, sizeof header_ - sent_};
    // sent_ counts header and PNG together. If the header were 8 bytes and sent_ were 10, the
    // header part would be skipped and the PNG would resume at its byte 2.
    const std::size_t png_sent = sent_ > sizeof header_ ? sent_ - sizeof header_ : 0;
    if (png_sent < png_.size()) {
      parts[count++] = {const_cast<std::uint8_t*>(png_.data()) + png_sent, png_.size() - png_sent};
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<std::size_t>(count);
    const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      sent_ += static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;  // full for now
    } else {
      failed_ = true;
    }
  }
  return !failed_;
}

bool RequestFrame::send(DeadlineSocket& socket) {
  // Alternates between sending what fits now and waiting for room. The first failed wait ends the
  // send, and the declaration ties that to the socket's deadline.
  while (send_available(socket.fd()) && !sent_all()) {
    if (!socket.wait_writable()) return false;
  }
  return !failed_;
}

bool write_request(int fd, std::span<const std::uint8_t> png) {
  // A deadline of time_point::max lets this blocking form wait for room without limit.
  DeadlineSocket socket(fd, std::chrono::steady_clock::time_point::max());
  return RequestFrame(png).send(socket);
}

std::optional<ReplyFrame> read_reply(ByteSource& source) {
  std::uint8_t header[kReplyHeaderLength];
  if (!source.read_exact(header)) return std::nullopt;
  const std::uint32_t width = get_u32(header);
  const std::uint32_t height = get_u32(header + 4);
  const std::uint32_t length = get_u32(header + 8);
  // Only an all-zero header is a refusal, and its zero length means no pixels are read.
  ReplyFrame reply{width, height, {}, width == 0 && height == 0 && length == 0};
  // Returning before resize means a huge claimed length allocates nothing; completion then judges
  // the empty pixels invalid.
  if (length > kMaxReplyPixelBytes) return reply;
  reply.pixels.resize(length);
  if (!source.read_exact(reply.pixels)) return std::nullopt;
  return reply;
}

void record_reply(std::optional<ReplyFrame> reply, OVCreativeDecodeCompletion& completion) {
  if (!reply) {
    completion.finish_aborted();
  } else if (reply->refusal) {
    completion.finish_refused();
  } else {
    completion.finish_reply_with_pixels(std::move(reply->pixels), reply->width, reply->height);
  }
}

}  // namespace orvane::decode_client
