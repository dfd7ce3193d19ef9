// Asking the backend's authentication service to revoke signed-out sessions. Best effort: an
// unconfirmed revocation stays in the state's revocation queue for the next pass, and an
// unconfirmed pass of a command starts one background pass (at most one exists at a time).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/account/revocation_queue.h"
#include "desktop/account/session.h"
#include "platform/http/client.h"
#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

// The answer of sign_out and retry_sign_out.
enum class RevocationStatus {
  nothing_to_revoke = 0,  // none was pending and none was dropped
  confirmed = 1,          // every pending one was confirmed; none left, none dropped
  unconfirmed = 2,        // one is still pending or was dropped, or another pass was running
};

// Its text as a JSON string value.
nlohmann::json serialize_revocation_status(RevocationStatus status);

// The limits of one pass.
struct RevocationPolicy {
  int max_attempts = 0;  // per revocation
  runtime::Duration retry_pause{};
  runtime::Duration budget{};  // for the whole pass; every request and pause ends by it
};

inline constexpr RevocationPolicy kImmediateRevocation{3, std::chrono::milliseconds(500),
                                                       std::chrono::seconds(20)};
inline constexpr RevocationPolicy kBackgroundRevocation{4, std::chrono::seconds(3),
                                                        std::chrono::seconds(90)};

// Where the revocation requests go.
struct RevocationBackend {
  std::shared_ptr<http::Client> client;
  std::string base_url;
  std::string publishable_key;
};

// One pass over the queue, newest entry first; what stays unrevoked goes back in its old order,
// ahead of anything queued meanwhile. The caller holds the queue's pass permit. The clock must
// outlive the call.
asio::awaitable<RevocationStatus> server_sign_out(std::shared_ptr<RevocationQueue> queue,
                                                  RevocationBackend backend, runtime::Clock& clock,
                                                  RevocationPolicy policy);

// Queues the session's tokens (when given), then runs an immediate pass if no other pass runs;
// an unconfirmed outcome starts the background pass unless one is already scheduled. Never
// fails.
asio::awaitable<RevocationStatus> revoke_pending_sessions(std::shared_ptr<shell::AppState> state,
                                                          std::optional<Session> session);

}  // namespace orvane::account
