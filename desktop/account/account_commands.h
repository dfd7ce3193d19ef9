// The account module's commands of the workspace: api_call (the gate in front of the backend's
// action endpoint) and session_set (a session handed over by the page).
#pragma once

#include "platform/shell/command_table.h"

namespace orvane::account {

// Registers api_call and session_set; false when the table refuses one of them.
bool register_account_commands(shell::CommandTable& table);

}  // namespace orvane::account
