#include "desktop/delivery/test_delivery_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "desktop/delivery/test_style.h"
#include "desktop/native/bridge/main_thread_bridge.h"
#include "desktop/shell/command_bridge.h"
#include "desktop/shell/delivery_controls.h"

namespace orvane::delivery {
namespace {

struct TestStartArguments {
  std::string style;
  bool rotate = false;
};

std::expected<TestStartArguments, std::string> decode_test_start(const shell::CommandCall& call) {
  auto style = call.text_arg("style");
  if (!style) return std::unexpected(style.error());
  auto rotate = call.bool_arg("rotate");
  if (!rotate) return std::unexpected(rotate.error());
  return TestStartArguments{std::move(*style), *rotate};
}

// The state is stopped before the hide, so a hide that cannot be confirmed still stops.
asio::awaitable<shell::CommandResult> stop_test_delivery(std::shared_ptr<shell::AppState> state,
                                                         shell::NoArguments) {
  state->engine_notifier.signal();
  state->test_delivery_running.store(false, std::memory_order_release);
  state->test_epoch.fetch_add(1, std::memory_order_acq_rel);
  auto hidden = co_await bridge::hide_on_main(state);
  if (!hidden) co_return shell::command_error(shell::kGenericFailure);
  state->log.append("test delivery stopped");
  shell::emit_engine_event(*state, "Test rotation stopped.", {{"test", true}});
  co_return nlohmann::json(nullptr);
}

}  // namespace

asio::awaitable<shell::CommandResult> refuse_test_delivery(std::shared_ptr<shell::AppState>,
                                                           TestStyle, bool) {
  co_return shell::command_error(kTestDeliveryRefused);
}

bool register_test_delivery_commands(shell::CommandTable& table, TestDeliveryStart start) {
  auto checked_start = [start = std::move(start)](
                           std::shared_ptr<shell::AppState> state,
                           TestStartArguments arguments) -> asio::awaitable<shell::CommandResult> {
    const std::optional<TestStyle> style = parse_test_style(arguments.style);
    if (!style) co_return shell::command_error(kInvalidTestStyle);
    co_return co_await start(std::move(state), *style, arguments.rotate);
  };
  bool added = shell::add_task_command(table, "test_delivery_start", decode_test_start,
                                       std::move(checked_start));
  added &=
      shell::add_task_command(table, "test_delivery_stop", shell::no_arguments, stop_test_delivery);
  return added;
}

}  // namespace orvane::delivery
