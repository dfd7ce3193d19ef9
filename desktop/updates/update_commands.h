// Registers software_update_check and software_update_install.
#pragma once

#include "desktop/updates/update_settings.h"
#include "platform/shell/command_table.h"

namespace orvane::updates {

// False when one of them was already registered.
bool register_update_commands(shell::CommandTable& table, UpdateSettings settings);

}  // namespace orvane::updates
