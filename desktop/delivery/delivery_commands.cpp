#include "desktop/delivery/delivery_commands.h"

#include <utility>

#include "desktop/delivery/application_ports.h"
#include "desktop/delivery/preferences_set.h"
#include "desktop/shell/command_bridge.h"

namespace orvane::delivery {
namespace {

// The record is read while the arguments are decoded, so an unreadable one is an argument
// error even for an untrusted caller; it travels on as sent.
std::expected<nlohmann::json, std::string> decode_preferences(const shell::CommandCall& call) {
  auto value = call.value_arg("preferences");
  if (!value) return value;
  if (auto read = read_preferences_argument(*value); !read) return std::unexpected(read.error());
  return value;
}

asio::awaitable<shell::CommandResult> run_preferences_set(std::shared_ptr<shell::AppState> state,
                                                          nlohmann::json preferences) {
  auto ports = application_ports(state);
  auto saved = co_await preferences_set(std::move(state), std::move(ports), std::move(preferences));
  if (!saved) co_return shell::command_error(saved.error());
  co_return nlohmann::json(nullptr);
}

}  // namespace

bool register_delivery_commands(shell::CommandTable& table, TestDeliveryStart start_test) {
  bool added =
      shell::add_task_command(table, "preferences_set", decode_preferences, run_preferences_set);
  added &= register_test_delivery_commands(table, std::move(start_test));
  return added;
}

}  // namespace orvane::delivery
