// The workspace's factor commands after the caller check (the command bridge makes it): each
// takes its token from refresh_session, makes its requests through send_auth_request, and
// answers only once check_session_unchanged confirms the session it started with.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/asio.h"
#include "platform/shell/command.h"
#include "platform/shell/command_table.h"

namespace orvane::shell {
struct AppState;
}

namespace orvane::account {

// {"factors": [factor records]}.
asio::awaitable<shell::CommandResult> mfa_list(std::shared_ptr<shell::AppState> state);

// Starts the enrolment of an authenticator named `friendly_name` (trimmed of white space):
// {"id", "totp": {"qr_code", "secret"}}, passed on as the service sent them.
asio::awaitable<shell::CommandResult> mfa_enroll(std::shared_ptr<shell::AppState> state,
                                                 std::string friendly_name);

// Opens a challenge on one of the person's factors: {"expires_at", "id"}.
asio::awaitable<shell::CommandResult> mfa_challenge(std::shared_ptr<shell::AppState> state,
                                                    std::string factor_id);

// Removes one of the person's factors: {"removed": true}. A verified one only when the
// backend's security status passes validate_security_status; afterwards the tokens are
// exchanged, so that they no longer carry the removed factor's assurance.
asio::awaitable<shell::CommandResult> mfa_unenroll(std::shared_ptr<shell::AppState> state,
                                                   std::string factor_id);

// The four above, with mfa_verify and mfa_retry_persistence; false as add_task_command.
bool register_factor_commands(shell::CommandTable& table);

}  // namespace orvane::account
