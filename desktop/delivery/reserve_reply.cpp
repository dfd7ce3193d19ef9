#include "desktop/delivery/reserve_reply.h"

#include <algorithm>

#include "desktop/delivery/reply_values.h"
#include "platform/runtime/utf8.h"

namespace orvane::delivery {
namespace {

constexpr std::uint64_t kDefaultRetrySeconds = 60;
constexpr std::uint64_t kMaxRetrySeconds = 3'600;
constexpr std::uint64_t kImmediateRetryMs = 1'000;

}  // namespace

ReserveReply read_reserve_reply(std::optional<ActionReply> reply) {
  if (!reply) return ReserveError{std::string(kReservationStopped)};
  if (!*reply) {
    if (reply->error() == kPolicyRequired) return PolicyRefusal{};
    return ReserveError{std::move(reply->error())};
  }
  nlohmann::json& value = **reply;
  if (value.is_object()) {
    const auto placement = value.find("placement");
    if (placement != value.end() && !placement->is_null()) return Reserved{std::move(*placement)};
  }
  const std::string* reason = string_field(value, "reason");
  const std::uint64_t retry = unsigned_field(value, "retry_after").value_or(kDefaultRetrySeconds);
  return NoPlacement{
      .reason =
          reason ? std::string(runtime::utf8_cut(*reason, kMaxReasonScalars)) : "no_inventory",
      .retry_ms = retry == 0 ? kImmediateRetryMs : std::min(retry, kMaxRetrySeconds) * 1'000,
  };
}

}  // namespace orvane::delivery
