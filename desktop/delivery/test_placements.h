// Test placements of the development app: three built-in campaigns shown as previews, never
// reserved, begun or recorded. A test activity belongs to the value of the test epoch (the
// counter of pauses and restarts) it captured; once the counter moves, every step of it ends
// without an effect. Only a developer build of the application links this.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/delivery/test_style.h"
#include "desktop/shell/app_state.h"
#include "platform/runtime/asio.h"
#include "platform/shell/command.h"

namespace orvane::delivery {

inline constexpr std::string_view kTestPlacementNotShown = "The test placement could not be shown.";
// How long a test placement without rotation stays up.
inline constexpr std::chrono::seconds kTestPlacementShownFor{15};

using TestOutcome = std::expected<void, std::string>;

// Holds back real delivery, ends any earlier test activity and shows the first test
// placement; with `rotate`, the next one follows every display interval. Fails as
// show_test_placement does, and then releases real delivery again.
asio::awaitable<TestOutcome> start_test_delivery(std::shared_ptr<shell::AppState> state,
                                                 TestStyle style, bool rotate);

// test_delivery_start of a developer build, once its style is known: null when the first test
// placement was shown, else the failure's text.
asio::awaitable<shell::CommandResult> run_test_delivery_start(
    std::shared_ptr<shell::AppState> state, TestStyle style, bool rotate);

// Shows built-in campaign n mod 3 while the counter still is `captured`; success without a
// show once it has moved. Without `rotate`, the placement ends by itself after
// kTestPlacementShownFor.
asio::awaitable<TestOutcome> show_test_placement(std::uint64_t n, TestStyle style, bool sound,
                                                 bool rotate, std::uint64_t captured,
                                                 std::shared_ptr<shell::AppState> state);

// After kTestPlacementShownFor, hides the test placement and releases real delivery, unless
// the counter has moved by then.
asio::awaitable<void> end_test_placement(std::uint64_t captured,
                                         std::shared_ptr<shell::AppState> state);

// Shows campaigns 1, 2, 3, ... one period apart until the counter moves or a show fails; a
// failed show releases real delivery, as the end of a placement does.
asio::awaitable<void> rotate_test_placements(std::chrono::milliseconds period,
                                             std::uint64_t captured, TestStyle style, bool sound,
                                             std::shared_ptr<shell::AppState> state);

}  // namespace orvane::delivery
