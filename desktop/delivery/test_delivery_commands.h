// test_delivery_start and test_delivery_stop. Starting reads its arguments, checks the caller
// and the style, then does what the build does with it: a release build refuses (test
// placements belong to the development app), a developer build starts them
// (test_placements.h). Stopping ends whatever test activity there is, in every build.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "desktop/delivery/test_style.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"
#include "platform/shell/command.h"
#include "platform/shell/command_table.h"

namespace orvane::delivery {

inline constexpr std::string_view kTestDeliveryRefused =
    "Test delivery is available in the development app only.";

// What test_delivery_start does with a valid style.
using TestDeliveryStart = std::function<asio::awaitable<shell::CommandResult>(
    std::shared_ptr<shell::AppState>, TestStyle, bool rotate)>;

// The release build's.
asio::awaitable<shell::CommandResult> refuse_test_delivery(std::shared_ptr<shell::AppState>,
                                                           TestStyle, bool rotate);

// False when the table refuses one of them.
bool register_test_delivery_commands(shell::CommandTable& table, TestDeliveryStart start);

}  // namespace orvane::delivery
