#pragma once
// Reading one message that a page posted to the command bridge: {"key", "command", "args"} as
// the injected bridge script sends it. Everything here came from page script, which may be
// hostile: the text is read by the strict JSON reader (depth, duplicates, trailing bytes), the
// key is checked before anything else, and only the exact shape is taken.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvane::shell {

struct PageMessage {
  std::string command;
  nlohmann::json args;  // always an object
};

// The call in `message_json` (the message as JSON text), or kInvalidCommandKey when it is not
// an object, its "key" is not `command_key`, its "command" is not a string, or its "args",
// when present, is not an object (absent args read as {}). Other members are ignored.
std::expected<PageMessage, std::string> read_page_message(std::string_view message_json,
                                                          std::string_view command_key);

}  // namespace orvane::shell
