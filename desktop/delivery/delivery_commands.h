// The delivery subsystem's commands of the workspace.
#pragma once

#include "platform/shell/command_table.h"

namespace orvane::delivery {

// Registers preferences_set, test_delivery_start and test_delivery_stop; false when the table
// refuses one of them.
bool register_delivery_commands(shell::CommandTable& table);

}  // namespace orvane::delivery
