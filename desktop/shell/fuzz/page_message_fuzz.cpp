// A hostile page script's message: any text is refused with "Untrusted window." or read into
// a call whose arguments every decoder takes apart without failing, and whose answers are
// written back to the page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/preferences.h"
#include "platform/json/write.h"
#include "platform/shell/command.h"
#include "platform/shell/command_table.h"
#include "platform/shell/json_text.h"
#include "platform/shell/page_message.h"

namespace {

using namespace orvane;

// The same key is given to every read, so texts that fail the key check end at the refusal branch.
constexpr std::string_view kKey = "abcdefghij0123456789";

// Every decoder a command applies to an argument.
void decode_argument(const shell::CommandCall& call, const std::string& name) {
  (void)call.text_arg(name);
  (void)call.bool_arg(name);
  (void)call.channel_arg(name);
  // Only value_arg's result feeds the nested readers; when it yields nothing, they are skipped.
  auto value = call.value_arg(name);
  if (!value) return;
  (void)core::read_preferences(*value);
  (void)json::write(*value, json::Layout::compact);
  (void)shell::detail::json_text(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = shell::read_page_message(text, kKey);
  if (!message) {
    // Any refusal other than the key error aborts, so every bad text must be reported as that
    // error.
    if (message.error() != shell::kInvalidCommandKey) std::abort();
    return 0;
  }
  // The args must be an object, since their members are enumerated as names below.
  if (!message->args.is_object()) std::abort();

  // Fixed names that commands use are tried even when absent, then every member the message
  // carries, so both missing and hostile values reach each decoder.
  std::vector<std::string> names = {"action", "payload",   "preferences", "session", "progress",
                                    "url",    "confirmed", "factorId",    "code",    "version"};
  for (const auto& [name, value] : message->args.items()) names.push_back(name);

  std::vector<shell::CommandResult> answers;
  // The reply collects every answer into `answers` instead of sending it to a page.
  shell::CommandCall call(
      std::move(message->command), std::move(message->args), "main",
      shell::WebViewRef::without_page([] { return std::nullopt; }), nullptr,
      shell::CommandReply([&](shell::CommandResult r) { answers.push_back(std::move(r)); }));
  for (const std::string& name : names) decode_argument(call, name);

  shell::CommandTable table;
  // Only "echo" is registered and it answers with the call's own args; every other name takes the
  // unknown-command path.
  table.add("echo", [](shell::CommandCall echoed) { echoed.answer(echoed.args()); });
  if (!table.dispatch(call))
    call.answer(std::unexpected(shell::unknown_command_error(call.name())));
  // Every answer, success or error, is rendered as JSON text.
  for (const auto& answer : answers) {
    (void)shell::detail::json_text(answer ? *answer : nlohmann::json(answer.error()));
  }
  return 0;
}
