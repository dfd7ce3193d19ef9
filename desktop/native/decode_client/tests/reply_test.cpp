// What the client makes of a reply (the frame reader and the completion's first-event-wins rule),
// and how its request gets there.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

#include "desktop/native/decode_client/decode_completion.h"
#include "desktop/native/decode_client/reply_frame.h"

namespace orvane::decode_client {
namespace {

using Outcome = OVCreativeDecodeCompletion::Outcome;
using decoder_service::put_u32;

// Builds a reply stream: a 12-byte header of width, height and announced pixel length as u32
// fields, then `body` filler bytes. The announced length and the bytes actually sent are set
// separately, so reply_bytes(2, 2, 16, 15) yields 27 bytes whose header promises 16 body bytes but
// carries only 15.
std::vector<std::uint8_t> reply_bytes(std::uint32_t width, std::uint32_t height,
                                      std::uint32_t length, std::size_t body) {
  std::vector<std::uint8_t> bytes(12 + body, 0x40);
  put_u32(bytes.data(), width);
  put_u32(bytes.data() + 4, height);
  put_u32(bytes.data() + 8, length);
  return bytes;
}

struct Size {
  std::uint32_t width;
  std::uint32_t height;
};

// The outcome of one reply stream, for an image whose thumbnail is `expected`.
Outcome outcome_of(const std::vector<std::uint8_t>& bytes, Size expected) {
  decoder_service::MemorySource source(bytes);
  OVCreativeDecodeCompletion completion(expected.width, expected.height);
  // read_reply never sees the expected size; the comparison with it comes after framing, so a
  // well-formed frame of the wrong size still ends invalid.
  record_reply(read_reply(source), completion);
  return completion.snapshot().outcome;
}

struct ReplyCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
  Size expected;
  Outcome outcome;
};

// Lets gtest report a failing case by its name instead of its bytes.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class Reply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Reply, IsJudged) {
  EXPECT_EQ(outcome_of(GetParam().bytes, GetParam().expected), GetParam().outcome);
}

