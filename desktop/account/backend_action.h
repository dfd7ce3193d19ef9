// Every application action of the backend goes through this one authorised request.
#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "desktop/account/session_refresh.h"
#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

inline constexpr std::string_view kConnectBackendFirst = "Connect a Supabase project first.";
inline constexpr std::string_view kServiceUnavailable = "Service unavailable.";
inline constexpr std::string_view kInvalidPaymentLink = "Invalid payment link.";
// Error codes from the backend reach the caller cut to this many Unicode scalar values.
inline constexpr std::size_t kMaxErrorCodeScalars = 300;

// The reply value, or an error text. Holds no lock while the request is in flight.
asio::awaitable<std::expected<nlohmann::json, std::string>> call_backend_action(
    std::shared_ptr<shell::AppState> state, std::string action, nlohmann::json payload);

// True when `token` still is the current session and its use has now been ended (payment
// links emptied, delivery paused, the placement hidden); false when the session changed.
asio::awaitable<bool> invalidate_current_session(std::shared_ptr<shell::AppState> state,
                                                 SessionStamp token);

// The error text of a failed request: kSessionChanged for a session-bound action whose session
// changed meanwhile, else the generic failure.
asio::awaitable<std::string> guard_session_bound_action(std::string action,
                                                        std::shared_ptr<shell::AppState> state,
                                                        SessionStamp token);

}  // namespace orvane::account
