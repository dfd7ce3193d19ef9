// The token refresh: every authorised call first asks here for a usable access token. The
// cached token is handed out while it is good for more than a minute; otherwise, or when the
// backend has just rejected exactly that token, the refresh token is exchanged for a new pair,
// which is saved before anyone may use it. Refreshes run one at a time under the SessionCache
// lock, so no refresh token is ever sent twice.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/account/sign_in_texts.h"  // kSignInServiceUnavailable
#include "desktop/account/token_reply.h"    // kIncompleteCredentials
#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

inline constexpr std::string_view kSessionChanged = "Session changed. Please retry.";
inline constexpr std::string_view kSignInToContinue = "Sign in to continue.";
// The code, not a sentence: the workspace maps it to its own "session expired" text.
inline constexpr std::string_view kInvalidSessionCode = "invalid_session";

// A token exchange happens once the cached token has at most this long left.
inline constexpr std::uint64_t kRefreshMarginSeconds = 60;

// An access token and the SessionCache generation it was taken from; a caller keeps it for
// its whole call to tell whether a reply still belongs to the same signed-in session.
struct SessionStamp {
  std::string access_token;
  std::uint64_t generation = 0;

  friend bool operator==(const SessionStamp&, const SessionStamp&) = default;
};

// `rejected` is the stamp whose token the backend just answered with 401. Runs as a task of
// its own on the state's executor: a caller that is dropped or cancelled never cancels it, so
// an exchange that has started is always completed and saved.
asio::awaitable<std::expected<SessionStamp, std::string>> refresh_session(
    std::shared_ptr<shell::AppState> state, std::optional<SessionStamp> rejected);

}  // namespace orvane::account
