// How long a sign-in waits for the person in the browser: from the moment the browser opens,
// the callback must arrive within 180 seconds of uptime (time the machine spends suspended does
// not count).
#pragma once

#include <expected>
#include <string>

#include "desktop/account/callback_listener.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"

namespace orvane::account {

inline constexpr runtime::Duration kSignInWindow = std::chrono::seconds(180);

// The listener's outcome (see CallbackListener::serve), or kSignInTimedOut when the window
// that opens now closes first; the serve is then abandoned, closing any open connection.
asio::awaitable<std::expected<std::string, std::string>> serve_within_sign_in_window(
    runtime::Clock& clock, CallbackListener& listener, std::string callback_path);

}  // namespace orvane::account
