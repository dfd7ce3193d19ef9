// The delivery subsystem's commands of the workspace.
#pragma once

#include "desktop/delivery/test_delivery_commands.h"
#include "platform/shell/command_table.h"

namespace orvane::delivery {

// Registers preferences_set, test_delivery_start (doing `start_test` with a valid style) and
// test_delivery_stop; false when the table refuses one of them.
bool register_delivery_commands(shell::CommandTable& table, TestDeliveryStart start_test);

}  // namespace orvane::delivery
