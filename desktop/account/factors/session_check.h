// The re-check at the end of a factor command: the signed-in session is still the one the
// command started with.
#pragma once

#include <expected>
#include <string>

#include "desktop/account/session_refresh.h"
#include "platform/runtime/asio.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

// Succeeds when the SessionCache holds a session of the stamp's generation whose access token
// is the stamp's; else kSessionChanged. Takes the SessionCache lock briefly, so the caller
// must not hold it.
asio::awaitable<std::expected<void, std::string>> check_session_unchanged(
    shell::AppState& state, const SessionStamp& stamp);

}  // namespace orvane::account
