// Making a freshly obtained session current: delivery stops, the tokens are proved against the
// backend's user endpoint, the session is written to the Keychain before it becomes current,
// another account gets a device identity of its own, and delivery comes back only when it was
// on for this same account. Serves session_set and Google sign-in.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "desktop/account/session.h"
#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

// "Invalid session.": tokens out of bounds, or the user endpoint refused them.
std::string invalid_session_error();

// Callers hold state->account_lock for the whole call. Stops at the first failure; what was
// done before stays done (payment links emptied, delivery paused, the placement hidden). The
// previous session stays current unless the Keychain accepted the new one.
asio::awaitable<std::expected<void, std::string>> apply_session(
    std::shared_ptr<shell::AppState> state, Session session);

}  // namespace orvane::account
