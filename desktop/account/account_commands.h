// The account module's commands of the workspace: api_call (the gate in front of the backend's
// action endpoint), session_set (a session handed over by the page), google_sign_in and
// google_cancel, sign_out and retry_sign_out, reset_device, save_account_export and
// open_browser, and the factor commands (mfa_list to mfa_retry_persistence).
#pragma once

#include "platform/shell/command_table.h"

namespace orvane::account {

// Registers them; false when one cannot be added (as for add_listed_command), and the ones
// after it are then left out.
bool register_account_commands(shell::CommandTable& table);

}  // namespace orvane::account
