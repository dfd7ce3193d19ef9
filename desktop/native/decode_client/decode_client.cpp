#include "desktop/native/decode_client/decode_client.h"

#include <unistd.h>

#include <chrono>

#include "decoder-service/png_rules.h"
#include "decoder-service/thumbnail_size.h"
#include "desktop/native/decode_client/deadline_socket.h"
#include "desktop/native/decode_client/decode_completion.h"
#include "desktop/native/decode_client/reply_frame.h"

namespace orvane::decode_client {
namespace {

constexpr auto kGateWait = std::chrono::seconds(1);
constexpr auto kReplyWait = std::chrono::seconds(2);

using Outcome = OVCreativeDecodeCompletion::Outcome;

// Sends the request and records what comes back, on the decoding thread itself (a thread of
// its own per decode would only add hand-offs). At the deadline it stops and leaves the
// completion open, for the wait to record the time-out.
void exchange(int connection, std::span<const std::uint8_t> png,
              OVCreativeDecodeCompletion& completion,
              std::chrono::steady_clock::time_point deadline) {
  DeadlineSocket socket(connection, deadline);
  if (!RequestFrame(png).send(socket)) {
    if (!socket.timed_out()) completion.finish_aborted();
    return;
  }
  auto reply = read_reply(socket);
  if (!reply && socket.timed_out()) return;
  record_reply(std::move(reply), completion);
}

std::string describe(Outcome outcome) {
  switch (outcome) {
    case Outcome::aborted:
      return "decode aborted";
    case Outcome::timed_out:
      return "decode timed out";
    case Outcome::refused:
      return "decoder refused the png";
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
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!ov_creative_validate_png(png.data(), png.size(), &width, &height)) {
    return std::unexpected("png refused");
  }
  std::unique_lock gate(gate_, std::defer_lock);
  if (!gate.try_lock_for(kGateWait)) return std::unexpected("decoder busy");
  if (shut_down_) return std::unexpected("decoder shut down");
  auto connection = process_.connect(identity_);
  if (!connection) return std::unexpected(connection.error());

  const auto [thumbnail_width, thumbnail_height] =
      decoder_service::thumbnail_size(width, height, decoder_service::kMaxPixelSize);
  OVCreativeDecodeCompletion completion(thumbnail_width, thumbnail_height);
  const auto deadline = std::chrono::steady_clock::now() + kReplyWait;
  exchange(connection->get(), png, completion, deadline);
  completion.wait_for_terminal_state(deadline);

  auto snapshot = completion.snapshot();
  // Whatever went wrong but an ordinary refusal: no stale or misbehaving decoder serves the
  // next decode, and no zombie stays behind.
  if (snapshot.outcome != Outcome::replied && snapshot.outcome != Outcome::refused) {
    process_.stop();
  }
  if (!snapshot.replied) return std::unexpected(describe(snapshot.outcome));
  return std::make_unique<ov_creative_image>(
      ov_creative_image{snapshot.width, snapshot.height, std::move(snapshot.pixels)});
}

void DecodeClient::shut_down() {
  std::lock_guard gate(gate_);  // every holder lets go within its bounded waits
  shut_down_ = true;
  process_.stop();
}

}  // namespace orvane::decode_client
