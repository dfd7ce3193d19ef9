// The account module's commands of the workspace: api_call (the gate in front of the backend's
// action endpoint), session_set (a session handed over by the page), google_sign_in and
// google_cancel, and reset_device, save_account_export and open_browser.
#pragma once

#include "platform/shell/command_table.h"

namespace orvane::account {

// Registers the nine; false when the table refuses one of them.
bool register_account_commands(shell::CommandTable& table);

}  // namespace orvane::account
