#include "desktop/native/decode_client/decode_client.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "decoder-service/png_rules.h"
#include "desktop/native/decode_client/decode_completion.h"
#include "desktop/native/decode_client/reply_frame.h"

namespace orvane::decode_client {
namespace {

constexpr auto kGateWait = std::chrono::seconds(1);
constexpr auto kReplyWait = std::chrono::seconds(2);

using Outcome = OVCreativeDecodeCompletion::Outcome;

// On the connection's I/O thread: send the request, then record what comes back.
void exchange(int connection, std::span<const std::uint8_t> png,
              OVCreativeDecodeCompletion& completion) {
  if (!write_request(connection, png)) {
    completion.finish_aborted();
    return;
  }
  decoder_service::SocketSource source(connection);
  auto reply = read_reply(source);
  if (!reply) {
    completion.finish_aborted();
    return;
  }
  completion.finish_reply_with_pixels(std::move(reply->pixels), reply->width, reply->height);
}

std::string describe(Outcome outcome) {
  switch (outcome) {
    case Outcome::aborted:
      return "decode aborted";
    case Outcome::timed_out:
      return "decode timed out";
    default:
      return "invalid reply";
  }
}

}  // namespace

bool is_process_main_thread() { return ::gettid() == ::getpid(); }

DecodeClient::DecodeClient(DecoderIdentity identity, std::function<bool()> is_main_thread)
    : identity_(std::move(identity)), is_main_thread_(std::move(is_main_thread)) {}

std::expected<std::unique_ptr<ov_creative_image>, std::string> DecodeClient::prepare(
    std::span<const std::uint8_t> png) {
  if (is_main_thread_()) return std::unexpected("called on the main thread");
  if (!ov_creative_validate_png(png.data(), png.size(), nullptr, nullptr)) {
    return std::unexpected("png refused");
  }
  std::unique_lock gate(gate_, std::defer_lock);
  if (!gate.try_lock_for(kGateWait)) return std::unexpected("decoder busy");
  auto connection = process_.connect(identity_);
  if (!connection) return std::unexpected(connection.error());

  OVCreativeDecodeCompletion completion;
  std::thread io;
  try {
    io = std::thread(exchange, connection->get(), png, std::ref(completion));
  } catch (const std::system_error&) {
    return std::unexpected("no thread for the decode");
  }
  completion.wait_for_terminal_state(std::chrono::steady_clock::now() + kReplyWait);
  ::shutdown(connection->get(), SHUT_RDWR);  // wakes the I/O thread if it still waits
  io.join();

  auto snapshot = completion.snapshot();
  if (snapshot.outcome == Outcome::aborted || snapshot.outcome == Outcome::timed_out) {
    process_.stop();  // no stale decode keeps running, no zombie stays behind
  }
  if (!snapshot.replied) return std::unexpected(describe(snapshot.outcome));
  return std::make_unique<ov_creative_image>(
      ov_creative_image{snapshot.width, snapshot.height, std::move(snapshot.pixels)});
}

}  // namespace orvane::decode_client
