// Completing a challenge: the code goes to the authentication service, whose new tokens (the
// same server session at "aal2") replace the signed-in session once they are checked and
// confirmed, and are then saved. A save that fails leaves the new session current with its
// save pending (as a token refresh does); the next refresh, or mfa_retry_persistence, writes
// it before any token is handed out.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/asio.h"
#include "platform/runtime/clock.h"
#include "platform/shell/command.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

inline constexpr int kConfirmationAttempts = 3;
inline constexpr runtime::Duration kConfirmationPause = std::chrono::milliseconds(500);

struct VerifyArguments {
  std::string factor_id;
  std::string challenge_id;
  std::string code;
};

// {"verified": true}. Checks the arguments, then runs verify_mfa_task as a task of its own
// and waits for it: abandoning the command never stops a verification half-way.
asio::awaitable<shell::CommandResult> mfa_verify(std::shared_ptr<shell::AppState> state,
                                                 VerifyArguments args);

// The verification itself, under the SessionCache lock from the session's check to the save,
// so that no refresh, sign-in or sign-out comes between. The ids are hyphenated lower case.
asio::awaitable<shell::CommandResult> verify_mfa_task(std::shared_ptr<shell::AppState> state,
                                                      std::string factor_id,
                                                      std::string challenge_id, std::string code);

// Writes a session whose save is pending: {"persisted": true}, also when none was.
asio::awaitable<shell::CommandResult> mfa_retry_persistence(std::shared_ptr<shell::AppState> state);

}  // namespace orvane::account
