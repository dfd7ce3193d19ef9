/*
 * Turns the JSON text a page posted into a command name and an argument object, checking the key
 * before the command or arguments are read.
 */
#include "platform/shell/page_message.h"

#include "platform/json/parse.h"
#include "platform/shell/command.h"
#include "platform/shell/command_key.h"

namespace orvane::shell {

std::expected<PageMessage, std::string> read_page_message(std::string_view message_json,
                                                          std::string_view command_key) {
  // Every kind of rejection yields the same kInvalidCommandKey text, so a caller cannot tell a
  // wrong key from a wrong shape.
  const auto refused = [] { return std::unexpected(std::string(kInvalidCommandKey)); };
  auto request = json::parse(message_json);
  if (!request || !request->is_object()) return refused();
  // The key comes first: a caller without it learns nothing, not even which names exist.
  auto key = request->find("key");
  if (key == request->end() || !key->is_string() ||
      !command_keys_match(command_key, key->get_ref<const std::string&>())) {
    return refused();
  }
  auto command = request->find("command");
  if (command == request->end() || !command->is_string()) return refused();
  // The request is a local parse result, so the command string is moved out of it rather than
  // copied.
  PageMessage message{std::move(command->get_ref<std::string&>()), nlohmann::json::object()};
  // Example: {"key": k, "command": "echo"} yields args {}, while "args": [1] is refused.
  if (auto args = request->find("args"); args != request->end()) {
    if (!args->is_object()) return refused();
    message.args = std::move(*args);
  }
  return message;
}

}  // namespace orvane::shell
