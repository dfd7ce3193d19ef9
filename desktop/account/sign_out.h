// Signing out: the session ends on this Mac at once (delivery paused, the placement hidden,
// every session-bound leftover discarded, the Keychain item deleted), and only then is the
// backend asked to revoke it, best effort (session_revocation.h).
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/account/session_revocation.h"
#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

inline constexpr std::string_view kKeychainNotCleared =
    "Could not clear the keyring. The app is paused; retry sign out.";

// The whole sign-out, for a caller that has passed the trusted-window check. Fails only when
// the Keychain item could not be deleted (then the rest is done all the same).
asio::awaitable<std::expected<RevocationStatus, std::string>> sign_out_flow(
    std::shared_ptr<shell::AppState> state);

}  // namespace orvane::account
