// The payment link in a "checkout" or "payout_onboard" reply, prepared for one opening by
// open_browser, for the same signed-in session only.
#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "desktop/account/session_refresh.h"
#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

// Nothing when the reply's "url" is now in the store, owned by the token's generation; else
// kSessionChanged, kInvalidPaymentLink, "invalid_url" or "unsupported_browser_destination".
asio::awaitable<std::expected<void, std::string>> prepare_reply_payment_link(
    std::shared_ptr<shell::AppState> state, std::string action, const nlohmann::json& reply,
    SessionStamp token);

}  // namespace orvane::account