// A sound reply announces width * height * 4 bytes and sends exactly that: 144 * 144 * 4 = 82,944
// and 1 * 1 * 4 = 4. Each failing case changes one thing: one_byte_short announces and sends 399
// of the 400 bytes a 10 x 10 needs; too_wide is consistent (145 * 4 = 580) and matches its
// expected size, so only its width is at stake; truncated_header stops at 11 of 12 header bytes
// and truncated_body at 15 of 16, and both abort.
INSTANTIATE_TEST_SUITE_P(
    Frames, Reply,
    ::testing::Values(
        ReplyCase{"largest", reply_bytes(144, 144, 82'944, 82'944), {144, 144}, Outcome::replied},
        ReplyCase{"one_pixel", reply_bytes(1, 1, 4, 4), {1, 1}, Outcome::replied},
        // Plausible, but not the thumbnail of a 512 x 256 image.
        ReplyCase{
            "square_for_wide", reply_bytes(144, 144, 82'944, 82'944), {144, 72}, Outcome::invalid},
        ReplyCase{"transposed", reply_bytes(72, 144, 41'472, 41'472), {144, 72}, Outcome::invalid},
        ReplyCase{"too_wide", reply_bytes(145, 1, 580, 580), {145, 1}, Outcome::invalid},
        ReplyCase{"refusal", reply_bytes(0, 0, 0, 0), {144, 72}, Outcome::refused},
        ReplyCase{"refusal_with_pixels", reply_bytes(0, 0, 4, 4), {144, 72}, Outcome::invalid},
        ReplyCase{"one_byte_short", reply_bytes(10, 10, 399, 399), {10, 10}, Outcome::invalid},
        ReplyCase{"one_byte_long", reply_bytes(10, 10, 401, 401), {10, 10}, Outcome::invalid},
        // Refused from the header alone: nothing is read or allocated for the body.
        ReplyCase{"above_largest", reply_bytes(144, 144, 82'945, 0), {144, 144}, Outcome::invalid},
        ReplyCase{"huge_length", reply_bytes(1, 1, 0xFFFFFFFF, 0), {1, 1}, Outcome::invalid},
        ReplyCase{
            "empty_with_huge_length", reply_bytes(0, 0, 0xFFFFFFFF, 0), {1, 1}, Outcome::invalid},
        ReplyCase{"truncated_body", reply_bytes(2, 2, 16, 15), {2, 2}, Outcome::aborted},
        ReplyCase{"truncated_header", std::vector<std::uint8_t>(11), {1, 1}, Outcome::aborted}),
    [](const auto& info) { return info.param.name; });

// After an abort, a reply is refused and reports false, and waiting on a deadline that has already
// passed keeps the aborted outcome rather than turning it into timed_out.
TEST(Completion, FirstTerminalEventWins) {
  OVCreativeDecodeCompletion completion(1, 1);
  completion.finish_aborted();
  EXPECT_FALSE(completion.finish_reply_with_pixels(std::vector<std::uint8_t>(4), 1, 1));
  completion.wait_for_terminal_state(std::chrono::steady_clock::now());
  const auto snapshot = completion.snapshot();
  EXPECT_EQ(snapshot.outcome, Outcome::aborted);
  EXPECT_FALSE(snapshot.replied);
}

TEST(Completion, ReplyKeepsItsPixels) {
  OVCreativeDecodeCompletion completion(2, 1);
  EXPECT_TRUE(completion.finish_reply_with_pixels({1, 2, 3, 4, 5, 6, 7, 8}, 2, 1));
  completion.finish_aborted();
  // The deadline is an hour away, so this wait returns promptly only because the reply already
  // made the state terminal.
  completion.wait_for_terminal_state(std::chrono::steady_clock::now() + std::chrono::hours(1));
  const auto snapshot = completion.snapshot();
  EXPECT_EQ(snapshot.outcome, Outcome::replied);
  EXPECT_EQ(snapshot.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(snapshot.width, 2u);
}

TEST(Completion, DeadlineForcesTimedOutAndIgnoresLateReplies) {
  OVCreativeDecodeCompletion completion(1, 1);
  // With no terminal event and a deadline already passed, the wait itself settles the outcome as
  // timed_out; a later reply is turned away and stores no pixels.
  completion.wait_for_terminal_state(std::chrono::steady_clock::now());
  EXPECT_FALSE(completion.finish_reply_with_pixels(std::vector<std::uint8_t>(4), 1, 1));
  const auto snapshot = completion.snapshot();
  EXPECT_EQ(snapshot.outcome, Outcome::timed_out);
  EXPECT_FALSE(snapshot.replied);
  EXPECT_TRUE(snapshot.pixels.empty());
}

// The decoder receives the header and the PNG exactly, however the socket splits them between
// sends.
TEST(RequestFrame, ArrivesWholeThoughTheSocketTakesLittleAtATime) {
  // An empty PNG, a single byte, and 300,000 bytes; the last is far beyond the 4096-byte send
  // buffer, so send must keep going after partial writes.
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{300'000}}) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const int small = 4096;  // the kernel's least: far less than the request
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::vector<std::uint8_t> png(length);
    // A repeating pattern, so a dropped, doubled or reordered byte fails the comparison.
    for (std::size_t i = 0; i < length; ++i) png[i] = static_cast<std::uint8_t>(i * 7);

    std::vector<std::uint8_t> received(decoder_service::kRequestHeaderLength + length);
    // The reader drains the other end while send runs; without it, the sender would stall as soon
    // as the small buffer filled.
    std::thread decoder([&] {
      decoder_service::SocketSource source(ends[1]);
      EXPECT_TRUE(source.read_exact(received));
    });
    DeadlineSocket socket(ends[0], std::chrono::steady_clock::now() + std::chrono::seconds(30));
    EXPECT_TRUE(RequestFrame(png).send(socket));
    decoder.join();

    // The request header holds the maximum pixel size and then the PNG length as u32 fields, and
    // the PNG follows from byte 8.
    EXPECT_EQ(decoder_service::get_u32(received.data()), decoder_service::kMaxPixelSize);
    EXPECT_EQ(decoder_service::get_u32(received.data() + 4), length);
    EXPECT_TRUE(std::equal(png.begin(), png.end(), received.begin() + 8)) << length;
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

TEST(RequestFrame, OversizedPngSendsNothing) {
  int ends[2];
  // Non-blocking, so the recv below returns -1 at once when nothing was sent instead of waiting
  // forever.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
  const std::vector<std::uint8_t> png(decoder_service::kMaxPngLength + 1);
  DeadlineSocket socket(ends[0], std::chrono::steady_clock::now() + std::chrono::seconds(30));
  EXPECT_FALSE(RequestFrame(png).send(socket));
  std::uint8_t byte;
  EXPECT_EQ(::recv(ends[1], &byte, 1, 0), -1);  // nothing arrived
  ::close(ends[0]);
  ::close(ends[1]);
}

// A decoder that takes none of the request holds the decode only until its deadline (one that
// answers nothing is the hung decoder of the client's tests).
TEST(RequestFrame, SendEndsAtTheDeadlineWhenNothingIsRead) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const int small = 4096;
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  // Nobody reads ends[1], so 300,000 bytes cannot fit the 4096-byte buffer and send blocks until
  // this 50 ms deadline; the clock check shows that send did not give up early.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  DeadlineSocket socket(ends[0], deadline);
  const std::vector<std::uint8_t> png(300'000);
  EXPECT_FALSE(RequestFrame(png).send(socket));
  EXPECT_TRUE(socket.timed_out());
  EXPECT_GE(std::chrono::steady_clock::now(), deadline);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace orvane::decode_client
