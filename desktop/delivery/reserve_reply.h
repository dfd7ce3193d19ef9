// What a "reserve" reply asks of the engine, decided without the engine's state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "desktop/delivery/delivery_ports.h"

namespace orvane::delivery {

inline constexpr std::string_view kReservationStopped = "Reservation request stopped.";
inline constexpr std::string_view kPolicyRequired = "policy_required";
// A backend reason is announced, logged and shown; it is cut to this many Unicode scalars.
inline constexpr std::size_t kMaxReasonScalars = 200;

// Refused until the person has passed policy review.
struct PolicyRefusal {};
// Any other error: shown, and the engine backs off.
struct ReserveError {
  std::string text;
};
// No placement: wait `retry_ms` and say why.
struct NoPlacement {
  std::string reason;
  std::uint64_t retry_ms = 0;
};
// A placement was reserved.
struct Reserved {
  nlohmann::json placement;
};

using ReserveReply = std::variant<PolicyRefusal, ReserveError, NoPlacement, Reserved>;

// `reply` is nothing when the request task ended without a result. Without a placement the
// reason defaults to "no_inventory" and the wait to 60 s; "retry_after" counts only as an
// unsigned integer of seconds, 0 meaning 1 s, at most 3,600 s.
ReserveReply read_reserve_reply(std::optional<ActionReply> reply);

}  // namespace orvane::delivery
