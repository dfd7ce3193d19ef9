// The delivery subsystem's commands of the workspace.
#pragma once

#include "platform/shell/command_table.h"

namespace orvane::delivery {

// Registers preferences_set; false when the table refuses it.
bool register_delivery_commands(shell::CommandTable& table);

}  // namespace orvane::delivery
