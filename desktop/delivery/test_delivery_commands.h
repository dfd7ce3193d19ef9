// test_delivery_start and test_delivery_stop as the application carries them: starting only
// checks its arguments and refuses (test placements belong to the development app); stopping
// ends whatever test activity there is.
#pragma once

#include <string_view>

#include "platform/shell/command_table.h"

namespace orvane::delivery {

inline constexpr std::string_view kTestDeliveryRefused =
    "Test delivery is available in the development app only.";

// False when the table refuses one of them.
bool register_test_delivery_commands(shell::CommandTable& table);

}  // namespace orvane::delivery
