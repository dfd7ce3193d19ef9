// Opening a payment provider's page that the native side prepared from a backend reply: once,
// after the person confirmed, and only for the signed-in session the link was prepared for.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"

namespace orvane::account {

inline constexpr std::string_view kConfirmOpening = "Confirm opening your browser.";
inline constexpr std::string_view kPaymentPageNotOpened = "Could not open the browser.";

// Takes the prepared link `url` out of the store and opens it in the browser. Holds
// account_lock and then the SessionCache lock until the browser answered, so no sign-in,
// refresh or sign-out comes between the session check and the opening. A link taken is spent,
// whether or not the browser opened it. The link is never logged.
asio::awaitable<std::expected<void, std::string>> open_payment_link(
    std::shared_ptr<shell::AppState> state, std::string url, bool confirmed);

}  // namespace orvane::account
