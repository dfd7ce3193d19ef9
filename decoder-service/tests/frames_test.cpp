// The request reader and the reply writer of ArtDecoder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "decoder-service/request_frame.h"

namespace orvane::decoder_service {
namespace {

// Writes the two header words at offsets 0 and 4 and fills the rest with 0xAB. The body length
// need not match `length`, so a test can build a truncated frame.
std::vector<std::uint8_t> request_bytes(std::uint32_t max_pixel_size, std::uint32_t length,
                                        std::size_t body) {
  std::vector<std::uint8_t> bytes(kRequestHeaderLength + body, 0xAB);
  put_u32(bytes.data(), max_pixel_size);
  put_u32(bytes.data() + 4, length);
  return bytes;
}

TEST(RequestFrame, ReadsHeaderAndBody) {
  const auto bytes = request_bytes(144, 5, 5);
  MemorySource source(bytes);
  const auto request = read_request(source);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->max_pixel_size, 144u);
  EXPECT_EQ(request->png, std::vector<std::uint8_t>(5, 0xAB));
  // Once the source is used up, the next read reports closed, not an error.
  EXPECT_EQ(read_request(source).error(), RequestError::closed);
}

TEST(RequestFrame, LengthAboveLimitIsRefusedBeforeReading) {
  // The limit itself is allowed: a frame at kMaxPngLength is only short of body, so it reads as
  // closed rather than oversized.
  const auto at_limit = request_bytes(144, kMaxPngLength, 0);
  MemorySource truncated(at_limit);
  EXPECT_EQ(read_request(truncated).error(), RequestError::closed);
  for (std::uint32_t length : {kMaxPngLength + 1, 0xFFFFFFFFu}) {
    const auto bytes = request_bytes(144, length, 0);
    MemorySource source(bytes);
    EXPECT_EQ(read_request(source).error(), RequestError::oversized);
  }
}

TEST(RequestFrame, TruncatedHeaderOrBodyIsClosed) {
  const auto bytes = request_bytes(144, 10, 9);
  // Cut 7 lands inside the header. The full frame is still one byte short, since it declares 10
  // bytes but carries 9.
  for (std::size_t cut : {std::size_t{0}, std::size_t{7}, bytes.size()}) {
    MemorySource source(std::span<const std::uint8_t>(bytes).first(cut));
    EXPECT_EQ(read_request(source).error(), RequestError::closed) << cut;
  }
}

TEST(ReplyFrame, WritesThumbnailAndRefusal) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ASSERT_TRUE(write_reply(fds[0], Image{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}}));
  ASSERT_TRUE(write_reply(fds[0], std::nullopt));
  close(fds[0]);
  std::vector<std::uint8_t> got(64);
  std::size_t total = 0;
  // Reads until the peer's close gives end of stream.
  for (ssize_t n; (n = read(fds[1], got.data() + total, got.size() - total)) > 0;) total += n;
  close(fds[1]);
  got.resize(total);
  // The two frames arrive back to back. The thumbnail frame takes 20 bytes and the refusal is the
  // trailing 12 zero bytes.
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 8, 1, 2, 3, 4,
                                            5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace orvane::decoder_service
